// The batch command's last words on a second stop request, written by a
// console handler that can only write bytes: the same bytes its other
// messages get in a pipe or a file, so that Chinese reads right under code
// page 936 (GBK) and not as UTF-8 garbage.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "cli/console.h"
#include "support/test_files.h"

namespace {

// Runs body with stderr going to file (cut first), and gives the file's bytes.
template <typename Body>
std::string BehindStderr(const std::string& file, Body&& body)
{
    std::fflush(stderr);
    const int saved = ::_dup(::_fileno(stderr));
    const int fd = ::_open(file.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
    EXPECT_GE(fd, 0);
    ::_dup2(fd, ::_fileno(stderr));
    body();
    std::fflush(stderr);
    ::_dup2(saved, ::_fileno(stderr));
    ::_close(saved);
    ::_close(fd);
    return testfiles::ReadFile(file);
}

TEST(ConsoleOnWindows, ASecondStopsLastWordsAreInTheCodePageOfStderrsReader)
{
    testfiles::TempDir dir;
    const std::string file = dir / "err.txt";
    const std::string words = "html-convertor-cli: 立即停止；下一次转换 (或 --recover) 会恢复它留下的页面\n";
    for (const bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8 ? "asked for UTF-8" : "the reader's code page");
        // (--utf8 or HTML_CONVERTOR_UTF8=1: for the rest of the process.)
        if (utf8) cli::KeepUtf8(stderr);
        std::string bytes;
        const std::string written = BehindStderr(file, [&] {
            bytes = cli::BytesFor(stderr, words);
            cli::WriteText(stderr, words);
        });
        EXPECT_EQ(bytes, written);
        const UINT codePage = ::GetConsoleOutputCP() != 0 ? ::GetConsoleOutputCP() : ::GetACP();
        if (utf8 || codePage == CP_UTF8) {
            EXPECT_EQ(bytes, words);
        } else if (codePage == 936) {
            // GBK, as `type` and `more` in a Chinese console read it.
            EXPECT_NE(bytes.find("\xc1\xa2\xbc\xb4\xcd\xa3\xd6\xb9"), std::string::npos)
                << bytes;  // 立即停止
        } else {
            EXPECT_EQ(bytes.find("立即停止"), std::string::npos)
                << "UTF-8 for a reader of code page " << codePage;
        }
    }
}

}  // namespace
