#include "core/support_folders.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "support/test_files.h"

using core::SupportFolderCollector;
using testfiles::Native;
using testfiles::TempDir;

namespace {

class SupportFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        site = dir / "site";
        testfiles::MakeDirs(site + "/menu");
        testfiles::MakeDirs(site + "/Menu");
        testfiles::WriteFile(site + "/index.htm", "");
    }

    TempDir dir;
    std::string site;
};

TEST_F(SupportFoldersTest, NormalizeCollectsFoldersWithOneTrailingSlash)
{
    struct Case {
        std::string reported;
        std::string expected;  // empty: not collected
    };
    const Case cases[] = {
        {site, Native(site + "/")},        // "/" appended
        {site + "/", Native(site + "/")},  // kept once
        {site + "/menu/", Native(site + "/menu/")},
        {site + "/./menu", Native(site + "/menu/")},  // "." resolved
        {site + "/menu/../", Native(site + "/")},     // ".." resolved
        {site + "/menu/../../site/menu/./", Native(site + "/menu/")},
        {site + "/missing/../menu/",
         Native(site + "/menu/")},         // lexical: the missing folder is never looked at
        {site + "//menu/", ""},            // a site-root include
        {"http://example.com/menu/", ""},  // a URL
        {"", ""},
        // Not there, or no folder: collected, so that the copy says why it fails.
        {site + "/missing/", Native(site + "/missing/")},
        {site + "/index.htm", Native(site + "/index.htm/")},
#ifndef _WIN32
        {"/..", "/"},  // ".." stops at the root
#endif
    };
    for (const Case& c : cases)
        EXPECT_EQ(SupportFolderCollector::Normalize(c.reported), c.expected) << c.reported;
}

#ifndef _WIN32
TEST_F(SupportFoldersTest, NormalizeResolvesRelativeFolders)
{
    char* previous = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    EXPECT_EQ(SupportFolderCollector::Normalize("site/menu/.."), "site/");
    EXPECT_EQ(SupportFolderCollector::Normalize("./site"), "site/");
    EXPECT_EQ(SupportFolderCollector::Normalize("site/.."), "./");
    EXPECT_EQ(SupportFolderCollector::Normalize("site/menu/../../site/../../"), "../");
    ASSERT_EQ(::chdir(previous), 0);
    std::free(previous);
}
#endif  // !_WIN32

TEST_F(SupportFoldersTest, CollectorKeepsFirstAppearanceOrderWithoutExactDuplicates)
{
    SupportFolderCollector collector;
    EXPECT_TRUE(collector.Add(site + "/menu/"));
    EXPECT_TRUE(collector.Add(site));
    EXPECT_FALSE(collector.Add(site + "/menu"));  // same folder, other spelling
    EXPECT_FALSE(collector.Add(site + "/menu/x/../"));
#ifdef _WIN32
    EXPECT_FALSE(collector.Add(site + "/Menu/"));  // the same folder: Windows ignores case
#else
    EXPECT_TRUE(collector.Add(site + "/Menu/"));  // another folder on this file system
#endif
    EXPECT_FALSE(collector.Add(site + "//menu/"));
    EXPECT_FALSE(collector.Add(""));
#ifdef _WIN32
    EXPECT_EQ(collector.folders(), (std::vector<std::string>{Native(site + "/menu/"), Native(site + "/")}));
#else
    EXPECT_EQ(collector.folders(), (std::vector<std::string>{site + "/menu/", site + "/", site + "/Menu/"}));
#endif
}

// A folder that is not there when a page reports it is collected at once
// (the copy then fails with its reason), and only once.
TEST_F(SupportFoldersTest, AFolderThatIsNotThereIsCollectedOnce)
{
    SupportFolderCollector collector;
    EXPECT_TRUE(collector.Add(site + "/later/"));
    EXPECT_FALSE(collector.Add(site + "/later"));
    testfiles::MakeDirs(site + "/later");
    EXPECT_FALSE(collector.Add(site + "/later/"));
    EXPECT_EQ(collector.folders(), (std::vector<std::string>{Native(site + "/later/")}));
}

}  // namespace
