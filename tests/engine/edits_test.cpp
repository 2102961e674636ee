// The edit recorder against the plain way of doing the same: change a string
// step by step and compare what the recorded edits give.
#include "engine/edits.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/edit_checks.h"

using engine::Edit;
using engine::EditList;
using engine::EditRecorder;

namespace {

// Checks that EditRecorder turns a series of replacements, each given in the coordinates of the
// text as it stands after the earlier ones, into edits against the original text. Each edit is an
// old offset, an old length and the text put in their place, and the list is ordered by offset.
// Fixed cases pin down how neighbouring steps merge and how inserted text taken out again cancels.
// A seeded random run compares the recorded edits with a string changed step by step, through
// testsupport::EditsGive.
struct Step {
    // from and to are a half-open range in the current text, not the old one.
    std::size_t from, to;
    const char* text;
};

struct RecorderCase {
    const char* what;
    std::vector<Step> steps;
    EditList expected;
};

TEST(EditRecorder, FoldsStepsIntoEditsOfTheOldText)
{
    const std::string old = "0123456789";
    // In the join case, "A" at 1 and "B" at 6 make 0A2345B789. Removing current 1 to 7 covers both
    // edits and the old bytes 2 to 5 between them, so the edit spans old 1 to 7, length 6, and
    // puts "-" there.
    const RecorderCase cases[] = {
        {"two apart stay apart", {{1, 2, "a"}, {5, 6, "bb"}}, {{1, 1, "a"}, {5, 1, "bb"}}},
        {"a step in front of an earlier one", {{5, 6, "bb"}, {1, 2, ""}}, {{1, 1, ""}, {5, 1, "bb"}}},
        {"touching steps merge", {{1, 2, "a"}, {2, 3, "b"}}, {{1, 2, "ab"}}},
        {"an insertion right behind an edit merges", {{1, 2, "a"}, {2, 2, "+"}}, {{1, 1, "a+"}}},
        {"inserted text taken out again leaves nothing", {{3, 3, "xyz"}, {3, 6, ""}}, {}},
        {"part of inserted text taken out", {{3, 3, "xyz"}, {4, 5, ""}}, {{3, 0, "xz"}}},
        {"a removal across an edit takes old bytes on both sides", {{4, 5, "XX"}, {2, 8, ""}}, {{2, 5, ""}}},
        {"a removal that joins two edits", {{1, 2, "A"}, {6, 7, "B"}, {1, 7, "-"}}, {{1, 6, "-"}}},
        {"a removal in front of the first edit, behind the last",
         {{5, 5, "m"}, {0, 1, ""}, {9, 10, ""}},
         {{0, 1, ""}, {5, 0, "m"}, {9, 1, ""}}},
    };
    for (const RecorderCase& c : cases) {
        EditRecorder recorder;
        for (const Step& step : c.steps) recorder.Replace(step.from, step.to, step.text);
        EXPECT_EQ(recorder.Finish(), c.expected) << c.what;
    }
}

// Random steps, most near the end of what was changed so far (as a converter
// walks a page) and some anywhere (as a removed statement may be).
TEST(EditRecorder, RandomStepsGiveTheChangedText)
{
    // The fixed seed gives every run the same rounds, so a failing round number can be rerun as
    // is.
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        std::string old(std::uniform_int_distribution<std::size_t>(0, 40)(rng), ' ');
        for (char& b : old) b = static_cast<char>('a' + rng() % 26);
        std::string current = old;
        EditRecorder recorder;
        const std::size_t appended = rng() % 3;
        std::size_t at = 0;
        // Append takes old-text offsets in increasing order without overlap; the at < old.size()
        // check also keeps the modulo below from dividing by zero.
        for (std::size_t k = 0; k < appended && at < old.size(); ++k) {
            const std::size_t offset = at + rng() % (old.size() - at);
            const std::size_t length = rng() % (old.size() - offset + 1);
            const std::string text(rng() % 3, 'A');
            recorder.Append(offset, length, text);
            // Earlier appends all lie in front of offset, so the size they added or removed is the
            // shift from old to current coordinates.
            current.replace(offset + (current.size() - old.size()), length, text);
            at = offset + length;
        }
        const int steps = static_cast<int>(rng() % 30);
        std::size_t walk = 0;
        for (int k = 0; k < steps; ++k) {
            const bool anywhere = rng() % 4 == 0;
            std::size_t from =
                anywhere ? rng() % (current.size() + 1) : std::min(current.size(), walk + rng() % 4);
            // The modulo by 6 is applied after the range modulo, so a step removes at most 5 bytes
            // and never reaches past the end.
            const std::size_t to = from + rng() % (current.size() - from + 1) % 6;
            std::string text(rng() % 4, static_cast<char>('0' + k));
            recorder.Replace(from, to, text);
            current.replace(from, to - from, text);
            // walk follows the end of the last nearby step; a step made anywhere can shorten the
            // text below walk, hence the clamp.
            if (!anywhere) walk = from + text.size();
            walk = std::min(walk, current.size());
        }
        ASSERT_TRUE(testsupport::EditsGive(old, recorder.Finish(), current)) << "round " << round;
    }
}

}  // namespace
