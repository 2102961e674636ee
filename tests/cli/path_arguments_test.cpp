// The batch command's paths on POSIX systems: "/" alone separates, and a
// backslash or "/?" is part of a name.
#include "cli/path_arguments.h"

#include <gtest/gtest.h>

namespace {

TEST(TidyPath, CollapsesSeparatorsAndDotStepsKeepsDotDot)
{
    const struct {
        const char* given;
        const char* tidy;
    } cases[] = {
        {"site/", "site"},
        {"./site/./a.htm", "site/a.htm"},
        {"//site//a.htm", "/site/a.htm"},
        {"/", "/"},
        {".", "."},
        {"./", "."},
        {"../site/", "../site"},
        {"a\\b/c", "a\\b/c"},
        {"\\\\server\\share", "\\\\server\\share"},
    };
    for (const auto& c : cases) EXPECT_EQ(cli::TidyPath(c.given), c.tidy) << c.given;
    EXPECT_FALSE(cli::IsWindowsHelpRequest("/?"));
}

}  // namespace
