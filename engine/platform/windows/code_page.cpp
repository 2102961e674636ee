#include "engine/platform/code_page.h"

#include <windows.h>

#include "engine/platform/utf8.h"
#include "engine/platform/windows/wide_path.h"

namespace platform {

std::string LocaleCharset()
{
    return "CP" + std::to_string(::GetACP());
}

bool DecodeCodePage(int codePage, std::string_view bytes, std::string& text)
{
    if (codePage == 65001) {
        text = utf8::Scrubbed(bytes);
        return true;
    }
    std::wstring wide;
    if (codePage == 1200 || codePage == 1201) {
        // UTF-16 is no code page MultiByteToWideChar takes; a lone last byte is dropped.
        wide.reserve(bytes.size() / 2);
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const unsigned a = static_cast<unsigned char>(bytes[i]);
            const unsigned b = static_cast<unsigned char>(bytes[i + 1]);
            wide.push_back(static_cast<wchar_t>(codePage == 1200 ? a | (b << 8) : (a << 8) | b));
        }
    } else {
        const UINT system = codePage == 0 ? CP_ACP : static_cast<UINT>(codePage);
        if (codePage != 0 && !::IsValidCodePage(system)) {
            text = utf8::Scrubbed(bytes);
            return false;
        }
        // Without MB_ERR_INVALID_CHARS a byte that is no character becomes
        // the code page's replacement rather than failing the whole text.
        const int size = static_cast<int>(bytes.size());
        const int length = size == 0 ? 0 : ::MultiByteToWideChar(system, 0, bytes.data(), size, nullptr, 0);
        if (size > 0 && length == 0) {
            text = utf8::Scrubbed(bytes);
            return false;
        }
        wide.assign(static_cast<std::size_t>(length), L'\0');
        if (length > 0) ::MultiByteToWideChar(system, 0, bytes.data(), size, wide.data(), length);
    }
    // A lone surrogate is no character for the screen.
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const wchar_t c = wide[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            ++i;
        } else if (high || low) {
            wide[i] = 0xFFFD;
        }
    }
    text = windows::Narrow(wide);
    return true;
}

}  // namespace platform
