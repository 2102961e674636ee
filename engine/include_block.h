#pragma once
// The test that tells a script include from other short script elements.
#include <cstddef>
#include <string_view>
#include <vector>

namespace engine {

// A short script element: at most 4096 bytes between the tags, which match
// in any letter case, with the CR LF that may follow the closing tag. (The
// CR and LF are real control bytes.) Dot-matches-all.
inline constexpr std::string_view kScriptBlockPattern = "(<script.{0,4096}?</script>(?:\r\n)?)";

struct TextSpan {
    std::size_t start = 0;
    std::size_t length = 0;
    bool operator==(const TextSpan&) const = default;
};

// Every match of kScriptBlockPattern, each search going on from the end of the
// match before, as PCRE2 finds them, in time linear in the text: the lazy
// search would read up to 4096 bytes behind every "<script" that no closing
// tag follows.
std::vector<TextSpan> FindScriptBlocks(std::string_view text);

// The pattern the test stands for, caseless with dot-matches-all (the CR, LF
// and tab in it are real control bytes): white space, an src attribute whose
// value reaches a name ending in a word character and ".js", the end of the
// opening tag, and nothing but white space before the closing tag.
inline constexpr std::string_view kIncludePattern = "\\s+src[ \t]*=[ \t]*.*?\\w\\.js.*?>\\s*</script>";

// Whether kIncludePattern finds a match anywhere in text. Gives PCRE2's answer
// in time linear in the text: the lazy parts of the pattern make the library
// try every "src=", ".js" and ">" of a long element against each other.
bool MatchesIncludePattern(std::string_view text);

// A script element as a browser reads it: from its "<script" to the end of
// its opening tag, then its body up to the next "</script" (any letter case)
// or the end of the text. No length limit.
struct ScriptElement {
    std::size_t start = 0;      // the "<"
    std::size_t bodyStart = 0;  // behind the opening tag's ">"
    std::size_t bodyEnd = 0;    // the closing tag's "<", or the text's end
};

// Every script element of text, in order.
std::vector<ScriptElement> FindScriptElements(std::string_view text);

// Where the value of the src attribute of the script element that opens
// block lies in block: read as a browser reads the opening tag (attribute
// names in any letter case, the value in either quote or none, any white
// space between attributes, the first of two src attributes). Nothing from
// another attribute, another element or the script's body. A span of
// length 0 at 0 when the tag has no src attribute (or block opens no tag).
TextSpan SourceAttributeValue(std::string_view block);

}  // namespace engine
