#include "engine/script_literal.h"

#include "engine/script_call.h"

namespace engine {
namespace {

bool ClosesScriptAt(std::string_view text, std::size_t at)
{
    constexpr std::string_view kClose = "</script";
    if (text.size() - at < kClose.size()) return false;
    for (std::size_t i = 0; i < kClose.size(); ++i) {
        char b = text[at + i];
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (b != kClose[i]) return false;
    }
    return true;
}

// Appends text[i] (and its trail byte), escaping what may not stand raw in a
// literal; gives the index behind what it took.
std::size_t AppendSafe(std::string& out, std::string_view text, std::size_t i, int codePage)
{
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (IsLeadByte(codePage, b) && i + 1 < text.size()) {
        out.append(text, i, 2);
        return i + 2;
    }
    switch (b) {
        case '\r':
            out.append("\\r");
            return i + 1;
        case '\n':
            out.append("\\n");
            return i + 1;
        case '<':
            out.push_back('<');
            if (ClosesScriptAt(text, i)) out.push_back('\\');
            return i + 1;
        default:
            break;
    }
    // U+2028 and U+2029 end a line in a script, a string literal too.
    if (codePage == 65001 && b == 0xE2 && text.substr(i + 1, 1) == "\x80" && i + 2 < text.size() &&
        (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
        out.append(text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029");
        return i + 3;
    }
    out.push_back(static_cast<char>(b));
    return i + 1;
}

}  // namespace

std::string QuoteScriptLiteral(std::string_view raw, char quote, int codePage)
{
    std::string out;
    out.reserve(raw.size() + 2);
    out.push_back(quote);
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] == '\\' || raw[i] == quote) {
            out.push_back('\\');
            out.push_back(raw[i++]);
        } else {
            i = AppendSafe(out, raw, i, codePage);
        }
    }
    out.push_back(quote);
    return out;
}

std::string CompleteScriptLiteral(std::string_view quoted, int codePage)
{
    if (quoted.empty()) return {};
    const char quote = quoted[0];
    std::string out;
    out.reserve(quoted.size() + 2);
    out.push_back(quote);
    std::size_t i = 1;
    while (i < quoted.size()) {
        const char b = quoted[i];
        if (b == quote) break;  // the closing quote (the reader stops behind the first)
        if (b == '\\') {
            if (i + 1 >= quoted.size()) {
                out.append("\\\\");  // would escape the closing quote
                ++i;
                continue;
            }
            // An escape, or a line continuation (a backslash and CR LF).
            std::size_t end = i + 2;
            if (quoted[i + 1] == '\r' && end < quoted.size() && quoted[end] == '\n') ++end;
            out.append(quoted, i, end - i);
            i = end;
            continue;
        }
        i = AppendSafe(out, quoted, i, codePage);
    }
    out.push_back(quote);
    return out;
}

}  // namespace engine
