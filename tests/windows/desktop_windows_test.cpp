// Handing a file to the Windows shell: a missing file and a type no program
// takes are told apart from the shell's other failures, under a Chinese
// folder as users have them.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "engine/platform/desktop.h"
#include "support/test_files.h"

using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

TEST(DesktopShell, AMissingFileIsSaidAsSuchByEveryAction)
{
    TempDir dir;
    const std::string missing = dir / "\xe7\xa4\xba\xe4\xbe\x8b/gone.htm";  // "示例/gone.htm"
    for (int (*action)(const std::string&) : {platform::OpenWithItsProgram, platform::OpenWithChosenProgram,
                                              platform::ShowSelectedInFileManager}) {
        const int code = action(missing);
        EXPECT_TRUE(code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) << code;
        EXPECT_FALSE(platform::IsNoAssociation(code));
    }
}

TEST(DesktopShell, ATypeNoProgramTakesIsNoAssociation)
{
    TempDir dir;
    // "示例网站/首页.hcnoprogram"
    const std::string page = dir / "\xe7\xa4\xba\xe4\xbe\x8b\xe7\xbd\x91\xe7\xab\x99/\xe9\xa6\x96\xe9\xa1\xb5.hcnoprogram";
    WriteFile(page, "<html></html>");
    const int code = platform::OpenWithItsProgram(page);
    EXPECT_TRUE(platform::IsNoAssociation(code)) << code;
}

}  // namespace
