/*
 * Exercises the Regexx wrapper. A pattern and a subject are set, and exec(flags) compiles the
 * pattern when needed, runs it and returns the match count, filling matches() with start, length
 * and one record per capture group. The flags mix compile options (IgnoreCase, DotMatchesAll,
 * Multiline), run options (NotAtStart, NotAtEnd) and options that shape the result (FindAll,
 * CountOnly, NoSubMatches, Study). Options from a compile stay until setExpression forces a new
 * one. Regexx::Shared hands out wrappers over compiled patterns cached by pattern and flags, and
 * the tests check that these match like an own compile, keep their options and work from several
 * threads.
 */
#include "engine/regexx.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using regexx::Regexx;

namespace {

// The two patterns the menu-page converter runs.
const std::string kScriptBlock = "(<script.{0,4096}?</script>(?:\r\n)?)";
// kInclude needs blanks before src, optional blanks or tabs around '=', then lazily a word
// character followed by ".js", then lazily a '>', and then only whitespace before </script>.
const std::string kInclude = "\\s+src[ \t]*=[ \t]*.*?\\w\\.js.*?>\\s*</script>";
constexpr int kListBlocks = Regexx::FindAll | Regexx::IgnoreCase | Regexx::DotMatchesAll;     // 259
constexpr int kTestInclude = Regexx::IgnoreCase | Regexx::CountOnly | Regexx::DotMatchesAll;  // 262

// The two converter combinations must stay 259 and 262, and the single flags shown are the powers
// of two from 8 to 128.
TEST(Regexx, FlagValues)
{
    EXPECT_EQ(kListBlocks, 259);
    EXPECT_EQ(kTestInclude, 262);
    EXPECT_EQ(Regexx::NoSubMatches, 8);
    EXPECT_EQ(Regexx::Study, 16);
    EXPECT_EQ(Regexx::Multiline, 32);
    EXPECT_EQ(Regexx::NotAtStart, 64);
    EXPECT_EQ(Regexx::NotAtEnd, 128);
}

// exec returns 0 and records nothing for every listed combination, CountOnly and the two converter
// combinations included.
TEST(Regexx, NoMatchGivesNothingInEveryMode)
{
    for (int flags : {0, 1, 2, 4, 5, 8, 9, 16, 17, 259, 262}) {
        Regexx r("abc");
        r.setSubject("xyz xyz");
        EXPECT_EQ(r.exec(flags), 0) << flags;
        EXPECT_TRUE(r.matches().empty()) << flags;
    }
}

// "(a+)" over "xa aa aaa" matches at 1, 3 and 6 with lengths 1, 2 and 3. subMatches[0] is group 1,
// not the whole match, and here it spans the whole match.
TEST(Regexx, FindAllListsNonOverlappingMatchesInOrder)
{
    Regexx r("(a+)");
    r.setSubject("xa aa aaa");
    ASSERT_EQ(r.exec(Regexx::FindAll), 3);
    ASSERT_EQ(r.matches().size(), 3u);
    const std::size_t starts[] = {1, 3, 6};
    const std::size_t lengths[] = {1, 2, 3};
    for (std::size_t i = 0; i < 3; ++i) {
        const Regexx::Match& m = r.match(i);
        EXPECT_EQ(m.start, starts[i]);
        EXPECT_EQ(m.length, lengths[i]);
        ASSERT_EQ(m.subMatches.size(), 1u);
        EXPECT_EQ(m.subMatches[0].start, m.start);
        EXPECT_EQ(m.subMatches[0].text(), m.text());
    }
    EXPECT_EQ(r.match(2).str(), "aaa");
}

// Without FindAll, exec stops at the first match: "b" is found at 1, and the one at 3 is not
// counted.
TEST(Regexx, WithoutFindAllOnlyTheFirstMatch)
{
    Regexx r("b");
    r.setSubject("abcb");
    EXPECT_EQ(r.exec(), 1);
    ASSERT_EQ(r.matches().size(), 1u);
    EXPECT_EQ(r.match(0).start, 1u);
}

// CountOnly still returns the count, 3 for "x", "xy" and "x", but records no matches. NoSubMatches
// records the matches without any group records.
TEST(Regexx, CountOnlyAndNoSubMatches)
{
    Regexx r("(x)(y)?");
    r.setSubject("x xy x");
    EXPECT_EQ(r.exec(Regexx::FindAll | Regexx::CountOnly), 3);
    EXPECT_TRUE(r.matches().empty());
    EXPECT_EQ(r.exec(Regexx::FindAll | Regexx::NoSubMatches), 3);
    ASSERT_EQ(r.matches().size(), 3u);
    for (const auto& m : r.matches()) EXPECT_TRUE(m.subMatches.empty());
}

// An unset group gets a record with start 0 and length 0, so each index stays tied to its group
// number. In "zb a" the match "b" has an empty group 1, and "a" has an empty group 2.
TEST(Regexx, GroupThatTookNoPartIsEmptyAtZero)
{
    Regexx r("(a)|(b)");
    r.setSubject("zb a");
    ASSERT_EQ(r.exec(Regexx::FindAll), 2);
    // Every match has one record per group, also when a later group is unset.
    const Regexx::Match& first = r.match(0);
    ASSERT_EQ(first.subMatches.size(), 2u);
    EXPECT_EQ(first.subMatches[0].start, 0u);
    EXPECT_EQ(first.subMatches[0].length, 0u);
    EXPECT_EQ(first.subMatches[1].text(), "b");
    const Regexx::Match& second = r.match(1);
    ASSERT_EQ(second.subMatches.size(), 2u);
    EXPECT_EQ(second.subMatches[0].text(), "a");
    EXPECT_EQ(second.subMatches[1].start, 0u);
    EXPECT_EQ(second.subMatches[1].length, 0u);
}

// All twelve groups get records, and group 12, at index 11, holds "l".
TEST(Regexx, MoreThanTenGroupsStillMatch)
{
    Regexx r("(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)");
    r.setSubject("--abcdefghijkl--");
    ASSERT_EQ(r.exec(), 1);
    ASSERT_EQ(r.match(0).subMatches.size(), 12u);
    EXPECT_EQ(r.match(0).subMatches[11].text(), "l");
}

// After an empty match FindAll steps one position on, so positions 0, 3 and 4 each give one empty
// match. An empty pattern on an empty subject counts as one match.
TEST(Regexx, FindAllStepsPastEmptyMatches)
{
    Regexx r("x*");
    r.setSubject("axxb");
    // Empty at 0, "xx" at 1, empty at 3, empty at 4: no endless loop.
    ASSERT_EQ(r.exec(Regexx::FindAll), 4);
    EXPECT_EQ(r.match(0).length, 0u);
    EXPECT_EQ(r.match(1).text(), "xx");
    EXPECT_EQ(r.match(2).start, 3u);
    EXPECT_EQ(r.match(3).start, 4u);

    Regexx empty("");
    empty.setSubject("");
    EXPECT_EQ(empty.exec(Regexx::FindAll), 1);
}

// IgnoreCase given at the first compile still holds for exec(0) because the pattern is not
// compiled again. Calling setExpression with the same text forces a new compile, so DotMatchesAll
// and Multiline given to the next exec take effect; without it, exec(0) finds nothing.
TEST(Regexx, CompileOptionsComeFromFlags)
{
    Regexx caseless("ABC");
    caseless.setSubject("xabc");
    EXPECT_EQ(caseless.exec(Regexx::IgnoreCase), 1);
    // The options of the first compile stay.
    EXPECT_EQ(caseless.exec(0), 1);

    Regexx exact("ABC");
    exact.setSubject("xabc");
    EXPECT_EQ(exact.exec(0), 0);

    Regexx dot("a.b");
    dot.setSubject("a\nb");
    EXPECT_EQ(dot.exec(0), 0);
    dot.setExpression("a.b");
    EXPECT_EQ(dot.exec(Regexx::DotMatchesAll), 1);

    Regexx lines("^b$");
    lines.setSubject("a\nb\nc");
    EXPECT_EQ(lines.exec(0), 0);
    lines.setExpression("^b$");
    EXPECT_EQ(lines.exec(Regexx::Multiline), 1);
}

// NotAtStart and NotAtEnd act on a single run: "^" and "$" then stop matching at the subject's
// start and end.
TEST(Regexx, RunOptionsNotAtStartAndEnd)
{
    Regexx start("^a");
    start.setSubject("ab");
    EXPECT_EQ(start.exec(), 1);
    EXPECT_EQ(start.exec(Regexx::NotAtStart), 0);

    Regexx end("b$");
    end.setSubject("ab");
    EXPECT_EQ(end.exec(), 1);
    EXPECT_EQ(end.exec(Regexx::NotAtEnd), 0);
}

// setExpression makes the next exec compile the new pattern, after which captureCount reports its
// one group.
TEST(Regexx, NewExpressionIsCompiledOnTheNextRun)
{
    Regexx r("a");
    r.setSubject("abc");
    ASSERT_EQ(r.exec(), 1);
    EXPECT_EQ(r.match(0).start, 0u);
    r.setExpression("(c)");
    ASSERT_EQ(r.exec(), 1);
    EXPECT_EQ(r.match(0).start, 2u);
    EXPECT_EQ(r.captureCount(), 1);
}

// The unbalanced "(abc" throws CompileException whose text contains "missing", and "*a" throws
// something caught as Regexx::Exception. Shared compiles at once, so "a)" throws from Shared
// itself before any exec.
TEST(Regexx, CompileErrorsThrowWithPcreText)
{
    Regexx r("(abc");
    r.setSubject("abc");
    try {
        r.exec();
        FAIL() << "no exception";
    } catch (const Regexx::CompileException& e) {
        EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos) << e.what();
    }
    Regexx repeat("*a");
    EXPECT_THROW(repeat.exec(), Regexx::Exception);
    EXPECT_THROW(Regexx::Shared("a)", 0), Regexx::CompileException);
}

// The page holds two script blocks, one with an uppercase opening tag that IgnoreCase finds. The
// studied runs must give the same starts and lengths as the plain ones.
TEST(Regexx, StudyGivesTheSameMatches)
{
    const std::string page = "<SCRIPT src=\"a.js\"></script>\r\n<p>x</p><script>var a;</script>";
    Regexx plain(kScriptBlock);
    plain.setSubject(page);
    Regexx studied(kScriptBlock);
    studied.setSubject(page);
    ASSERT_EQ(plain.exec(kListBlocks), 2);
    ASSERT_EQ(studied.exec(kListBlocks | Regexx::Study), 2);
    ASSERT_EQ(studied.exec(kListBlocks | Regexx::Study), 2);  // studied once, run again
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(plain.match(i).start, studied.match(i).start);
        EXPECT_EQ(plain.match(i).length, studied.match(i).length);
    }
}

// The first block's trailing "\r\n" is taken by the optional group. The 5000-character body is
// longer than the {0,4096} bound, so that block is skipped and the next match is
// "<script>b</script>". The lone "\n" after it is not taken.
TEST(Regexx, ScriptBlockPatternTakesCrLfAndHonoursTheBound)
{
    const std::string longScript = "<script>" + std::string(5000, 'x') + "</script>";
    const std::string page =
        "<Script src=\"menu/vqm31.js\"></SCRIPT>\r\n" + longScript + "<script>b</script>\n";
    Regexx r(kScriptBlock);
    r.setSubject(page);
    ASSERT_EQ(r.exec(kListBlocks), 2);
    EXPECT_EQ(r.match(0).subMatches.at(0).str(), "<Script src=\"menu/vqm31.js\"></SCRIPT>\r\n");
    EXPECT_EQ(r.match(1).subMatches.at(0).str(), "<script>b</script>");
}

// The menu converter's per-page use: shared compiled patterns must give the
// matches of a wrapper that compiles its own.
TEST(Regexx, SharedPatternMatchesLikeOwnCompile)
{
    const std::string blocks[] = {
        "<script src=\"menu/vqm31.js\"></script>",
        "<SCRIPT  SRC = 'vqm31.js' type=\"text/javascript\">\r\n</SCRIPT>",
        "<script>var src = 1;</script>",
        "<script\tsrc=x.js></script>",
    };
    // For each include block, the count from a cached pattern built with the same flags must equal
    // the count from an own compile.
    for (const auto& block : blocks) {
        Regexx own(kInclude);
        own.setSubject(block);
        Regexx shared = Regexx::Shared(kInclude, kTestInclude);
        shared.setSubject(block);
        EXPECT_EQ(own.exec(kTestInclude), shared.exec(kTestInclude)) << block;
    }
    const std::string page = "<script src=\"a.js\"></script>\r\nx<SCRIPT>y</SCRIPT><script>z</script>\r\n";
    Regexx own(kScriptBlock);
    own.setSubject(page);
    Regexx shared = Regexx::Shared(kScriptBlock, kListBlocks);
    shared.setSubject(page);
    ASSERT_EQ(own.exec(kListBlocks), 3);
    ASSERT_EQ(shared.exec(kListBlocks), 3);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(own.match(i).subMatches.at(0).start, shared.match(i).subMatches.at(0).start);
        EXPECT_EQ(own.match(i).subMatches.at(0).length, shared.match(i).subMatches.at(0).length);
    }
}

// Shared takes its compile options from its own flags, not from exec. The IgnoreCase entry matches
// "ABC" under exec(0), while the entry built with 0 does not match even when exec is given
// IgnoreCase.
TEST(Regexx, SharedPatternKeepsItsCompileOptions)
{
    Regexx caseless = Regexx::Shared("abc", Regexx::IgnoreCase);
    caseless.setSubject("ABC");
    EXPECT_EQ(caseless.exec(0), 1);
    Regexx exact = Regexx::Shared("abc", 0);  // another cache entry
    exact.setSubject("ABC");
    EXPECT_EQ(exact.exec(Regexx::IgnoreCase), 0);
}

// Four threads each fetch the cached pattern 200 times. Caseless "(b+)" finds "Bb" and "b" in
// "aBbab" plus a digit, 2 matches a run, so each thread totals 400. Each thread writes only its
// own slot, and the slots are read after join.
TEST(Regexx, SharedPatternFromManyThreads)
{
    std::vector<std::thread> threads;
    std::vector<int> counts(4, -1);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &counts] {
            int total = 0;
            for (int i = 0; i < 200; ++i) {
                Regexx r = Regexx::Shared("(b+)", Regexx::IgnoreCase);
                r.setSubject("aBbab" + std::to_string(t));
                total += r.exec(Regexx::FindAll);
            }
            counts[t] = total;
        });
    }
    for (auto& th : threads) th.join();
    for (int c : counts) EXPECT_EQ(c, 400);
}

// The match records and their text stay readable through both move construction and move
// assignment.
TEST(Regexx, MatchesSurviveAMove)
{
    Regexx r("b");
    r.setSubject("abc");
    ASSERT_EQ(r.exec(), 1);
    Regexx moved(std::move(r));
    EXPECT_EQ(moved.match(0).text(), "b");
    Regexx assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.match(0).text(), "b");
}

}  // namespace
