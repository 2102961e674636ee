// The script-block search and the include test against the patterns they
// stand for, run by PCRE2 itself.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "engine/include_block.h"

#include <gtest/gtest.h>
#include <pcre2.h>

#include <cctype>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/regexx.h"

namespace engine {

// Checks the engine's matchers for script elements against PCRE2 running the same patterns.
// MatchesIncludePattern is compared with kIncludePattern compiled caseless and dot-matches-all.
// FindScriptBlocks is compared with kScriptBlockPattern found repeatedly through regexx.
// SourceAttributeValue is checked against fixed tags. Fixed cases pin single answers, while seeded
// random texts built from likely and unlikely pieces compare answers in bulk and require PCRE2 to
// answer every one.
void PrintTo(const TextSpan& span, std::ostream* os)
{
    *os << "[" << span.start << "+" << span.length << "]";
}

}  // namespace engine

namespace {

// The pattern through PCRE2 (caseless, dot-matches-all), or nothing when the
// library gives up on the text (a match limit) rather than answering.
class PatternByPcre2 {
public:
    // The pattern is compiled once and the match data sized from it, so each call to Matches
    // reuses both.
    PatternByPcre2()
    {
        int error = 0;
        PCRE2_SIZE offset = 0;
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(engine::kIncludePattern.data()),
                              engine::kIncludePattern.size(), PCRE2_CASELESS | PCRE2_DOTALL, &error, &offset,
                              nullptr);
        data_ = pcre2_match_data_create_from_pattern(code_, nullptr);
    }
    ~PatternByPcre2()
    {
        pcre2_match_data_free(data_);
        pcre2_code_free(code_);
    }
    std::optional<bool> Matches(const std::string& text) const
    {
        // The size is passed explicitly, so texts holding zero bytes are matched in full.
        const int rc =
            pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data_, nullptr);
        if (rc == PCRE2_ERROR_NOMATCH) return false;
        // Any other negative code, such as a reached match limit, means PCRE2 gave no answer.
        if (rc < 0) return std::nullopt;
        return true;
    }

private:
    pcre2_code* code_ = nullptr;
    pcre2_match_data* data_ = nullptr;
};

struct IncludeCase {
    const char* what;
    std::string block;
    bool include;
};

void PrintTo(const IncludeCase& c, std::ostream* os)
{
    *os << c.what;
}

class IncludeBlock : public ::testing::TestWithParam<IncludeCase> {};

TEST_P(IncludeBlock, AgreesWithThePattern)
{
    // Static, so one compiled pattern serves every instantiated case.
    static const PatternByPcre2 pattern;
    const IncludeCase& c = GetParam();
    EXPECT_EQ(engine::MatchesIncludePattern(c.block), c.include);
    // Comparing with an optional holding the answer also fails the case when PCRE2 gave no answer
    // at all.
    EXPECT_EQ(pattern.Matches(c.block), std::optional<bool>(c.include));
}

// The pattern needs white space between script and src, only blanks or tabs around the equals
// sign, and a word byte just before .js somewhere behind it. It then needs some later tag end
// followed by nothing but white space up to a complete closing tag. What follows .js, and which
// src comes first, do not matter.
INSTANTIATE_TEST_SUITE_P(
    Cases, IncludeBlock,
    ::testing::Values(
        IncludeCase{"plain include", "<script language=\"JavaScript\" src=\"menu/vqm31.js\"></script>\r\n",
                    true},
        IncludeCase{"capitals everywhere", "<SCRIPT SRC=\"A.JS\"></SCRIPT>", true},
        IncludeCase{"blanks and tabs around equals", "<script src \t= \t'x.js' ></script>", true},
        IncludeCase{"white space before the closing tag", "<script src=x.js>\r\n\v\f \t</script>", true},
        IncludeCase{"other white space before src", "<script\nsrc=x.js></script>", true},
        IncludeCase{"no white space before src", "<script_src=x.js></script>", false},
        IncludeCase{"line break between src and equals", "<script src\n=x.js></script>", false},
        IncludeCase{"no word byte before the dot", "<script src=/.js></script>", false},
        IncludeCase{"name behind the equals only", "<script a.js src=x></script>", false},
        IncludeCase{"script text inside", "<script src=x.js>f();</script>", false},
        IncludeCase{"the name may run on", "<script src=x.jsp></script>", true},
        IncludeCase{"the tag may end late", "<script src=x.js type=t></script>", true},
        IncludeCase{"a later tag end finds the closing tag", "<script src=x.js>a>b> </script>", true},
        IncludeCase{"the js may sit in a later attribute", "<script src=x title=\"a.js\"></script>", true},
        IncludeCase{"the closing tag's end is needed", "<script src=x.js></script", false},
        IncludeCase{"the src name may come after the js", "<script src= a.js src=b></script>", true},
        IncludeCase{"high bytes are neither space nor word", "<script\xA0src=\xE9.js></script>", false},
        IncludeCase{"empty", "", false}),
    [](const auto& test) {
        // Test names may hold only letters, digits and underscores, so every other byte of the
        // description becomes an underscore.
        std::string name;
        for (const char ch : std::string(test.param.what))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// Random elements: an include's parts in order, each now and then replaced by
// a stray piece, left out or doubled, so that both answers come up often.
TEST(IncludeBlockRandom, AgreesWithPcre2)
{
    // Thirteen parts in the order of an include; each list starts with the piece a real include
    // has and goes on with near misses.
    static const std::vector<std::vector<std::string>> parts = {
        {"<script", "<SCRIPT", "", "x"},
        {" ", "\t", "\r\n", "\v", "\f", "", "\xA0"},
        {"src", "SRC", "sRc", "sr", "rc"},
        {"", " ", "\t", " \t ", "\n"},
        {"=", "", "=="},
        {"\"menu/", "", " ", "\"", "'"},
        {"vqm31", "a", "_", "9", "", "\xE9", "/"},
        {".js", ".JS", ".jS", ".j", "js", ".", ".js.js"},
        {"\"", "", "p", " type=x", ">x"},
        {">", "", ">>", "<"},
        {"", " ", "\r\n", "\v\f", "x"},
        {"</script>", "</SCRIPT>", "</scrip>", "</script", "<//script>"},
        {"", "\r\n", ">", " src=a.js"},
    };
    // Pieces of an include dropped in out of place, plus a zero byte.
    static const std::vector<std::string> stray = {" ", "src",       "=",  "a.js",
                                                   ">", "</script>", "\n", std::string(1, '\0')};
    const PatternByPcre2 pattern;
    std::mt19937 random(20260413);
    int matches = 0;
    int answered = 0;
    for (int round = 0; round < 30000; ++round) {
        std::string text;
        for (const auto& choices : parts) {
            // Out of 16: a roll of 0 drops the part, 1 puts a stray piece instead, 2 to 8 take the
            // real piece, 9 to 15 a random choice, and 2 also adds a random second piece, doubling
            // it.
            const unsigned roll = random() % 16;
            if (roll == 0) continue;
            if (roll == 1) {
                text += stray[random() % stray.size()];
                continue;
            }
            // The first choice of each part is the one a real include has.
            text += choices[roll < 9 ? 0 : random() % choices.size()];
            if (roll == 2) text += choices[random() % choices.size()];
        }
        const std::optional<bool> expected = pattern.Matches(text);
        if (!expected) continue;
        ++answered;
        matches += *expected;
        ASSERT_EQ(engine::MatchesIncludePattern(text), *expected) << testing::PrintToString(text);
    }
    // Every round must have been answered, so no generated text reached a PCRE2 match limit.
    EXPECT_EQ(answered, 30000);
    EXPECT_GT(matches, 1000);  // both answers are reached often
    EXPECT_LT(matches, answered - 1000);
}

TEST(IncludeBlockRandom, LongElementsFullOfSourcesAndNames)
{
    const PatternByPcre2 pattern;
    // With 60 repeats the text holds 60 copies of src= and 60 of a.js, giving the pattern many
    // ways to split it. PCRE2 must still answer, and the engine must agree for each of the four
    // endings.
    for (const int repeat : {1, 10, 60}) {
        std::string sources;
        for (int i = 0; i < repeat; ++i) sources += " src=";
        std::string names;
        for (int i = 0; i < repeat; ++i) names += "a.js";
        for (const std::string end :
             {" vqm31.js</script>\r\n", "></script>", ">x</script>", "> \r\n</Script>"}) {
            const std::string text = "<script" + sources + names + end;
            const std::optional<bool> expected = pattern.Matches(text);
            ASSERT_TRUE(expected.has_value()) << repeat << end;
            EXPECT_EQ(engine::MatchesIncludePattern(text), *expected) << repeat << end;
        }
    }
}

// The blocks PCRE2 finds with the pattern, one search going on from the end
// of the one before.
std::vector<engine::TextSpan> BlocksByPcre2(const std::string& text)
{
    // FindAll with caseless and dot-matches-all collects every match, and each match's start and
    // length become one span.
    regexx::Regexx pattern{std::string(engine::kScriptBlockPattern)};
    pattern.setSubject(text);
    pattern.exec(regexx::Regexx::FindAll | regexx::Regexx::IgnoreCase | regexx::Regexx::DotMatchesAll);
    std::vector<engine::TextSpan> blocks;
    for (const auto& match : pattern.matches()) blocks.push_back({match.start, match.length});
    return blocks;
}

TEST(ScriptBlocks, AgreeWithPcre2OnRandomPages)
{
    // Tags in mixed case, broken tags, line breaks, a zero byte and fillers of 1000 and 3000
    // bytes, so element bodies often exceed the 4096-byte limit tested below.
    static const std::vector<std::string> pieces = {
        "<script",
        "<SCRIPT",
        "<sCrIpt",
        "<scrip",
        "</script>",
        "</SCRIPT>",
        "</script",
        "</scrip>",
        "\r\n",
        "\r",
        "\n",
        "x",
        ">",
        "<",
        " src=a.js",
        "<p>",
        std::string(1000, 'y'),
        std::string(3000, 'z'),
        std::string(1, '\0'),
    };
    std::mt19937 random(20260415);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::size_t found = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Each page has 1 to 25 pieces.
        const int count = 1 + static_cast<int>(random() % 25);
        for (int i = 0; i < count; ++i) text += pieces[pick(random)];
        const std::vector<engine::TextSpan> expected = BlocksByPcre2(text);
        ASSERT_EQ(engine::FindScriptBlocks(text), expected) << testing::PrintToString(text);
        found += expected.size();
    }
    // More than 1000 blocks over all rounds shows that the random pages do form blocks often.
    EXPECT_GT(found, 1000u);
}

// From behind "<script" to the start of "</script>": 4096 bytes still make a
// block, 4097 do not, and the search then tries the next "<script".
TEST(ScriptBlocks, LongestElementAndTheOneBehindIt)
{
    // 4096 is the longest body that still makes a block; 0 and 4095 lie under it, 4097 one over.
    for (const std::size_t inside : {0u, 4095u, 4096u, 4097u}) {
        for (const std::string& behind : {std::string(), std::string("<script>a</script>\r\n")}) {
            const std::string text = "<script" + std::string(inside, 'x') + "</script>\r\n" + behind;
            EXPECT_EQ(engine::FindScriptBlocks(text), BlocksByPcre2(text)) << inside;
            // For 4097 with an element behind, the expected count is 0 plus 1: the long element is
            // dropped but the search still finds the next one.
            EXPECT_EQ(engine::FindScriptBlocks(text).size(),
                      (inside <= 4096 ? 1u : 0u) + (behind.empty() ? 0u : 1u));
        }
    }
}

}  // namespace

namespace engine {
namespace {

struct SourceCase {
    const char* name;
    const char* block;
    // The value is the text the returned span must cover within the block.
    const char* value;  // nullptr: no src attribute
};

class SourceAttribute : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceAttribute, IsTheOpeningTagsOwn)
{
    const SourceCase& c = GetParam();
    const std::string_view block(c.block);
    const TextSpan span = SourceAttributeValue(block);
    if (!c.value) {
        // An empty TextSpan is how the function reports that no src attribute was found.
        EXPECT_EQ(span, TextSpan{});
        return;
    }
    // The span leaves out the quotes, as DoubleQuoted gives menu/vqm31.js.
    EXPECT_EQ(block.substr(span.start, span.length), c.value);
}

// Only an attribute named exactly src in the element's own opening tag counts. Names ending in
// src, data-src, a src inside another value or in the body, a later element and another tag name
// all give nothing. The first of two src attributes wins, an unquoted value ends at the tag's end,
// an unclosed quote runs to the block's end, and src with no equals sign gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Tags, SourceAttribute,
    ::testing::Values(
        SourceCase{"DoubleQuoted", "<script src=\"menu/vqm31.js\"></script>", "menu/vqm31.js"},
        SourceCase{"SingleQuoted", "<script src='menu/vqm31.js'></script>", "menu/vqm31.js"},
        SourceCase{"Unquoted", "<script src=menu/vqm31.js></script>", "menu/vqm31.js"},
        SourceCase{"Capitals", "<SCRIPT LANGUAGE=JavaScript SRC=\"a/vqm31.js\"></SCRIPT>", "a/vqm31.js"},
        SourceCase{"WhiteSpaceEverywhere", "<script\r\n\tsrc \n=\f 'a b/vqm31.js' ></script>",
                   "a b/vqm31.js"},
        SourceCase{"NameEndingInSrcIsAnother", "<script xsrc=\"a\" src=\"b/vqm31.js\"></script>",
                   "b/vqm31.js"},
        SourceCase{"DataSrcIsAnother", "<script data-src=\"a\" src=\"b/vqm31.js\"></script>", "b/vqm31.js"},
        SourceCase{"SrcInsideAnotherValue", "<script title='x src=\"a\"' src=\"b/vqm31.js\"></script>",
                   "b/vqm31.js"},
        SourceCase{"FirstOfTwo", "<script src=\"a/vqm31.js\" src=\"b/vqm31.js\"></script>", "a/vqm31.js"},
        SourceCase{"EmptyValue", "<script src=\"\"></script>", ""},
        SourceCase{"SlashBetweenAttributes", "<script/src=\"a/vqm31.js\"/></script>", "a/vqm31.js"},
        SourceCase{"UnclosedQuoteRunsToTheEnd", "<script src=\"a/vqm31.js></script>", "a/vqm31.js></script>"},
        SourceCase{"NoValue", "<script src defer></script>", nullptr},
        SourceCase{"SrcOnlyInTheBody", "<script>var s='<img src=\"a/vqm31.js\">';</script>", nullptr},
        SourceCase{"SrcOfALaterElement", "<script></script><script src=\"a.js\"></script>", nullptr},
        SourceCase{"AnotherTagName", "<scripts src=\"a.js\"></script>", nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace engine
