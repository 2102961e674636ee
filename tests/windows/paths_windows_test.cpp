// Paths on Windows: UTF-8 in the core, UTF-16 at the system, one file per
// full path without regard to case, backslashes as separators.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/folder_scan.h"
#include "core/page_list.h"
#include "core/run_journal.h"
#include "core/support_folders.h"
#include "engine/platform/code_page.h"
#include "engine/platform/dir_enum.h"
#include "engine/platform/path_text.h"
#include "engine/platform/process.h"
#include "engine/platform/windows/wide_path.h"
#include "support/test_files.h"

using platform::windows::Narrow;
using platform::windows::Widen;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

// A four-byte UTF-8 character becomes a surrogate pair, and a lone surrogate in three-byte form
// converts both ways.
TEST(WidePaths, Utf8AndUtf16ConvertBothWays)
{
    const struct {
        const char* utf8;
        std::wstring utf16;
    } cases[] = {
        {"C:\\site\\a.htm", L"C:\\site\\a.htm"},
        {"D:\\网站\\页面.htm", L"D:\\\x7F51\x7AD9\\\x9875\x9762.htm"},
        {"\xF0\x9F\x98\x80.htm", L"\xD83D\xDE00.htm"},            // beyond the BMP: a surrogate pair
        {"\xED\xA0\x80.htm", std::wstring(L"\xD800") + L".htm"},  // a lone surrogate NTFS allows
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Widen(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Narrow(c.utf16), c.utf8) << c.utf8;
    }
    // Bytes that are not UTF-8 become U+FFFD, so this case is checked in one direction only.
    EXPECT_EQ(Widen("a\xFF"
                    "b"),
              L"a\xFFFD"
              L"b");  // bytes that are no UTF-8
}

// A path of exactly 259 characters is passed as it is. A longer one is prefixed and first made
// literal: slashes become backslashes and ".." is resolved. In the long case, the 300-'y' folder
// is cancelled by "..", leaving "C:\\site\\page.htm" after the prefix. A share becomes
// "\\\\?\\UNC\\server\\share\\...".
TEST(WidePaths, OnlyPathsBeyond259CharactersGetTheLongPathPrefix)
{
    // 3 characters for "C:\\" plus 256 make 259.
    const std::string shortPath = "C:\\" + std::string(256, 'x');  // 259 characters
    EXPECT_EQ(platform::windows::ApiPath(shortPath), Widen(shortPath));
    const std::string longPath = "C:\\site/" + std::string(300, 'y') + "\\..\\page.htm";
    EXPECT_EQ(platform::windows::ApiPath(longPath), L"\\\\?\\C:\\site\\page.htm");
    const std::string share = "\\\\server\\share\\" + std::string(300, 'z');
    EXPECT_EQ(platform::windows::ApiPath(share), L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'z'));
}

// PathKey folds case (non-ASCII case too, as Ä and ä), separators and ".." steps, so each spelling
// of one file gives one key.
TEST(PathKeyOnWindows, OneFileIsOneKeyWhateverItsSpelling)
{
    EXPECT_EQ(platform::PathKey("C:\\Site\\Index.HTM"), platform::PathKey("c:/site/index.htm"));
    EXPECT_EQ(platform::PathKey("C:\\site\\menu\\..\\a.htm"), platform::PathKey("C:\\SITE\\A.HTM"));
    EXPECT_EQ(platform::PathKey("C:\\网站\\Ä.htm"), platform::PathKey("c:\\网站\\ä.HTM"));
    EXPECT_NE(platform::PathKey("C:\\site\\a.htm"), platform::PathKey("C:\\site\\b.htm"));

    // PageList rejects a second spelling of a path already added, keeps the first one and holds
    // one entry.
    core::PageList pages;
    EXPECT_TRUE(pages.Add("C:\\Site\\Index.htm"));
    EXPECT_FALSE(pages.Add("c:/site/INDEX.htm"));
    EXPECT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages.Path(0), "C:\\Site\\Index.htm");  // the first spelling stays
}

// Valid UTF-8 is shown as it is, with slashes turned into backslashes, including a share's leading
// pair. A lone surrogate in three-byte form is shown as U+FFFD, the bytes EF BF BD.
TEST(DisplayPathOnWindows, Utf8AsItIsOtherBytesFromTheAnsiCodePage)
{
    EXPECT_EQ(platform::DisplayPath("C:\\网站\\a.htm"), "C:\\网站\\a.htm");
    // A "/" that Qt or a user wrote is shown as Windows users read it.
    EXPECT_EQ(platform::DisplayPath("Z:/tmp/site\\sub1\\a.htm"), "Z:\\tmp\\site\\sub1\\a.htm");
    EXPECT_EQ(platform::DisplayPath("//server/share/网站/a.htm"), "\\\\server\\share\\网站\\a.htm");
    EXPECT_EQ(platform::DisplayPath("\xED\xA0\x80.htm"), "\xEF\xBF\xBD.htm");
    // Bytes that are no UTF-8 are read in the ANSI code page (Latin-1 "é"
    // under code page 1252).
    if (::GetACP() == 1252) {
        // Byte E9 read in code page 1252 comes out as the UTF-8 bytes C3 A9; the check runs only
        // under that code page.
        EXPECT_EQ(platform::DisplayPath("caf\xE9.htm"), "caf\xC3\xA9.htm");
    }
}

TEST(LocaleCharsetOnWindows, IsTheAnsiCodePage)
{
    // The charset name is "CP" followed by the number of the ANSI code page.
    EXPECT_EQ(platform::LocaleCharset(), "CP" + std::to_string(::GetACP()));
}

// The extension match ignores case, since "网页.HTML" is found through "html". The .txt file is left
// out of the first scan, and results are sorted because the scan order is not fixed.
TEST(FolderScanOnWindows, PathsAreJoinedWithBackslashes)
{
    TempDir dir;
    WriteFile(dir / "site/a.htm", "a");
    WriteFile(dir / "site/sub/网页.HTML", "b");
    WriteFile(dir / "site/c.txt", "c");
    std::vector<std::string> found;
    // With the third argument true, the scan reaches the page in "sub".
    core::ScanFolder(dir / "site", {"htm", "html"}, true, [&](const std::string& p) { found.push_back(p); });
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{dir.path() + "\\site\\a.htm",
                                               dir.path() + "\\site\\sub\\网页.HTML"}));
    // A folder named with a trailing separator of either kind gets no second one.
    found.clear();
    // A folder given with a trailing "/" keeps it, and no backslash is added after it.
    core::ScanFolder(dir.path() + "\\site/", {"txt"}, false,
                     [&](const std::string& p) { found.push_back(p); });
    EXPECT_EQ(found, (std::vector<std::string>{dir.path() + "\\site/c.txt"}));
}

// A symbolic link to a folder is listed as LinkToDirectory, not as a Directory to walk into. The
// test is skipped where no such link can be made.
TEST(DirectoryListingOnWindows, ReparsePointsToFoldersAreNotEntered)
{
    TempDir dir;
    testfiles::MakeDirs(dir / "site/real");
    WriteFile(dir / "site/page.htm", "p");
    const std::wstring link = Widen(dir / "site/link");
    if (!::CreateSymbolicLinkW(link.c_str(), Widen(dir / "site/real").c_str(),
                               SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        GTEST_SKIP() << "cannot make a symbolic link to a folder here (error " << ::GetLastError() << ")";
    // CreateSymbolicLinkW reporting success is not enough; the link must really exist as a reparse
    // point.
    const DWORD attributes = ::GetFileAttributesW(link.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "the system said it made a symbolic link but none is there (Wine 8 only pretends)";
    platform::DirectoryListing listing;
    ASSERT_TRUE(listing.Read(dir / "site"));
    std::vector<std::pair<std::string, platform::EntryKind>> entries;
    for (std::size_t i = 0; i < listing.size(); ++i)
        entries.emplace_back(std::string(listing[i].name), listing[i].kind);
    // Entries are sorted because the listing's order is not checked.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, platform::EntryKind>>{
                           {"link", platform::EntryKind::LinkToDirectory},
                           {"page.htm", platform::EntryKind::RegularFile},
                           {"real", platform::EntryKind::Directory}}));
    // Reading a folder that does not exist returns false.
    EXPECT_FALSE(listing.Read(dir / "missing"));
}

// Normalize turns every separator into a backslash, resolves "..", and ends the folder with one
// backslash. A site-root include ("\\/") and a URL give an empty result.
TEST(SupportFoldersOnWindows, RootsSeparatorsAndCaseAsWindowsHasThem)
{
    TempDir dir;
    testfiles::MakeDirs(dir / "site/menu");
    const std::string site = dir / "site";
    const struct {
        std::string reported;
        std::string expected;
    } cases[] = {
        {site + "\\menu/", site + "\\menu\\"},
        {site + "/menu\\..\\", site + "\\"},
        {site + "\\/menu/", ""},                                      // a site-root include
        {site + "\\http://x/js/", ""},                                // a URL
        {site.substr(0, 2) + "/..\\..\\", site.substr(0, 2) + "\\"},  // ".." stops at the drive's root
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::SupportFolderCollector::Normalize(c.reported), c.expected) << c.reported;

    // The collector stores folders normalized and rejects a folder it already holds in another
    // case or with a trailing separator.
    core::SupportFolderCollector collector;
    EXPECT_TRUE(collector.Add(site + "\\menu"));
    EXPECT_FALSE(collector.Add(site + "\\MENU\\"));  // one folder whatever its case
    EXPECT_EQ(collector.folders(), (std::vector<std::string>{site + "\\menu\\"}));
}

// Where a page's folder ends and what counts as absolute, with either
// separator, drives and shares.
TEST(PathPartsOnWindows, FoldersAndRootsWithEitherSeparator)
{
    // A drive's root and the current drive's root keep their separator as the folder, a share's
    // folder is "\\\\server\\share" with no separator after it, and a bare name's folder is ".".
    // "C:a.htm" and "\\a.htm" are not absolute, since each depends on the current folder or drive.
    const struct {
        const char* path;
        const char* folder;
        bool absolute;
    } cases[] = {
        {"C:\\site\\a.htm", "C:\\site", true},
        {"C:/site/a.htm", "C:/site", true},
        {"C:\\site/sub\\a.htm", "C:\\site/sub", true},
        {"C:\\a.htm", "C:\\", true},
        {"C:a.htm", "C:", false},
        {"\\\\server\\share\\a.htm", "\\\\server\\share", true},
        {"//server/share/a.htm", "//server/share", true},
        {"\\a.htm", "\\", false},
        {"site\\a.htm", "site", false},
        {"a.htm", ".", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::FolderOfPath(c.path), c.folder) << c.path;
        EXPECT_EQ(platform::IsAbsolutePath(c.path), c.absolute) << c.path;
    }
    // JoinPath adds a backslash unless the base already ends in a separator or is a bare drive.
    // "C:" + "a.htm" must stay "C:a.htm", because "C:\\a.htm" would name a different file.
    EXPECT_EQ(platform::JoinPath("C:\\site", "a.htm"), "C:\\site\\a.htm");
    EXPECT_EQ(platform::JoinPath("C:/site/", "a.htm"), "C:/site/a.htm");
    EXPECT_EQ(platform::JoinPath("C:\\", "a.htm"), "C:\\a.htm");
    EXPECT_EQ(platform::JoinPath("C:", "a.htm"), "C:a.htm");
}

// A relative path is resolved against the current folder, and its "/" comes out as "\\".
TEST(ProcessOnWindows, AbsolutePathsAreTakenAgainstTheCurrentFolder)
{
    EXPECT_EQ(platform::AbsolutePath("C:\\site\\a.htm"), "C:\\site\\a.htm");
    const std::string current = platform::AbsolutePath(".");
    ASSERT_TRUE(platform::IsAbsolutePath(current)) << current;
    EXPECT_EQ(platform::AbsolutePath("site/a.htm"), platform::JoinPath(current, "site\\a.htm"));
}

// Run journals go below the local application data folder: the variable
// when it is set (as the tests set it), else the known folder.
TEST(ProcessOnWindows, TheStateFolderIsTheLocalApplicationDataFolder)
{
    // 32768 WCHARs holds any environment value. GetEnvironmentVariableW returns 0 when the
    // variable is unset and the size it needs when the buffer is too small. So the old value is
    // restored only when 0 < length < 32768; otherwise the variable is removed.
    wchar_t saved[32768];
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", saved, 32768);
    ASSERT_TRUE(::SetEnvironmentVariableW(L"LOCALAPPDATA", L"D:\\Users\\x\\AppData\\Local"));
    EXPECT_EQ(platform::UserStateFolder(), "D:\\Users\\x\\AppData\\Local");
    // JournalFolder with no argument puts the journals in a program folder below the state folder.
    EXPECT_EQ(core::JournalFolder({}), "D:\\Users\\x\\AppData\\Local\\html-convertor");
    // A relative value is no folder of the user's.
    ASSERT_TRUE(::SetEnvironmentVariableW(L"LOCALAPPDATA", L"relative"));
    // A relative value is ignored, and the folder comes from the system's known folder instead,
    // which is absolute.
    const std::string known = platform::UserStateFolder();
    EXPECT_TRUE(platform::IsAbsolutePath(known)) << known;
    ::SetEnvironmentVariableW(L"LOCALAPPDATA", length > 0 && length < 32768 ? saved : nullptr);
}

}  // namespace
