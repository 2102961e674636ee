/*
 * Picks the code page to read a page in: a forced value wins, then one the page declares, then the
 * one the locale's charset names. A declaration is either a leading three-byte mark or a meta tag
 * within the first kDeclarationWindow bytes. DeclaredCodePage walks the tags in order, skips
 * comments, and reads other tags' attributes with ReadAttributes so a quoted "<" or ">" never
 * starts a false tag. Every label goes through CodePageOfLabel, where 0 means "no code page" and
 * lets the caller fall through to the next source.
 */
#include "engine/page_encoding.h"

#include <string>

#include "engine/platform/code_page.h"

namespace engine {
namespace {

// Only ASCII A–Z is lowered; every other byte, including bytes of multibyte text, passes
// unchanged, so no comparison depends on the locale.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Only the text side is lowered, so prefix must already be lower case: "<META" matches "<meta".
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix)
{
    if (text.size() - at < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[at + i]) != prefix[i]) return false;
    return true;
}

bool EqualsNoCase(std::string_view text, std::string_view lower)
{
    return text.size() == lower.size() && StartsWithNoCase(text, 0, lower);
}

// A number made of the digits of text, or -1.
int Digits(std::string_view text)
{
    // More than five digits is rejected so the number cannot overflow an int; "1251" gives 1251,
    // "" or "12a" gives -1.
    if (text.empty() || text.size() > 5) return -1;
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        number = number * 10 + (c - '0');
    }
    return number;
}

// The charset named in a Content-Type value ("text/html; charset=gb2312"),
// as HTML's "extract a character encoding from a meta element" reads it.
std::string_view CharsetOfContent(std::string_view content)
{
    // Each "charset" found that is not followed, after spaces, by "=" is passed over and the
    // search resumes behind it. For "text/html; charset=gb2312" the match is at 11, at becomes 18
    // on "=", and the value read from 19 is "gb2312".
    std::size_t at = 0;
    for (;;) {
        std::size_t found = std::string_view::npos;
        for (std::size_t i = at; i + 7 <= content.size(); ++i)
            if (StartsWithNoCase(content, i, "charset")) {
                found = i;
                break;
            }
        if (found == std::string_view::npos) return {};
        at = found + 7;
        while (at < content.size() && IsSpace(content[at])) ++at;
        if (at < content.size() && content[at] == '=') break;
    }
    ++at;
    while (at < content.size() && IsSpace(content[at])) ++at;
    if (at == content.size()) return {};
    // A quoted value runs to the matching quote; an unclosed quote yields no charset.
    if (content[at] == '"' || content[at] == '\'') {
        const std::size_t close = content.find(content[at], at + 1);
        if (close == std::string_view::npos) return {};
        return content.substr(at + 1, close - at - 1);
    }
    // An unquoted value ends at a space or ";".
    std::size_t end = at;
    while (end < content.size() && !IsSpace(content[end]) && content[end] != ';') ++end;
    return content.substr(at, end - at);
}

// Reads the attributes of a tag from at (just behind its name) to its ">".
// Calls onAttribute(name, value) for each; returns the offset behind ">",
// or npos for a tag the text cuts off.
template <typename OnAttribute>
std::size_t ReadAttributes(std::string_view text, std::size_t at, OnAttribute onAttribute)
{
    // A "/" between attributes is stepped over like a space. A quoted value whose quote never
    // closes runs to the end and sets at to n, so the next pass returns npos.
    const std::size_t n = text.size();
    for (;;) {
        while (at < n && (IsSpace(text[at]) || text[at] == '/')) ++at;
        if (at >= n) return std::string_view::npos;
        if (text[at] == '>') return at + 1;
        const std::size_t nameStart = at;
        while (at < n && !IsSpace(text[at]) && text[at] != '=' && text[at] != '>' && text[at] != '/') ++at;
        const std::string_view name = text.substr(nameStart, at - nameStart);
        while (at < n && IsSpace(text[at])) ++at;
        std::string_view value;
        if (at < n && text[at] == '=') {
            ++at;
            while (at < n && IsSpace(text[at])) ++at;
            if (at < n && (text[at] == '"' || text[at] == '\'')) {
                const std::size_t close = text.find(text[at], at + 1);
                const std::size_t end = close == std::string_view::npos ? n : close;
                value = text.substr(at + 1, end - at - 1);
                at = close == std::string_view::npos ? n : close + 1;
            } else {
                const std::size_t valueStart = at;
                while (at < n && !IsSpace(text[at]) && text[at] != '>') ++at;
                value = text.substr(valueStart, at - valueStart);
            }
        }
        // Only a name with characters reaches onAttribute.
        if (name.empty())
            ++at;  // a stray "=": step over it
        else
            onAttribute(name, value);
    }
}

}  // namespace

namespace {

// A label as it is compared: lower case, without separators.
std::string Normalized(std::string_view label)
{
    // Lowers ASCII letters and drops separators, so "ISO-8859-2" becomes "iso88592" and
    // "Shift_JIS" becomes "shiftjis".
    std::string key;
    for (char c : label) {
        if (c == '-' || c == '_' || c == ' ' || c == '.' || c == ':') continue;
        key.push_back(Lower(c));
    }
    return key;
}

}  // namespace

int CodePageOfLabel(std::string_view label)
{
    const std::string key = Normalized(label);
    // An empty label, or one made only of separators, gives 0, so DeclaredCodePage keeps looking
    // and ChoosePageEncoding falls through to the locale.
    if (key.empty()) return 0;
    struct Name {
        const char* key;
        int codePage;
    };
    static constexpr Name kNames[] = {
        {"gb2312", 936},
        {"gb18030", 936},
        {"euccn", 936},
        {"xeuccn", 936},
        {"xgbk", 936},
        {"csgb2312", 936},
        {"chinese", 936},
        {"big5hkscs", 950},
        {"xxbig5", 950},
        {"csbig5", 950},
        {"cnbig5", 950},
        {"sjis", 932},
        {"xsjis", 932},
        {"windows31j", 932},
        {"mskanji", 932},
        {"csshiftjis", 932},
        {"ksc56011987", 949},
        {"ksc5601", 949},
        {"csksc56011987", 949},
        {"uhc", 949},
        {"korean", 949},
        {"unicode11utf8", 65001},
        {"xunicode20utf8", 65001},
        {"iso88591", 1252},
        {"latin1", 1252},
        {"l1", 1252},
        {"ascii", 1252},
        {"usascii", 1252},
        {"ansix341968", 1252},
        {"csisolatin1", 1252},
        {"latin9", 28605},
        {"iso2022jp", 50220},  // stateful: not every system decodes it (Wine does not)
        {"utf16", 1200},
        {"tis620", 874},
    };
    // The names of the code pages every platform decodes, then other labels.
    for (const platform::CodePageName& entry : platform::kCodePages)
        if (key == Normalized(entry.charset)) return entry.codePage;
    // The platform table is searched first, so for a label found in both tables the platform's
    // code page wins.
    for (const Name& name : kNames)
        if (key == name.key) return name.codePage;
    // "windows-1251", "cp1250", "cp936", "ms936", "iso-8859-2"
    for (std::string_view prefix : {"windows", "cp", "ms", "ibm"})
        if (key.compare(0, prefix.size(), prefix) == 0) {
            // "windows-1251" normalizes to "windows1251" and gives 1251. The number must be above
            // 0, so a bare "cp" or "cp0" fails this prefix and the next one is tried.
            const int number = Digits(std::string_view(key).substr(prefix.size()));
            if (number > 0) return number;
        }
    if (key.compare(0, 7, "iso8859") == 0) {
        const int part = Digits(std::string_view(key).substr(7));
        // "iso-8859-2" gives 28592. Only parts 2–9 and 13 are mapped here; part 1 is already
        // caught by the table as "iso88591", and any other part gives 0.
        if (part >= 2 && part <= 9) return 28590 + part;
        if (part == 13) return 28603;
    }
    return 0;
}

int DeclaredCodePage(std::string_view page)
{
    // A leading three-byte mark settles the code page before any tag is read.
    if (page.size() >= 3 && page.compare(0, 3, "\xEF\xBB\xBF") == 0) return 65001;
    // substr clamps, so a page shorter than the window is searched whole.
    const std::string_view text = page.substr(0, kDeclarationWindow);
    const std::size_t n = text.size();
    // Only a meta tag declares: most pages and every style sheet or script
    // have none, and are done with one look for "<meta" instead of a walk
    // through the attributes of every tag.
    bool meta = false;
    // Finds the first "<" that begins "<meta" in any case; the flag ends the loop early.
    for (std::size_t open = text.find('<'); open != std::string_view::npos && !meta;
         open = text.find('<', open + 1))
        meta = StartsWithNoCase(text, open, "<meta");
    if (!meta) return 0;
    std::size_t at = 0;
    while (at < n) {
        const std::size_t open = text.find('<', at);
        if (open == std::string_view::npos) break;
        at = open + 1;
        // A comment is skipped whole, so a meta tag inside it does not count; an unclosed comment
        // ends the search.
        if (StartsWithNoCase(text, open, "<!--")) {
            const std::size_t close = text.find("-->", open + 4);
            if (close == std::string_view::npos) break;
            at = close + 3;
        } else if (StartsWithNoCase(text, open, "<meta") && open + 5 < n &&
                   (IsSpace(text[open + 5]) || text[open + 5] == '/')) {
            std::string_view charset;
            std::string_view content;
            bool contentType = false;
            at = ReadAttributes(text, open + 5, [&](std::string_view name, std::string_view value) {
                // The first charset and the first content attribute are kept and later ones
                // ignored. Any http-equiv equal to content-type sets the flag.
                if (EqualsNoCase(name, "charset") && charset.empty())
                    charset = value;
                else if (EqualsNoCase(name, "content") && content.empty())
                    content = value;
                else if (EqualsNoCase(name, "http-equiv"))
                    contentType = contentType || EqualsNoCase(value, "content-type");
            });
            if (at == std::string_view::npos) break;  // cut off by the window: no declaration
            // The content value is read only when no charset attribute was given and http-equiv
            // named content-type. An unknown label gives 0 and the walk goes on to later tags.
            if (charset.empty() && contentType) charset = CharsetOfContent(content);
            if (const int codePage = CodePageOfLabel(charset)) return codePage;
        } else if (open + 1 < n && ((text[open + 1] >= 'a' && text[open + 1] <= 'z') ||
                                    (text[open + 1] >= 'A' && text[open + 1] <= 'Z'))) {
            // Another tag: its attribute values may hold a "<" or ">".
            std::size_t nameEnd = open + 1;
            while (nameEnd < n && !IsSpace(text[nameEnd]) && text[nameEnd] != '>') ++nameEnd;
            at = ReadAttributes(text, nameEnd, [](std::string_view, std::string_view) {});
        }
    }
    return 0;
}

int LocaleCodePage()
{
    // The static is set once, on the first call, and is not recomputed afterwards.
    static const int fromLocale = CodePageOfLabel(platform::LocaleCharset());
    return fromLocale;
}

PageEncoding ChoosePageEncoding(int forced, std::string_view page)
{
    // Sources are tried in a fixed order: forced, then declared, then locale, each checked for
    // nonzero.
    if (forced != 0) return {forced, CodePageSource::Forced};
    if (const int declared = DeclaredCodePage(page)) return {declared, CodePageSource::Declared};
    return {LocaleCodePage(), CodePageSource::Locale};
}

const char* CodePageSourceName(CodePageSource source)
{
    switch (source) {
        case CodePageSource::Forced:
            return "forced";
        case CodePageSource::Declared:
            return "declared";
        case CodePageSource::Locale:
            return "locale";
        case CodePageSource::None:
            break;
    }
    // None, or any value outside the enum, gives the empty string.
    return "";
}

}  // namespace engine
