#pragma once
// The test that tells a script include from other short script elements.
#include <string_view>

namespace engine {

// The pattern the test stands for, caseless with dot-matches-all (the CR, LF
// and tab in it are real control bytes): white space, an src attribute whose
// value reaches a name ending in a word character and ".js", the end of the
// opening tag, and nothing but white space before the closing tag.
inline constexpr std::string_view kIncludePattern = "\\s+src[ \t]*=[ \t]*.*?\\w\\.js.*?>\\s*</script>";

// Whether kIncludePattern finds a match anywhere in text. Gives PCRE2's answer
// in time linear in the text: the lazy parts of the pattern make the library
// try every "src=", ".js" and ">" of a long element against each other.
bool MatchesIncludePattern(std::string_view text);

}  // namespace engine
