// System error texts follow the language of the user's LC_MESSAGES locale.
// Each case runs a probe program with the environment of the user it plays,
// since the locale is taken from the environment once per process.
// (POSIX locales; the Windows texts are tested in tests/windows.)
#ifndef _WIN32
#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/error_text.h"

namespace {

constexpr const char* kZhLocale = "zh_CN.UTF-8";
constexpr const char* kZhCatalog = "/usr/share/locale/zh_CN/LC_MESSAGES/libc.mo";

// Runs argv with exactly the environment env; its stdout, or nullopt when it
// could not be run or failed.
std::optional<std::string> RunCapture(const std::vector<std::string>& argv,
                                      const std::vector<std::string>& env)
{
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return out;
}

// The probe's text for code with env as the whole environment.
std::string ProbeText(int code, std::vector<std::string> env)
{
    const std::optional<std::string> out = RunCapture({HC_ERROR_TEXT_PROBE, std::to_string(code)}, env);
    if (!out) return "<probe failed>";
    std::string text = *out;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

struct LocaleCase {
    const char* user;  // who the environment plays
    std::vector<std::string> env;
    int code;
    std::string expected;
};

TEST(SystemErrorText, EnglishWithoutAUserLanguage)
{
    const LocaleCase cases[] = {
        {"no locale variables", {}, ENOENT, "No such file or directory"},
        {"C", {"LC_ALL=C"}, ENOENT, "No such file or directory"},
        {"C.UTF-8", {"LANG=C.UTF-8"}, EACCES, "Permission denied"},
        {"a locale the system lacks", {"LANG=xx_XX.UTF-8"}, ENOENT, "No such file or directory"},
        {"unknown code", {"LC_ALL=C"}, 0x7654, "(30292)"},
    };
    for (const LocaleCase& c : cases) EXPECT_EQ(ProbeText(c.code, c.env), c.expected) << c.user;
}

// Chinese texts need glibc's catalog (Debian's libc-l10n) and a zh_CN.UTF-8
// locale; where the machine has not generated one, the suite makes it with
// localedef in a folder of its own and points LOCPATH there.
class ChineseSystemErrorText : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        skipReason_.clear();
        locPath_.clear();
        if (!std::filesystem::exists(kZhCatalog)) {
            skipReason_ = std::string("glibc's Chinese texts are missing (") + kZhCatalog +
                          "): install Debian's libc-l10n (scripts/install-deps.sh)";
            return;
        }
        if (locale_t installed = ::newlocale(LC_ALL_MASK, kZhLocale, nullptr)) {
            ::freelocale(installed);
            return;
        }
        char folder[] = "/tmp/hc-locale-XXXXXX";
        if (!::mkdtemp(folder)) {
            skipReason_ = "no zh_CN.UTF-8 locale and no temporary folder to make one in";
            return;
        }
        locPath_ = folder;
        const std::string target = locPath_ + "/" + kZhLocale;
        RunCapture({"localedef", "-i", "zh_CN", "-f", "UTF-8", target},
                   {"PATH=/usr/bin:/usr/sbin:/bin:/sbin"});
        if (!std::filesystem::exists(target + "/LC_MESSAGES")) {
            skipReason_ =
                "no zh_CN.UTF-8 locale, and localedef could not make one (install Debian's locales "
                "package, or run scripts/install-deps.sh)";
        }
    }

    static void TearDownTestSuite()
    {
        std::error_code ignored;
        if (!locPath_.empty()) std::filesystem::remove_all(locPath_, ignored);
    }

    void SetUp() override
    {
        if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
    }

    static std::vector<std::string> Env(std::vector<std::string> vars)
    {
        if (!locPath_.empty()) vars.push_back("LOCPATH=" + locPath_);
        return vars;
    }

    static std::string skipReason_;
    static std::string locPath_;
};

std::string ChineseSystemErrorText::skipReason_;
std::string ChineseSystemErrorText::locPath_;

TEST_F(ChineseSystemErrorText, FollowsTheMessagesLanguage)
{
    const LocaleCase cases[] = {
        {"LC_ALL", {"LC_ALL=zh_CN.UTF-8"}, ENOENT, "没有那个文件或目录"},
        {"LANG", {"LANG=zh_CN.UTF-8"}, ENOENT, "没有那个文件或目录"},
        {"LANG, other code", {"LANG=zh_CN.UTF-8"}, EACCES, "权限不够"},
        {"LC_MESSAGES only", {"LANG=C", "LC_MESSAGES=zh_CN.UTF-8"}, ENOENT, "没有那个文件或目录"},
        {"English messages on a Chinese desktop",
         {"LANG=zh_CN.UTF-8", "LC_MESSAGES=C"},
         ENOENT,
         "No such file or directory"},
        {"LC_ALL over LANG", {"LANG=zh_CN.UTF-8", "LC_ALL=C"}, ENOENT, "No such file or directory"},
        {"unknown code keeps its number", {"LC_ALL=zh_CN.UTF-8"}, 0x7654, "(30292)"},
    };
    for (const LocaleCase& c : cases) EXPECT_EQ(ProbeText(c.code, Env(c.env)), c.expected) << c.user;
}

}  // namespace

#endif  // !_WIN32
