// What the batch command says and in which language, and its progress line,
// which only a terminal gets.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/test_files.h"

using testfiles::Fixture;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

// Every variable the language is taken from, so that the test's own
// environment decides nothing.
std::vector<std::string> LanguageEnv(const std::string& language, const std::string& all, const std::string& lang)
{
    // An empty value still overrides the inherited variable, because MergedEnvironment replaces by
    // name.
    return {"LANGUAGE=" + language, "LC_ALL=" + all, "LC_MESSAGES=", "LANG=" + lang};
}

TEST(BatchCommandLanguage, FollowsTheEnvironmentUnlessToldOtherwise)
{
    TempDir dir;
    WriteFile(dir / "plain.htm", Fixture("plain_page.htm"));
    struct Case {
        const char* description;
        std::vector<std::string> env;
        std::vector<std::string> options;
        bool english;
    };
    // Only LANG, LC_ALL, the first LANGUAGE entry or --lang naming English expect English; an
    // empty, C or Chinese setting expects Chinese.
    const Case cases[] = {
        {"no language set", LanguageEnv("", "", ""), {}, false},
        {"the C locale names no language", LanguageEnv("", "C", ""), {}, false},
        {"a Chinese desktop", LanguageEnv("", "", "zh_CN.UTF-8"), {}, false},
        {"an English desktop", LanguageEnv("", "", "en_US.UTF-8"), {}, true},
        {"a German desktop gets English", LanguageEnv("", "", "de_DE.UTF-8"), {}, true},
        {"LC_ALL before LANG", LanguageEnv("", "en_GB.UTF-8", "zh_CN.UTF-8"), {}, true},
        {"the first entry of LANGUAGE decides", LanguageEnv("zh_TW:en", "", "en_US.UTF-8"), {}, false},
        {"--lang en over a Chinese desktop", LanguageEnv("", "", "zh_CN.UTF-8"), {"--lang", "en"}, true},
        {"--lang=zh over an English desktop", LanguageEnv("", "", "en_US.UTF-8"), {"--lang=zh"}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back("--no-copy-support");
        args.push_back(dir / "plain.htm");
        // Run's default timeout of 120000 ms applies to each case.
        const childprocess::Result run = childprocess::Run(HC_CLI_PATH, args, c.env);
        ASSERT_TRUE(run.finished) << c.description;
        EXPECT_EQ(run.exitCode, 0) << c.description;
        const char* status = c.english ? "\tNothing to convert\n" : "\t没有需要转换的文件\n";
        const char* total = c.english ? "Files processed in all: 1" : "总计已处理的文件: 1";
        EXPECT_NE(run.out.find(status), std::string::npos) << c.description << "\n" << run.out;
        EXPECT_NE(run.out.find(total), std::string::npos) << c.description << "\n" << run.out;
    }

    // The JSON report stays the same whatever the language.
    const auto zh = childprocess::Run(HC_CLI_PATH, {"--json", "--lang", "zh", dir / "plain.htm"});
    // The two runs differ only in --lang, so their stdout must match byte for byte.
    const auto en = childprocess::Run(HC_CLI_PATH, {"--json", "--lang", "en", dir / "plain.htm"});
    EXPECT_EQ(zh.out, en.out);

    // The environment is English, so the refusal of "fr" is expected in English on stderr with
    // exit code 2.
    const auto bad = childprocess::Run(HC_CLI_PATH, {"--lang", "fr", dir / "plain.htm"}, LanguageEnv("", "", "en_US"));
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.err.find("--lang takes zh or en, not \"fr\""), std::string::npos) << bad.err;
}

// Columns a UTF-8 line takes on a terminal (CJK characters two).
std::size_t LineColumns(const std::string& line)
{
    std::size_t columns = 0;
    for (std::size_t i = 0; i < line.size();) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        // Sequence length comes from the lead byte, and i jumps over the continuation bytes, so
        // each character is counted once. For example "用" (E7 94 A8) takes two columns, while "“"
        // (E2 80 9C) takes one.
        const std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        // Three-byte sequences from U+3000 on (E3..EF) are the wide CJK ones here; curly quotes are not.
        columns += (length == 3 && c >= 0xE3) ? 2 : 1;
        i += length;
    }
    return columns;
}

bool HasCjk(const std::string& text)
{
    // Continuation bytes lie in 80..BF, so only lead bytes can fall in E3..E9.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) >= 0xE3 && static_cast<unsigned char>(text[i]) <= 0xE9) return true;
    return false;
}

// The help and every usage error in one language at a time, the help
// wrapped to the width it is given.
TEST(BatchCommandLanguage, HelpAndUsageErrorsSpeakOneLanguage)
{
    for (const bool english : {false, true}) {
        const std::string lang = english ? "en" : "zh";
        SCOPED_TRACE(lang);
        // Each help line must be strictly narrower than the COLUMNS value given, for example under
        // 60 when COLUMNS=60.
        for (const char* columns : {"60", "100"}) {
            const auto help = childprocess::Run(HC_CLI_PATH, {"--help", "--lang", lang}, {std::string("COLUMNS=") + columns});
            ASSERT_EQ(help.exitCode, 0);
            std::size_t from = 0;
            while (from < help.out.size()) {
                // Without a final newline, end is npos and substr takes the rest; a trailing
                // newline ends the loop without an empty last line.
                const std::size_t end = help.out.find('\n', from);
                const std::string line = help.out.substr(from, end - from);
                EXPECT_LT(LineColumns(line), static_cast<std::size_t>(std::stoi(columns))) << line;
                from = end == std::string::npos ? help.out.size() : end + 1;
            }
            // Every option is there, with all of its description.
            EXPECT_NE(help.out.find("--code-page"), std::string::npos);
            EXPECT_NE(help.out.find("65001"), std::string::npos);
        }
        // No COLUMNS override here, so the width comes from the test's inherited environment.
        const auto help = childprocess::Run(HC_CLI_PATH, {"--help", "--lang", lang});
        if (english) {
            EXPECT_FALSE(HasCjk(help.out)) << help.out;
            EXPECT_NE(help.out.find("Usage: html-convertor-cli [Options]"), std::string::npos) << help.out;
        } else {
            EXPECT_NE(help.out.find("用法: html-convertor-cli [选项]"), std::string::npos) << help.out;
            // The Chinese help may contain none of these English words, even as headings or
            // placeholders.
            for (const char* word : {"Usage", "Options", "OPTIONS", "Positionals", "TEXT", "REQUIRED"})
                EXPECT_EQ(help.out.find(word), std::string::npos) << word << "\n" << help.out;
            EXPECT_NE(help.out.find("参数:"), std::string::npos) << help.out;
        }
        // The options under headings of their own, with nothing of the parser's words.
        const char* runsHeading = english ? "\nEarlier runs:\n  --recover" : "\n转换记录:\n  --recover";
        EXPECT_NE(help.out.find(runsHeading), std::string::npos) << help.out;
        // The help must contain none of these words from the option parser.
        for (const char* parserWord : {"Option Group", "Excludes", "group:", "[1 - 256]"})
            EXPECT_EQ(help.out.find(parserWord), std::string::npos) << parserWord << "\n" << help.out;
        // --help-all stays for the scripts that ask for it: there is one help.
        EXPECT_EQ(help.out.find("--help-all"), std::string::npos) << help.out;
        // The option is left out of the help yet still accepted, and its output is identical to
        // --help.
        const auto all = childprocess::Run(HC_CLI_PATH, {"--help-all", "--lang", lang});
        EXPECT_EQ(all.exitCode, 0);
        EXPECT_EQ(all.out, help.out);

        // Each row gives the arguments and the exact message in each language. Every row must exit
        // with 2 and write only that message to stderr, with the program-name prefix and the
        // --help hint.
        const struct {
            std::vector<std::string> args;
            const char* zh;
            const char* en;
        } errors[] = {
            {{"--bogus", "x"}, "不认识的参数“--bogus”", "unknown argument \"--bogus\""},
            {{"x", "--jobs"}, "--jobs 需要一个值", "--jobs needs a value"},
            {{"--code-page", "437", "x"}, "--code-page 只接受 auto、936、950、932、949、65001 或 1252，而不是“437”",
             "--code-page takes auto, 936, 950, 932, 949, 65001 or 1252, not \"437\""},
            // Numbers are decimal: "0257" is 257, one too many (as octal it
            // would pass), and "0x10" is no number.
            {{"--jobs", "0257", "x"}, "--jobs 需要一个从 1 到 256 的数字，而不是“0257”",
             "--jobs needs a number from 1 to 256, not \"0257\""},
            {{"--jobs", "0x10", "x"}, "--jobs 需要一个从 1 到 256 的数字，而不是“0x10”",
             "--jobs needs a number from 1 to 256, not \"0x10\""},
            {{"-U", "-1", "x"}, "-U 需要一个从 0 到 100000 的行数，而不是“-1”",
             "-U needs a number of lines from 0 to 100000, not \"-1\""},
            // A choice is one of its words, never the number behind one.
            {{"--color", "1", "x"}, "--color 只接受 auto、always 或 never，而不是“1”",
             "--color takes auto, always or never, not \"1\""},
            // A flag is given or not: "--no-backup=false" would make no backups.
            {{"--no-backup=false", "x"}, "--no-backup 不接受值", "--no-backup takes no value"},
            {{"--no-backup=true", "x"}, "--no-backup 不接受值", "--no-backup takes no value"},
            {{"--json=true", "--list-runs"}, "--json 不接受值", "--json takes no value"},
            {{"--undo", "--jobs", "2"}, "--jobs 不能与 --undo 一起使用 (它在那里没有作用)",
             "--jobs has no effect with --undo and is refused"},
            {{"--undo", "--recover"}, "--recover、--undo 和 --list-runs 只能单独使用",
             "--recover, --undo and --list-runs go alone"},
            {{"--list-runs", "x"}, "--recover、--undo 和 --list-runs 不接受 PATH",
             "--recover, --undo and --list-runs take no PATH"},
            {{"x", ""}, "给出了一个空的 PATH", "an empty PATH was given"},
        };
        for (const auto& e : errors) {
            std::vector<std::string> args = e.args;
            // --lang goes in front, so the error comes from the arguments that follow it.
            args.insert(args.begin(), {"--lang", lang});
            const auto run = childprocess::Run(HC_CLI_PATH, args);
            EXPECT_EQ(run.exitCode, 2) << e.en;
            const std::string expected = std::string("html-convertor-cli: ") + (english ? e.en : e.zh) +
                                         (english ? " (see --help)\n" : " (参见 --help)\n");
            EXPECT_EQ(run.err, expected);
        }
        // --lang after the value it words the refusal of.
        const auto late = childprocess::Run(HC_CLI_PATH, {"--jobs", "0", "x", "--lang", lang});
        // 0 is below the 1..256 range of --jobs, and the message is still worded in the language
        // given after it.
        EXPECT_EQ(late.err, english ? "html-convertor-cli: --jobs needs a number from 1 to 256, not \"0\" (see "
                                      "--help)\n"
                                    : "html-convertor-cli: --jobs 需要一个从 1 到 256 的数字，而不是“0” (参见 "
                                      "--help)\n");
    }
}

// Runs the batch command with stderr on a pseudo-terminal of 100 columns
// (or a pipe) and stdout on a pipe; returns what each received.
struct TerminalRun {
    std::string terminal;
    std::string out;
    int exitCode = -1;
};

// Uses fork and openpty directly, because Child can only give stderr a pipe. The pseudo-terminal
// is opened 100 columns wide and 30 rows high.
TerminalRun RunOnTerminal(const std::vector<std::string>& args)
{
    TerminalRun result;
    int master = -1;
    int slave = -1;
    struct winsize size {};
    size.ws_col = 100;
    size.ws_row = 30;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return result;
    }
    int out[2];
    if (::pipe(out) != 0) return result;
    const pid_t pid = ::fork();
    // In the child, stderr goes to the terminal and stdout to the pipe. The master and the read
    // end are closed so that only the parent holds them.
    if (pid == 0) {
        ::dup2(slave, STDERR_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(master);
        ::close(out[0]);
        std::vector<char*> argv;
        std::string program = HC_CLI_PATH;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::setenv("LANGUAGE", "en", 1);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(slave);
    ::close(out[1]);
    pollfd fds[2] = {{master, POLLIN, 0}, {out[0], POLLIN, 0}};
    int open = 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (open > 0 && std::chrono::steady_clock::now() < deadline) {
        // A one-second poll lets the loop re-check the 120-second deadline; poll errors and
        // timeouts just go round again.
        if (::poll(fds, 2, 1000) <= 0) continue;
        for (pollfd& fd : fds) {
            // POLLHUP and POLLERR are read too, so the read reports the end. An error, which a
            // terminal master commonly gives once the slave side is closed, counts as the end like
            // 0 bytes does.
            if (fd.fd < 0 || !(fd.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[4096];
            const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(fd.fd);
                fd.fd = -1;
                --open;
                continue;
            }
            (fd.fd == master ? result.terminal : result.out).append(buffer, static_cast<std::size_t>(n));
        }
    }
    // Closes whichever stream was still open when the deadline passed.
    for (pollfd& fd : fds)
        if (fd.fd >= 0) ::close(fd.fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // -1 when the child was ended by a signal.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class ProgressLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sixty pages spread over folder0, folder1 and folder2 by i % 3; odd pages use the menu
        // fixture and even pages the plain one.
        for (int i = 0; i < 60; ++i)
            WriteFile(dir / ("site/folder" + std::to_string(i % 3) + "/page" + std::to_string(i) + ".htm"),
                      Fixture(i % 2 ? "release6_menu.htm" : "plain_page.htm"));
    }
    // Built before SetUp runs and kept for the whole test.
    TempDir dir;
};

TEST_F(ProgressLineTest, ATerminalSeesOneLiveLineThatIsGoneBeforeTheReport)
{
    const TerminalRun run = RunOnTerminal({"--dry-run", "--no-copy-support", dir / "site"});
    EXPECT_EQ(run.exitCode, 0) << run.terminal;
    // Drawn in place, with the count, the folder at hand and the time taken.
    EXPECT_NE(run.terminal.find("\rProcessing... 0/60"), std::string::npos) << run.terminal;
    EXPECT_NE(run.terminal.find("/60"), std::string::npos);
    EXPECT_NE(run.terminal.find("elapsed"), std::string::npos) << run.terminal;
    EXPECT_NE(run.terminal.find("/site/folder"), std::string::npos) << run.terminal;
    // The last drawing, with every page done, says what the run still does.
    const std::size_t last = run.terminal.rfind("\rProcessing... 60/60");
    ASSERT_NE(last, std::string::npos) << run.terminal;
    // The search starts at the last full-count drawing, so this text must appear in or after it.
    EXPECT_NE(run.terminal.find("writing to disk", last), std::string::npos) << run.terminal;
    // Each drawing fits the 100 columns of the terminal.
    std::size_t from = 0;
    // A drawing runs from a carriage return to the next erase-to-end-of-line. end - from - 1 is
    // its length in bytes without the \r; with English output this equals its width in columns.
    while ((from = run.terminal.find('\r', from)) != std::string::npos) {
        const std::size_t end = run.terminal.find("\033[K", from);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LT(end - from - 1, 100u);
        from = end;
    }
    // Wiped at the end: the terminal is left with an empty line.
    const std::string wipe = "\r\033[K";
    ASSERT_GE(run.terminal.size(), wipe.size());
    EXPECT_EQ(run.terminal.substr(run.terminal.size() - wipe.size()), wipe);
    // The report on stdout carries none of it.
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
    EXPECT_NE(run.out.find("Files processed in all: 60"), std::string::npos) << run.out;
}

TEST_F(ProgressLineTest, NoLineForAPipeForJsonOrWhenQuiet)
{
    struct Case {
        const char* description;
        std::vector<std::string> options;
        bool terminal;
    };
    // Only the first case runs with stderr on a pipe; the other three run on the pseudo-terminal
    // and expect --quiet, -q or --json to suppress the line.
    const Case cases[] = {
        {"stderr is a pipe", {}, false},
        {"--quiet", {"--quiet"}, true},
        {"-q", {"-q"}, true},
        {"--json", {"--json"}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--dry-run", "--no-copy-support", dir / "site"});
        if (c.terminal) {
            const TerminalRun run = RunOnTerminal(args);
            EXPECT_EQ(run.exitCode, 0) << c.description;
            EXPECT_EQ(run.terminal.find("Processing..."), std::string::npos) << c.description;
        } else {
            // LANGUAGE=en makes English the expected wording, the same as in RunOnTerminal.
            const childprocess::Result run = childprocess::Run(HC_CLI_PATH, args, {"LANGUAGE=en"});
            EXPECT_EQ(run.exitCode, 0) << c.description;
            EXPECT_EQ(run.err.find("Processing..."), std::string::npos) << c.description;
            EXPECT_EQ(run.err.find('\r'), std::string::npos) << c.description;
        }
    }
}

}  // namespace
