#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <string>

#include "engine/engine.h"
#include "engine/platform/path_text.h"
#include "support/page_test_support.h"

using engine::ConvertOptions;
using engine::ConvertResult;
using testsupport::Mode;
using testsupport::PageFileFixture;
using testsupport::ReadFile;
using testsupport::ReadFixture;
using testsupport::RecordingSink;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const char* const kUntouched = "(untouched)";

// The read-only rule and the two converters, as a run that writes prepares
// a page (PreparePage) and as a preview converts it in memory (ConvertPage).
// The engine writes nothing itself: what a run writes is the group commit's
// (core/page_commit.h), whose tests write read-only pages too.
class ConvertPageTest : public PageFileFixture {
protected:
    static ConvertOptions Options(bool skipReadOnly)
    {
        ConvertOptions options;
        options.skipReadOnly = skipReadOnly;
        return options;
    }
    std::string Page(const std::string& name, const std::string& fixture, unsigned mode)
    {
        const std::string path = dir.file(name);
        WriteFile(path, ReadFixture(fixture));
#ifdef _WIN32
        testsupport::SetReadOnly(path, (mode & 0222) == 0);
#else
        ::chmod(path.c_str(), mode);
#endif
        testsupport::SetMTime(path, 1700000000, 424242);
        return path;
    }
    ConvertResult Prepare(const std::string& path, bool skipReadOnly)
    {
        return engine::PreparePage(path, Options(skipReadOnly), supportFolder, Context(), prepared);
    }

    std::string supportFolder = kUntouched;
    engine::PreparedPage prepared;
};

#ifndef _WIN32
TEST_F(ConvertPageTest, ReadOnlyPageIsSkippedWhenAsked)
{
    const std::string path = Page("ro.htm", "engine/release6/one_menu.htm", 0444);
    EXPECT_EQ(Prepare(path, true), ConvertResult::ReadOnlySkipped);
    EXPECT_FALSE(prepared.Held());
    EXPECT_EQ(ReadFile(path), ReadFixture("engine/release6/one_menu.htm"));
    EXPECT_EQ(Mode(path), 0444u);
    EXPECT_EQ(testsupport::MTime(path).tv_nsec, 424242);
    EXPECT_EQ(supportFolder, kUntouched);
    EXPECT_TRUE(sink.errors.empty());
}
#endif  // !_WIN32

#ifndef _WIN32
// Writable while it is held for the write, read-only again once released.
TEST_F(ConvertPageTest, ReadOnlyPageIsHeldWritableAndReadOnlyAgain)
{
    // Set-group-id and sticky bits show that the whole mode comes back.
    const std::string path = Page("ro.htm", "engine/release6/one_menu.htm", 02555);
    EXPECT_EQ(Prepare(path, false), ConvertResult::Converted);
    ASSERT_TRUE(prepared.Held());
    EXPECT_EQ(prepared.newBytes, ReadFixture("engine/release6/one_menu.expected.htm"));
    EXPECT_TRUE(Mode(path) & 0200);
    EXPECT_EQ(prepared.restoreMode & 07777, 02555u);
    prepared.Release();
    EXPECT_EQ(Mode(path), 02555u);
    EXPECT_EQ(testsupport::MTime(path).tv_nsec, 424242);
}
#endif  // !_WIN32

#ifndef _WIN32
TEST_F(ConvertPageTest, ModeIsRestoredWhateverTheResult)
{
    const std::string path = Page("ro.htm", "engine/release6/already_640.htm", 0440);
    EXPECT_EQ(Prepare(path, false), ConvertResult::NothingToConvert);
    EXPECT_FALSE(prepared.Held());
    EXPECT_EQ(Mode(path), 0440u);
}
#endif  // !_WIN32

#ifndef _WIN32
TEST_F(ConvertPageTest, AnyWriteBitMeansWritable)
{
    // Only the group may write: not read-only, so not skipped, and the mode stays.
    const std::string path = Page("group.htm", "engine/release6/one_menu.htm", 0464);
    EXPECT_EQ(Prepare(path, true), ConvertResult::Converted);
    EXPECT_FALSE(prepared.modeCleared);
    prepared.Release();
    EXPECT_EQ(Mode(path), 0464u);
}
#endif  // !_WIN32

TEST_F(ConvertPageTest, SecondConverterTakesOverAndItsCodeIsReturned)
{
    const std::string path = Page("six.htm", "engine/release6/one_menu.htm", 0644);
    EXPECT_EQ(Prepare(path, true), ConvertResult::Converted);
    EXPECT_EQ(prepared.oldBytes, ReadFixture("engine/release6/one_menu.htm"));
    EXPECT_EQ(prepared.newBytes, ReadFixture("engine/release6/one_menu.expected.htm"));
    EXPECT_EQ(supportFolder, dir.path() + platform::kPathSeparator + "menu/");

    // A page of the new form with nothing left to do: its code, never the hand-over code.
    const std::string done = Page("done.htm", "engine/release6/already_640.htm", 0644);
    EXPECT_EQ(Prepare(done, true), ConvertResult::NothingToConvert);
    EXPECT_FALSE(prepared.Held());
}

// A page the menu converter hands to the second converter is read once:
// should it change on disk in between, the second converter still works on
// the bytes the first one read, and what is handed over is one version.
// (Windows lets no one write a page the engine holds open.)
#ifndef _WIN32
TEST_F(ConvertPageTest, ThePageIsReadOnceForBothConverters)
{
    // Rewrites the page with other bytes once the first converter has read it.
    class ChangingAdmission final : public engine::PageAdmission {
    public:
        explicit ChangingAdmission(std::string path) : path_(std::move(path)) {}
        bool Admit(std::uint64_t) override
        {
            if (++calls_ == 2) WriteFile(path_, "<html>changed meanwhile</html>\r\n");
            return true;
        }

    private:
        std::string path_;
        int calls_ = 0;
    };
    const std::string path = Page("six.htm", "engine/release6/one_menu.htm", 0644);
    for (const bool writing : {true, false}) {
        WriteFile(path, ReadFixture("engine/release6/one_menu.htm"));
        ChangingAdmission admission(path);
        engine::EngineContext context = Context();
        context.admission = &admission;
        if (writing) {
            EXPECT_EQ(engine::PreparePage(path, Options(true), supportFolder, context, prepared),
                      ConvertResult::Converted);
            EXPECT_EQ(prepared.oldBytes, ReadFixture("engine/release6/one_menu.htm"));
            EXPECT_EQ(prepared.newBytes, ReadFixture("engine/release6/one_menu.expected.htm"));
            prepared = engine::PreparedPage{};
        } else {
            EXPECT_EQ(engine::ConvertPage(path, Options(true), supportFolder, context), ConvertResult::Converted);
        }
    }
}
#endif  // !_WIN32

TEST_F(ConvertPageTest, ReleaseFivePageIsConvertedByTheMenuConverter)
{
    const std::string path = Page("five.htm", "engine/menu/release5_page.htm", 0644);
    EXPECT_EQ(Prepare(path, true), ConvertResult::Converted);
    const std::string& text = prepared.newBytes;
    EXPECT_NE(text.find("vqmenu.js"), std::string::npos);
    EXPECT_EQ(text.find("vqm31.js"), std::string::npos);
    EXPECT_EQ(supportFolder, dir.path() + platform::kPathSeparator + "menu/");
}

TEST_F(ConvertPageTest, MissingPageFailsWhateverSkipReadOnlySays)
{
    for (bool skip : {true, false}) {
        for (bool inMemory : {true, false}) {
            sink.errors.clear();
            const ConvertResult result =
                inMemory ? engine::ConvertPage(dir.file("gone.htm"), Options(skip), supportFolder, Context())
                         : Prepare(dir.file("gone.htm"), skip);
            EXPECT_EQ(result, ConvertResult::Failed);
            ASSERT_EQ(sink.errors.size(), 1u);
            EXPECT_EQ(sink.errors[0].kind, engine::FileErrorKind::FileNotFound);
            EXPECT_EQ(sink.errors[0].path, dir.file("gone.htm"));
            EXPECT_EQ(supportFolder, kUntouched);
        }
    }
}

#ifndef _WIN32
TEST_F(ConvertPageTest, AConversionInMemoryLeavesAReadOnlyPageAlone)
{
    const std::string path = Page("ro.htm", "engine/release6/one_menu.htm", 0444);
    const struct timespec ctimeBefore = [&] {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_ctim;
    }();
    ::usleep(20000);
    EXPECT_EQ(engine::ConvertPage(path, Options(false), supportFolder, Context()), ConvertResult::Converted);
    EXPECT_EQ(ReadFile(path), ReadFixture("engine/release6/one_menu.htm"));
    EXPECT_EQ(Mode(path), 0444u);
    struct stat st {};
    ::stat(path.c_str(), &st);
    // No mode change at all, not even a passing one.
    EXPECT_EQ(st.st_ctim.tv_sec, ctimeBefore.tv_sec);
    EXPECT_EQ(st.st_ctim.tv_nsec, ctimeBefore.tv_nsec);
    EXPECT_FALSE(testsupport::fs::exists(path + ".bak"));
}
#endif  // !_WIN32

#ifndef _WIN32
// As an ordinary user, permission bits really stop a write: a read-only
// page is held open for writing only because the owner's write bit is added
// for it.
TEST_F(ConvertPageTest, OrdinaryUserPreparesOwnReadOnlyPage)
{
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the page to an unprivileged user";
    const uid_t nobody = 65534;
    ::chmod(dir.path().c_str(), 0777);
    const std::string path = Page("ro.htm", "engine/release6/one_menu.htm", 0444);
    ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
    const int code = testsupport::RunInChild([&]() -> int {
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) return 90;
        if (::access(path.c_str(), W_OK) == 0)
            return 91;  // the bits would not stop a write: the test shows nothing
        RecordingSink childSink;
        engine::EngineContext context;
        context.errors = &childSink;
        std::string folder;
        ConvertOptions options;
        options.skipReadOnly = 0;
        engine::PreparedPage page;
        const ConvertResult r = engine::PreparePage(path, options, folder, context, page);
        if (r != ConvertResult::Converted || !childSink.errors.empty()) return 10 + engine::ToInt(r);
        // The descriptor held takes the new bytes.
        if (::pwrite(page.fd, "x", 1, 0) != 1) return 92;
        return 0;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFile(path)[0], 'x');
    EXPECT_EQ(Mode(path), 0444u);
}
#endif  // !_WIN32

// The changes a conversion in memory collects give exactly the bytes a run
// writes, whichever converter does the work; a page that does not convert
// has none.
TEST_F(ConvertPageTest, ChangesInMemoryGiveWhatTheRunWrites)
{
    const struct {
        const char* what;
        const char* fixture;
        std::string tail;  // appended to the fixture's bytes
        ConvertResult result;
    } cases[] = {
        {"menu converter", "engine/menu/release5_page.htm", "", ConvertResult::Converted},
        {"menu converter, bytes behind a NUL", "engine/menu/cross_frame_page.htm",
         std::string("\0vqm_bm(", 8) + "\r\n", ConvertResult::Converted},
        {"handed to the second converter", "engine/release6/one_menu.htm", "", ConvertResult::Converted},
        {"nothing to convert", "engine/release6/already_640.htm", "", ConvertResult::NothingToConvert},
        {"older than 4.0", "engine/menu/older_than_40.htm", "", ConvertResult::OlderThan40},
    };
    for (const auto& c : cases) {
        prepared = engine::PreparedPage{};  // the last case's page is let go before it is written again
        const std::string bytes = ReadFixture(c.fixture) + c.tail;
        const std::string preview = dir.file("preview.htm");
        const std::string real = dir.file("real.htm");
        WriteFile(preview, bytes);
        WriteFile(real, bytes);

        engine::PageChanges changes;
        changes.edits = {{0, 1, "stale"}};
        engine::EngineContext context = Context();
        context.changes = &changes;
        EXPECT_EQ(engine::ConvertPage(preview, Options(true), supportFolder, context), c.result) << c.what;
        EXPECT_EQ(ReadFile(preview), bytes) << c.what;
        EXPECT_EQ(Prepare(real, true), c.result) << c.what;
        if (c.result == ConvertResult::Converted) {
            EXPECT_EQ(changes.oldBytes, bytes) << c.what;
            EXPECT_FALSE(changes.edits.empty()) << c.what;
            EXPECT_EQ(engine::ApplyEdits(changes.oldBytes, changes.edits), prepared.newBytes) << c.what;
        } else {
            EXPECT_TRUE(changes.oldBytes.empty()) << c.what;
            EXPECT_TRUE(changes.edits.empty()) << c.what;
        }
    }
}

}  // namespace
