#pragma once
// Text the conversion writes into a script's string literal, escaped so that
// no input can end the literal (or the script element) early.
#include <string>
#include <string_view>

namespace engine {

// raw (plain text, such as an attribute's value) as a script string literal
// in quote: backslashes, that quote and line breaks escaped, and "</script"
// written "<\/script" so that the element does not end there. The two bytes
// of a double-byte character (codePage as for IsLeadByte) are copied
// together: a trail byte that looks like a backslash or a quote stays part
// of its character.
std::string QuoteScriptLiteral(std::string_view raw, char quote, int codePage);

// quoted, a string literal as read from a script (its opening quote, the
// text with its escapes, and its closing quote when it had one), written back
// so that it is complete: the escapes kept, the closing quote added when it
// was missing, a lone backslash at its end doubled, line breaks and
// "</script" escaped as above.
std::string CompleteScriptLiteral(std::string_view quoted, int codePage);

}  // namespace engine
