#pragma once
// The light call grammar of the menu script: name ( [ arg, arg, ... ] ... )
#include <cstddef>
#include <memory>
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

// The same scan, run again and again over one text, keeping what it learnt
// between the calls: from which positions an argument array runs into a line
// break or the end without closing, and where the next "[" or ")" lies. Calls
// abandoned in a row then cost no more than one pass over the text, whatever
// their number. Finds exactly what ScanScriptCall finds.
class ScriptScanner {
public:
    explicit ScriptScanner(std::string_view text = {}) : text_(text) {}

    // A new text: everything learnt about the old one is dropped.
    void Reset(std::string_view text);

    bool Next(std::size_t& cursor, ScriptCall& call);

    // Whether the last Next looked for a byte at or behind the text's end: only
    // then may more text behind it change what it found.
    bool ReachedEnd() const { return reachedEnd_; }

    // The same text, now seen to a different length (the bytes in front of
    // the shorter length unchanged): what was learnt stays.
    void SetLength(std::size_t length) { text_ = std::string_view(text_.data(), length); }

    // The bytes in [from, to) of the text were changed in place: nothing learnt
    // about a position in front of to holds any more. Positions in front of
    // from must not be scanned again.
    void Forget(std::size_t from, std::size_t to);

private:
    template <bool kMark>
    std::size_t WalkArray(std::size_t open, ScriptCall* call, std::size_t& count);
    std::size_t BracketOrParen(std::size_t from);
    bool Abandons(std::size_t at, bool quoted) const;
    void Remember(std::size_t at, bool quoted);

    std::string_view text_;
    // Two bits a position: an argument scan that stands there (outside or
    // inside quotes) ends abandoned. In pages of 4096 positions, made when
    // first needed: most texts never abandon a call.
    std::vector<std::unique_ptr<unsigned char[]>> abandoned_;
    std::size_t markedFrom_ = 0;  // no mark in front of this
    std::size_t markedTo_ = 0;    // nor from this on
    // The last search for "[" or ")": from bracketFrom_ on, the first is at
    // bracketAt_ (the text's size for none).
    std::size_t bracketFrom_ = std::string_view::npos;
    std::size_t bracketAt_ = 0;
    bool reachedEnd_ = false;
    bool walkReachedEnd_ = false;  // the last abandoned argument scan ran into the end
};

// atoi rules: leading white space, optional sign, digits; no digits gives 0.
int ArgumentNumber(const std::string& argument);

// "[" + arguments joined by "," + "]".
std::string FormatArgumentArray(const std::vector<std::string>& arguments);

// Code pages whose lead bytes matter to the caption search.
enum : int {
    CodePageSingleByte = 0,
    CodePageShiftJis = 932,
    CodePageGbk = 936,
    CodePageUhc = 949,
    CodePageBig5 = 950
};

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
