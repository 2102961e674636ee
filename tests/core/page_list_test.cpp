/*
 * Tests core::PageList, which keeps paths in the order they were added and refuses a path it
 * already holds (on Windows, one that differs only in case), frees removed or cleared paths for a
 * later Add, returns each path as the bytes given while Display gives a text form, and stays
 * correct at 100,000 entries.
 */
#include "core/page_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>

namespace {

TEST(PageList, KeepsTheFirstOfEqualPathsAndTheOrderOfAdding)
{
    core::PageList list;
    EXPECT_TRUE(list.Add("/site/b.htm"));
    EXPECT_TRUE(list.Add("/site/a.htm"));
    EXPECT_FALSE(list.Add("/site/b.htm"));
#ifdef _WIN32
    EXPECT_FALSE(list.Add("/site/B.htm"));  // the same file: Windows ignores case
    ASSERT_EQ(list.size(), 2u);
#else
    EXPECT_TRUE(list.Add("/site/B.htm"));  // another file where names are case-sensitive
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.Path(2), "/site/B.htm");
#endif
    EXPECT_EQ(list.Path(0), "/site/b.htm");
    EXPECT_EQ(list.Path(1), "/site/a.htm");
}

TEST(PageList, RemovingFreesThePathForAnotherAdd)
{
    core::PageList list;
    for (const char* path : {"a", "b", "c", "d"}) list.Add(path);
    // Indices name entries as they were before the removal, in any order and with repeats: 2 and 0
    // drop "c" and "a", leaving "b" then "d".
    list.Remove({2, 0, 2});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.Path(0), "b");
    EXPECT_EQ(list.Path(1), "d");
    EXPECT_FALSE(list.Contains("a"));
    EXPECT_TRUE(list.Contains("d"));
    EXPECT_TRUE(list.Add("a"));
    EXPECT_FALSE(list.Add("b"));
    list.Clear();
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.Add("b"));
}

TEST(PageList, PathsStayBytesWhileTheDisplayFormIsText)
{
    // The expected display of bytes that are no UTF-8 holds one replacement sequence per bad byte
    // under a UTF-8 locale, so the locale is set here and set back to "C" at the end.
    std::setlocale(LC_ALL, "C.UTF-8");
    struct Case {
        const char* description;
        std::string path;
        std::string display;
    };
    const Case cases[] = {
        {"plain ASCII", "/site/index.htm", "/site/index.htm"},
        {"UTF-8 stays as it is", "/site/\xE6\xB5\x8B.htm", "/site/\xE6\xB5\x8B.htm"},
#ifndef _WIN32  // (Windows reads such bytes in its ANSI code page)
        {"GBK bytes under a UTF-8 locale", "/site/m\xB2\xE2.htm", "/site/m\xEF\xBF\xBD\xEF\xBF\xBD.htm"},
        {"a cut UTF-8 sequence", "/site/\xE6\xB5", "/site/\xEF\xBF\xBD\xEF\xBF\xBD"},
#endif
    };
    for (const Case& c : cases) {
        core::PageList list;
        ASSERT_TRUE(list.Add(c.path)) << c.description;
        EXPECT_EQ(list.Path(0), c.path) << c.description;
        std::string display = c.display;
#ifdef _WIN32
        std::replace(display.begin(), display.end(), '/', '\\');  // shown as Windows users read paths
#endif
        EXPECT_EQ(list.Display(0), display) << c.description;
        EXPECT_TRUE(list.Contains(c.path)) << c.description;
    }
    std::setlocale(LC_ALL, "C");
}

TEST(PageList, AHundredThousandPathsAreAddedAndFound)
{
    core::PageList list;
    // i % 100 spreads the pages over 100 folders, but each page number differs, so all 100,000
    // paths are distinct.
    for (int i = 0; i < 100000; ++i) list.Add("/site/folder" + std::to_string(i % 100) + "/page" + std::to_string(i));
    // Every 997th path added again must be refused, leaving the size unchanged.
    for (int i = 0; i < 100000; i += 997)
        EXPECT_FALSE(list.Add("/site/folder" + std::to_string(i % 100) + "/page" + std::to_string(i)));
    EXPECT_EQ(list.size(), 100000u);
}

}  // namespace
