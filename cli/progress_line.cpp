#include "cli/progress_line.h"

#include <cstdio>
#include <string_view>

#include "cli/console.h"
#include "engine/platform/path_text.h"
#include "engine/platform/terminal.h"
#include "resources/texts.h"

namespace cli {
namespace {

// A run over this many pages or fewer finishes before a progress line helps.
constexpr std::size_t kProgressThreshold = 5;

// "m:ss", or "h:mm:ss" from an hour on.
std::string ClockText(long long seconds)
{
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

// Columns a UTF-8 text may take on a terminal: every character of three
// bytes or more counted as two, so that the line is never longer than
// reckoned.
std::size_t DisplayWidth(std::string_view text)
{
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        width += (length >= 3) ? 2 : 1;
        i += length;
    }
    return width;
}

// Keeps the end of a folder (its most telling part) within width columns.
std::string ElideFront(const std::string& text, std::size_t width)
{
    if (DisplayWidth(text) <= width) return text;
    if (width < 4) return {};
    std::size_t start = 0;
    while (start < text.size() && DisplayWidth(std::string_view(text).substr(start)) > width - 3) {
        ++start;
        while (start < text.size() && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) ++start;
    }
    return "..." + text.substr(start);
}

std::size_t TerminalColumns()
{
    const int columns = platform::TerminalColumns(2);
    return columns > 0 ? static_cast<std::size_t>(columns) : 80;
}

}  // namespace

void ProgressLine::Start(std::size_t total, bool wanted)
{
    total_ = total;
    // The console of Windows 10 and later takes the escape sequences.
    enabled_ = wanted && total > kProgressThreshold && IsTerminal(stderr);
    stdoutIsTerminal_ = IsTerminal(stdout);
    started_ = std::chrono::steady_clock::now();
}

void ProgressLine::Update(std::size_t done, const std::string& folder)
{
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && done < total_ && now - lastDraw_ < std::chrono::milliseconds(200)) return;
    lastDraw_ = now;
    const double elapsed = std::chrono::duration<double>(now - started_).count();
    std::string tail =
        "  " + texts::Format(texts::TextId::ProgressElapsed, ClockText(static_cast<long long>(elapsed)));
    // An estimate from the first second on, when the rate means something.
    // Once every page is done the run still writes (the last group's
    // flush, the journal's end): say so rather than sit at "n/n".
    if (done == total_) tail += std::string(", ") + texts::Text(texts::TextId::ProgressWriting);
    if (done > 0 && done < total_ && elapsed >= 1.0) {
        const double left = elapsed / static_cast<double>(done) * static_cast<double>(total_ - done);
        tail +=
            ", " + texts::Format(texts::TextId::ProgressLeft, ClockText(static_cast<long long>(left + 0.5)));
    }
    const std::string head =
        texts::Format("%1 %2/%3", texts::Text(texts::TextId::StatusProcessing), done, total_);
    const std::size_t columns = TerminalColumns();
    const std::size_t fixed = DisplayWidth(head) + DisplayWidth(tail) + 2;
    std::string line = head;
    if (!folder.empty() && columns > fixed + 8)
        line += "  " + ElideFront(platform::DisplayPath(folder), columns - fixed - 1);
    line += tail;
    if (DisplayWidth(line) >= columns) line = head;
    WriteText(stderr, "\r" + line + "\033[K");
    std::fflush(stderr);
    shown_ = true;
}

void ProgressLine::Clear(bool forStdout)
{
    if (!shown_ || (forStdout && !stdoutIsTerminal_)) return;
    WriteText(stderr, "\r\033[K");
    std::fflush(stderr);
    shown_ = false;
}

}  // namespace cli
