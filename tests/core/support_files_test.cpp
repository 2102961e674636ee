/*
 * Checks the support-file helpers against real files in a temporary folder. CopyFileRetry must
 * copy bytes, mode and modification time over an existing or read-only target, and must honour its
 * fail-if-exists argument. When a copy cannot succeed, it must return the system error after three
 * attempts and create nothing. GetModuleFolder must name the folder of the running test binary,
 * and SupportFilePaths must equal SupportFilePathsIn on that folder. SupportFilePathsIn lists nine
 * script paths under resource/js; outside Windows, a copy beside the program wins over the
 * installed share folder.
 */
#include "core/support_files.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <chrono>

#include "engine/platform/error_codes.h"
#include "engine/platform/path_text.h"
#include "support/test_files.h"

using testfiles::Exists;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

#ifndef _WIN32
TEST(CopyFileRetry, CopiesAndOverwritesWithBytesModeAndTime)
{
    TempDir dir;
    const std::string source = dir / "source.js";
    const std::string target = dir / "site/vqmenu.js";
    WriteFile(source, "var menu = 7;\r\n");
    ASSERT_EQ(::chmod(source.c_str(), 0640), 0);
    testfiles::SetModificationTime(source, 1000000000, 123456789);
    // The old target is longer than the source, so a copy that wrote in place without truncating
    // would leave a tail behind; the CR LF checks that bytes pass unchanged.
    WriteFile(target, "an older runtime, longer than the new one");

    ASSERT_EQ(core::CopyFileRetry(source, target, false, true), 0);
    EXPECT_EQ(ReadFile(target), "var menu = 7;\r\n");
    EXPECT_EQ(testfiles::Mode(target), 0640u);
    EXPECT_EQ(testfiles::ModificationTime(target).tv_sec, 1000000000);
    // Checking tv_nsec as well as tv_sec shows the time is carried over at full precision.
    EXPECT_EQ(testfiles::ModificationTime(target).tv_nsec, 123456789);
}
#endif  // !_WIN32

#ifndef _WIN32
TEST(CopyFileRetry, AReadOnlyTargetIsReplacedAndEndsWritable)
{
    TempDir dir;
    const std::string source = dir / "vqdom.js";
    const std::string target = dir / "site/vqdom.js";
    WriteFile(source, "new");
    WriteFile(target, "old");
    // With 0444 not even the owner may write, yet the copy must still replace the file and leave
    // the owner's write bit set.
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);

    ASSERT_EQ(core::CopyFileRetry(source, target, false, true), 0);
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_NE(testfiles::Mode(target) & S_IWUSR, 0u);
}
#endif  // !_WIN32

TEST(CopyFileRetry, FailIfExistsLeavesTheTargetAlone)
{
    TempDir dir;
    WriteFile(dir / "a", "new");
    WriteFile(dir / "b", "old");
    // With the third argument true, an existing target makes the call fail with kErrorExists and
    // keeps its old bytes.
    EXPECT_EQ(core::CopyFileRetry(dir / "a", dir / "b", true, false), platform::kErrorExists);
    EXPECT_EQ(ReadFile(dir / "b"), "old");
}

TEST(CopyFileRetry, FailsAfterThreeAttemptsWithTheSystemError)
{
    TempDir dir;
    struct Case {
        const char* description;
        std::string source;
        std::string target;
        int error;
    };
    WriteFile(dir / "present.js", "x");
    const Case cases[] = {
        {"missing source", dir / "missing.js", dir / "site/vqmenu.js", platform::kErrorNotFound},
#ifdef _WIN32
        {"missing target folder", dir / "present.js", dir / "gone/vqmenu.js", 3},  // ERROR_PATH_NOT_FOUND
#else
        {"missing target folder", dir / "present.js", dir / "gone/vqmenu.js", ENOENT},
#endif
    };
    // "site" exists, so the first case fails only on its missing source; "gone" is never made, so
    // the second fails on the target folder.
    testfiles::MakeDirs(dir / "site");
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const int error = core::CopyFileRetry(c.source, c.target, false, true);
        // Two pauses of 1 ms lie between the three attempts.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2)) << c.description;
        // The expected code is the system's own, not a code of the helper.
        EXPECT_EQ(error, c.error) << c.description;
        EXPECT_FALSE(Exists(c.target)) << c.description;
    }
    EXPECT_FALSE(Exists(dir / "gone"));  // no folder is created
}

TEST(GetModuleFolder, IsTheFolderHoldingThisProgram)
{
    const std::string folder = core::GetModuleFolder();
    ASSERT_FALSE(folder.empty());
    // No trailing separator, so callers add one themselves, as the checks below do.
    EXPECT_FALSE(platform::IsPathSeparator(folder.back()));
#ifdef _WIN32
    EXPECT_TRUE(Exists(folder + "\\core_support_files_test.exe"));
#else
    EXPECT_TRUE(Exists(folder + "/core_support_files_test"));
#endif
    EXPECT_EQ(core::SupportFilePaths(), core::SupportFilePathsIn(folder));
}

TEST(SupportFilePaths, NineNamesInCopyOrderBelowTheProgramFolder)
{
    TempDir dir;
    // The folder name holds a space and non-ASCII text, which must come back unchanged inside
    // every path.
    const std::string program = dir / "程序 folder";  // spaces and non-ASCII pass through verbatim
    testfiles::MakeDirs(program + "/resource/js");
    const std::vector<std::string> paths = core::SupportFilePathsIn(program);
    const char* names[] = {"vqmenu.js",   "vqdom.js",  "vqfilter.js", "vqhilight.js", "vqie.js",
                           "vqscroll.js", "vqinit.js", "vqslip.js",   "vqwinels.js"};
    ASSERT_EQ(paths.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(paths[i], program + testfiles::Native("/resource/js/") + names[i]);
}

TEST(SupportFilePaths, WithoutTheirFolderTheyStillNameTheProgramFolder)
{
    TempDir dir;
    // Here resource/js does not exist under the folder, yet the first path still names it.
    EXPECT_EQ(core::SupportFilePathsIn(dir.path()).front(), dir / "resource/js/vqmenu.js");
}

#ifndef _WIN32
TEST(SupportFilePaths, AnInstalledProgramUsesItsDataFolder)
{
    TempDir dir;
    testfiles::MakeDirs(dir / "usr/bin");
    testfiles::MakeDirs(dir / "usr/share/html-convertor/resource/js");
    // With no resource/js beside usr/bin, the paths fall back to
    // usr/share/html-convertor/resource/js; back() is the ninth name, vqwinels.js.
    EXPECT_EQ(core::SupportFilePathsIn(dir / "usr/bin").back(),
              dir / "usr/share/html-convertor/resource/js/vqwinels.js");
    // A copy beside the program wins over the installed one.
    testfiles::MakeDirs(dir / "usr/bin/resource/js");
    // Once usr/bin/resource/js exists, the same call answers with the folder beside the program.
    EXPECT_EQ(core::SupportFilePathsIn(dir / "usr/bin").back(), dir / "usr/bin/resource/js/vqwinels.js");
}
#endif  // !_WIN32

}  // namespace
