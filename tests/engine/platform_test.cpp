// The POSIX platform layer; the Windows one has tests of its own.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/platform/error_codes.h"
#include "engine/platform/error_text.h"
#include "engine/platform/file_attributes.h"
#include "engine/platform/file_copy.h"
#include "support/page_test_support.h"

using engine::FileErrorKind;
using testsupport::Mode;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Each errno value is checked against the kind ErrorKindFor returns. Several codes share one kind:
// EACCES and EPERM give AccessDenied, EMFILE and ENFILE give TooManyOpenFiles, and ENOSPC and
// EDQUOT give DiskFull. EINVAL, ENOMEM and 0x7654 all fall to Unspecified. The code is streamed on
// failure so the failing row is named.
TEST(ErrorKindFor, MapsErrnoToTheKindShown)
{
    const struct {
        int code;
        FileErrorKind kind;
    } cases[] = {
        {ENOENT, FileErrorKind::FileNotFound},     {ENOTDIR, FileErrorKind::BadPath},
        {ENAMETOOLONG, FileErrorKind::PathTooLong}, {EACCES, FileErrorKind::AccessDenied},
        {EPERM, FileErrorKind::AccessDenied},      {EROFS, FileErrorKind::ReadOnlyFileSystem},
        {ELOOP, FileErrorKind::LinkLoop},          {platform::kErrorNotAFile, FileErrorKind::NotAFile},
        {EMFILE, FileErrorKind::TooManyOpenFiles}, {ENFILE, FileErrorKind::TooManyOpenFiles},
        {ENOSPC, FileErrorKind::DiskFull},         {EDQUOT, FileErrorKind::DiskFull},
        {EIO, FileErrorKind::HardwareIO},          {EWOULDBLOCK, FileErrorKind::SharingViolation},
        {EINVAL, FileErrorKind::Unspecified},      {ENOMEM, FileErrorKind::Unspecified},
        {0x7654, FileErrorKind::Unspecified},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::ErrorKindFor(c.code), c.kind) << c.code;
}

// The texts themselves depend on the user's language: system_error_text_test.
TEST(SystemErrorText, SystemTextOrNumber)
{
    // The text must be non-empty and must differ between two codes. For 0x7654 the result is the
    // code's decimal value, 30292, inside parentheses.
    EXPECT_FALSE(platform::SystemErrorText(ENOENT).empty());
    EXPECT_NE(platform::SystemErrorText(ENOENT), platform::SystemErrorText(EACCES));
    EXPECT_EQ(platform::SystemErrorText(0x7654), "(30292)");
}

// IsReadOnly is true only when none of the write bits 0222 is set. That makes 0464 and 0446
// writable, because the group or others may write even though the owner may not. A default-built
// FileMode counts as not read-only.
TEST(FileMode, ReadOnlyMeansNoWriteBitAtAll)
{
    const struct {
        unsigned mode;
        bool readOnly;
    } cases[] = {{0444, true},  {0555, true},  {0400, true},  {0000, true},
                 {0644, false}, {0464, false}, {0446, false}, {0200, false}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::IsReadOnly({true, S_IFREG | c.mode}), c.readOnly) << std::oct << c.mode;
    EXPECT_FALSE(platform::IsReadOnly({}));  // unreadable mode: not read-only
}

// 02454 carries the setgid bit and no write bit. ClearReadOnly adds only the owner write bit 0200,
// giving 02654 with setgid kept. RestoreFileMode then puts the saved 02454 back exactly. For a
// missing file ReadFileMode gives an invalid mode, and ClearReadOnly given that mode fails.
TEST(FileMode, ClearAddsOwnerWriteAndRestorePutsBackExactly)
{
    TempDir dir;
    const std::string path = dir.file("p.htm");
    WriteFile(path, "x");
    ::chmod(path.c_str(), 02454);
    const platform::FileMode mode = platform::ReadFileMode(path);
    ASSERT_TRUE(mode.valid);
    EXPECT_TRUE(platform::IsReadOnly(mode));
    ASSERT_TRUE(platform::ClearReadOnly(path, mode));
    EXPECT_EQ(Mode(path), 02654u);
    ASSERT_TRUE(platform::RestoreFileMode(path, mode));
    EXPECT_EQ(Mode(path), 02454u);

    EXPECT_FALSE(platform::ReadFileMode(dir.file("missing")).valid);
    EXPECT_FALSE(platform::ClearReadOnly(dir.file("missing"), platform::ReadFileMode(dir.file("missing"))));
}

// PathExists looks at the name itself, so a dangling symlink counts as existing while its missing
// target does not. IsDirectory follows links, so a link to a directory counts as a directory and a
// dangling link does not.
TEST(PathTests, ExistenceAndFolders)
{
    TempDir dir;
    WriteFile(dir.file("f"), "x");
    ::mkdir(dir.file("d").c_str(), 0755);
    ASSERT_EQ(::symlink(dir.file("d").c_str(), dir.file("link-to-d").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
    EXPECT_TRUE(platform::PathExists(dir.file("f")));
    EXPECT_TRUE(platform::PathExists(dir.file("d")));
    EXPECT_TRUE(platform::PathExists(dir.file("dangling")));  // the name is taken
    EXPECT_FALSE(platform::PathExists(dir.file("nowhere")));
    EXPECT_TRUE(platform::IsDirectory(dir.file("d")));
    EXPECT_TRUE(platform::IsDirectory(dir.file("link-to-d")));
    EXPECT_FALSE(platform::IsDirectory(dir.file("f")));
    EXPECT_FALSE(platform::IsDirectory(dir.file("dangling")));
}

// The 300000 bytes come from i * 31 + 7 truncated to char, so most byte values appear, NUL among
// them. Mode 0451 and a time with nanoseconds 222333444 would both show up if the copy fell back
// to a default mode or a whole-second time.
TEST(CopyFileExact, CopiesBytesModeAndTime)
{
    TempDir dir;
    const std::string source = dir.file("s.htm");
    std::string bytes(300000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 7);
    WriteFile(source, bytes);
    ::chmod(source.c_str(), 0451);
    testsupport::SetMTime(source, 1111111111, 222333444);
    // Passing true refuses an existing target, as the next test shows, and 0 means success.
    ASSERT_EQ(platform::CopyFileExact(source, dir.file("t.htm"), true), 0);
    EXPECT_EQ(ReadFile(dir.file("t.htm")), bytes);
    EXPECT_EQ(Mode(dir.file("t.htm")), 0451u);
    const struct timespec t = testsupport::MTime(dir.file("t.htm"));
    EXPECT_EQ(t.tv_sec, 1111111111);
    EXPECT_EQ(t.tv_nsec, 222333444);
}

// With true, an existing target makes the copy return EEXIST and leaves the target's bytes as they
// were. With false, the target is replaced.
TEST(CopyFileExact, ExistingTargetIsKeptOrReplacedAsAsked)
{
    TempDir dir;
    WriteFile(dir.file("s"), "new");
    WriteFile(dir.file("t"), "older content");
    EXPECT_EQ(platform::CopyFileExact(dir.file("s"), dir.file("t"), true), EEXIST);
    EXPECT_EQ(ReadFile(dir.file("t")), "older content");
    EXPECT_EQ(platform::CopyFileExact(dir.file("s"), dir.file("t"), false), 0);
    EXPECT_EQ(ReadFile(dir.file("t")), "new");
}

// A missing source and a missing target folder both give ENOENT, and a directory as the source
// gives EISDIR. None of the three leaves a file named t behind.
TEST(CopyFileExact, ErrorsAreErrnoValues)
{
    TempDir dir;
    WriteFile(dir.file("s"), "x");
    EXPECT_EQ(platform::CopyFileExact(dir.file("missing"), dir.file("t"), true), ENOENT);
    EXPECT_EQ(platform::CopyFileExact(dir.file("s"), dir.file("no/such/t"), true), ENOENT);
    EXPECT_EQ(platform::CopyFileExact(dir.path(), dir.file("t"), true), EISDIR);
    EXPECT_FALSE(testsupport::fs::exists(dir.file("t")));
}

// The copy runs in a child process whose file-size limit is 4096 bytes, so writing the 8000-byte
// source fails with EFBIG. SIGXFSZ is ignored so that the write returns that error instead of the
// signal ending the child. The child turns EFBIG into 0, and the parent then checks that no
// partial target is left.
TEST(CopyFileExact, FailedCopyLeavesNoPartialTarget)
{
    TempDir dir;
    WriteFile(dir.file("s"), std::string(8000, 's'));
    const std::string target = dir.file("t");
    const int code = testsupport::RunInChild([&]() -> int {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            4096, 4096
        };
        ::setrlimit(RLIMIT_FSIZE, &limit);
        return platform::CopyFileExact(dir.file("s"), target, true) == EFBIG ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(testsupport::fs::exists(target));
}

}  // namespace

#endif  // !_WIN32
