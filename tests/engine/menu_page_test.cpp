// The menu-page converter: marker test, include phase, menu walk, and the
// page-file wrapper on real files.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine/converters.h"
#include "engine/cross_frame.h"
#include "engine/menu_definition.h"
#include "engine/platform/path_text.h"
#include "engine/regexx.h"
#include "engine/script_call.h"
#include "support/edit_checks.h"
#include "support/page_test_support.h"
#include "support/reference_scanner.h"
#include "support/slow_layouts.h"

namespace engine {

// Readable names in failure messages.
void PrintTo(ConvertResult r, std::ostream* os)
{
    // gtest finds this overload by argument-dependent lookup, so a failed comparison of two
    // ConvertResult values prints a name and the number; where ConvertResultName gives null, "?"
    // stands in front of the number.
    const char* name = ConvertResultName(r);
    *os << (name ? name : "?") << " (" << ToInt(r) << ")";
}

namespace {

using testsupport::ReadFile;
using testsupport::ReadFixture;
using testsupport::TempDir;
using testsupport::WriteFile;

// ---------------------------------------------------------------------------
// Page building blocks.

const std::string kInclude = "<script language=\"JavaScript\" src=\"menu/vqm31.js\"></script>\r\n";
// The runtime include as it reads after renaming; Converted() writes this same line in front of
// every expected page.
const std::string kNewInclude = "<script language=\"JavaScript\" src=\"menu/vqmenu.js\"></script>\r\n";

// An 18-argument definition of the given version, and the same rewritten.
std::string OldDef(const std::string& name = "m", const std::string& version = "500")
{
    // Eighteen array entries: the name, the version, then the numbers 2 to 17; OldDef("b", "600")
    // gives vqm_bm(["b",600,2,...,17]);.
    return "vqm_bm([\"" + name + "\"," + version + ",2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17]);";
}
// The expected rewrite of OldDef: the version becomes 640 and six entries follow the old eighteen
// (0, 1, 2, "default", "hand" and the prefix as a string literal), 24 in all; the prefix is the
// include's path in front of the runtime name.
std::string NewDef(const std::string& name = "m", const std::string& prefix = "menu/")
{
    // With the default prefix the array grows by 31 bytes: ",0,1,2," is 7, "default" with its
    // quotes 9, "hand" 6, "menu/" 7, and two commas.
    return "vqm_bm([\"" + name +
           "\",640,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,0,1,2,\"default\",\"hand\",\"" + prefix + "\"]);";
}

// One with statement of every cross-frame field; kCf is the call it turns into. The order of kCf
// shows the mapping: mcfd, mcfx and mcfy come first, then mcff, then window.name, and mcfn last.
const std::string kWith = "with(vq_ms[vq_cm-1]){mcff=\"main\";mcfn=1;mcfd=2;mcfx=3;mcfy=4;}";
// The call ends in a bare line feed, not CRLF, and the expected pages rely on that.
const std::string kCf = "vqm_cf([2,3,4,\"main\",window.name,1]);\n";

// ---------------------------------------------------------------------------
// A reference walk that edits one string in place, step by step, with
// whole-buffer splices and the byte-by-byte reference scanner: slow, but a
// direct reading of the rules. The converter must give the same result and
// bytes on every page.

// The src value of the block's opening tag, attribute by attribute as a
// browser reads them (nullopt: none), and its start in the block.
std::optional<std::pair<std::size_t, std::string>> ReferenceSource(const std::string& block)
{
    // The lookahead keeps the match at exactly the 7 bytes of "<script", which is why the
    // attribute loop below starts at begin()+7. The tag must also be followed by a blank, a slash
    // or '>', so "<scripts" is no tag.
    static const std::regex tag("<script(?=[ \t\r\n\f/>])", std::regex::icase);
    // Optional separators, then a name that holds no '=', then an optional "= value". The value is
    // double-quoted, single-quoted (the closing quote may be missing) or unquoted up to a blank or
    // '>'.
    static const std::regex attribute(
        "[ \t\r\n\f/]*([^ \t\r\n\f/>][^ \t\r\n\f/>=]*)(?:[ \t\r\n\f]*=[ \t\r\n\f]*"
        "(\"[^\"]*\"?|'[^']*'?|[^ \t\r\n\f>]*))?");
    // Holds the tag match first, then each attribute match in turn.
    std::smatch m;
    // match_continuous: the block must begin with the tag itself, not merely contain it.
    if (!std::regex_search(block, m, tag, std::regex_constants::match_continuous)) return std::nullopt;
    // A '>' inside a quoted value is consumed by the attribute match, so title='<img src="p.gif">'
    // does not end the tag early.
    for (auto at = block.cbegin() + 7; at != block.cend() && *at != '>';) {
        // Anything the attribute pattern cannot read ends the walk with no src found.
        if (!std::regex_search(at, block.cend(), m, attribute, std::regex_constants::match_continuous)) break;
        // A zero-length match would leave the position where it is and loop forever.
        if (m.length(0) == 0) break;
        std::string name = m.str(1);
        // Only the name is folded to lower case, so SRC counts as src while the value keeps its
        // case.
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // The first attribute whose whole name is src decides; xsrc and data-src are other names
        // and are stepped over.
        if (name == "src") {
            // A src without "= value" yields no source, and no later src is consulted.
            if (!m[2].matched) return std::nullopt;
            std::string value = m.str(2);
            // The offset is taken in the block before any quote is stripped; it then moves one
            // byte past an opening quote so it points at the path itself.
            std::size_t start = static_cast<std::size_t>(m[2].first - block.cbegin());
            if (!value.empty() && (value[0] == '"' || value[0] == '\'')) {
                const char quote = value[0];
                value.erase(0, 1);
                ++start;
                // A value left open at the end of the block keeps all its bytes; only a matching
                // closing quote is dropped.
                if (!value.empty() && value.back() == quote) value.pop_back();
            }
            // For src="menu/vqm31.js" the pair holds the offset of 'm' in the block and the value
            // menu/vqm31.js.
            return std::pair(start, value);
        }
        // Resume behind the whole attribute, value included.
        at = m[0].second;
        // A bare "/" or white space only: step on.
        while (at != block.cend() && (*at == '/' || std::isspace(static_cast<unsigned char>(*at)))) ++at;
    }
    // No src before '>' or before the end of the block.
    return std::nullopt;
}

std::string ReferencePrefix(const std::string& block, const std::string& runtime)
{
    const auto source = ReferenceSource(block);
    if (!source) return "";
    const std::size_t name = source->second.find(runtime);
    // In RuntimeNameBeforeSource the src is x/lib.js, so the prefix is "" even though the block
    // names the runtime elsewhere.
    return name == std::string::npos ? "" : source->second.substr(0, name);
}

// The runtime name renamed: the one in the src value, else the block's first.
std::size_t ReferenceRename(const std::string& block)
{
    // When the src value holds the name, that occurrence is renamed, so data-old="vqm31.js" in
    // front is left alone. Otherwise the first occurrence anywhere in the block is renamed, which
    // is how title="vqm31.js" becomes title="vqmenu.js".
    const auto source = ReferenceSource(block);
    const std::size_t inValue = source ? source->second.find("vqm31.js") : std::string::npos;
    // The value offset plus the offset inside the value gives an offset in the block; the caller
    // adds the block's start in the page.
    return inValue == std::string::npos ? block.find("vqm31.js") : source->first + inValue;
}

// Three phases: a marker test, an include phase over the script blocks, and a menu walk. The walk
// runs only when the include phase left OlderThan40 and the page has no beginVQM. Every edit lands
// in text at once, so each later offset is read from the text as it stands after it.
MenuTextOutcome ReferenceConvert(std::string& text)
{
    MenuTextOutcome outcome;
    // Either "beginVQM" or "vqm_bm" is enough for markerFound; a page with neither returns
    // NothingToConvert untouched.
    const std::size_t marker = text.find("beginVQM");
    if (marker == std::string::npos && text.find("vqm_bm") == std::string::npos) return outcome;
    outcome.markerFound = true;

    // "<script" through the nearest "</script>" with at most 4096 bytes between them, plus one
    // CRLF behind it. A lone line feed is not taken, so an erased include leaves its "\n" behind
    // (DeletedIncludeWithLineFeedOnlyKeepsIt).
    regexx::Regexx blocks("(<script.{0,4096}?</script>(?:\r\n)?)");
    blocks.setSubject(text);
    blocks.exec(regexx::Regexx::FindAll | regexx::Regexx::IgnoreCase | regexx::Regexx::DotMatchesAll);
    bool seen = false;
    // Blocks are visited from last to first, so erasing or renaming a block never moves the start
    // of the blocks still to come. The last include in page order is the one kept and renamed; the
    // earlier ones are erased.
    for (int i = blocks.matchCount() - 1; i >= 0; --i) {
        const auto& sub = blocks.match(i).subMatches.at(0);
        const std::string block = sub.str();
        // A block counts as an include only when a blank, src, '=' and a name ending in a word
        // character plus ".js" come before a '>' with only white space before "</script>". An
        // inline script that merely names the file is therefore skipped.
        regexx::Regexx include("\\s+src[ \t]*=[ \t]*.*?\\w\\.js.*?>\\s*</script>");
        include.setSubject(block);
        if (include.exec(regexx::Regexx::IgnoreCase | regexx::Regexx::CountOnly |
                         regexx::Regexx::DotMatchesAll) == 0)
            continue;
        // A case-sensitive search of the whole block: menu/VQM31.JS passes the include test but is
        // not the runtime.
        if (block.find("vqm31.js") != std::string::npos) {
            if (seen) {
                text.erase(sub.start, sub.length);
            } else if (marker == std::string::npos) {
                // 8 is the length of "vqm31.js"; the replacement is one byte longer, which is
                // harmless because every block still to visit lies in front.
                text.replace(sub.start + ReferenceRename(block), 8, "vqmenu.js");
                outcome.includePrefix = ReferencePrefix(block, "vqm31.js");
                seen = true;
            }
            // Every include visited assigns the result, so the last visited, the first in page
            // order, decides: new then old gives ForSecondConverter, old then new gives
            // OlderThan40 and the walk.
            outcome.result = ConvertResult::OlderThan40;
        } else if (block.find("vqmenu.js") != std::string::npos) {
            if (seen)
                text.erase(sub.start, sub.length);
            else {
                // A surviving new include also supplies the prefix, so OldIncludeFirstThenNew
                // writes "n/" into the converted definition.
                outcome.includePrefix = ReferencePrefix(block, "vqmenu.js");
                seen = true;
            }
            outcome.result = ConvertResult::ForSecondConverter;
        }
    }
    // A page with a new runtime first, or with a beginVQM marker, stops here with its include
    // phase result.
    if (outcome.result != ConvertResult::OlderThan40 || marker != std::string::npos) return outcome;

    const std::string with = "with(vq_ms[vq_cm-1])";
    // Decided once over the whole page, earlier script blocks included. Every vqm_em after the
    // first statement is removed therefore still asks for one, and finding none gives InvalidCode
    // (SecondMenuFindsNoStatement).
    const bool hasCrossFrame = text.find(with) != std::string::npos;
    // At most two lifted scroll calls, already rewritten. They are never cleared, so each later
    // vqm_em gets the same copies in front of it (HeldCallsServeEveryLaterMenu).
    std::vector<std::string> held;
    // The scan position in text. Every edit in front of it must move it by the edit's length, or
    // the next call would be missed or read twice.
    std::size_t c = 0;
    for (;;) {
        ScriptCall call;
        // The walk ends when the scanner finds no further call from c.
        if (!testsupport::ReferenceScanScriptCall(text, c, call)) break;
        bool nextMenu = false;
        if (call.name == "vqm_bm") {
            // A definition that is not rewritten makes the walk jump to the next "vqm_bm", so that
            // menu's items stay undecoded (Version601IsLeftAndNextMenuConverts keeps x&gt;).
            nextMenu = true;
            // A definition with fewer than two arguments is skipped with the result unchanged,
            // which leaves OlderThan40 when nothing else happens (DefinitionWithoutArguments).
            if (call.arguments.size() >= 2) {
                const int version = ArgumentNumber(call.arguments[1]);
                std::string array;
                // Version 600 marks the page for the second converter. A version above 600, such
                // as 601, changes nothing at all.
                if (version == 600) {
                    outcome.result = ConvertResult::ForSecondConverter;
                } else if (version < 600) {
                    // A failed rewrite, for example the three-entry ["a",500,2], gives
                    // InvalidCode. A later vqm_em that succeeds sets Converted again, since the
                    // last event decides (DeclinedThenConverted).
                    if (RewriteMenuDefinition(call.arguments, version, outcome.includePrefix, array)) {
                        // openOffset and closeOffset are the array's brackets: text behind the
                        // array, such as ", extra )", stays as it is.
                        const std::size_t oldLength = call.closeOffset - call.openOffset + 1;
                        text.replace(call.openOffset, oldLength, array);
                        // Moves c by the growth; for OldDef() under the prefix menu/ that is 31
                        // bytes.
                        c = c + array.size() - oldLength;
                        // After a rewrite the walk goes on through this menu's own items instead
                        // of jumping.
                        nextMenu = false;
                    } else {
                        outcome.result = ConvertResult::InvalidCode;
                    }
                }
            }
        } else if (call.name == "vqm_ai" || call.name == "vqm_aix") {
            // Captions of vqm_ai and vqm_aix calls are decoded in place, and c is passed so it can
            // follow the change in length; the reference always reads single-byte text.
            DecodeTextItem(text, call, c, CodePageSingleByte);
        } else if (call.name == "vqm_sc") {
            // The lifted stretch runs from the name through c+1, one byte past the scan position.
            // Normally that byte is the ';', but in "vqm_sc([1])vqm_em();" it is the 'v', leaving
            // "qm_em();" (ByteBehindParenthesisGoesAlong).
            const std::size_t end = std::min(c + 1, text.size());
            std::string stretch = text.substr(call.nameStart, end - call.nameStart);
            // The first ']' in the stretch gets the two new arguments, even when it stands inside
            // a string: ["a]",1] becomes ["a,0,2]",1].
            const std::size_t bracket = stretch.find(']');
            // A call with no ']' at all, or any call after two are held, stays where it is
            // unchanged (ThirdScrollCallStaysInPlace, ScrollCallWithoutBracketStays).
            if (held.size() < 2 && bracket != std::string::npos) {
                stretch.replace(bracket, 1, ",0,2]");
                held.push_back(stretch);
                text.erase(call.nameStart, end - call.nameStart);
                // Scanning resumes where the call began, so whatever followed it is read next.
                c = call.nameStart;
            }
        } else if (call.name == "vqm_em") {
            // The end of a menu also makes the walk jump to the next definition, so scroll calls
            // and items behind the last menu stay untouched (WalkEndsBehindTheLastMenu).
            nextMenu = true;
            std::size_t nameStart = call.nameStart;
            if (!held.empty()) {
                std::string insert = held[0];
                // Two held calls go in one after the other, each followed by CRLF:
                // "vqm_sc([1,0,2]);\r\nvqm_sc([2,0,2],x);\r\nvqm_em();".
                if (held.size() == 2) insert += "\r\n" + held[1];
                insert += "\r\n";
                text.insert(nameStart, insert);
                c += insert.size();
                // The cross-frame call goes behind the held calls, directly in front of the end
                // marker.
                nameStart += insert.size();
            }
            bool ok = true;
            if (hasCrossFrame) {
                // The first with statement anywhere in the page, in front of or behind this menu,
                // or in an earlier script block.
                const std::size_t at = text.find(with);
                std::string cf;
                ok =
                    BuildCrossFrameCall(text, at == std::string::npos ? std::nullopt : std::optional(at), cf);
                if (ok) {
                    cf += "\n";
                    text.insert(nameStart, cf);
                    c += cf.size();
                    // Searched again, because the insert just made moves a statement that lies
                    // behind nameStart.
                    const std::size_t from = text.find(with);
                    // The removal runs from "with(" to the first '}' behind it, or to the end of
                    // the page when there is none (BlockWithoutClosingBraceRunsToTheEnd).
                    const std::size_t brace = text.find('}', from);
                    const std::size_t to = brace == std::string::npos ? text.size() : brace + 1;
                    text.erase(from, to - from);
                    // When the removed stretch lies wholly in front of c, c moves back by its
                    // length. When c lies inside it, c is clamped to its start; a block that
                    // encloses vqm_em takes both the marker and the new call along
                    // (BlockEnclosingTheEnd).
                    if (c >= to)
                        c -= to - from;
                    else if (c > from)
                        c = from;
                } else {
                    outcome.result = ConvertResult::InvalidCode;
                }
            }
            // Any end marker whose cross-frame step succeeds sets Converted, even one with no
            // definition in front of it (EndBeforeAnyDefinition).
            if (ok) outcome.result = ConvertResult::Converted;
        }
        if (nextMenu) {
            // A plain text search, so it starts at any "vqm_bm", and the scanner decides from
            // there what call stands at that point.
            const std::size_t next = text.find("vqm_bm", c);
            if (next == std::string::npos) break;
            c = next;
        }
    }
    return outcome;
}

// One hand-written page. Only name, input and result are required; the other fields default to a
// page that has a marker and the include from kInclude.
struct TextCase {
    const char* name;
    std::string input;
    ConvertResult result;
    std::optional<std::string> output = std::nullopt;  // the converted text, when it matters
    // Pages with neither "beginVQM" nor "vqm_bm" set this to false.
    bool markerFound = true;
    // The default matches the include path in kInclude.
    std::string prefix = "menu/";
};

// Lets gtest show a failing case by its name instead of its bytes.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

// Runs the converter with an edit list and checks its outcome and text. It then runs the reference
// walk on a fresh copy, which must give the same result and the same bytes; the reference's prefix
// and marker are compared only in the random tests.
void ExpectConversion(const TextCase& c)
{
    std::string text = c.input;
    engine::EditList edits;
    const MenuTextOutcome outcome = ConvertMenuText(text, CodePageSingleByte, &edits);
    // EditsGive must accept the recorded edit list as producing the converted text from the
    // untouched input.
    EXPECT_TRUE(testsupport::EditsGive(c.input, edits, text));
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.markerFound, c.markerFound);
    EXPECT_EQ(outcome.includePrefix, c.prefix);
    // Cases with no expected output check only the outcome and agreement with the reference.
    if (c.output) { EXPECT_EQ(text, *c.output); }

    // The reference reading of the rules agrees on every hand-written case.
    std::string reference = c.input;
    const MenuTextOutcome expected = ReferenceConvert(reference);
    EXPECT_EQ(expected.result, c.result);
    EXPECT_EQ(reference, text);
}

// Every suite instantiated on this fixture runs each case through ExpectConversion.
class MenuText : public ::testing::TestWithParam<TextCase> {};

TEST_P(MenuText, GivesResultAndText)
{
    ExpectConversion(GetParam());
}

// Case names become gtest test names, so they must be unique within a suite and use only letters,
// digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<TextCase>& info)
{
    return info.param.name;
}

// ---------------------------------------------------------------------------
// Marker test and include phase.

INSTANTIATE_TEST_SUITE_P(
    Includes, MenuText,
    ::testing::Values(
        TextCase{"NoMenuMarkers", "<html><script src=\"vqm31.js\"></script>vqm_ai([0,\"a\"]);</html>",
                 ConvertResult::NothingToConvert, std::nullopt, false, ""},
        TextCase{"MenuWithoutRuntimeInclude", "<script>" + OldDef() + "vqm_em();</script>",
                 ConvertResult::NothingToConvert, std::nullopt, true, ""},
        TextCase{"IncludeOfAnotherScriptOnly",
                 "<script src=\"lib.js\"></script>\r\n<script>" + OldDef() + "vqm_em();</script>",
                 ConvertResult::NothingToConvert, std::nullopt, true, ""},
        TextCase{"RuntimeNameInAnInlineScriptIsNoInclude",
                 "<script>var f=\"vqm31.js\";</script>\r\n<script>" + OldDef() + "vqm_em();</script>",
                 ConvertResult::NothingToConvert, std::nullopt, true, ""},
        TextCase{"OlderMenuMarkerLeavesIncludeAlone",
                 kInclude + "<script>beginVQM();" + OldDef() + "vqm_em();</script>",
                 ConvertResult::OlderThan40,
                 kInclude + "<script>beginVQM();" + OldDef() + "vqm_em();</script>", true, ""},
        TextCase{"OlderMenuMarkerWithoutDefinition", kInclude + "<script>beginVQM(1);</script>",
                 ConvertResult::OlderThan40, kInclude + "<script>beginVQM(1);</script>", true, ""},
        TextCase{"NewRuntimeOnly", kNewInclude + "<script>" + OldDef() + "vqm_em();</script>",
                 ConvertResult::ForSecondConverter,
                 kNewInclude + "<script>" + OldDef() + "vqm_em();</script>"},
        TextCase{"NewRuntimeWithOlderMarkerStillGoesOn", kNewInclude + "<script>beginVQM();</script>",
                 ConvertResult::ForSecondConverter, std::nullopt},
        TextCase{"FileNameInCapitalsIsNotTheRuntime",
                 "<script src=\"menu/VQM31.JS\"></script>\r\n<script>" + OldDef() + "vqm_em();</script>",
                 ConvertResult::NothingToConvert, std::nullopt, true, ""},
        TextCase{"AttributeInCapitalsIsAnInclude",
                 "<SCRIPT LANGUAGE=\"JavaScript\" SRC=\"menu/vqm31.js\"></SCRIPT>\r\n<script>" + OldDef() +
                     "vqm_em();</script>",
                 ConvertResult::Converted,
                 "<SCRIPT LANGUAGE=\"JavaScript\" SRC=\"menu/vqmenu.js\"></SCRIPT>\r\n<script>" + NewDef() +
                     "vqm_em();</script>"},
        // The first include in page order decides; only the last survives.
        TextCase{
            "TwoOldIncludesKeepTheLast",
            "<script src=\"a/vqm31.js\"></script>\r\n<p>x</p>\r\n<script src=\"b/vqm31.js\"></script>\r\n"
            "<script>" +
                OldDef() + "vqm_em();</script>",
            ConvertResult::Converted,
            "<p>x</p>\r\n<script src=\"b/vqmenu.js\"></script>\r\n<script>" + NewDef("m", "b/") +
                "vqm_em();</script>",
            true, "b/"},
        TextCase{"DeletedIncludeWithLineFeedOnlyKeepsIt",
                 "<script src=\"vqm31.js\"></script>\n<script src=\"vqm31.js\"></script>\n<script>" +
                     OldDef() + "vqm_em();</script>",
                 ConvertResult::Converted,
                 "\n<script src=\"vqmenu.js\"></script>\n<script>" + NewDef("m", "") + "vqm_em();</script>",
                 true, ""},
        TextCase{"NewIncludeFirstThenOld",
                 "<script src=\"n/vqmenu.js\"></script>\r\n<script src=\"o/vqm31.js\"></script>\r\n<script>" +
                     OldDef() + "vqm_em();</script>",
                 ConvertResult::ForSecondConverter, std::nullopt, true, "o/"},
        TextCase{
            "OldIncludeFirstThenNew",
            "<script src=\"o/vqm31.js\"></script>\r\n<script src=\"n/vqmenu.js\"></script>\r\n<script>" +
                OldDef() + "vqm_em();</script>",
            ConvertResult::Converted,
            "<script src=\"n/vqmenu.js\"></script>\r\n<script>" + NewDef("m", "n/") + "vqm_em();</script>",
            true, "n/"},
        // Include prefixes (the src attribute in its usual spellings).
        TextCase{"SingleQuotedSource",
                 "<script src='js/vqm31.js'></script><script>" + OldDef() + "vqm_em();</script>",
                 ConvertResult::Converted,
                 "<script src='js/vqmenu.js'></script><script>" + NewDef("m", "js/") + "vqm_em();</script>",
                 true, "js/"},
        TextCase{"UnquotedSource",
                 "<script src=js/vqm31.js></script><script>" + OldDef() + "vqm_em();</script>",
                 ConvertResult::Converted, std::nullopt, true, "js/"},
        TextCase{"BlanksAroundEquals",
                 "<script src = \t\"../lib/vqm31.js\"></script><script>" + OldDef() + "vqm_em();</script>",
                 ConvertResult::Converted, std::nullopt, true, "../lib/"},
        TextCase{
            "RuntimeNameBeforeSource",
            "<script title=\"vqm31.js\" src=\"x/lib.js\"></script><script>" + OldDef() + "vqm_em();</script>",
            ConvertResult::Converted,
            "<script title=\"vqmenu.js\" src=\"x/lib.js\"></script><script>" + NewDef("m", "") +
                "vqm_em();</script>",
            true, ""},
        // The prefix is the include element's own src value, whatever else
        // the element holds (these once gave a prefix that ended the
        // definition's last literal early).
        TextCase{
            "AnotherAttributeEndingInSrc",
            "<script xsrc=\"a\" src=\"menu/vqm31.js\"></script><script>" + OldDef() + "vqm_em();</script>",
            ConvertResult::Converted,
            "<script xsrc=\"a\" src=\"menu/vqmenu.js\"></script><script>" + NewDef() + "vqm_em();</script>"},
        TextCase{"DataSrcInFront",
                 "<script data-src=\"a\" src=\"menu/vqm31.js\"></script><script>" + OldDef() +
                     "vqm_em();</script>",
                 ConvertResult::Converted,
                 "<script data-src=\"a\" src=\"menu/vqmenu.js\"></script><script>" + NewDef() +
                     "vqm_em();</script>"},
        TextCase{"LineBreakBetweenAttributes",
                 "<script language=\"JavaScript\"\r\n\tsrc=\"menu/vqm31.js\"></script><script>" + OldDef() +
                     "vqm_em();</script>",
                 ConvertResult::Converted,
                 "<script language=\"JavaScript\"\r\n\tsrc=\"menu/vqmenu.js\"></script><script>" + NewDef() +
                     "vqm_em();</script>"},
        TextCase{"CapitalSourceBehindMarkupInAnotherAttribute",
                 "<script title='<img src=\"p.gif\">' SRC='menu/vqm31.js'></script><script>" + OldDef() +
                     "vqm_em();</script>",
                 ConvertResult::Converted,
                 "<script title='<img src=\"p.gif\">' SRC='menu/vqmenu.js'></script><script>" + NewDef() +
                     "vqm_em();</script>"},
        TextCase{"RuntimeNameInAnotherAttributeToo",
                 "<script data-old=\"vqm31.js\" src=\"menu/vqm31.js\"></script><script>" + OldDef() +
                     "vqm_em();</script>",
                 ConvertResult::Converted,
                 "<script data-old=\"vqm31.js\" src=\"menu/vqmenu.js\"></script><script>" + NewDef() +
                     "vqm_em();</script>"},
        TextCase{"UnquotedSourceBeforeTagEnd",
                 "<script SRC = menu/vqm31.js ></script><script>" + OldDef() + "vqm_em();</script>",
                 ConvertResult::Converted,
                 "<script SRC = menu/vqmenu.js ></script><script>" + NewDef() + "vqm_em();</script>"},
        TextCase{
            "AbsoluteUrlPrefix",
            "<script src=\"http://cdn.example/vqm31.js\"></script><script>" + OldDef() + "vqm_em();</script>",
            ConvertResult::Converted, std::nullopt, true, "http://cdn.example/"}),
    CaseName);

// The 4096-byte limit of the block pattern decides whether an include counts at all.
TEST(MenuTextIncludes, ScriptElementLongerThan4096IsNoBlock)
{
    // From behind "<script" to the start of "</script>": 4096 bytes still
    // make a script block, 4097 do not.
    for (const std::size_t inner : {4095u, 4096u, 4097u}) {
        // The head is 23 bytes, and the closing quote and '>' add 2. For inner 4096 the filler is
        // therefore 4096 - 23 - 2 = 4071 'x' bytes.
        const std::string head = " src=\"vqm31.js\" title=\"";
        const std::string element =
            "<script" + head + std::string(inner - head.size() - 2, 'x') + "\"></script>";
        // 7 bytes of "<script", the inner bytes, and the 9 bytes of "</script>": 4112 bytes for
        // inner 4096.
        ASSERT_EQ(element.size(), 7 + inner + 9);
        std::string text = element + "\r\n<script>" + OldDef() + "vqm_em();</script>";
        const MenuTextOutcome outcome = ConvertMenuText(text, CodePageSingleByte);
        // At 4097 the pattern finds no block, so the include is never seen and the page has
        // nothing to convert.
        EXPECT_EQ(outcome.result, inner <= 4096 ? ConvertResult::Converted : ConvertResult::NothingToConvert)
            << inner;
    }
}

// ---------------------------------------------------------------------------
// The menu walk.

std::string Page(const std::string& script)
{
    // A page with the standard include and one script block, each line ended by CRLF.
    return kInclude + "<script>\r\n" + script + "</script>\r\n";
}
// Page() after conversion: the include renamed and the script replaced by the expected one.
std::string Converted(const std::string& script)
{
    return "<script language=\"JavaScript\" src=\"menu/vqmenu.js\"></script>\r\n<script>\r\n" + script +
           "</script>\r\n";
}

// Which definitions are rewritten, which make the walk skip their menu, and which result the last
// event leaves.
INSTANTIATE_TEST_SUITE_P(
    Definitions, MenuText,
    ::testing::Values(
        TextCase{"Version500", Page(OldDef() + "\r\nvqm_em();\r\n"), ConvertResult::Converted,
                 Converted(NewDef() + "\r\nvqm_em();\r\n")},
        TextCase{"Version400Fifteen", Page("vqm_bm([\"m\",400,2,3,4,5,6,7,8,9,10,11,12,13,14]);vqm_em();"),
                 ConvertResult::Converted,
                 Converted("vqm_bm([\"m\",640,2,3,4,5,6,7,8,9,10,11,12,13,14,\"\",\"\",0,0,1,2,\"default\","
                           "\"hand\",\"menu/\"]);vqm_em();")},
        TextCase{"TextBehindTheArrayStays",
                 Page("vqm_bm( [\"m\",500,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17] , "
                      "extra ) ;vqm_em();"),
                 ConvertResult::Converted,
                 Converted("vqm_bm( [\"m\",640,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,0,1,2,\"default\","
                           "\"hand\",\"menu/\"] , extra ) ;vqm_em();")},
        TextCase{"Version601IsLeftAndNextMenuConverts",
                 Page(OldDef("a", "601") + "vqm_ai([0,\"x&gt;\"]);vqm_em();" + OldDef("b") +
                      "vqm_ai([0,\"y&gt;\"]);vqm_em();"),
                 ConvertResult::Converted,
                 Converted(OldDef("a", "601") + "vqm_ai([0,\"x&gt;\"]);vqm_em();" + NewDef("b") +
                           "vqm_ai([0,\"y>\"]);vqm_em();")},
        TextCase{"Version601Alone", Page(OldDef("a", "601") + "vqm_em();"), ConvertResult::OlderThan40},
        TextCase{"Version600AfterAConvertedMenu",
                 Page(OldDef("a") + "vqm_em();" + OldDef("b", "600") + "vqm_em();"),
                 ConvertResult::ForSecondConverter},
        TextCase{"ConvertedMenuAfterVersion600",
                 Page(OldDef("a", "600") + "vqm_em();" + OldDef("b") + "vqm_em();"), ConvertResult::Converted,
                 Converted(OldDef("a", "600") + "vqm_em();" + NewDef("b") + "vqm_em();")},
        TextCase{
            "DeclinedThenConverted",
            Page("vqm_bm([\"a\",500,2]);vqm_ai([0,\"&lt;\"]);vqm_em();" + OldDef("b") + "vqm_em();"),
            ConvertResult::Converted,
            Converted("vqm_bm([\"a\",500,2]);vqm_ai([0,\"&lt;\"]);vqm_em();" + NewDef("b") + "vqm_em();")},
        TextCase{
            "ConvertedThenDeclined",
            Page(OldDef("a") + "vqm_em();vqm_bm([\"b\",400,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]);vqm_em();"),
            ConvertResult::InvalidCode},
        TextCase{"MenuWithoutEnd", Page(OldDef() + "vqm_ai([0,\"a<br>\"]);"), ConvertResult::OlderThan40},
        TextCase{"DefinitionWithoutArguments", Page("vqm_bm();vqm_ai([0,\"a<br>\"]);vqm_em();"),
                 ConvertResult::OlderThan40, Converted("vqm_bm();vqm_ai([0,\"a<br>\"]);vqm_em();")},
        TextCase{"DefinitionWithOneArgument", Page("vqm_bm([\"m\"]);vqm_ai([0,\"a<br>\"]);vqm_em();"),
                 ConvertResult::OlderThan40, Converted("vqm_bm([\"m\"]);vqm_ai([0,\"a<br>\"]);vqm_em();")},
        TextCase{"DefinitionWithOneArgumentThenMenu",
                 Page("vqm_bm([\"m\"]);vqm_em();" + OldDef() + "vqm_em();"), ConvertResult::Converted,
                 Converted("vqm_bm([\"m\"]);vqm_em();" + NewDef() + "vqm_em();")},
        TextCase{"EndBeforeAnyDefinition", Page("vqm_sc([1]);vqm_em();vqm_bm();"), ConvertResult::Converted,
                 Converted("vqm_sc([1,0,2]);\r\nvqm_em();vqm_bm();")},
        TextCase{"NameMustMatchWholly", Page("vqm_bmx(" + OldDef().substr(7) + "vqm_emx();"),
                 ConvertResult::OlderThan40}),
    CaseName);

// Caption decoding in item calls: entities and <br> inside captions, and calls of other item types
// or odd shapes that stay unchanged.
INSTANTIATE_TEST_SUITE_P(
    Items, MenuText,
    ::testing::Values(
        TextCase{
            "TextItemCaptionsDecoded",
            Page(OldDef() + "\r\nvqm_ai([0,\"A<br>B &amp;lt;\",\"u.htm\"]);\r\nvqm_aix([0,\"&gt;&GT;<BR>\"]);"
                            "\r\nvqm_em();\r\n"),
            ConvertResult::Converted,
            Converted(NewDef() + "\r\nvqm_ai([0,\"A\\r\\nB &lt;\",\"u.htm\"]);\r\nvqm_aix([0,\">>\\r\\n\"]);"
                                 "\r\nvqm_em();\r\n")},
        TextCase{"ItemsBeforeTheFirstDefinition", Page("vqm_ai([0,\"&amp;\"]);" + OldDef() + "vqm_em();"),
                 ConvertResult::Converted, Converted("vqm_ai([0,\"&\"]);" + NewDef() + "vqm_em();")},
        TextCase{"OtherItemsAndOddCallsUnchanged",
                 Page(OldDef() + "vqm_ai([1,\"a<br>\"]);vqm_ai();vqm_ai([0]);vqm_aix([00,\"&lt;\"]);"
                                 "vqm_ai([0,\"Amp &Amp; Br <Br>\"]);vqm_em();"),
                 ConvertResult::Converted,
                 Converted(NewDef() + "vqm_ai([1,\"a<br>\"]);vqm_ai();vqm_ai([0]);vqm_aix([00,\"<\"]);"
                                      "vqm_ai([0,\"Amp &Amp; Br <Br>\"]);vqm_em();")},
        TextCase{"CaptionGrowsAndShrinksInOneCall",
                 Page(OldDef() + "vqm_ai([0,\"<br>&amp;<br>\",\"&amp;\"]);vqm_em();"),
                 ConvertResult::Converted,
                 Converted(NewDef() + "vqm_ai([0,\"\\r\\n&\\r\\n\",\"&amp;\"]);vqm_em();")}),
    CaseName);

// Scroll calls are lifted out and put back in front of each "vqm_em".
INSTANTIATE_TEST_SUITE_P(
    Scroll, MenuText,
    ::testing::Values(
        TextCase{"OneScrollCall", Page(OldDef() + "\r\nvqm_sc([1,5,20]);\r\nvqm_em();\r\n"),
                 ConvertResult::Converted,
                 Converted(NewDef() + "\r\n\r\nvqm_sc([1,5,20,0,2]);\r\nvqm_em();\r\n")},
        TextCase{"TwoScrollCalls", Page(OldDef() + "vqm_sc([1]);\nvqm_sc([2],x);\nvqm_em();"),
                 ConvertResult::Converted,
                 Converted(NewDef() + "\n\nvqm_sc([1,0,2]);\r\nvqm_sc([2,0,2],x);\r\nvqm_em();")},
        TextCase{"ThirdScrollCallStaysInPlace",
                 Page(OldDef() + "vqm_sc([1]);vqm_sc([2]);vqm_sc([3]);vqm_em();"), ConvertResult::Converted,
                 Converted(NewDef() + "vqm_sc([3]);vqm_sc([1,0,2]);\r\nvqm_sc([2,0,2]);\r\nvqm_em();")},
        TextCase{
            "HeldCallsServeEveryLaterMenu",
            Page(OldDef("a") + "vqm_sc([1]);vqm_em();\n" + OldDef("b") + "vqm_sc([2]);vqm_sc([3]);vqm_em();"),
            ConvertResult::Converted,
            Converted(NewDef("a") + "vqm_sc([1,0,2]);\r\nvqm_em();\n" + NewDef("b") +
                      "vqm_sc([3]);vqm_sc([1,0,2]);\r\nvqm_sc([2,0,2]);\r\nvqm_em();")},
        TextCase{"ScrollCallWithoutBracketStays",
                 Page(OldDef() + "vqm_sc();vqm_sc(1,2);vqm_sc([4]);vqm_em();"), ConvertResult::Converted,
                 Converted(NewDef() + "vqm_sc();vqm_sc(1,2);vqm_sc([4,0,2]);\r\nvqm_em();")},
        TextCase{"FirstBracketTakesTheArguments", Page(OldDef() + "vqm_sc([\"a]\",1]);vqm_em();"),
                 ConvertResult::Converted, Converted(NewDef() + "vqm_sc([\"a,0,2]\",1]);\r\nvqm_em();")},
        TextCase{"ScanGoesOnBehindTheLiftedCall",
                 Page(OldDef() + "vqm_sc([1]);vqm_ai([0,\"&gt;\"]);vqm_em();"), ConvertResult::Converted,
                 Converted(NewDef() + "vqm_ai([0,\">\"]);vqm_sc([1,0,2]);\r\nvqm_em();")},
        // The byte behind the parenthesis goes with the call, whatever it is.
        TextCase{"ByteBehindParenthesisGoesAlong", Page(OldDef() + "vqm_sc([1])vqm_em();"),
                 ConvertResult::OlderThan40, Converted(NewDef() + "qm_em();")},
        TextCase{"ScrollCallAtTheVeryEnd", kInclude + "<script>" + OldDef() + "vqm_sc([1])",
                 ConvertResult::OlderThan40,
                 "<script language=\"JavaScript\" src=\"menu/vqmenu.js\"></script>\r\n<script>" + NewDef()},
        TextCase{"WalkEndsBehindTheLastMenu",
                 kInclude + "<script>" + OldDef() + "vqm_em();vqm_sc([1]);vqm_ai([0,\"&lt;\"]);",
                 ConvertResult::Converted,
                 "<script language=\"JavaScript\" src=\"menu/vqmenu.js\"></script>\r\n<script>" + NewDef() +
                     "vqm_em();vqm_sc([1]);vqm_ai([0,\"&lt;\"]);"},
        TextCase{"ScrollCallsOutsideAnyMenu", Page("vqm_sc([9]);" + OldDef() + "vqm_em();"),
                 ConvertResult::Converted, Converted(NewDef() + "vqm_sc([9,0,2]);\r\nvqm_em();")}),
    CaseName);

// Cross-frame settings: the with statement becomes a "vqm_cf" call in front
// of "vqm_em" and is removed, wherever it stands.
INSTANTIATE_TEST_SUITE_P(
    CrossFrame, MenuText,
    ::testing::Values(
        TextCase{"WithBeforeEnd", Page(OldDef() + "\r\nvqm_sc([1]);\r\n" + kWith + "\r\nvqm_em();\r\n"),
                 ConvertResult::Converted,
                 Converted(NewDef() + "\r\n\r\n\r\nvqm_sc([1,0,2]);\r\n" + kCf + "vqm_em();\r\n")},
        // A frame name with a blank (once cut to an unterminated "my) and one
        // in single quotes with an escape: the whole value, as a complete literal.
        TextCase{"FrameNameWithABlank",
                 Page(OldDef() + "with(vq_ms[vq_cm-1]){ mcff = \"my frame\"; mcfn = 2; }\r\nvqm_em();"),
                 ConvertResult::Converted,
                 Converted(NewDef() + "\r\nvqm_cf([,,,\"my frame\",window.name,2]);\nvqm_em();")},
        TextCase{"FrameNameSingleQuoted",
                 Page(OldDef() + "with(vq_ms[vq_cm-1]){mcff='it\\'s;x';mcfn=1;}vqm_em();"),
                 ConvertResult::Converted,
                 Converted(NewDef() + "vqm_cf([,,,'it\\'s;x',window.name,1]);\nvqm_em();")},
        TextCase{"WithBehindEnd", Page(OldDef() + "\r\nvqm_em();\r\n" + kWith + "\r\nalert(1);\r\n"),
                 ConvertResult::Converted,
                 Converted(NewDef() + "\r\n" + kCf + "vqm_em();\r\n\r\nalert(1);\r\n")},
        TextCase{"WithBeforeTheMenu", Page(kWith + "\r\n" + OldDef() + "vqm_em();"), ConvertResult::Converted,
                 Converted("\r\n" + NewDef() + kCf + "vqm_em();")},
        TextCase{"WithInAnEarlierScript",
                 kInclude + "<script>" + kWith + "</script>\r\n<script>" + OldDef() + "vqm_em();</script>",
                 ConvertResult::Converted,
                 "<script language=\"JavaScript\" "
                 "src=\"menu/vqmenu.js\"></script>\r\n<script></script>\r\n<script>" +
                     NewDef() + kCf + "vqm_em();</script>"},
        TextCase{"TwoMenusTwoStatements",
                 Page(OldDef("a") + kWith + "vqm_em();\r\n" + OldDef("b") +
                      "with(vq_ms[vq_cm-1]){mcff=\"f2\";mcfn=0;}vqm_em();"),
                 ConvertResult::Converted,
                 Converted(NewDef("a") + kCf + "vqm_em();\r\n" + NewDef("b") +
                           "vqm_cf([,,,\"f2\",window.name,0]);\nvqm_em();")},
        TextCase{"SecondMenuFindsNoStatement",
                 Page(OldDef("a") + kWith + "vqm_em();\r\n" + OldDef("b") + "vqm_em();"),
                 ConvertResult::InvalidCode},
        TextCase{"StatementWithoutFrameValue", Page(OldDef() + "with(vq_ms[vq_cm-1]){mcfn=1;}vqm_em();"),
                 ConvertResult::InvalidCode, Converted(NewDef() + "with(vq_ms[vq_cm-1]){mcfn=1;}vqm_em();")},
        TextCase{"StatementWithoutBrace", Page(OldDef() + "with(vq_ms[vq_cm-1]) mcff=1;vqm_em();"),
                 ConvertResult::InvalidCode},
        TextCase{"BlockWithoutClosingBraceRunsToTheEnd",
                 kInclude + "<script>" + OldDef() + "vqm_em();with(vq_ms[vq_cm-1]){mcff=\"f\";</script>",
                 ConvertResult::Converted,
                 "<script language=\"JavaScript\" src=\"menu/vqmenu.js\"></script>\r\n<script>" + NewDef() +
                     "vqm_cf([,,,\"f\",window.name,]);\nvqm_em();"},
        TextCase{"HeldCallsThenCrossFrameThenEnd",
                 Page(OldDef() + "vqm_sc([1]);vqm_sc([2]);" + kWith + "vqm_em();"), ConvertResult::Converted,
                 Converted(NewDef() + "vqm_sc([1,0,2]);\r\nvqm_sc([2,0,2]);\r\n" + kCf + "vqm_em();")},
        // The walk resumes just behind "vqm_em" as it stands after the edits:
        // a long with statement in front of it must not make the walk jump
        // over a definition that follows closely.
        TextCase{"NextDefinitionRightBehindAfterLongStatement",
                 Page(OldDef("a") + "with(vq_ms[vq_cm-1]){mcff=\"f\";" + std::string(200, ' ') +
                      "}vqm_em();" + OldDef("b") + "vqm_ai([0,\"&lt;\"]);"),
                 ConvertResult::Converted,
                 Converted(NewDef("a") + "vqm_cf([,,,\"f\",window.name,]);\nvqm_em();" + NewDef("b") +
                           "vqm_ai([0,\"<\"]);")},
        // Removing the statement ahead of the walk makes another one of the
        // text around it, which the next end marker removes.
        TextCase{"StatementMadeByARemovalAhead",
                 Page(OldDef("a") + "vqm_em();" + OldDef("b") + "vqm_em();x=1;with(vq_" + kWith +
                      "ms[vq_cm-1]){mcff=\"g\"}y=2;"),
                 ConvertResult::Converted,
                 Converted(NewDef("a") + kCf + "vqm_em();" + NewDef("b") +
                           "vqm_cf([,,,\"g\",window.name,]);\nvqm_em();x=1;y=2;")},
        // A statement whose block encloses the end marker takes it along.
        TextCase{"BlockEnclosingTheEnd",
                 Page(OldDef("a") + "with(vq_ms[vq_cm-1]){mcff=\"f\";vqm_em();}" + OldDef("b") + "vqm_em();"),
                 ConvertResult::InvalidCode, Converted(NewDef("a") + NewDef("b") + "vqm_em();")}),
    CaseName);

// Both menus, a scroll call, an item and a cross-frame statement in one page: converter and
// reference must agree on the result and every byte.
TEST(MenuTextReference, HandWrittenCasesAgree)
{
    const std::string page = Page(OldDef("a") + "vqm_sc([1]);vqm_ai([0,\"&lt;\"]);" + kWith +
                                  "vqm_em();\r\n" + OldDef("b") + "vqm_sc([2]);vqm_sc([3]);vqm_em();");
    std::string a = page, b = page;
    const MenuTextOutcome fast = ConvertMenuText(a, CodePageSingleByte);
    const MenuTextOutcome slow = ReferenceConvert(b);
    EXPECT_EQ(fast.result, slow.result);
    EXPECT_EQ(a, b);
}

// Random pages built from the pieces that matter to the walk, including the
// awkward ones: with statements cut in two by a scroll call, blocks without
// braces, end markers inside with blocks, definitions of every layout.
std::string RandomPage(std::mt19937& rng)
{
    // Whole calls mixed with fragments: a bare bracket, quote or parenthesis, and calls without
    // their ';'. These shift what the scanner sees as a call and test the edits against each
    // other.
    static const std::vector<std::string> pieces = {
        OldDef("a"),
        OldDef("b", "400"),
        "vqm_bm([\"c\",400,2,3,4,5,6,7,8,9,10,11,12,13,14]);",
        "vqm_bm([\"d\",400,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]);",
        OldDef("e", "600"),
        OldDef("f", "601"),
        "vqm_bm([\"g\",500,2]);",
        "vqm_bm();",
        "vqm_bm([\"h\"]);",
        "vqm_ai([0,\"x<br>y&amp;lt;\",\"u\"]);",
        "vqm_aix([0,\"&gt;\"]);",
        "vqm_ai([1,\"&gt;\"]);",
        "vqm_ai([0,\"plain\"]);",
        "vqm_sc([1,2]);",
        "vqm_sc([3]);",
        "vqm_sc();",
        "vqm_sc([4])",
        "vqm_em();",
        "vqm_em();",
        "vqm_em()",
        kWith,
        "with(vq_ms[vq_cm-1]){mcfn=1;mcff=\"f\";",
        "with(vq_ms[vq_cm-1])",
        "with(vq_",
        "ms[vq_cm-1]){mcff=2}",
        "{",
        "}",
        "\r\n",
        "\n",
        " ",
        "document.write(\"x\");",
        "f(a, b)",
        "(",
        "[",
        "\"",
        "<p>text</p>",
        "<script src=\"m/vqm31.js\"></script>\r\n",
        "<script>",
        "</script>\r\n",
    };
    // What stands in front of the first include matters to how the include
    // edits are laid into the page: nothing, a letter, a call, a statement.
    static const std::vector<std::string> starts = {
        "", "a ", "vqm_ai([0,\"&lt;\"]);", "<p>", "with(vq_ms[vq_cm-1]){mcff=1}", "vqm_sc([5]);"};
    // Every possible start, from nothing to a with statement, comes in front of the include.
    std::uniform_int_distribution<std::size_t> pickStart(0, starts.size() - 1);
    std::string page = starts[pickStart(rng)];
    // One page in four gets no include, so the early return for NothingToConvert is exercised too.
    if (rng() % 4 != 0) page += "<script src=\"vqm31.js\"></script>\r\n";
    // The script block is closed only when the "</script>" piece happens to be picked.
    page += "<script>";
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    // 1 to 60 pieces per page.
    std::uniform_int_distribution<int> length(1, 60);
    const int n = length(rng);
    for (int i = 0; i < n; ++i) page += pieces[pick(rng)];
    return page;
}

TEST(MenuTextReference, RandomPagesGiveTheSameResultAndBytes)
{
    // A fixed seed makes every run build the same 6000 pages, so a failure can be repeated.
    std::mt19937 rng(20260101);
    int converted = 0;
    for (int i = 0; i < 6000; ++i) {
        const std::string page = RandomPage(rng);
        std::string fast = page, slow = page;
        engine::EditList edits;
        const MenuTextOutcome a = ConvertMenuText(fast, CodePageSingleByte, &edits);
        const MenuTextOutcome b = ReferenceConvert(slow);
        // ASSERT stops at the first page that differs and prints it, rather than reporting
        // thousands of later ones.
        ASSERT_TRUE(testsupport::EditsGive(page, edits, fast)) << page;
        ASSERT_EQ(a.result, b.result) << page;
        ASSERT_EQ(a.includePrefix, b.includePrefix) << page;
        ASSERT_EQ(a.markerFound, b.markerFound) << page;
        ASSERT_EQ(fast, slow) << page;
        // Counts only pages the converter reports as Converted; the other results still have to
        // agree.
        converted += a.result == ConvertResult::Converted;
    }
    // The generator must reach the interesting outcome often.
    EXPECT_GT(converted, 600);
}

// Pages made mostly of cross-frame statements in every state (no "{", no
// "}", no or an empty frame value, statements cut in two) among complete
// menus, calls that never close and quoted stretches: the statements are
// removed ahead of the walk, behind it and across the pieces the converter
// keeps the page in, and each end marker asks again about one that stays.
std::string RandomCrossFramePage(std::mt19937& rng)
{
    // Statements in every broken shape, fragments that combine into a statement once the text
    // between them is removed, and calls that never close. These make the removal land in front
    // of, behind and around the scan position.
    static const std::vector<std::string> pieces = {
        kWith,
        "with(vq_ms[vq_cm-1]){mcff=\"f\";mcfd=1}",
        "with(vq_ms[vq_cm-1])",
        "with(vq_ms[vq_cm-1]){mcfn=1;",
        "with(vq_ms[vq_cm-1]){mcff=;}",
        "with(vq_ms[vq_cm-1]){mcff=\r\n }",
        "with(vq_ms[vq_cm-1]) mc",
        "ff = 2;",
        "with(vq_",
        "ms[vq_cm-1]){mcff=3}",
        "with(vq_ms[vq_cm-1])}",
        "{",
        "}",
        "=",
        ";",
        "mcff",
        OldDef("a") + "vqm_em();",
        OldDef("b") + "vqm_sc([1]);vqm_em();",
        OldDef("c") + "vqm_ai([0,\"&lt;\"]);",
        "vqm_em();",
        "vqm_sc([2],{mcff=4});",
        "vqm_em(with(vq_ms[vq_cm-1]){mcff=5});",
        "vqm_sc([6],with(vq_ms[vq_cm-1]);",
        "vqm_sc([7])with(vq_ms[vq_cm-1]){mcff=7",
        "a([",
        "x([\"",
        "\"",
        "\\",
        "\r\n",
        " ",
        "<p>text</p>",
    };
    // Every page starts with the old include, so the walk runs whenever a "vqm_bm" piece is picked
    // and the marker test passes.
    std::string page = kInclude + "<script>";
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 90);
    const int n = length(rng);
    for (int i = 0; i < n; ++i) page += pieces[pick(rng)];
    return page;
}

TEST(MenuTextReference, RandomCrossFramePagesGiveTheSameResultAndBytes)
{
    // A separate fixed seed from the other random test, so the two generators build unrelated page
    // sets.
    std::mt19937 rng(20260414);
    int converted = 0;
    for (int i = 0; i < 6000; ++i) {
        const std::string page = RandomCrossFramePage(rng);
        std::string fast = page, slow = page;
        engine::EditList edits;
        const MenuTextOutcome a = ConvertMenuText(fast, CodePageSingleByte, &edits);
        const MenuTextOutcome b = ReferenceConvert(slow);
        // PrintToString shows CR, LF and quotes escaped, so the failing page can be copied back
        // into a test.
        ASSERT_TRUE(testsupport::EditsGive(page, edits, fast)) << testing::PrintToString(page);
        ASSERT_EQ(a.result, b.result) << testing::PrintToString(page);
        ASSERT_EQ(fast, slow) << testing::PrintToString(page);
        converted += a.result == ConvertResult::Converted;
    }
    // Same floor as the general random test: about one page in ten has to convert.
    EXPECT_GT(converted, 600);
}

// The layouts whose cost once grew much faster than the page, small enough
// for the reference walk: the same result and bytes.
class SlowLayoutText : public ::testing::TestWithParam<testsupport::SlowLayoutInfo> {};

// The reference walk is slow, so these layouts stay small: 1000, 3000 and 9000 bytes of each.
TEST_P(SlowLayoutText, GivesWhatTheReferenceGives)
{
    // Three sizes of the same layout catch a difference that shows only once a page grows.
    for (const std::size_t bytes : {1000u, 3000u, 9000u}) {
        const std::string page = testsupport::SlowLayoutPage(GetParam().layout, bytes);
        std::string fast = page, slow = page;
        engine::EditList edits;
        const MenuTextOutcome a = ConvertMenuText(fast, CodePageSingleByte, &edits);
        const MenuTextOutcome b = ReferenceConvert(slow);
        EXPECT_TRUE(testsupport::EditsGive(page, edits, fast)) << bytes;
        EXPECT_EQ(a.result, b.result) << bytes;
        EXPECT_EQ(a.includePrefix, b.includePrefix) << bytes;
        EXPECT_EQ(a.markerFound, b.markerFound) << bytes;
        EXPECT_EQ(fast, slow) << bytes;
    }
}

// Each test takes the layout's name from the table, so the names there must be valid and unique.
INSTANTIATE_TEST_SUITE_P(Layouts, SlowLayoutText, ::testing::ValuesIn(testsupport::kSlowLayouts),
                         [](const auto& test) { return std::string(test.param.name); });

// ---------------------------------------------------------------------------
// Realistic pages kept as fixtures, with their expected converted bytes.

struct FixtureCase {
    // Used as the gtest test name.
    const char* name;
    // A file under engine/menu/ in the fixture folder.
    const char* page;
    ConvertResult result;
    const char* expected;  // nullptr: the page must stay as it was
    // The include prefix the outcome must report.
    const char* prefix;
};

class MenuFixture : public ::testing::TestWithParam<FixtureCase> {};

// Fixture pages are converted as GBK text, and only the edit list and the expected bytes are
// checked, without the reference.
TEST_P(MenuFixture, ConvertsAsExpected)
{
    const FixtureCase& c = GetParam();
    const std::string page = ReadFixture(std::string("engine/menu/") + c.page);
    // An empty read means the fixture is missing, and the comparisons below would mean nothing.
    ASSERT_FALSE(page.empty());
    std::string text = page;
    engine::EditList edits;
    const MenuTextOutcome outcome = ConvertMenuText(text, CodePageGbk, &edits);
    EXPECT_TRUE(testsupport::EditsGive(page, edits, text));
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.includePrefix, c.prefix);
    // Nothing else is compared when expected is null.
    if (c.expected) { EXPECT_EQ(text, ReadFixture(std::string("engine/menu/") + c.expected)); }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, MenuFixture,
    ::testing::Values(
        FixtureCase{"Release5", "release5_page.htm", ConvertResult::Converted, "release5_page.expected.htm",
                    "menu/"},
        FixtureCase{"CrossFrame", "cross_frame_page.htm", ConvertResult::Converted,
                    "cross_frame_page.expected.htm", "js/"},
        FixtureCase{"TwoIncludes", "two_includes.htm", ConvertResult::Converted, "two_includes.expected.htm",
                    ""},
        FixtureCase{"TwoIncludesLineFeeds", "two_includes_lf.htm", ConvertResult::Converted,
                    "two_includes_lf.expected.htm", ""},
        FixtureCase{"OlderThan40", "older_than_40.htm", ConvertResult::OlderThan40, nullptr, ""},
        FixtureCase{"Release6", "release6_include.htm", ConvertResult::ForSecondConverter, nullptr, "lib/"},
        FixtureCase{"LongIncludeScript", "long_include_script.htm", ConvertResult::NothingToConvert, nullptr,
                    ""},
        FixtureCase{"InvalidDefinition", "invalid_definition.htm", ConvertResult::InvalidCode, nullptr, ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MenuText, MultibyteCaptionKeepsItsTrailBytes)
{
    // 0x81 0x26 is one GBK character whose trail byte is "&": no entity starts there.
    const std::string page = Page(OldDef() + "vqm_ai([0,\"\x81&amp;\"]);vqm_em();");
    // The same page converted under both code pages, each on its own copy.
    std::string gbk = page, single = page;
    ASSERT_EQ(ConvertMenuText(gbk, CodePageGbk).result, ConvertResult::Converted);
    ASSERT_EQ(ConvertMenuText(single, CodePageSingleByte).result, ConvertResult::Converted);
    // Under GBK, 0x81 and '&' form one character, so "&amp;" is left encoded.
    EXPECT_NE(gbk.find("vqm_ai([0,\"\x81&amp;\"]);"), std::string::npos);
    // Read one byte at a time, the '&' begins an entity and the caption decodes to 0x81 followed
    // by '&'.
    EXPECT_NE(single.find("vqm_ai([0,\"\x81&\"]);"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Support folder.

struct FolderCase {
    // The page path as given to JoinSupportFolder.
    const char* page;
    // The include prefix found in the page.
    const char* prefix;
    // The folder expected from joining the page's folder and the prefix.
    const char* folder;
};

class SupportFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(SupportFolder, JoinsPageFolderAndPrefix)
{
    // A pure function of its two strings, so no files are needed.
    EXPECT_EQ(JoinSupportFolder(GetParam().page, GetParam().prefix), GetParam().folder);
}

#ifdef _WIN32
// A prefix is appended to the page's folder with a backslash and keeps its own separators. An
// empty prefix gives the folder with no trailing backslash, except at a drive root ("C:\\"), and a
// bare file name gives ".\\" in front of the prefix.
INSTANTIATE_TEST_SUITE_P(
    WindowsPaths, SupportFolder,
    ::testing::Values(FolderCase{"C:\\site\\a\\index.htm", "menu/", "C:\\site\\a\\menu/"},
                      FolderCase{"C:\\site/a\\index.htm", "..\\js\\", "C:\\site/a\\..\\js\\"},
                      FolderCase{"C:\\site\\a\\index.htm", "", "C:\\site\\a"},
                      FolderCase{"C:\\index.htm", "menu/", "C:\\menu/"},
                      FolderCase{"C:\\index.htm", "", "C:\\"},
                      FolderCase{"\\\\server\\share\\index.htm", "js/", "\\\\server\\share\\js/"},
                      FolderCase{"index.htm", "menu/", ".\\menu/"}));
#else
// On POSIX, backslashes in a prefix become slashes and a leading '/' in it is kept under the page
// folder. Trailing slashes of the page's folder are dropped before joining: "/site//index.htm"
// with "m/" gives "/site/m/". A bare file name joins from ".".
INSTANTIATE_TEST_SUITE_P(Paths, SupportFolder,
                         ::testing::Values(FolderCase{"/site/a/index.htm", "menu/", "/site/a/menu/"},
                                           FolderCase{"/site/a/index.htm", "", "/site/a"},
                                           FolderCase{"/site/a/index.htm", "../js/", "/site/a/../js/"},
                                           // A site-root prefix stays below the page folder.
                                           FolderCase{"/site/a/index.htm", "/menu/", "/site/a//menu/"},
                                           FolderCase{"/site/a/index.htm", "menu\\js\\", "/site/a/menu/js/"},
                                           FolderCase{"/index.htm", "menu/", "/menu/"},
                                           FolderCase{"/index.htm", "", "/"},
                                           FolderCase{"index.htm", "menu/", "./menu/"},
                                           FolderCase{"index.htm", "", "."},
                                           FolderCase{"/site//index.htm", "m/", "/site/m/"}));
#endif

// ---------------------------------------------------------------------------
// ConvertMenuPage on real files.

// As a run that writes prepares a page: a converted page is handed over to
// prepared, never written here.
class MenuPageFile : public ::testing::Test {
protected:
    // A temporary folder for each test, holding the page files written here.
    TempDir dir;
    // Collects the file errors ConvertMenuPage reports.
    testsupport::RecordingSink sink;
    // Receives a converted page's old and new bytes instead of the file being written.
    PreparedPage prepared;
    // Pages here are read as GBK, like the fixture tests above.
    EngineContext context{.errors = &sink, .codePage = CodePageGbk, .prepared = &prepared};
};

// A converted page is left on disk as it was, and its bytes travel through prepared instead.
TEST_F(MenuPageFile, ConvertedPageIsHandedOverWithItsNewBytesAndLeftAsItWas)
{
    const std::string path = dir.file("index.htm");
    const std::string page = ReadFixture("engine/menu/release5_page.htm");
    WriteFile(path, page);
    // A value the call must overwrite, so the test shows that the folder was set.
    std::string folder = "unset";
    EXPECT_EQ(ConvertMenuPage(path, folder, context), ConvertResult::Converted);
    EXPECT_EQ(prepared.oldBytes, page);
    EXPECT_EQ(prepared.newBytes, ReadFixture("engine/menu/release5_page.expected.htm"));
    // Even after prepared.Release() the file on disk still holds the old page and no ".bak" copy
    // exists.
    prepared.Release();
    EXPECT_EQ(ReadFile(path), page);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
    // The support folder joins the page folder and the prefix found in the fixture, "menu/".
    EXPECT_EQ(folder, dir.path() + platform::kPathSeparator + "menu/");
    EXPECT_TRUE(sink.errors.empty());
}

// Bytes from a NUL byte onward take no part in the conversion and are appended behind the
// converted text unchanged.
TEST_F(MenuPageFile, BytesBehindNulGoBehindTheConvertedText)
{
    const std::string path = dir.file("zero.htm");  // ("nul.htm" names a device on Windows)
    // The length is given explicitly so that the string keeps its leading NUL byte and the bytes
    // behind it.
    const std::string tail = std::string("\0vqm_ai([0,\"&amp;\"]);\r\n", 24);
    WriteFile(path, ReadFixture("engine/menu/release5_page.htm") + tail);
    std::string folder;
    EXPECT_EQ(ConvertMenuPage(path, folder, context), ConvertResult::Converted);
    // The "&amp;" behind the NUL stays encoded, which shows that the conversion ended at that
    // byte.
    EXPECT_EQ(prepared.newBytes, ReadFixture("engine/menu/release5_page.expected.htm") + tail);
}

struct UntouchedCase {
    // Used as the gtest test name.
    const char* name;
    // A fixture file name, or inline page text when it starts with '<'.
    const char* fixture;
    // The result ConvertMenuPage must report.
    ConvertResult result;
    const char* folder;  // relative to the page folder; nullptr: left unset
};

// Shares the file setup of MenuPageFile and adds the case parameter.
class MenuPageUntouched : public MenuPageFile, public ::testing::WithParamInterface<UntouchedCase> {};

// Every result except Converted must leave the page byte for byte and its modification time as
// they were, with nothing handed over and no backup written.
TEST_P(MenuPageUntouched, PageKeepsBytesAndTimeAndIsNotHandedOver)
{
    const UntouchedCase& c = GetParam();
    const std::string path = dir.file("page.htm");
    // The leading '<' tells inline page text apart from a fixture name.
    const std::string page =
        c.fixture[0] == '<' ? std::string(c.fixture) : ReadFixture(std::string("engine/menu/") + c.fixture);
    WriteFile(path, page);
    // A fixed time is set first, so a rewrite, even of identical bytes, would show up as a changed
    // time.
    testsupport::SetMTime(path, 1000000000, 123456789);
    std::string folder = "unset";
    EXPECT_EQ(ConvertMenuPage(path, folder, context), c.result);
    EXPECT_FALSE(prepared.Held());
    EXPECT_TRUE(prepared.newBytes.empty());
    EXPECT_EQ(ReadFile(path), page);
    const timespec t = testsupport::MTime(path);
    EXPECT_EQ(t.tv_sec, 1000000000);
    // The nanoseconds are compared as testsupport::Stored gives them, not as the literal written
    // above.
    EXPECT_EQ(t.tv_nsec, testsupport::Stored(123456789));
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
    // nullptr expects the folder untouched, "" expects the page folder itself, and anything else
    // expects the page folder, a separator and that prefix.
    const std::string expected = !c.folder   ? "unset"
                                 : *c.folder ? dir.path() + platform::kPathSeparator + c.folder
                                             : dir.path();
    EXPECT_EQ(folder, expected);
}

// Every case but NoMarker reports a support folder even though the page is not converted; with no
// marker the folder stays unset.
INSTANTIATE_TEST_SUITE_P(
    Pages, MenuPageUntouched,
    ::testing::Values(
        UntouchedCase{"OlderThan40", "older_than_40.htm", ConvertResult::OlderThan40, ""},
        UntouchedCase{"Release6", "release6_include.htm", ConvertResult::ForSecondConverter, "lib/"},
        UntouchedCase{"InvalidCode", "invalid_definition.htm", ConvertResult::InvalidCode, ""},
        UntouchedCase{"NoInclude", "long_include_script.htm", ConvertResult::NothingToConvert, ""},
        UntouchedCase{"NoMarker", "<html><body>vqm_ai([0,\"&amp;\"]);</body></html>",
                      ConvertResult::NothingToConvert, nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

// A missing file gives Failed and exactly one FileNotFound error naming the path, and the folder
// argument is left alone.
TEST_F(MenuPageFile, MissingPageFailsWithTheErrorReported)
{
    std::string folder = "unset";
    const std::string path = dir.file("gone.htm");
    EXPECT_EQ(ConvertMenuPage(path, folder, context), ConvertResult::Failed);
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].kind, FileErrorKind::FileNotFound);
    EXPECT_EQ(sink.errors[0].path, path);
    EXPECT_EQ(folder, "unset");
}

// An empty file counts as a page without markers: NothingToConvert, folder unset, and no backup.
TEST_F(MenuPageFile, EmptyPageHasNothingToConvert)
{
    const std::string path = dir.file("empty.htm");
    WriteFile(path, "");
    std::string folder = "unset";
    EXPECT_EQ(ConvertMenuPage(path, folder, context), ConvertResult::NothingToConvert);
    EXPECT_EQ(folder, "unset");
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
}

// With no PreparedPage in the context, a convertible page still reports Converted and its support
// folder, while nothing is handed over and the file stays as it was.
TEST_F(MenuPageFile, InMemoryReportsConvertedAndHandsNothingOver)
{
    const std::string path = dir.file("index.htm");
    const std::string page = ReadFixture("engine/menu/cross_frame_page.htm");
    WriteFile(path, page);
    // Only the context loses its pointer; the fixture's prepared object stays so the test can
    // check it was never filled.
    context.prepared = nullptr;
    std::string folder;
    EXPECT_EQ(ConvertMenuPage(path, folder, context), ConvertResult::Converted);
    EXPECT_FALSE(prepared.Held());
    EXPECT_EQ(ReadFile(path), page);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
    // The cross-frame fixture's include lies under "js/", so the folder ends there.
    EXPECT_EQ(folder, dir.path() + platform::kPathSeparator + "js/");
}

}  // namespace
}  // namespace engine
