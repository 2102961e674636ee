#include "engine/page_file.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#ifndef _WIN32
#include <fcntl.h>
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

class PageFileTest : public PageFileFixture {};

TEST_F(PageFileTest, OpenErrorsAreReportedByKind)
{
    engine::PreparedPage prepared;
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
        {dir.file(std::string(300, 'n')), FileErrorKind::PathTooLong},
        // A device is no page.
        {"/dev/null", FileErrorKind::NotAFile},
#endif
    };
    for (const auto& c : cases) {
        sink.errors.clear();
        const auto context = Context(&prepared);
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

// A converted page is handed over with both forms of its bytes (the ones
// from the first NUL on behind the new text) and its time; the engine
// writes nothing: the run's group commit does.
TEST_F(PageFileTest, AConvertedPageIsHandedOverWithItsBytesAndTimeAndNothingIsWritten)
{
    const struct {
        const char* what;
        std::string old;
        std::string text;     // as read: up to the first NUL
        std::string newText;  // the conversion's
        std::string handed;   // the new bytes handed over
    } cases[] = {
        {"text only", "old\r\nline\n", "old\r\nline\n", "new\r\nlone LF\n\xB2\xCB\x81\x40 \x95\x5C end",
         "new\r\nlone LF\n\xB2\xCB\x81\x40 \x95\x5C end"},
        {"bytes behind a NUL", std::string("head\0tail\0more", 14), "head", "HEAD!",
         std::string("HEAD!\0tail\0more", 15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("zero.htm");  // ("nul.htm" names a device on Windows)
        WriteFile(path, c.old);
        testsupport::SetMTime(path, 1234567890, 123456789);
        const struct timespec before = testsupport::MTime(path);
        engine::PreparedPage prepared;
        const auto context = Context(&prepared);
        PageFile page(context);
        ASSERT_TRUE(page.Open(path));
        ASSERT_EQ(page.Read(), PageFile::ReadStatus::Text);
        EXPECT_EQ(page.Text(), c.text);
        EXPECT_EQ(page.HasTail(), c.text.size() < c.old.size());
        ASSERT_TRUE(page.HandOver(c.newText));
        EXPECT_FALSE(page.IsOpen());
        ASSERT_TRUE(prepared.Held());
        EXPECT_EQ(prepared.path, path);
        EXPECT_EQ(prepared.oldBytes, c.old);
        EXPECT_EQ(prepared.newBytes, c.handed);
        EXPECT_EQ(prepared.lastWriteSeconds, before.tv_sec);
        EXPECT_EQ(prepared.lastWriteNanoseconds, before.tv_nsec);
        prepared.Release();
        EXPECT_EQ(ReadFile(path), c.old);
        EXPECT_TRUE(SameTime(testsupport::MTime(path), before));
        EXPECT_FALSE(testsupport::fs::exists(path + ".bak"));
        EXPECT_TRUE(sink.errors.empty());
    }
}

TEST_F(PageFileTest, CloseWithoutHandOverLeavesEverything)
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

TEST_F(PageFileTest, AConversionInMemoryHandsNothingOverAndWritesNothing)
{
    const std::string path = dir.file("a.htm");
    WriteFile(path, "old");
    testsupport::SetMTime(path, 1300000000, 5);
    const auto context = Context();
    PageFile page(context);
    ASSERT_TRUE(page.Open(path));
    ASSERT_EQ(page.Read(), PageFile::ReadStatus::Text);
    EXPECT_TRUE(page.HandOver("new"));
    EXPECT_FALSE(page.IsOpen());
    EXPECT_EQ(ReadFile(path), "old");
    EXPECT_TRUE(SameTime(testsupport::MTime(path), {1300000000, testsupport::Stored(5)}));
    EXPECT_FALSE(testsupport::fs::exists(path + ".bak"));
}

#ifndef _WIN32
// Locks and memory limits of a POSIX system; the Windows tests hold their
// own versions. (What a failed write leaves is the group commit's: see the
// core's page commit tests.)
TEST_F(PageFileTest, PageLockedByAnotherProcessIsASharingViolation)
{
    const std::string path = dir.file("locked.htm");
    WriteFile(path, "page");
    engine::PreparedPage prepared;
    {
        testsupport::ForeignLock lock(path);
        ASSERT_TRUE(lock.locked());
        const auto context = Context(&prepared);
        PageFile page(context);
        EXPECT_FALSE(page.Open(path));
        ASSERT_EQ(sink.errors.size(), 1u);
        EXPECT_EQ(sink.errors[0].kind, FileErrorKind::SharingViolation);
        EXPECT_EQ(sink.errors[0].path, path);
    }
    // Once the other program lets go, the page opens.
    const auto context = Context(&prepared);
    PageFile page(context);
    EXPECT_TRUE(page.Open(path));
}

TEST_F(PageFileTest, OpenPageKeepsOtherWritersOutButLetsReadersIn)
{
    const std::string path = dir.file("mine.htm");
    WriteFile(path, "page");
    engine::PreparedPage prepared;
    const auto context = Context(&prepared);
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

// The outcome of a read in a child process, as an exit code.
enum ChildOutcome {
    kOk = 0,
    kOpenFailed = 10,
    kReadFailed,
    kWrongResult,
    kWrongErrorCount,
};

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
        if (PageFile::ResultFor(status) != engine::ConvertResult::Failed) return kWrongResult;
        if (childSink.errors.size() != 1 || childSink.errors[0].path != path) return kWrongErrorCount;
        page.Close();
        // The whole driver gives the same answer, and hands nothing over.
        std::string supportFolder;
        engine::ConvertOptions options;
        engine::PreparedPage prepared;
        if (engine::PreparePage(path, options, supportFolder, context, prepared) !=
                engine::ConvertResult::Failed ||
            prepared.Held())
            return kWrongResult;
        return kOk;
    });
    EXPECT_EQ(code, kOk);
}

#endif  // !_WIN32

}  // namespace
