#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "cli/console.h"

namespace cli {
namespace {

HANDLE StreamHandle(std::FILE* stream)
{
    return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
}

bool IsConsole(HANDLE handle, DWORD* mode = nullptr)
{
    DWORD ignored = 0;
    return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
           ::GetConsoleMode(handle, mode ? mode : &ignored);
}

// The output modes found at start, put back at exit: the console belongs
// to the shell that started us.
struct SavedMode {
    HANDLE handle = nullptr;
    DWORD mode = 0;
};
SavedMode savedModes[2];

// Streams whose pipe or file takes UTF-8 as it is.
bool keepUtf8[2] = {false, false};

bool& KeepsUtf8(std::FILE* stream)
{
    return keepUtf8[stream == stderr ? 1 : 0];
}

// The code page a pipe or a file is read in by the user: what the console
// shows (`more`, `type` in it), else the system's ANSI code page.
UINT ReaderCodePage()
{
    const UINT console = ::GetConsoleOutputCP();  // 0 without a console
    return console != 0 ? console : ::GetACP();
}

std::wstring Widened(std::string_view text)
{
    // Bytes that are no UTF-8 become U+FFFD.
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

void RestoreConsoleModes()
{
    for (const SavedMode& saved : savedModes)
        if (saved.handle) ::SetConsoleMode(saved.handle, saved.mode);
}

}  // namespace

void PrepareConsole()
{
    // Paths and texts are UTF-8; the report goes out byte for byte as on
    // other systems to a pipe or a file, as characters to a console (see
    // WriteText).
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
    bool changed = false;
    HANDLE seen = nullptr;
    int slot = 0;
    for (std::FILE* stream : {stdout, stderr}) {
        const HANDLE handle = StreamHandle(stream);
        DWORD mode = 0;
        // stdout and stderr are often one console: save its mode once.
        if (!IsConsole(handle, &mode) || handle == seen) continue;
        seen = handle;
        if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) continue;
        if (!::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) continue;
        savedModes[slot++] = {handle, mode};
        changed = true;
    }
    if (changed) std::atexit(RestoreConsoleModes);
}

bool IsTerminal(std::FILE* stream)
{
    return ::_isatty(::_fileno(stream)) != 0;
}

void WriteText(std::FILE* stream, std::string_view text)
{
    if (text.empty()) return;
    const HANDLE handle = StreamHandle(stream);
    if (!IsConsole(handle)) {
        const UINT codePage = ReaderCodePage();
        if (KeepsUtf8(stream) || codePage == CP_UTF8) {
            std::fwrite(text.data(), 1, text.size(), stream);
            return;
        }
        const std::wstring wide = Widened(text);
        const int size = static_cast<int>(wide.size());
        const int length =
            ::WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<std::size_t>(length), '\0');
        ::WideCharToMultiByte(codePage, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), stream);
        return;
    }
    std::fflush(stream);  // whatever went out through the stream comes first
    const std::wstring wide = Widened(text);
    const wchar_t* rest = wide.data();
    DWORD left = static_cast<DWORD>(wide.size());
    while (left > 0) {
        // In pieces a console of any age takes, never between the halves
        // of a surrogate pair.
        DWORD piece = left < 8192 ? left : 8192;
        if (piece < left && rest[piece - 1] >= 0xD800 && rest[piece - 1] <= 0xDBFF) --piece;
        DWORD written = 0;
        if (!::WriteConsoleW(handle, rest, piece, &written, nullptr) || written == 0) return;
        rest += written;
        left -= written;
    }
}

std::string BytesFor(std::FILE* stream, std::string_view text)
{
    // A console shows the bytes written to it in its output code page.
    const bool console = IsConsole(StreamHandle(stream));
    const UINT codePage = console ? ::GetConsoleOutputCP() : ReaderCodePage();
    if ((!console && KeepsUtf8(stream)) || codePage == CP_UTF8) return std::string(text);
    const std::wstring wide = Widened(text);
    const int size = static_cast<int>(wide.size());
    const int length = ::WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(codePage, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

void KeepUtf8(std::FILE* stream)
{
    KeepsUtf8(stream) = true;
}

texts::Language DefaultLanguage()
{
    if (const auto fromVariables = texts::LanguageFromVariables()) return *fromVariables;
    return PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_CHINESE ? texts::Language::Chinese
                                                                       : texts::Language::English;
}

void UseLanguage(texts::Language language)
{
    texts::SetLanguage(language);
    ::_putenv_s("LANGUAGE", language == texts::Language::English ? "en" : "zh_CN:zh");
}

}  // namespace cli
