/*
 * Tests the folder scan: parsing a filter text into an extension set, trimming spaces, matching a
 * path's tail against the set, and the walk that hands each matching file to one callback and each
 * unreadable folder to another. ScanFolderTest builds a small site in a temporary folder in SetUp.
 * It compares the scan's list with a reference walk over std::filesystem that lists each folder in
 * byte order of names and never enters links to folders. POSIX-only tests add links, a named pipe,
 * removed permissions and a forked child running as another user. Separate tests check the file
 * identity handed to the callback and a folder of 3000 files.
 */
#include "core/folder_scan.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <map>

#include "engine/platform/path_text.h"
#include "support/test_files.h"

namespace fs = std::filesystem;
using core::ExtensionSet;
using testfiles::TempDir;
using testfiles::WriteFile;

namespace {

// One row: the text given to ParseExtensionList and the set it must give; the description becomes
// the test's name.
struct FilterCase {
    const char* description;
    const char* filterText;
    ExtensionSet expected;
};

class ParseExtensionListTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ParseExtensionListTest, SplitsTrimsAndTakesPatternsAsExtensions)
{
    // The rows pin the rules: pieces split only at ';', only spaces trimmed, empty pieces dropped,
    // a leading "*" kept as the dotted extension, and any other star kept as it is.
    EXPECT_EQ(core::ParseExtensionList(GetParam().filterText), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    FilterTexts, ParseExtensionListTest,
    ::testing::Values(FilterCase{"the default list", "htm;html", {"htm", "html"}},
                      FilterCase{
                          "spaces around pieces and an empty piece", "  htm ; php ;; ", {"htm", "php"}},
                      FilterCase{"only separators and spaces", "  ; ;  ;", {}},
                      FilterCase{"an empty text", "", {}},
                      FilterCase{"a comma is no separator", "htm,html", {"htm,html"}},
                      FilterCase{"a tab is not trimmed", "\thtm ;html", {"\thtm", "html"}},
                      FilterCase{"a space inside a piece stays", " my page ", {"my page"}},
                      FilterCase{"letter case makes distinct members", "HTM;htm;htm", {"HTM", "htm"}},
                      FilterCase{"a file dialog's pattern names its extension", "*.htm;*.html",
                                 {".htm", ".html"}},
                      FilterCase{"patterns with spaces around them", " *.htm ; *.HTML ", {".htm", ".HTML"}},
                      FilterCase{"a lone star names no extension", "*;htm", {"htm"}},
                      FilterCase{"a star inside a piece stays", "page*.htm", {"page*.htm"}}),
    [](const auto& row) {
        // gtest names may hold only letters, digits and underscores, so every other character
        // becomes '_', e.g. "an empty text" gives "an_empty_text"; the cast to unsigned char keeps
        // isalnum defined for bytes above 127.
        std::string name = row.param.description;
        std::replace_if(
            name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
            '_');
        return name;
    });

TEST(TrimSpaces, RemovesOnlyBlanksAtBothEnds)
{
    // Only the space character counts as blank: a tab or newline at either end stays, and a text
    // of spaces alone becomes empty.
    EXPECT_EQ(core::TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(core::TrimSpaces("\ta\n"), "\ta\n");
    EXPECT_EQ(core::TrimSpaces("    "), "");
}

struct MatchCase {
    const char* path;
    ExtensionSet extensions;
    bool matches;
};

class MatchesExtensionTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(MatchesExtensionTest, ComparesTheTailWithoutRegardToCase)
{
    // The rows show a case-insensitive suffix test on the whole path: "x.shtml" ends in "html",
    // "notes_htm" ends in "htm" without a dot, a member with '*' is compared literally, a dotted
    // member needs its dot, and a path shorter than the member never matches, whatever bytes
    // outside ASCII come before the extension.
    EXPECT_EQ(core::MatchesExtension(GetParam().path, GetParam().extensions), GetParam().matches)
        << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(Paths, MatchesExtensionTest,
                         ::testing::Values(MatchCase{"/site/a.htm", {"htm", "html"}, true},
                                           MatchCase{"/site/b.HTML", {"htm", "html"}, true},
                                           MatchCase{"/site/c.txt", {"htm", "html"}, false},
                                           MatchCase{"/site/x.shtml", {"html"}, true},  // no word boundary
                                           MatchCase{"/site/y.xhtml", {"html"}, true},
                                           MatchCase{"/site/notes_htm", {"htm"}, true},  // no dot needed
                                           MatchCase{"/site/a.html", {"htm"}, false},
                                           MatchCase{
                                               "/site/a.htm", {"*.htm"}, false},  // wildcards mean nothing
                                           MatchCase{"/site/a.htm,html", {"htm,html"}, true},
                                           MatchCase{"/site/a.HTM", {".htm"}, true},  // from "*.htm"
                                           MatchCase{"/site/notes_htm", {".htm"}, false},
                                           MatchCase{"htm", {".htm"}, false},  // shorter than the extension
                                           MatchCase{"/site/\xB2\xE2\xCA\xD4.HtM", {"hTm"}, true}));

// A small site; the reference walk below lists it the way the scan must:
// name order, each sub-folder's files where the sub-folder is met,
// symbolic links to folders never entered.
class ScanFolderTest : public ::testing::Test {
protected:
    // Eight files, six of them ending in htm or html (one a dot-file) and two in txt, spread over
    // three levels, plus a folder holding nothing.
    void SetUp() override
    {
        root = dir / "site";
        WriteFile(root + "/a.htm", "a");
        WriteFile(root + "/b.HTML", "b");
        WriteFile(root + "/c.txt", "c");
        WriteFile(root + "/.hidden.htm", "h");
        WriteFile(root + "/sub/d.htm", "d");
        WriteFile(root + "/sub/notes.txt", "n");
        WriteFile(root + "/sub/deeper/e.html", "e");
        WriteFile(root + "/other/f.htm", "f");
        testfiles::MakeDirs(root + "/empty");
    }

    static std::vector<std::string> Scan(const std::string& folder, const ExtensionSet& extensions,
                                         bool recursive, std::vector<core::ScanProblem>* problems = nullptr)
    {
        // Collects the found paths in the order the scan hands them; problems are dropped unless a
        // vector is passed.
        std::vector<std::string> found;
        core::ScanFolder(
            folder, extensions, recursive, [&](const std::string& path) { found.push_back(path); },
            [&](const core::ScanProblem& problem) {
                if (problems) problems->push_back(problem);
            });
        return found;
    }

    static void ReferenceWalk(const std::string& folder, const ExtensionSet& extensions, bool recursive,
                              std::vector<std::string>& out)
    {
        // Sorting by plain string comparison of names is byte order: ".hidden.htm" comes before
        // "a.htm", and "d.htm" before "deeper" since '.' sorts below 'e'.
        std::vector<fs::directory_entry> entries(fs::directory_iterator(folder), fs::directory_iterator{});
        std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
            return a.path().filename().string() < b.path().filename().string();
        });
        for (const auto& entry : entries) {
            // The path is built from the folder as given plus the platform separator, so the
            // expected paths keep the caller's spelling of the root.
            const std::string path = folder + platform::kPathSeparator + entry.path().filename().string();
            // is_directory follows links, so this check must come first; otherwise a link back to
            // an ancestor would be walked without end.
            if (entry.is_symlink() && entry.is_directory()) continue;
            if (entry.is_directory()) {
                if (recursive) ReferenceWalk(path, extensions, recursive, out);
            } else if (entry.is_regular_file()) {
                // An empty set takes every regular file; a dangling link or a named pipe is not
                // regular and is left out.
                if (extensions.empty() || core::MatchesExtension(path, extensions)) out.push_back(path);
            }
        }
    }

    static std::vector<std::string> Reference(const std::string& folder, const ExtensionSet& extensions,
                                              bool recursive)
    {
        std::vector<std::string> out;
        ReferenceWalk(folder, extensions, recursive, out);
        return out;
    }

    static std::vector<std::string> Sorted(std::vector<std::string> paths)
    {
        // For tests where only the set of paths counts, not their order.
        std::sort(paths.begin(), paths.end());
        return paths;
    }

    TempDir dir;
    std::string root;
};

TEST_F(ScanFolderTest, ExtensionFilterTakesMatchingFilesOfEveryFolderInWalkOrder)
{
    const std::vector<std::string> found = Scan(root, {"htm", "html"}, true);
    // Both lists put "other" before "sub" and d.htm before the deeper folder's file, showing each
    // sub-folder's files at the place its name sorts.
    EXPECT_EQ(found, Reference(root, {"htm", "html"}, true));
    // Each folder by its names, sub-folders where they are met: the same on every machine.
    EXPECT_EQ(found,
              (std::vector<std::string>{dir / "site/.hidden.htm", dir / "site/a.htm", dir / "site/b.HTML",
                                        dir / "site/other/f.htm", dir / "site/sub/d.htm",
                                        dir / "site/sub/deeper/e.html"}));
}

TEST_F(ScanFolderTest, WithoutRecursionSubFoldersAreNotSearched)
{
    // Only the three top-level pages; c.txt fails the filter and no sub-folder is entered.
    EXPECT_EQ(Sorted(Scan(root, {"htm", "html"}, false)),
              (std::vector<std::string>{dir / "site/.hidden.htm", dir / "site/a.htm", dir / "site/b.HTML"}));
}

TEST_F(ScanFolderTest, AnEmptySetTakesEveryFile)
{
    const std::vector<std::string> found = Scan(root, {}, true);
    EXPECT_EQ(found, Reference(root, {}, true));
    // The six pages plus c.txt and sub/notes.txt; the folder holding nothing adds none.
    EXPECT_EQ(found.size(), 8u);
}

TEST_F(ScanFolderTest, ATrailingSeparatorIsNotDoubled)
{
    // Every path must start with the root and one separator and never hold "//", so the scan must
    // not add a separator after one already given.
    for (const std::string& path : Scan(root + "/", {}, true)) {
        EXPECT_EQ(path.find("//"), std::string::npos) << path;
        EXPECT_EQ(path.rfind(root + "/", 0), 0u) << path;
    }
}

#ifndef _WIN32
TEST_F(ScanFolderTest, ALinkLoopIsNotFollowedAndLinkedFilesAreTaken)
{
    // Two links to folders (one back to the top, one from deeper up to sub) must not be entered;
    // the link to a file is taken, and the dangling link and the pipe are skipped though their
    // names match.
    ASSERT_EQ(::symlink(root.c_str(), (root + "/sub/loop").c_str()), 0);  // back to the top
    ASSERT_EQ(::symlink((root + "/sub").c_str(), (root + "/sub/deeper/up").c_str()), 0);
    ASSERT_EQ(::symlink((root + "/a.htm").c_str(), (root + "/other/link.htm").c_str()), 0);
    ASSERT_EQ(::symlink((root + "/gone.htm").c_str(), (root + "/dangling.htm").c_str()), 0);
    ASSERT_EQ(::mkfifo((root + "/pipe.htm").c_str(), 0644), 0);

    const std::vector<std::string> found = Scan(root, {"htm", "html"}, true);
    EXPECT_EQ(found, Reference(root, {"htm", "html"}, true));
    // Each folder by its names, sub-folders where they are met: the same on every machine.
    EXPECT_EQ(found,
              (std::vector<std::string>{root + "/.hidden.htm", root + "/a.htm", root + "/b.HTML",
                                        root + "/other/f.htm", root + "/other/link.htm", root + "/sub/d.htm",
                                        root + "/sub/deeper/e.html"}));
}
#endif  // !_WIN32

#ifndef _WIN32
TEST_F(ScanFolderTest, ALinkNamedAsTheFolderItselfIsScanned)
{
    // A link given as the folder itself is followed: its two txt files, c.txt and sub/notes.txt,
    // are found.
    const std::string link = dir / "site-link";
    ASSERT_EQ(::symlink(root.c_str(), link.c_str()), 0);
    EXPECT_EQ(Scan(link, {"txt"}, true).size(), 2u);
}
#endif  // !_WIN32

TEST_F(ScanFolderTest, MissingOrUnnamedFoldersAddNothing)
{
    std::vector<core::ScanProblem> problems;
    // A missing folder gives no paths and exactly one problem, flagged as a folder, with the
    // platform's error code.
    EXPECT_TRUE(Scan(root + "/missing", {}, true, &problems).empty());
    ASSERT_EQ(problems.size(), 1u) << "a folder that cannot be read is said";
    EXPECT_EQ(problems[0].path, root + "/missing");
    EXPECT_TRUE(problems[0].folder);
#ifdef _WIN32
    EXPECT_EQ(problems[0].error, 3);  // ERROR_PATH_NOT_FOUND: what listing a missing folder gives
#else
    EXPECT_EQ(problems[0].error, ENOENT);
#endif
    problems.clear();
    EXPECT_TRUE(Scan(root + "/a.htm", {}, true, &problems).empty());  // a file is no folder
    EXPECT_EQ(problems.size(), 1u);
    problems.clear();
    // An empty folder name and a folder holding nothing both report no problem at all.
    EXPECT_TRUE(Scan("", {}, true, &problems).empty());  // never the root of the file system
    EXPECT_TRUE(Scan(root + "/empty", {}, true, &problems).empty());
    EXPECT_TRUE(problems.empty());
}

#ifndef _WIN32
TEST_F(ScanFolderTest, UnreadableSubFolderAddsNothingAndTheRestIsScanned)
{
    // With sub unreadable, its files and everything below it (deeper/e.html too) are missing from
    // the list, and the rest is still scanned.
    ASSERT_EQ(::chmod((root + "/sub").c_str(), 0), 0);
    const std::vector<std::string> expected{root + "/.hidden.htm", root + "/a.htm", root + "/b.HTML",
                                            root + "/other/f.htm"};
    // A user with id 0 reads the folder despite its mode, so only another user can see the failure
    // directly.
    if (::geteuid() != 0) {
        EXPECT_EQ(Sorted(Scan(root, {"htm", "html"}, true)), expected);
        return;
    }
    // Permission bits do not stop root: scan as an unprivileged user in a child.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports by exit code: 0 for both checks right, 1 for a wrong list, 2 for the
    // problem not reported as EACCES on sub, 77 when it cannot switch to user and group 65534;
    // _exit skips destructors and exit handlers of the forked copy.
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(77);
        std::vector<core::ScanProblem> problems;
        const bool listed = Sorted(Scan(root, {"htm", "html"}, true, &problems)) == expected;
        const bool said = problems.size() == 1 && problems[0].path == root + "/sub" && problems[0].folder &&
                          problems[0].error == EACCES;
        ::_exit(listed ? (said ? 0 : 2) : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Without a switch of user the check cannot run here, so the test is skipped rather than
    // failed.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot drop to an unprivileged user here";
    EXPECT_NE(WEXITSTATUS(status), 1) << "the scan as an unprivileged user listed other files";
    EXPECT_NE(WEXITSTATUS(status), 2) << "the unreadable folder was not said";
}
#endif  // !_WIN32

#ifndef _WIN32  // (the Windows listing hands on no identity: the run reads it)
// The run tells names of one file apart by the identity the scan hands on
// without a stat of its own: it must be the one a stat gives, for a file, a
// second name of it and a link to it from another folder.
TEST(ScanFolderIdentity, EachFileComesWithTheIdentityAStatGives)
{
    TempDir dir;
    const std::string root = dir.path();
    WriteFile(root + "/a.htm", "a");
    WriteFile(root + "/sub/b.htm", "b");
    ASSERT_EQ(::link((root + "/a.htm").c_str(), (root + "/sub/hard.htm").c_str()), 0);
    ASSERT_EQ(::symlink((root + "/sub/b.htm").c_str(), (root + "/soft.htm").c_str()), 0);

    std::map<std::string, platform::FileIdentity> found;
    core::ScanFolder(root, {"htm"}, true,
                     [&](const std::string& path, const platform::FileIdentity& identity) {
                         // Keys are paths relative to the root: the root and the separator after
                         // it are cut off.
                         found[path.substr(root.size() + 1)] = identity;
                     });
    ASSERT_EQ(found.size(), 4u);
    for (const auto& [relative, identity] : found) {
        struct stat st {};
        // stat follows links, so soft.htm is compared with the file it points to, as the three
        // equality checks below expect.
        ASSERT_EQ(::stat((root + "/" + relative).c_str(), &st), 0) << relative;
        EXPECT_EQ(identity.device, static_cast<unsigned long long>(st.st_dev)) << relative;
        EXPECT_EQ(identity.inode, static_cast<unsigned long long>(st.st_ino)) << relative;
    }
    EXPECT_EQ(found["a.htm"], found["sub/hard.htm"]);
    EXPECT_EQ(found["soft.htm"], found["sub/b.htm"]);
    EXPECT_FALSE(found["a.htm"] == found["sub/b.htm"]);
}

#endif  // !_WIN32

TEST(ScanFolderScale, ManyFilesInOneFolderAreAllListedOnce)
{
    TempDir dir;
    // Every third file (i divisible by 3) is a .gif, so of 3000 files 2000 end in .htm.
    for (int i = 0; i < 3000; ++i)
        WriteFile(dir / ("page" + std::to_string(i) + (i % 3 ? ".htm" : ".gif")), "");
    std::vector<std::string> found;
    core::ScanFolder(dir.path(), {"htm"}, true, [&](const std::string& p) { found.push_back(p); });
    EXPECT_EQ(found.size(), 2000u);
    std::sort(found.begin(), found.end());
    // After sorting, any path listed twice would sit next to its twin, and adjacent_find would
    // find it.
    EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end());
}

}  // namespace
