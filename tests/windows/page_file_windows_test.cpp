// How pages are touched on Windows: sharing with other processes, the
// read-only attribute, 100-ns last-write times, long paths and the error
// kinds of GetLastError.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/backup_name.h"
#include "core/site_run.h"
#include "engine/engine.h"
#include "engine/page_file.h"
#include "engine/platform/error_text.h"
#include "engine/platform/file_attributes.h"
#include "engine/platform/file_copy.h"
#include "engine/platform/windows/wide_path.h"
#include "engine/support/page_test_support.h"
#include "resources/texts.h"

using engine::ConvertResult;
using engine::FileErrorKind;
using engine::PageFile;
using platform::windows::Widen;
using testsupport::PageFileFixture;
using testsupport::ReadFile;
using testsupport::ReadFixture;
using testsupport::WriteFile;

namespace {

// hold_file.exe, started with a pipe on its standard input: it keeps the
// file open (for writing or for reading) until the pipe closes.
class OtherProcess {
public:
    // The constructor starts hold_file with both its standard input and its standard output on
    // pipes, then blocks on the first read of the child's output. It therefore returns only once
    // the child has opened the file or given up. If either pipe cannot be made, it returns at once
    // and answer() stays empty.
    OtherProcess(const char* mode, const std::string& path)
    {
        // The pipes are created inheritable so that CreateProcessW, called with bInheritHandles
        // TRUE, can hand the child its ends. Our own ends are then made non-inheritable. If the
        // child inherited the write end of its own input pipe, closing ours in the destructor
        // would never end its read loop.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE stdinRead = nullptr;
        HANDLE stdoutWrite = nullptr;
        if (!::CreatePipe(&stdinRead, &stdinWrite_, &inherit, 0) ||
            !::CreatePipe(&stdoutRead_, &stdoutWrite, &inherit, 0))
            return;
        ::SetHandleInformation(stdinWrite_, HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(stdoutRead_, HANDLE_FLAG_INHERIT, 0);
        // STARTF_USESTDHANDLES makes the child take hStdInput and hStdOutput from this structure
        // instead of the console's handles.
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = stdinRead;
        startup.hStdOutput = stdoutWrite;
        // The child's error output is shared with the test's, so anything hold_file reports there
        // shows in the test log.
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        // The program path and the page path are each quoted, so a temp folder or a page name with
        // spaces stays one argument.
        std::wstring command =
            L"\"" + Widen(HC_HOLD_FILE_PATH) + L"\" " + Widen(mode) + L" \"" + Widen(path) + L"\"";
        PROCESS_INFORMATION process{};
        // CreateProcessW may write into its command-line buffer, which is why command.data() is
        // passed rather than a const string.
        if (::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                             &process)) {
            // Only the process handle is kept, for the wait in the destructor; the thread handle
            // is not needed and is closed at once.
            process_ = process.hProcess;
            ::CloseHandle(process.hThread);
        }
        ::CloseHandle(stdinRead);
        ::CloseHandle(stdoutWrite);
        // Our copies of the child's ends were just closed, so the child now holds the only write
        // end of its output pipe. If it dies before writing, this read ends instead of blocking.
        // One read is enough because hold_file writes one short line and flushes it. The buffer
        // keeps a spare byte. Trailing CR and LF are stripped, so "ready\r\n" and "ready\n" both
        // become "ready".
        char buffer[64] = {};
        DWORD got = 0;
        // process_ stays null when the child was not started; then nothing is read, answer() stays
        // empty and the tests' ASSERT_EQ on "ready" fails.
        if (process_ && ::ReadFile(stdoutRead_, buffer, sizeof buffer - 1, &got, nullptr))
            answer_.assign(buffer, got);
        while (!answer_.empty() && (answer_.back() == '\n' || answer_.back() == '\r')) answer_.pop_back();
    }
    // The order matters here. Closing the input pipe first lets hold_file's ReadFile loop end, so
    // it closes the file and exits. The wait of up to 30 seconds means the file is released before
    // the next step of a test. The output pipe is closed last.
    ~OtherProcess()
    {
        if (stdinWrite_) ::CloseHandle(stdinWrite_);
        if (process_) {
            ::WaitForSingleObject(process_, 30000);
            ::CloseHandle(process_);
        }
        if (stdoutRead_) ::CloseHandle(stdoutRead_);
    }
    // A copy would close the same three handles twice.
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;

    // "ready", or "failed <GetLastError code>".
    const std::string& answer() const { return answer_; }

private:
    // All three handles stay null when the pipes or the process could not be made; the destructor
    // checks each one before closing it.
    HANDLE process_ = nullptr;
    HANDLE stdinWrite_ = nullptr;
    HANDLE stdoutRead_ = nullptr;
    std::string answer_;
};

// The path is widened so the attributes are read through the UTF-16 API.
DWORD Attributes(const std::string& path)
{
    return ::GetFileAttributesW(Widen(path).c_str());
}

// Opens pages as a run that writes does (for writing, locked), and converts
// them as a run does: prepared, then written by the group commit.
class WindowsPageFileTest : public PageFileFixture {
protected:
    // Converts one page the way a run does, through core::ConvertPages, and returns its report;
    // outcomes[0] is that page. The journal goes to this fixture's own temp folder, state.
    core::ConversionReport Run(const std::string& path, const engine::ConvertOptions& options)
    {
        core::PageList list;
        list.Add(path);
        core::RunSettings settings;
        settings.options = options;
        settings.journalFolder = state.path();
        // The observer is a default one; these tests read only the returned report.
        core::RunObserver observer;
        return core::ConvertPages(list, settings, observer);
    }

    // prepared is handed to Context() for each PageFile the tests open directly.
    engine::PreparedPage prepared;
    testsupport::TempDir state;
};

// Each OtherProcess lives in its own block, so the writer has exited and released the file before
// the reader starts.
TEST_F(WindowsPageFileTest, APageOpenElsewhereForWritingIsASharingViolation)
{
    const std::string path = dir.file("held.htm");
    WriteFile(path, "page");
    {
        OtherProcess writer("write", path);
        ASSERT_EQ(writer.answer(), "ready");
        const auto context = Context(&prepared);
        PageFile page(context);
        // Open must fail with exactly one error in the sink, of kind SharingViolation and naming
        // the path that was opened.
        EXPECT_FALSE(page.Open(path));
        ASSERT_EQ(sink.errors.size(), 1u);
        EXPECT_EQ(sink.errors[0].kind, FileErrorKind::SharingViolation);
        EXPECT_EQ(sink.errors[0].path, path);
        // Only the message's wording for the kind is checked here, so the path put into it is
        // independent of the page opened above.
        EXPECT_EQ(texts::FileErrorMessage(sink.errors[0].kind, "a.htm"), "在存取 a.htm 时发生共享违例。");
    }
    {
        // A reader elsewhere is no obstacle.
        OtherProcess reader("read", path);
        ASSERT_EQ(reader.answer(), "ready");
        const auto context = Context(&prepared);
        PageFile page(context);
        // A reader elsewhere does not block Open, so PageFile's open must tolerate other readers.
        EXPECT_TRUE(page.Open(path));
    }
}

// This is the reverse direction: PageFile's own handle must deny write sharing but allow read
// sharing. Each OtherProcess here is a temporary, destroyed at the end of its statement, so every
// child has closed the file before the next line runs.
TEST_F(WindowsPageFileTest, AnOpenPageKeepsWritersOutAndLetsReadersIn)
{
    const std::string path = dir.file("mine.htm");
    WriteFile(path, "page");
    const auto context = Context(&prepared);
    PageFile page(context);
    ASSERT_TRUE(page.Open(path));
    EXPECT_EQ(OtherProcess("write", path).answer(), "failed 32");  // ERROR_SHARING_VIOLATION
    EXPECT_EQ(OtherProcess("read", path).answer(), "ready");
    page.Close();
    // After Close, the handle is gone and a writer gets in.
    EXPECT_EQ(OtherProcess("write", path).answer(), "ready");
}

TEST_F(WindowsPageFileTest, TheLastWriteTimeComesBackToTheHundredNanoseconds)
{
    const std::string path = dir.file("a.htm");
    WriteFile(path, ReadFixture("engine/release6/one_menu.htm"));
    // 1234567890 seconds and 123456700 ns: the nanoseconds are a whole number of 100-ns ticks, the
    // FILETIME resolution, so an exact round trip is possible.
    testsupport::SetMTime(path, 1234567890, 123456700);
    const core::ConversionReport report = Run(path, engine::ConvertOptions{});
    ASSERT_EQ(report.outcomes[0].result, ConvertResult::Converted);
    EXPECT_EQ(ReadFile(path), ReadFixture("engine/release6/one_menu.expected.htm"));
    // Both the converted page and the backup made from it must carry the page's original
    // last-write time, down to the tick.
    for (const std::string& file : {path, path + ".bak"}) {
        EXPECT_EQ(testsupport::MTime(file).tv_sec, 1234567890) << file;
        EXPECT_EQ(testsupport::MTime(file).tv_nsec, 123456700) << file;
    }
}

// A FILETIME counts 100-ns ticks since 1601; 1970 lies 11644473600 s, or 116444736000000000 ticks,
// later. Take the last case: 128271382742003873 − 116444736000000000 = 11826646742003873 ticks.
// That is 1182664674 s and 2003873 ticks left over, and 2003873 ticks are 200387300 ns. One tick
// before 1970 gives −1 s and 999999900 ns, so the nanoseconds stay non-negative.
TEST(FileTimes, TicksAndSecondsConvertBothWaysExactly)
{
    const struct {
        unsigned long long ticks;  // since 1601
        long long seconds;         // since 1970
        long nanoseconds;
    } cases[] = {
        {116444736000000000ULL, 0, 0},
        {116444736000000001ULL, 0, 100},
        {116444735999999999ULL, -1, 999999900},  // the last tick before 1970
        {0, -11644473600LL, 0},
        {128271382742003873ULL, 1182664674, 200387300},
    };
    for (const auto& c : cases) {
        FILETIME time;
        // The 64-bit tick count is split into the low and high DWORDs of the FILETIME.
        time.dwLowDateTime = static_cast<DWORD>(c.ticks);
        time.dwHighDateTime = static_cast<DWORD>(c.ticks >> 32);
        const platform::FileTime t = platform::windows::FromFiletime(time);
        EXPECT_EQ(t.seconds, c.seconds) << c.ticks;
        EXPECT_EQ(t.nanoseconds, c.nanoseconds) << c.ticks;
        // Converting back must give the identical halves, so no tick is lost in either direction.
        const FILETIME back = platform::windows::ToFiletime(t);
        EXPECT_EQ(back.dwLowDateTime, time.dwLowDateTime) << c.ticks;
        EXPECT_EQ(back.dwHighDateTime, time.dwHighDateTime) << c.ticks;
    }
}

TEST_F(WindowsPageFileTest, AReadOnlyPageIsConvertedAndReadOnlyAgainOrSkipped)
{
    const std::string path = dir.file("ro.htm");
    WriteFile(path, ReadFixture("engine/release6/one_menu.htm"));
    ::SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    // (Wine keeps the hidden attribute in an extended attribute, which not
    // every file system takes from every user.)
    const DWORD hidden = Attributes(path) & FILE_ATTRIBUTE_HIDDEN;
    // With default options the read-only page is reported as ReadOnlySkipped and its content is
    // left untouched.
    engine::ConvertOptions options;
    EXPECT_EQ(Run(path, options).outcomes[0].result, ConvertResult::ReadOnlySkipped);
    EXPECT_EQ(ReadFile(path), ReadFixture("engine/release6/one_menu.htm"));

    // With skipReadOnly off, the page is converted and becomes read-only again afterwards.
    options.skipReadOnly = 0;
    const core::ConversionReport report = Run(path, options);
    EXPECT_EQ(report.outcomes[0].result, ConvertResult::Converted);
    EXPECT_EQ(ReadFile(path), ReadFixture("engine/release6/one_menu.expected.htm"));
    // The hidden bit is compared with what the file system actually kept after SetFileAttributesW,
    // not with what was asked for.
    const DWORD after = Attributes(path);
    EXPECT_TRUE(after & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(after & FILE_ATTRIBUTE_HIDDEN, hidden);
    // The backup is made while the page is writable: it keeps the other
    // attributes.
    EXPECT_EQ(Attributes(path + ".bak") & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), hidden);
    // Clearing and restoring the read-only attribute must not add any error to the outcome.
    EXPECT_TRUE(report.outcomes[0].errors.empty());
}

// Opening a read-only page for writing must fail with one AccessDenied error. Where the system
// lets the open through, the test is skipped rather than failed.
TEST_F(WindowsPageFileTest, AReadOnlyPageRefusesAWriterAsAnOrdinaryUser)
{
    const std::string path = dir.file("ro.htm");
    WriteFile(path, "page");
    ::SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_READONLY);
    const auto context = Context(&prepared);
    PageFile page(context);
    if (page.Open(path)) {
        GTEST_SKIP() << "the read-only attribute did not stop a writer: Wine running as root ignores it for "
                        "opening (run the Windows tests as an ordinary user to see this)";
    }
    ASSERT_EQ(sink.errors.size(), 1u);
    EXPECT_EQ(sink.errors[0].kind, FileErrorKind::AccessDenied);
}

// Each case opens a fresh PageFile and must fail with exactly one error of the expected kind. A
// missing parent folder, a "|" in the name and an unknown drive are all BadPath. A folder is
// AccessDenied, and the NUL device is NotAFile.
TEST_F(WindowsPageFileTest, OpenErrorsAreReportedByKind)
{
    WriteFile(dir.file("plain.htm"), "x");
    ::CreateDirectoryW(Widen(dir.file("folder.htm")).c_str(), nullptr);
    const struct {
        std::string path;
        FileErrorKind kind;
    } cases[] = {
        {dir.file("missing.htm"), FileErrorKind::FileNotFound},
        {dir.file("no folder\\page.htm"), FileErrorKind::BadPath},
        {dir.file("folder.htm"), FileErrorKind::AccessDenied},
        {dir.file("bad|name.htm"), FileErrorKind::BadPath},
        {"Q:\\nowhere\\page.htm", FileErrorKind::BadPath},
        {dir.file("NUL"), FileErrorKind::NotAFile},  // a device is no page
    };
    for (const auto& c : cases) {
        // The sink collects errors from every open in the fixture, so it is cleared for each case.
        sink.errors.clear();
        const auto context = Context(&prepared);
        PageFile page(context);
        EXPECT_FALSE(page.Open(c.path)) << c.path;
        ASSERT_EQ(sink.errors.size(), 1u) << c.path;
        EXPECT_EQ(sink.errors[0].kind, c.kind) << c.path;
    }
}

// Six folders of 48 letters each add 6 × 49 = 294 characters to the temp folder's path. The
// folders are created through ApiPath, which prefixes paths beyond 259 characters, so the page
// lies past the old limit.
TEST_F(WindowsPageFileTest, PagesBeyondTheOldPathLimitAreConvertedWithTheirBackup)
{
    // Nested folders make the page's path about 330 characters long.
    std::string folder = dir.path();
    for (int i = 0; i < 6; ++i) {
        // 'a' + i names the folders with 48 'a's, then 48 'b's, and so on up to 'f'.
        folder += "\\" + std::string(48, static_cast<char>('a' + i));
        ASSERT_TRUE(::CreateDirectoryW(platform::windows::ApiPath(folder).c_str(), nullptr)) << folder.size();
    }
    const std::string path = folder + "\\页面.htm";
    // The size is counted in UTF-16 units, the length the system sees.
    ASSERT_GT(Widen(path).size(), 300u);
    WriteFile(path, ReadFixture("engine/release6/one_menu.htm"));
    const core::ConversionReport report = Run(path, engine::ConvertOptions{});
    EXPECT_EQ(report.outcomes[0].result, ConvertResult::Converted);
    EXPECT_EQ(ReadFile(path), ReadFixture("engine/release6/one_menu.expected.htm"));
    EXPECT_EQ(ReadFile(path + ".bak"), ReadFixture("engine/release6/one_menu.htm"));
    // Once "页面.htm.bak" exists, the first free backup name is the one with "[1]" before ".bak".
    EXPECT_EQ(core::FirstFreeBackupName(path), folder + "\\页面.htm[1].bak");
    EXPECT_TRUE(report.outcomes[0].errors.empty());
}

// A backup differing only in case occupies the plain name, so the next free name is the "[1]" one.
TEST(BackupNameOnWindows, ANameTakenInAnotherCaseIsTaken)
{
    testsupport::TempDir dir;
    WriteFile(dir.file("Page.HTM.bak"), "x");
    // Windows ignores case: page.htm.bak is taken.
    EXPECT_EQ(core::FirstFreeBackupName(dir.file("page.htm")), dir.file("page.htm[1].bak"));
}

// With its third argument true, CopyFileExact returns 0 on success. It copies content, nanosecond
// last-write time and attributes, and returns the Windows error code when it fails.
TEST(CopyFileExactOnWindows, CreateExclusiveKeepsTimeAndAttributes)
{
    testsupport::TempDir dir;
    const std::string source = dir.file("s.htm");
    WriteFile(source, std::string(300000, 's'));
    // 222333400 ns is a whole number of 100-ns ticks, so the copy can keep it exactly.
    testsupport::SetMTime(source, 1111111111, 222333400);
    ::SetFileAttributesW(Widen(source).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM);
    ASSERT_EQ(platform::CopyFileExact(source, dir.file("t.htm"), true), 0);
    EXPECT_EQ(ReadFile(dir.file("t.htm")), std::string(300000, 's'));
    EXPECT_EQ(testsupport::MTime(dir.file("t.htm")).tv_nsec, 222333400);
    EXPECT_EQ(testsupport::Mode(dir.file("t.htm")), testsupport::Mode(source));

    WriteFile(dir.file("u.htm"), "older");
    // An existing target gives ERROR_FILE_EXISTS and keeps its old content.
    EXPECT_EQ(platform::CopyFileExact(source, dir.file("u.htm"), true), ERROR_FILE_EXISTS);
    EXPECT_EQ(ReadFile(dir.file("u.htm")), "older");
    // A missing source gives ERROR_FILE_NOT_FOUND and leaves no target file behind.
    EXPECT_EQ(platform::CopyFileExact(dir.file("gone.htm"), dir.file("v.htm"), true), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(platform::PathExists(dir.file("v.htm")));
}

// Several codes share one kind, for example both disk-full codes give DiskFull. A code the table
// does not list, such as 0x7654, gives Unspecified.
TEST(ErrorKindForWindows, MapsGetLastErrorToTheKindShown)
{
    const struct {
        int code;
        FileErrorKind kind;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, FileErrorKind::FileNotFound},
        {ERROR_PATH_NOT_FOUND, FileErrorKind::BadPath},
        {ERROR_INVALID_NAME, FileErrorKind::BadPath},
        {ERROR_FILENAME_EXCED_RANGE, FileErrorKind::PathTooLong},
        {ERROR_BUFFER_OVERFLOW, FileErrorKind::PathTooLong},
        {ERROR_WRITE_PROTECT, FileErrorKind::ReadOnlyFileSystem},
        {ERROR_CANT_RESOLVE_FILENAME, FileErrorKind::LinkLoop},
        {ERROR_BAD_FILE_TYPE, FileErrorKind::NotAFile},
        {ERROR_TOO_MANY_OPEN_FILES, FileErrorKind::TooManyOpenFiles},
        {ERROR_ACCESS_DENIED, FileErrorKind::AccessDenied},
        {ERROR_INVALID_HANDLE, FileErrorKind::InvalidHandle},
        {ERROR_CURRENT_DIRECTORY, FileErrorKind::RemoveCurrentDir},
        {ERROR_CANNOT_MAKE, FileErrorKind::DirectoryFull},
        {ERROR_SEEK, FileErrorKind::BadSeek},
        {ERROR_CRC, FileErrorKind::HardwareIO},
        {ERROR_SHARING_VIOLATION, FileErrorKind::SharingViolation},
        {ERROR_LOCK_VIOLATION, FileErrorKind::LockViolation},
        {ERROR_DISK_FULL, FileErrorKind::DiskFull},
        {ERROR_HANDLE_DISK_FULL, FileErrorKind::DiskFull},
        {ERROR_HANDLE_EOF, FileErrorKind::EndOfFile},
        {ERROR_NOT_ENOUGH_MEMORY, FileErrorKind::Unspecified},
        {0x7654, FileErrorKind::Unspecified},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::ErrorKindFor(c.code), c.kind) << c.code;
}

// SystemErrorText gives the system's message without a trailing newline. For a code with no
// message it gives the number in parentheses: 0x7654 is 30292 in decimal.
TEST(SystemErrorTextOnWindows, TheSystemsTextOrTheNumber)
{
    const std::string text = platform::SystemErrorText(ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text, "(2)");
    EXPECT_NE(text.back(), '\n');
    EXPECT_EQ(platform::SystemErrorText(0x7654), "(30292)");
}

}  // namespace
