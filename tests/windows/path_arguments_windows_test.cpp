// The batch command's paths as Windows users type them: both separators,
// drives, the current drive's root, UNC shares and "\\?\" paths.
#include <gtest/gtest.h>

#include "cli/path_arguments.h"

namespace {

// TidyPath drops empty and "." steps and a trailing separator. It keeps what decides where a path
// starts: a drive's root separator, a bare drive "C:", a leading separator and a UNC share's
// double separator. For example, "C:.\\site" becomes "C:site": the dot step goes, and the path
// stays relative to the drive's current folder. Paths starting "\\\\?\\" or "\\\\.\\" are returned
// unchanged, and ".." steps are kept.
TEST(TidyPathOnWindows, KeepsWhatMakesAPathAbsoluteAndDropsOnlyEmptyAndDotSteps)
{
    const struct {
        const char* name;
        const char* given;
        const char* tidy;
    } cases[] = {
        {"a drive with backslashes", "C:\\site\\\\.\\a.htm", "C:\\site\\a.htm"},
        {"a drive with slashes", "C:/site/./a.htm", "C:/site/a.htm"},
        {"a trailing separator", "C:\\site\\", "C:\\site"},
        {"a drive's root", "C:\\", "C:\\"},
        {"a drive's root with a slash", "C:/", "C:/"},
        {"a drive alone (its current folder)", "C:", "C:"},
        {"a drive's current folder, dotted", "C:.\\site", "C:site"},
        {"the current drive's root", "\\site\\", "\\site"},
        {"the current drive's root with a slash", "/site//a.htm", "/site/a.htm"},
        {"a folder above", "..\\site\\.\\", "..\\site"},
        {"mixed separators keep the writer's", "site\\sub/a.htm", "site\\sub/a.htm"},
        {"a UNC share", "\\\\server\\share\\site\\", "\\\\server\\share\\site"},
        {"a UNC share with slashes", "//server/share/site", "//server/share/site"},
        {"a UNC share, untidy", "//server//share/./site/", "//server/share/site"},
        {"a long path stays literal", "\\\\?\\C:\\site\\.\\a.htm", "\\\\?\\C:\\site\\.\\a.htm"},
        {"a long UNC path stays literal", "\\\\?\\UNC\\server\\share\\x/", "\\\\?\\UNC\\server\\share\\x/"},
        {"a device path stays literal", "\\\\.\\C:\\site", "\\\\.\\C:\\site"},
        {"the current folder", ".\\", "."},
        {"a name", "a.htm", "a.htm"},
    };
    // Each case is labelled with its name, so a failure shows which spelling went wrong.
    for (const auto& c : cases) EXPECT_EQ(cli::TidyPath(c.given), c.tidy) << c.name;
}

// Only the exact text "/?" counts; longer forms, other prefixes and a bare "/" do not.
TEST(TidyPathOnWindows, OnlySlashQuestionMarkAsksForHelp)
{
    EXPECT_TRUE(cli::IsWindowsHelpRequest("/?"));
    for (const char* other : {"/h", "/help", "-?", "/??", "\\?", "/"})
        EXPECT_FALSE(cli::IsWindowsHelpRequest(other)) << other;
}

}  // namespace
