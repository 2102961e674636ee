#include "engine/page_file.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <string>

#include "engine/file_error.h"
#include "support/page_test_support.h"

using engine::FileErrorKind;
using engine::PageFile;
using testsupport::ReadFile;
using testsupport::PageFileFixture;
using testsupport::RecordingSink;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

TEST(MakeUniquePath, FirstFreeNameBeforeTheLastExtension)
{
    TempDir dir;
    const std::string d = dir.path();
    testsupport::fs::create_directory(testsupport::FsPath(d + "/site.old"));
    testsupport::fs::create_directory(testsupport::FsPath(d + "/folder.bak"));
    for (const char* name : {"page.htm.bak", "page.htm[1].bak", "README", "site.old/README", "one.bak"})
        WriteFile(d + "/" + name, "x");

    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"free.htm.bak", "free.htm.bak"},          {"one.bak", "one[1].bak"},
        {"page.htm.bak", "page.htm[2].bak"},       {"README", "README[1]"},
        {"site.old/README", "site.old/README[1]"},  // a dot in a folder name is no extension
        {"folder.bak", "folder[1].bak"},            // an existing folder takes the name too
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::MakeUniquePath(d + "/" + c.path), d + "/" + c.expected) << c.path;
}

class PageFileTest : public PageFileFixture {};

TEST_F(PageFileTest, OpenErrorsAreReportedByKind)
{
    WriteFile(dir.file("plain.htm"), "x");
    testsupport::fs::create_directory(testsupport::FsPath(dir.file("folder.htm")));
    const struct {
        std::string path;
        FileErrorKind kind;
    } cases[] = {
        {dir.file("missing.htm"), FileErrorKind::FileNotFound},
        {dir.file("plain.htm/inner.htm"), FileErrorKind::BadPath},
        {dir.file("folder.htm"), FileErrorKind::AccessDenied},
#ifndef _WIN32
        // (Wine, unlike Windows, reports a too long name as missing.)
        {dir.file(std::string(300, 'n')), FileErrorKind::BadPath},
#endif
    };
    for (const auto& c : cases) {
        sink.errors.clear();
        const auto context = Context();
        PageFile page(context);
        EXPECT_FALSE(page.Open(c.path)) << c.path;
        ASSERT_EQ(sink.errors.size(), 1u) << c.path;
        EXPECT_EQ(sink.errors[0].kind, c.kind) << c.path;
        EXPECT_EQ(sink.errors[0].path, c.path);
    }
}

TEST_F(PageFileTest, EmptyPageReadsAsEmpty)
{
    WriteFile(dir.file("empty.htm"), "");
    const auto context = Context();
    PageFile page(context);
    ASSERT_TRUE(page.Open(dir.file("empty.htm")));
    EXPECT_EQ(page.Read(), PageFile::ReadStatus::Empty);
    EXPECT_EQ(PageFile::ResultFor(PageFile::ReadStatus::Empty), engine::ConvertResult::NothingToConvert);
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(PageFileTest, CommitWritesBytesExactlyAndKeepsTheTime)
{
    const std::string path = dir.file("a.htm");
    WriteFile(path, "old\r\nline\n");
    testsupport::SetMTime(path, 1234567890, 123456789);
    const struct timespec before = testsupport::MTime(path);
    const std::string newText = "new\r\nlone LF\n\xB2\xCB\x81\x40 \x95\x5C end";

    const auto context = Context();
    PageFile page(context);
    ASSERT_TRUE(page.Open(path));
    ASSERT_EQ(page.Read(), PageFile::ReadStatus::Text);
    EXPECT_EQ(page.Text(), "old\r\nline\n");
    ASSERT_TRUE(page.Commit(newText, /*backup=*/false, /*keepFileTime=*/true));
    EXPECT_EQ(ReadFile(path), newText);
    EXPECT_TRUE(SameTime(testsupport::MTime(path), before));
    EXPECT_FALSE(testsupport::fs::exists(path + ".bak"));
    EXPECT_TRUE(sink.errors.empty());
}

TEST_F(PageFileTest, WithoutKeepFileTimeThePageTakesTheTimeOfTheRewrite)
{
    const std::string path = dir.file("a.htm");
    WriteFile(path, "old");
    testsupport::SetMTime(path, 1000000000, 0);
    const auto context = Context();
    PageFile page(context);
    ASSERT_TRUE(page.Open(path));
    ASSERT_EQ(page.Read(), PageFile::ReadStatus::Text);
    ASSERT_TRUE(page.Commit("new", false, false));
    EXPECT_GT(testsupport::MTime(path).tv_sec, 1000000000);
}

TEST_F(PageFileTest, BackupsTakeTheFirstFreeNameAndKeepTimeAndMode)
{
    const std::string path = dir.file("a.htm");
    const char* expectedBackups[] = {"a.htm.bak", "a.htm[1].bak", "a.htm[2].bak"};
    for (int run = 0; run < 3; ++run) {
        const std::string old = "version " + std::to_string(run);
        WriteFile(path, old);
#ifndef _WIN32
        ::chmod(path.c_str(), run == 1 ? 0640 : 0604);
#endif
        testsupport::SetMTime(path, 1500000000 + run, 987654321);
        const struct timespec before = testsupport::MTime(path);
        const auto context = Context();
        PageFile page(context);
        ASSERT_TRUE(page.Open(path));
        ASSERT_EQ(page.Read(), PageFile::ReadStatus::Text);
        ASSERT_TRUE(page.Commit("converted", true, true));
        const std::string backup = dir.file(expectedBackups[run]);
        EXPECT_EQ(page.BackupPath(), backup);
        EXPECT_EQ(ReadFile(backup), old);
        EXPECT_TRUE(SameTime(testsupport::MTime(backup), before)) << backup;
        EXPECT_EQ(testsupport::Mode(backup), testsupport::Mode(path)) << backup;
    }
    // Earlier backups are left as they were.
    EXPECT_EQ(ReadFile(dir.file("a.htm.bak")), "version 0");
    EXPECT_EQ(ReadFile(dir.file("a.htm[1].bak")), "version 1");
}

TEST_F(PageFileTest, BytesBehindANulAreWrittenBackBehindTheNewText)
{
    const std::string path = dir.file("zero.htm");  // ("nul.htm" names a device on Windows)
    const std::string original("head\0tail\0more", 14);
    WriteFile(path, original);
    const auto context = Context();
    PageFile page(context);
    ASSERT_TRUE(page.Open(path));
    ASSERT_EQ(page.Read(), PageFile::ReadStatus::Text);
    EXPECT_EQ(page.Text(), "head");
    EXPECT_TRUE(page.HasTail());
    ASSERT_TRUE(page.Commit("HEAD!", false, false));
    EXPECT_EQ(ReadFile(path), std::string("HEAD!\0tail\0more", 15));
}

TEST_F(PageFileTest, CloseWithoutCommitLeavesEverything)
{
    const std::string path = dir.file("a.htm");
    WriteFile(path, "old");
    testsupport::SetMTime(path, 1300000000, 5);
    {
        const auto context = Context();
        PageFile page(context);
        ASSERT_TRUE(page.Open(path));
        ASSERT_EQ(page.Read(), PageFile::ReadStatus::Text);
    }
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_TRUE(SameTime(testsupport::MTime(path), {1300000000, testsupport::Stored(5)}));
    EXPECT_FALSE(testsupport::fs::exists(path + ".bak"));
}

TEST_F(PageFileTest, DryRunWritesNothing)
{
    const std::string path = dir.file("a.htm");
    WriteFile(path, "old");
    testsupport::SetMTime(path, 1300000000, 5);
    const auto context = Context(/*dryRun=*/true);
    PageFile page(context);
    ASSERT_TRUE(page.Open(path));
    ASSERT_EQ(page.Read(), PageFile::ReadStatus::Text);
    EXPECT_TRUE(page.Commit("new", true, false));
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_TRUE(SameTime(testsupport::MTime(path), {1300000000, testsupport::Stored(5)}));
    EXPECT_FALSE(testsupport::fs::exists(path + ".bak"));
}

#ifndef _WIN32
// Locks, file-size limits, small file systems and memory limits of a POSIX
// system; the Windows tests hold their own versions.
TEST_F(PageFileTest, PageLockedByAnotherProcessIsASharingViolation)
{
    const std::string path = dir.file("locked.htm");
    WriteFile(path, "page");
    {
        testsupport::ForeignLock lock(path);
        ASSERT_TRUE(lock.locked());
        const auto context = Context();
        PageFile page(context);
        EXPECT_FALSE(page.Open(path));
        ASSERT_EQ(sink.errors.size(), 1u);
        EXPECT_EQ(sink.errors[0].kind, FileErrorKind::SharingViolation);
        EXPECT_EQ(sink.errors[0].path, path);
    }
    // Once the other program lets go, the page opens.
    const auto context = Context();
    PageFile page(context);
    EXPECT_TRUE(page.Open(path));
}

TEST_F(PageFileTest, OpenPageKeepsOtherWritersOutButLetsReadersIn)
{
    const std::string path = dir.file("mine.htm");
    WriteFile(path, "page");
    const auto context = Context();
    PageFile page(context);
    ASSERT_TRUE(page.Open(path));
    {
        // (The child inherits the page's descriptor, and with it the lock,
        // until it ends.)
        testsupport::ForeignLock other(path);
        EXPECT_FALSE(other.locked());
    }
    EXPECT_EQ(ReadFile(path), "page");
    page.Close();
    testsupport::ForeignLock later(path);
    EXPECT_TRUE(later.locked());
}

// The outcome of a page commit run in a child process, as an exit code.
enum ChildOutcome {
    kOk = 0,
    kOpenFailed = 10,
    kReadFailed,
    kCommitSucceeded,
    kWrongErrorCount,
    kWrongErrorPath,
    kWrongErrorKind,
};

int CommitInChild(const std::string& path, const std::string& newText, bool backup, rlim_t fileSizeLimit,
                  const std::string& errorPath, int expectedKind)
{
    return testsupport::RunInChild([&]() -> int {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            fileSizeLimit, fileSizeLimit
        };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
        RecordingSink childSink;
        engine::EngineContext context;
        context.errors = &childSink;
        PageFile page(context);
        if (!page.Open(path)) return kOpenFailed;
        if (page.Read() != PageFile::ReadStatus::Text) return kReadFailed;
        if (page.Commit(newText, backup, true)) return kCommitSucceeded;
        if (childSink.errors.size() != 1) return kWrongErrorCount;
        if (childSink.errors[0].path != errorPath || childSink.errors[0].damaged) return kWrongErrorPath;
        if (expectedKind >= 0 && static_cast<int>(childSink.errors[0].kind) != expectedKind)
            return kWrongErrorKind;
        return kOk;
    });
}

TEST_F(PageFileTest, BackupThatCannotBeMadeStopsThePage)
{
    // A file-size limit below the page's size makes the backup copy fail.
    const std::string path = dir.file("big.htm");
    const std::string original(3000, 'o');
    WriteFile(path, original);
    testsupport::SetMTime(path, 1400000000, 42);
    EXPECT_EQ(CommitInChild(path, "short", /*backup=*/true, 2000, path + ".bak", -1), kOk);
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_TRUE(SameTime(testsupport::MTime(path), {1400000000, 42}));
    EXPECT_FALSE(testsupport::fs::exists(path + ".bak"));  // no half backup left behind
}

TEST_F(PageFileTest, WriteThatFailsAfterTruncationPutsTheOldBytesBack)
{
    const std::string path = dir.file("grow.htm");
    const std::string original(1000, 'o');
    WriteFile(path, original);
    testsupport::SetMTime(path, 1400000000, 42);
    EXPECT_EQ(CommitInChild(path, std::string(5000, 'n'), /*backup=*/true, 3000, path, -1), kOk);
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_TRUE(SameTime(testsupport::MTime(path), {1400000000, 42}));
    EXPECT_EQ(ReadFile(path + ".bak"), original);
}

TEST_F(PageFileTest, PageThatCannotBePutBackIsReportedAsDamaged)
{
    // The old bytes are longer than the file-size limit too: neither the new
    // text nor the old one fits, and no backup was asked for.
    const std::string path = dir.file("lost.htm");
    WriteFile(path, std::string(5000, 'o'));
    const int code = testsupport::RunInChild([&]() -> int {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {
            3000, 3000
        };
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 90;
        RecordingSink childSink;
        engine::EngineContext context;
        context.errors = &childSink;
        PageFile page(context);
        if (!page.Open(path) || page.Read() != PageFile::ReadStatus::Text) return kOpenFailed;
        if (page.Commit(std::string(4000, 'n'), false, false)) return kCommitSucceeded;
        if (childSink.errors.size() != 1) return kWrongErrorCount;
        const auto& e = childSink.errors[0];
        if (!e.damaged || e.path != path || !e.backupPath.empty()) return kWrongErrorPath;
        return kOk;
    });
    EXPECT_EQ(code, kOk);
}

TEST(PageFileDiskFull, BackupOnAFullDiskIsReportedForTheBackup)
{
    testsupport::SmallFileSystem small("64k");
    if (!small.mounted()) GTEST_SKIP() << small.why();
    const std::string path = small.file("page.htm");
    const std::string original(20000, 'o');
    WriteFile(path, original);
    ASSERT_TRUE(small.FillLeaving(8192));
    RecordingSink sink;
    engine::EngineContext context;
    context.errors = &sink;
    PageFile page(context);
    ASSERT_TRUE(page.Open(path));
    ASSERT_EQ(page.Read(), PageFile::ReadStatus::Text);
    EXPECT_FALSE(page.Commit("tiny", true, true));
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].kind, FileErrorKind::DiskFull);
    EXPECT_EQ(sink.errors[0].path, path + ".bak");
    EXPECT_EQ(ReadFile(path), original);
    EXPECT_FALSE(testsupport::fs::exists(path + ".bak"));
}

TEST(PageFileDiskFull, RewriteOnAFullDiskRestoresThePage)
{
    testsupport::SmallFileSystem small("64k");
    if (!small.mounted()) GTEST_SKIP() << small.why();
    const std::string path = small.file("page.htm");
    const std::string original(8000, 'o');
    WriteFile(path, original);
    ASSERT_TRUE(small.FillLeaving(12288));
    RecordingSink sink;
    engine::EngineContext context;
    context.errors = &sink;
    PageFile page(context);
    ASSERT_TRUE(page.Open(path));
    ASSERT_EQ(page.Read(), PageFile::ReadStatus::Text);
    EXPECT_FALSE(page.Commit(std::string(40000, 'n'), false, false));
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].kind, FileErrorKind::DiskFull);
    EXPECT_EQ(sink.errors[0].path, path);
    EXPECT_FALSE(sink.errors[0].damaged);
    EXPECT_EQ(ReadFile(path), original);
}

TEST_F(PageFileTest, PageTooLargeForMemoryFailsWithTheWholeSizeRead)
{
    // 4 GiB + 10 bytes, sparse: the low 32 bits of the size alone would be 10.
    const std::string path = dir.file("huge.htm");
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        if (::ftruncate(fd, (off_t{1} << 32) + 10) != 0) {
            ::close(fd);
            GTEST_SKIP() << "no sparse file of 4 GiB here";
        }
        ::close(fd);
    }
    const int code = testsupport::RunInChild([&]() -> int {
        struct rlimit limit {
            rlim_t{1} << 30, rlim_t{1} << 30
        };
        if (::setrlimit(RLIMIT_AS, &limit) != 0) return 90;
        RecordingSink childSink;
        engine::EngineContext context;
        context.errors = &childSink;
        PageFile page(context);
        if (!page.Open(path)) return kOpenFailed;
        const PageFile::ReadStatus status = page.Read();
        if (status != PageFile::ReadStatus::TooLarge) return kReadFailed;
        if (PageFile::ResultFor(status) != engine::ConvertResult::Failed) return kCommitSucceeded;
        if (childSink.errors.size() != 1 || childSink.errors[0].path != path) return kWrongErrorCount;
        page.Close();
        // The whole driver gives the same answer, and writes nothing.
        std::string supportFolder;
        engine::ConvertOptions options;
        if (engine::ConvertPage(path, options, supportFolder, context) != engine::ConvertResult::Failed)
            return kCommitSucceeded;
        return kOk;
    });
    EXPECT_EQ(code, kOk);
}

#endif  // !_WIN32

}  // namespace
