#pragma once
// The light call grammar of the menu script: name ( [ arg, arg, ... ] ... )
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct ScriptCall {
    std::string name;
    std::vector<std::string> arguments;  // raw text of each argument, as written
    std::size_t nameStart = 0;
    std::size_t openOffset = 0;   // the "[", 0 when the call had no array
    std::size_t closeOffset = 0;  // the "]", 0 when no argument ended at a "]"
};

// Finds the next complete call at or after cursor; on success cursor lies just
// behind the call's closing parenthesis.
bool ScanScriptCall(std::string_view text, std::size_t& cursor, ScriptCall& call);

// atoi rules: leading white space, optional sign, digits; no digits gives 0.
int ArgumentNumber(const std::string& argument);

// "[" + arguments joined by "," + "]".
std::string FormatArgumentArray(const std::vector<std::string>& arguments);

// Code pages whose lead bytes matter to the caption search.
enum : int { CodePageSingleByte = 0, CodePageShiftJis = 932, CodePageGbk = 936, CodePageUhc = 949, CodePageBig5 = 950 };

// Turns a requested code page (0 = from the locale) into one of the above,
// or into some other number that counts as single-byte.
int ResolveCodePage(int requested);

// The code page of a locale charset name ("UTF-8", "GBK", "BIG5", ...); any
// name that is not one of the double-byte sets gives CodePageSingleByte.
int CodePageForCharset(std::string_view charset);

bool IsLeadByte(int codePage, unsigned char byte);

// Decodes "<br>", "&lt;", "&gt;", "&amp;" (and their capital forms) in the
// caption of a text item. Returns the caption text to put in place of
// arguments[1], or false when nothing changes or the call is no text item.
bool DecodeCaption(const ScriptCall& call, int codePage, std::string& decoded);

// In-place form: splices the decoded caption over the second
// argument of a text item in text and moves cursor by the change in length.
bool DecodeTextItem(std::string& text, const ScriptCall& call, std::size_t& cursor, int codePage);

}  // namespace engine
