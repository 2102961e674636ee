#pragma once
// Checks on the edits a converter reports beside its text.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/edits.h"

namespace testsupport {

// The edits are well formed for input (inside it, sorted, apart: touching
// ones are merged, none is empty) and input with them applied is output.
inline ::testing::AssertionResult EditsGive(std::string_view input, const engine::EditList& edits,
                                            std::string_view output)
{
    std::size_t end = 0;
    for (std::size_t k = 0; k < edits.size(); ++k) {
        const engine::Edit& edit = edits[k];
        if (k > 0 && edit.offset <= end)
            return ::testing::AssertionFailure() << "edit " << k << " at " << edit.offset
                                                 << " touches or overlaps the one ending at " << end;
        if (edit.length == 0 && edit.text.empty())
            return ::testing::AssertionFailure() << "edit " << k << " changes nothing";
        end = edit.offset + edit.length;
        if (end > input.size())
            return ::testing::AssertionFailure()
                   << "edit " << k << " ends at " << end << ", behind the input";
    }
    const std::string applied = engine::ApplyEdits(input, edits);
    if (applied != output)
        return ::testing::AssertionFailure() << "the edits give\n"
                                             << ::testing::PrintToString(applied) << "\nnot\n"
                                             << ::testing::PrintToString(std::string(output));
    return ::testing::AssertionSuccess();
}

}  // namespace testsupport
