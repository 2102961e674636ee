// Diffs built from edits: exact text for the cases a reader checks by eye,
// and GNU patch giving back exactly the new bytes for many random ones.
#include "core/unified_diff.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "support/test_files.h"

using engine::Edit;
using engine::EditList;

namespace {

// Offsets in edits count bytes of old; diff is the expected text behind the two header lines.
struct Case {
    const char* description;
    std::string old;
    EditList edits;
    int context;
    std::string diff;  // behind the two header lines
};

TEST(UnifiedDiff, ReadsAsDiffWouldWriteIt)
{
    const std::string five = "one\ntwo\nthree\nfour\nfive\n";
    const Case cases[] = {
        {"a word in the middle line", five, {{8, 5, "THREE"}}, 1, "@@ -2,3 +2,3 @@\n two\n-three\n+THREE\n four\n"},
        {"no context", five, {{8, 5, "THREE"}}, 0, "@@ -3 +3 @@\n-three\n+THREE\n"},
        {"CR LF stays in the line", "a\r\nb\r\nc\r\n", {{3, 1, "B"}}, 3, "@@ -1,3 +1,3 @@\n a\r\n-b\r\n+B\r\n c\r\n"},
        {"a last line without a line break", "a\nb", {{2, 1, "B"}}, 3,
         "@@ -1,2 +1,2 @@\n a\n-b\n\\ No newline at end of file\n+B\n\\ No newline at end of file\n"},
        {"a line inserted at the start", "a\nb\n", {{0, 0, "new\n"}}, 0, "@@ -0,0 +1 @@\n+new\n"},
        {"the same with the line behind it", "a\nb\n", {{0, 0, "new\n"}}, 1, "@@ -1 +1,2 @@\n+new\n a\n"},
        {"a line added at the end", "a\nb\n", {{4, 0, "c\n"}}, 0, "@@ -2,0 +3 @@\n+c\n"},
        {"a whole line removed", five, {{4, 4, ""}}, 1, "@@ -1,3 +1,2 @@\n one\n-two\n three\n"},
        {"a line break removed joins two lines", "a\nb\n", {{1, 1, ""}}, 0, "@@ -1,2 +1 @@\n-a\n-b\n+ab\n"},
        {"two edits on one line", five, {{4, 1, "T"}, {6, 1, "O"}}, 0, "@@ -2 +2 @@\n-two\n+TwO\n"},
        {"changes on neighbouring lines: all removed lines, then all added ones", five,
         {{4, 1, "T"}, {8, 1, "T"}}, 0, "@@ -2,2 +2,2 @@\n-two\n-three\n+Two\n+Three\n"},
        {"a changed line and an inserted line behind it", five, {{4, 1, "T"}, {8, 0, "new\n"}}, 1,
         "@@ -1,3 +1,4 @@\n one\n-two\n+Two\n+new\n three\n"},
        {"three changed lines in a row", five, {{0, 1, "O"}, {4, 1, "T"}, {8, 1, "T"}}, 0,
         "@@ -1,3 +1,3 @@\n-one\n-two\n-three\n+One\n+Two\n+Three\n"},
        {"changes within twice the context share a hunk", five, {{0, 1, "O"}, {19, 1, "F"}}, 2,
         "@@ -1,5 +1,5 @@\n-one\n+One\n two\n three\n four\n-five\n+Five\n"},
        {"changes farther apart make two hunks", five, {{0, 1, "O"}, {19, 1, "F"}}, 1,
         "@@ -1,2 +1,2 @@\n-one\n+One\n two\n@@ -4,2 +4,2 @@\n four\n-five\n+Five\n"},
    };
    for (const Case& c : cases) {
        core::DiffStyle style;
        style.context = c.context;
        // The path is written behind "a/" and "b/", the prefixes patch -p1 strips.
        EXPECT_EQ(core::UnifiedDiff(c.old, c.edits, "site/page.htm", style),
                  "--- a/site/page.htm\n+++ b/site/page.htm\n" + c.diff)
            << c.description;
    }
    // No edits yield an empty string, not even header lines.
    EXPECT_EQ(core::UnifiedDiff(five, {}, "page.htm"), "");
}

TEST(UnifiedDiff, ColouredAsGitColoursIt)
{
    core::DiffStyle style;
    style.color = true;
    style.context = 0;
    // Without a style no escape codes appear; the one-line file gives the same hunk whatever the
    // context.
    EXPECT_EQ(core::UnifiedDiff("a\n", {{0, 1, "b"}}, "p"),
              "--- a/p\n+++ b/p\n@@ -1 +1 @@\n-a\n+b\n");
    // Headers are bold, the hunk line cyan, removed lines red and added lines green, each reset
    // with \033[m before its line break.
    EXPECT_EQ(core::UnifiedDiff("a\n", {{0, 1, "b"}}, "p", style),
              "\033[1m--- a/p\033[m\n\033[1m+++ b/p\033[m\n\033[36m@@ -1 +1 @@\033[m\n\033[31m-a\033[m\n"
              "\033[32m+b\033[m\n");
}

// Random texts of a few lines (LF, CR LF, no final break, a NUL now and
// then) with random edits; patch must turn the old file into the new one.
TEST(UnifiedDiff, PatchGivesBackTheNewBytes)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs GNU patch and a POSIX shell; the Linux run has it";
#endif
    // A fixed seed makes every round repeatable, so a failing round number can be rerun.
    std::mt19937 random(20261213);
    const char alphabet[] = {'a', 'b', ' ', '\n', '\n', '\r', ';', '\xB2', '\xE2'};
    testfiles::TempDir dir;
    for (int round = 0; round < 150; ++round) {
        std::string old;
        // Texts run from 0 to 119 bytes; rounds 3, 13, 23 and so on also get a line holding a NUL.
        const int length = static_cast<int>(random() % 120);
        for (int i = 0; i < length; ++i) old += alphabet[random() % sizeof alphabet];
        if (round % 10 == 3) old += std::string("x\0y\n", 4);
        EditList edits;
        std::size_t at = 0;
        // Each pass goes on with chance 2/3. It moves at forward 0–19 bytes and replaces 0–5
        // bytes, clipped to the end, with 0–5 new bytes. Skipping past the replaced range keeps
        // the edits sorted and never overlapping; an offset equal to old.size() inserts at the
        // end.
        while (at <= old.size() && random() % 3 != 0) {
            at += random() % 20;
            if (at > old.size()) break;
            Edit edit;
            edit.offset = at;
            edit.length = std::min<std::size_t>(random() % 6, old.size() - at);
            for (unsigned i = random() % 6; i > 0; --i) edit.text += alphabet[random() % sizeof alphabet];
            // An edit that neither removes nor adds anything is dropped.
            if (edit.length == 0 && edit.text.empty()) continue;
            at += edit.length;
            edits.push_back(edit);
        }
        // A round without edits is skipped, since its diff would be empty.
        if (edits.empty()) continue;
        // The expected bytes come from ApplyEdits, independently of the diff under test.
        const std::string expected = engine::ApplyEdits(old, edits);
        core::DiffStyle style;
        style.context = static_cast<int>(random() % 4);
        testfiles::WriteFile(dir / "page.htm", old);
        testfiles::WriteFile(dir / "page.diff", core::UnifiedDiff(old, edits, "page.htm", style));
        // --binary keeps CR bytes as they are, -f asks no questions, and patch's output goes to
        // patch.log, shown on failure.
        const std::string command = "cd '" + dir.path() + "' && patch -p1 --binary -s -f < page.diff >patch.log 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0)
            << "round " << round << "\n" << testfiles::ReadFile(dir / "page.diff") << testfiles::ReadFile(dir / "patch.log");
        ASSERT_EQ(testfiles::ReadFile(dir / "page.htm"), expected)
            << "round " << round << "\n" << testfiles::ReadFile(dir / "page.diff");
        // Within a block of changed lines, no removed line follows an added one.
        const std::string diff = testfiles::ReadFile(dir / "page.diff");
        // Lines starting with a backslash mark a missing final line break and are passed over, so
        // they never count as the previous mark.
        char previous = ' ';
        for (std::size_t line = 0; line < diff.size();) {
            const char mark = diff[line];
            if (mark != '\\') {
                ASSERT_FALSE(previous == '+' && mark == '-') << "round " << round << "\n" << diff;
                previous = mark;
            }
            const std::size_t lf = diff.find('\n', line);
            // A diff whose last line has no break ends the scan at its size.
            line = lf == std::string::npos ? diff.size() : lf + 1;
        }
    }
}

}  // namespace
