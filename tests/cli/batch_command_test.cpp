// End-to-end runs of the built batch command on a small site in a
// temporary folder, with its own program folder and runtime stand-ins.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "engine/platform/error_text.h"
#include "support/child_process.h"
#include "support/test_files.h"

using testfiles::Exists;
using testfiles::Fixture;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;
using Json = nlohmann::json;

namespace {

constexpr long long kOldTime = 1234567890;  // 2009: clearly not the time of a run
// This is set together with kOldTime on every site file, so the tv_nsec checks prove that times
// are kept to the nanosecond and not only to the second.
constexpr long kOldTimeNs = 250000000;

// SetUp writes each of these into prog/resource/js. With three support folders, a run makes 3 × 9
// = 27 copies.
const char* const kRuntimeNames[] = {"vqmenu.js",   "vqdom.js",  "vqfilter.js", "vqhilight.js", "vqie.js",
                                     "vqscroll.js", "vqinit.js", "vqslip.js",   "vqwinels.js"};

// The text is different for each name, so reading a copied file shows which source reached which
// target.
std::string StandIn(const std::string& name)
{
    return "/* test stand-in for " + name + " */\n";
}

// The report as JSON; a report that is not valid JSON (or not UTF-8) fails the test.
Json ParseReport(const std::string& text)
{
    // Without exceptions, bad input parses to a discarded value. Returning an empty object lets
    // the test go on and fail through its own expectations.
    Json report = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    EXPECT_TRUE(report.is_object()) << text;
    return report.is_object() ? report : Json::object();
}

// Text of a JSON string value; "" for anything else.
std::string Text(const Json& value)
{
    // get<std::string> would throw on a null or a number; this returns "" for any non-string, so a
    // missing key fails an EXPECT instead.
    return value.is_string() ? value.get<std::string>() : std::string();
}

// Standard base64 with "=" padding, used for comparing with pathBase64. Example: "ab" gives v =
// 0x616200, then the digits 24, 22 and 8 and one pad, which is "YWI=".
std::string ToBase64(const std::string& bytes)
{
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned int v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
        out += kDigits[v >> 18];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kDigits[v & 63] : '=';
    }
    return out;
}

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    // The output is parsed again on each call.
    Json json() const { return ParseReport(out); }
};

class BatchCommandTest : public ::testing::Test {
protected:
    // Each test gets a fresh temp folder holding a program folder and a site; everything the tests
    // change lies inside it.
    void SetUp() override
    {
        // A copy of the built binary is placed under dir/prog, with its runtime files in
        // prog/resource/js. Later tests delete that folder to make every copy fail.
        program = dir / "prog/html-convertor-cli";
        WriteFile(program, ReadFile(HC_CLI_PATH));
        ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
        for (const char* name : kRuntimeNames)
            WriteFile(dir / ("prog/resource/js/" + std::string(name)), StandIn(name));

        site = dir / "site";
        Page("index.htm", "release5_menu.htm");
        Page("products/list.htm", "release4_same_folder.htm");
        Page("v6/menu6.htm", "release6_menu.htm");
        Page("old/legacy.htm", "older_than_40.htm");
        Page("bad/broken.html", "invalid_code.htm");
        Page("plain.htm", "plain_page.htm");
        // This page is made read-only below, so a default run skips it (ReadOnlySkipped) while
        // --convert-read-only converts it.
        Page("readonly.htm", "release5_menu.htm");
        ASSERT_EQ(::chmod((site + "/readonly.htm").c_str(), 0444), 0);
        Page("products/list.htm.bak", "plain_page.htm");  // left by an earlier run
        WriteFile(site + "/notes.txt", "not a page\n");
        testfiles::MakeDirs(site + "/menu");  // where index.htm loads its runtime from
        // Every site file gets the old time. A rewrite under --no-keep-time then shows a newer
        // time, and a kept time stays exactly kOldTime.
        for (const auto& file : testfiles::Snapshot(site))
            testfiles::SetModificationTime(site + "/" + file.relativePath, kOldTime, kOldTimeNs);
    }

    // Writes a fixture's bytes to a path relative to the site, creating folders through WriteFile.
    void Page(const std::string& relative, const std::string& fixture)
    {
        WriteFile(site + "/" + relative, Fixture(fixture));
    }

    RunResult Run(const std::vector<std::string>& arguments, const std::vector<std::string>& env = {}) const
    {
        const childprocess::Result run = childprocess::Run(program, arguments, env);
        // A run that did not finish counts as a failure, but its partial result is still returned
        // for the checks that follow.
        if (!run.finished) ADD_FAILURE() << "the batch command did not finish";
        return {run.exitCode, run.out, run.err};
    }

    static std::map<std::string, Json> FilesByPath(const Json& report)
    {
        std::map<std::string, Json> files;
        // The map is keyed by path. A report without "files" gives an empty map.
        for (const Json& file : report.value("files", Json::array())) files[Text(file["path"])] = file;
        return files;
    }

    void ExpectUnchanged(const std::string& relative, const std::string& fixture) const
    {
        // Same bytes, the old time still in place and no backup: the page was neither converted
        // nor rewritten.
        const std::string path = site + "/" + relative;
        EXPECT_EQ(ReadFile(path), Fixture(fixture)) << relative;
        EXPECT_EQ(testfiles::ModificationTime(path).tv_sec, kOldTime) << relative;
        EXPECT_FALSE(Exists(path + ".bak")) << relative;
    }

    TempDir dir;
    std::string program;
    std::string site;
};

TEST_F(BatchCommandTest, ConvertsEveryOutcomeAndReportsThemAsJson)
{
    // This file is never created, so the run reports it as a failed page.
    const std::string missing = site + "/gone.htm";
    const RunResult run = Run({"--json", site, missing});
    EXPECT_EQ(run.exitCode, 1) << run.err;  // the missing page failed

    Json report = run.json();
    const std::map<std::string, Json> files = FilesByPath(report);
    struct Expected {
        std::string relative;
        const char* result;
        int code;
        // Relative to the site: the folder of "supportFolders" that receives
        // the page's runtime files; nullptr: none (not converted).
        const char* supportFolder;
    };
    // There is one entry per listed page. The site also holds notes.txt and products/list.htm.bak,
    // and the size check below shows that neither is listed.
    const Expected expected[] = {
        {"index.htm", "Converted", 2, "menu/"},
        {"products/list.htm", "Converted", 2, "products/"},
        {"v6/menu6.htm", "Converted", 2, "v6/"},
        {"old/legacy.htm", "OlderThan40", 16, nullptr},
        {"bad/broken.html", "InvalidCode", 32, nullptr},
        {"plain.htm", "NothingToConvert", 4, nullptr},
        {"readonly.htm", "ReadOnlySkipped", 8, nullptr},
        {"gone.htm", "Failed", 1, nullptr},
    };
    ASSERT_EQ(files.size(), std::size(expected)) << run.out;
    for (const Expected& e : expected) {
        const Json& file = files.at(site + "/" + e.relative);
        EXPECT_EQ(Text(file["result"]), e.result) << e.relative;
        EXPECT_EQ(file["code"], e.code) << e.relative;
        // A converted page names its support folder, and that folder must also appear in the run's
        // supportFolders list.
        if (e.supportFolder) {
            const std::string folder = site + "/" + e.supportFolder;
            EXPECT_EQ(Text(file["supportFolder"]), folder) << e.relative;
            EXPECT_NE(std::find(report["supportFolders"].begin(), report["supportFolders"].end(), Json(folder)),
                      report["supportFolders"].end())
                << e.relative;
        } else {
            EXPECT_TRUE(file["supportFolder"].is_null()) << e.relative;
        }
    }
    // Missing path: listed last, in argument order, with the engine's message.
    const Json& list = report["files"];
    EXPECT_EQ(Text(list.back()["path"]), missing);
    // The same message is expected in the page's errors in the JSON report and on stderr.
    const std::string notFound = "没有找到 " + missing + "。";
    ASSERT_EQ(list.back()["errors"].size(), 1u);
    EXPECT_EQ(Text(list.back()["errors"][0]), notFound);
    EXPECT_NE(run.err.find(notFound), std::string::npos) << run.err;

    const Json& tally = report["tally"];
    // 8 = 3 converted + 1 older than 4.0 + 2 failed + 1 with nothing to convert + 1 invalid.
    EXPECT_EQ(tally["totalFiles"], 8);
    EXPECT_EQ(tally["convertedFiles"], 3);
    EXPECT_EQ(tally["olderThan40Files"], 1);
    EXPECT_EQ(tally["failedFiles"], 2);  // the missing page and the read-only one
    EXPECT_EQ(tally["nothingToConvertFiles"], 1);
    EXPECT_EQ(tally["invalidCodeFiles"], 1);

    std::set<std::string> folders;
    for (const Json& folder : report["supportFolders"]) folders.insert(Text(folder));
    // Only the folders of converted pages are listed; old/ gets none.
    EXPECT_EQ(folders, (std::set<std::string>{site + "/menu/", site + "/products/", site + "/v6/"}));

    const Json& copies = report["copies"];
    // 3 folders × 9 runtime names.
    EXPECT_EQ(copies.size(), 27u);
    for (const Json& copy : copies) {
        EXPECT_EQ(copy["ok"], true) << Text(copy["target"]);
        EXPECT_TRUE(copy["error"].is_null());
    }
    // Each target holds the StandIn text of its own name.
    for (const std::string& folder : folders)
        for (const char* name : kRuntimeNames)
            EXPECT_EQ(ReadFile(folder + name), StandIn(name)) << folder << name;
    EXPECT_FALSE(Exists(site + "/old/vqmenu.js"));
}

TEST_F(BatchCommandTest, WritesConvertedBytesBackupsAndKeepsFileTimes)
{
    const RunResult run = Run({site});
    EXPECT_EQ(run.exitCode, 0) << run.err;  // a read-only page skipped by choice is no failure

    struct Converted {
        const char* relative;
        const char* fixture;
        const char* backup;
    };
    // products/list.htm.bak already exists, so that page's backup takes the name ending in
    // [1].bak.
    for (const Converted& c :
         {Converted{"index.htm", "release5_menu", "index.htm.bak"},
          Converted{"products/list.htm", "release4_same_folder", "products/list.htm[1].bak"},
          Converted{"v6/menu6.htm", "release6_menu", "v6/menu6.htm.bak"}}) {
        const std::string page = site + "/" + c.relative;
        EXPECT_EQ(ReadFile(page), Fixture(std::string(c.fixture) + ".converted.htm")) << c.relative;
        EXPECT_EQ(ReadFile(site + "/" + c.backup), Fixture(std::string(c.fixture) + ".htm")) << c.backup;
        // The rewritten page and its new backup both carry the original time, down to the
        // nanosecond.
        for (const std::string& path : {page, site + "/" + c.backup}) {
            EXPECT_EQ(testfiles::ModificationTime(path).tv_sec, kOldTime) << path;
            EXPECT_EQ(testfiles::ModificationTime(path).tv_nsec, kOldTimeNs) << path;
        }
    }
    // The earlier backup is left as it was.
    EXPECT_EQ(ReadFile(site + "/products/list.htm.bak"), Fixture("plain_page.htm"));

    ExpectUnchanged("old/legacy.htm", "older_than_40.htm");
    ExpectUnchanged("bad/broken.html", "invalid_code.htm");
    ExpectUnchanged("plain.htm", "plain_page.htm");
    ExpectUnchanged("readonly.htm", "release5_menu.htm");
    // The 0444 mode is kept as well.
    EXPECT_EQ(testfiles::Mode(site + "/readonly.htm"), 0444u);
}

TEST_F(BatchCommandTest, TextReportListsStatusesFoldersAndTheSixCounts)
{
    // Three pages named one by one, plus the old/ folder. The text report puts each page on its
    // own line as the path, a tab and the status.
    const RunResult run =
        Run({site + "/index.htm", site + "/plain.htm", site + "/readonly.htm", site + "/old"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Page lines, a blank line, the support copy heading with one line per folder, another blank
    // line, then the six counts. The total is 4 because the folder adds one page.
    const std::string expected = site + "/index.htm\t完成\n" + site + "/plain.htm\t没有需要转换的文件\n" +
                                 site + "/readonly.htm\t文件为只读，已跳过\n" + site +
                                 "/old/legacy.htm\t早于 4.0 版本的菜单:\n"
                                 "\n"
                                 "复制支持文件\n" +
                                 site +
                                 "/menu/\t完成\n"
                                 "\n"
                                 "总计已处理的文件: 4\n"
                                 "发现并转换的 4.x 或 5.x 版本: 1\n"
                                 "早于 4.0 版本的菜单: 1\n"
                                 "转换失败的文件: 1\n"
                                 "没有需要转换的文件: 1\n"
                                 "无效的代码: 0\n";
    // Then the run, as --undo takes it, and that it can be undone.
    const std::size_t counts = run.out.rfind("无效的代码: 0\n");
    // Everything up to the last count line must match exactly. The rest holds the run id, which
    // changes from run to run.
    EXPECT_EQ(run.out.substr(0, counts + std::string("无效的代码: 0\n").size()), expected);
    const std::string runLines = run.out.substr(counts + std::string("无效的代码: 0\n").size());
    // The id is whatever lies between the fixed prefix and the first newline; the whole tail is
    // then checked against that id.
    const std::string id = runLines.substr(std::string("转换记录: ").size(), runLines.find('\n') - std::string("转换记录: ").size());
    EXPECT_EQ(runLines, "转换记录: " + id + "\n这次转换可以撤销 (html-convertor-cli --undo " + id + ")。\n");
    EXPECT_EQ(run.err, "");  // no progress line when stderr is no terminal
}

// A page whose conversion would cut a string in its script (the frame name
// holds the "}" that ends the cross-frame statement) is declined with a
// reason of its own, in both reports, and left as it was.
TEST_F(BatchCommandTest, APageWhoseScriptWouldBreakIsDeclinedWithItsReason)
{
    // The string value "a}b" inside the with block holds a closing brace.
    const std::string page =
        "<script src=\"vqm31.js\"></script>\r\n<script>\r\n"
        "vqm_bm([\"m\",500,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17]);\r\n"
        "with(vq_ms[vq_cm-1]){mcff=\"a}b\";mcfn=1;}\r\nvqm_em();\r\n</script>\r\n";
    const std::string path = site + "/frames/top.htm";
    WriteFile(path, page);

    const RunResult text = Run({path});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    // The decline appears on the page's line and is counted under invalid code. Both the page and
    // the absence of a backup stay as they were.
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')), path + "\t转换会破坏页面脚本，未转换");
    EXPECT_NE(text.out.find("无效的代码: 1\n"), std::string::npos) << text.out;
    EXPECT_EQ(ReadFile(path), page);
    EXPECT_FALSE(Exists(path + ".bak"));

    const RunResult english = Run({"--lang", "en", path});
    EXPECT_EQ(english.out.substr(0, english.out.find('\n')), path + "\tNot converted: would break a script");

    // JSON gives the InvalidCode result and code 32, plus a reason field that names the script
    // break.
    const Json report = Run({"--json", path}).json();
    ASSERT_EQ(report["files"].size(), 1u);
    const Json& file = report["files"][0];
    EXPECT_EQ(Text(file["result"]), "InvalidCode");
    EXPECT_EQ(file["code"], 32);
    EXPECT_EQ(Text(file["reason"]), "ScriptWouldBreak");
    EXPECT_EQ(report["tally"]["invalidCodeFiles"], 1);
    EXPECT_EQ(ReadFile(path), page);

    // Any other page has no reason.
    const Json plain = Run({"--json", site + "/index.htm"}).json();
    EXPECT_FALSE(plain["files"][0].contains("reason"));
}

TEST_F(BatchCommandTest, DryRunWritesNothingAtAll)
{
    // A read-only runtime file in a target folder must not be touched either.
    WriteFile(site + "/menu/vqmenu.js", "the site's own runtime\n");
    ASSERT_EQ(::chmod((site + "/menu/vqmenu.js").c_str(), 0444), 0);
    // A snapshot of the whole temp folder, program folder included, taken once the read-only
    // runtime file is in place.
    const auto before = testfiles::Snapshot(dir.path());

    // The first run is plain; the second adds options that would write the read-only page and
    // change times. Neither run may change a byte.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"--convert-read-only", "--no-keep-time"}}) {
        std::vector<std::string> args{"--dry-run", "--json", site};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult run = Run(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        Json report = run.json();
        EXPECT_EQ(report["dryRun"], true);
        // With --convert-read-only, the read-only page counts as converted, giving 4 instead of 3.
        EXPECT_EQ(report["tally"]["convertedFiles"], extra.empty() ? 3 : 4);
        const Json& copies = report["copies"];
        EXPECT_EQ(copies.size(), 27u);
        // The copies are listed but their ok value is null: they are planned, neither done nor
        // failed.
        for (const Json& copy : copies) EXPECT_TRUE(copy["ok"].is_null());
        EXPECT_EQ(testfiles::Snapshot(dir.path()), before);
    }
    EXPECT_EQ(ReadFile(site + "/menu/vqmenu.js"), "the site's own runtime\n");
}

TEST_F(BatchCommandTest, OptionsChangeBackupTimeAndReadOnlyHandling)
{
    const RunResult run =
        Run({"--no-backup", "--no-keep-time", "--convert-read-only", "--no-copy-support", "--json", site});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.json()["copies"].size(), 0u);
    EXPECT_EQ(run.json()["supportFolders"].size(), 3u);  // still reported: copy them later

    EXPECT_EQ(ReadFile(site + "/readonly.htm"), Fixture("release5_menu.converted.htm"));
    EXPECT_EQ(testfiles::Mode(site + "/readonly.htm"), 0444u);  // read-only again
    for (const char* page : {"index.htm", "readonly.htm", "v6/menu6.htm", "products/list.htm"})
        EXPECT_GT(testfiles::ModificationTime(site + "/" + page).tv_sec, kOldTime) << page;
    for (const char* backup :
         {"index.htm.bak", "readonly.htm.bak", "v6/menu6.htm.bak", "products/list.htm[1].bak"})
        EXPECT_FALSE(Exists(site + "/" + backup)) << backup;
    EXPECT_FALSE(Exists(site + "/menu/vqmenu.js"));
}

TEST_F(BatchCommandTest, FolderOptionsChooseWhichFilesAreListed)
{
    struct Case {
        std::vector<std::string> options;
        std::set<std::string> pages;  // relative to the site
    };
    // These cases show several rules. Filters ignore spaces and empty pieces (" txt ; "), and
    // "HTML" still finds .html. --all-files lists every file, .txt and .bak included, whatever
    // --filter says.
    const Case cases[] = {
        {{"--no-recursive"}, {"index.htm", "plain.htm", "readonly.htm"}},
        {{"--filter", " txt ; "}, {"notes.txt"}},
        {{"--filter", "HTML"}, {"bad/broken.html"}},
        {{"--all-files", "--no-recursive"}, {"index.htm", "plain.htm", "readonly.htm", "notes.txt"}},
        {{"--all-files", "--filter", "txt"},
         {"index.htm", "plain.htm", "readonly.htm", "notes.txt", "products/list.htm", "products/list.htm.bak",
          "v6/menu6.htm", "old/legacy.htm", "bad/broken.html"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--dry-run", "--json", "--no-copy-support"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(site);
        const RunResult run = Run(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::set<std::string> pages;
        // Paths are made relative to the site by cutting off the site path and the slash after it.
        for (const auto& [path, file] : FilesByPath(run.json())) pages.insert(path.substr(site.size() + 1));
        EXPECT_EQ(pages, c.pages) << c.options.front();
    }
}

TEST_F(BatchCommandTest, APageNamedSeveralWaysIsConvertedOnce)
{
    // index.htm is named four ways: directly, through the scanned folder, with "//." in the path,
    // and through the folder with a trailing slash.
    const RunResult run =
        Run({"--json", "--no-copy-support", site + "/index.htm", site, site + "//./index.htm", site + "/"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const Json files = run.json()["files"];
    // Seven entries: the seven pages of the site, each listed once.
    ASSERT_EQ(files.size(), 7u);
    EXPECT_EQ(Text(files[0]["path"]), site + "/index.htm");  // argument order
    EXPECT_EQ(ReadFile(site + "/index.htm"), Fixture("release5_menu.converted.htm"));
    // No second backup name was taken, so the page was not converted twice.
    EXPECT_FALSE(Exists(site + "/index.htm[1].bak"));
}

// Pages are converted several at a time; what the user sees must not depend
// on that: the report keeps list order, and one file listed under two names
// (a link) is converted once, then found converted, as one job would do it.
TEST_F(BatchCommandTest, ConcurrentPagesKeepListOrderAndLinkedPagesTakeTurns)
{
    // alias.htm is a symbolic link and hard.htm a hard link to index.htm, giving three names for
    // one file.
    ASSERT_EQ(::symlink((site + "/index.htm").c_str(), (site + "/alias.htm").c_str()), 0);
    ASSERT_EQ(::link((site + "/index.htm").c_str(), (site + "/hard.htm").c_str()), 0);

    for (const char* jobs : {"1", "8"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        Page("index.htm", "release5_menu.htm");  // rewritten in place: the links still point at it
        // Forty more pages give eight jobs enough work to run side by side.
        for (int i = 0; i < 40; ++i) Page("many/p" + std::to_string(i) + ".htm", "release5_menu.htm");
        std::vector<std::string> args = {
            "--json", "--no-copy-support", "--no-backup",       "--jobs",
            jobs,     site + "/index.htm", site + "/alias.htm", site + "/hard.htm"};
        for (int i = 0; i < 40; ++i) args.push_back(site + "/many/p" + std::to_string(i) + ".htm");
        const RunResult run = Run(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const Json files = run.json()["files"];
        ASSERT_EQ(files.size(), 43u);
        // The first five arguments are options, so report entry i matches args[i + 5].
        for (std::size_t i = 0; i < files.size(); ++i) EXPECT_EQ(Text(files[i]["path"]), args[i + 5]);
        auto result = [&](std::size_t i) { return Text(files[i]["result"]); };
        EXPECT_EQ(result(0), "Converted");
        EXPECT_EQ(result(1), "NothingToConvert");  // already converted under its first name
        EXPECT_EQ(result(2), "NothingToConvert");
        // The file holds a single conversion, whichever name was processed first.
        EXPECT_EQ(ReadFile(site + "/index.htm"), Fixture("release5_menu.converted.htm"));
        // The other 40 pages are each converted.
        for (std::size_t i = 3; i < files.size(); ++i) EXPECT_EQ(result(i), "Converted") << i;
    }
}

TEST_F(BatchCommandTest, MissingRuntimeFilesAreReportedCopyErrors)
{
    // One runtime source is removed, so each of the three support folders gets one failed copy.
    ASSERT_EQ(::unlink((dir / "prog/resource/js/vqslip.js").c_str()), 0);
    // A read-only runtime already in the site is replaced.
    WriteFile(site + "/menu/vqdom.js", "old runtime\n");
    ASSERT_EQ(::chmod((site + "/menu/vqdom.js").c_str(), 0444), 0);

    const RunResult run = Run({"--json", site});
    EXPECT_EQ(run.exitCode, 1);
    int failed = 0;
    Json report = run.json();
    for (const Json& copy : report["copies"]) {
        const std::string source = Text(copy["source"]);
        // Checks whether the source ends with "/vqslip.js", which is 10 characters long.
        const bool isMissing =
            source.size() >= 10 && source.compare(source.size() - 10, 10, "/vqslip.js") == 0;
        // Every other copy must still succeed.
        EXPECT_EQ(copy["ok"], !isMissing) << source;
        if (isMissing) {
            ++failed;
            EXPECT_FALSE(Text(copy["error"]).empty());
            EXPECT_FALSE(Exists(Text(copy["target"])));
        }
    }
    EXPECT_EQ(failed, 3);  // once per folder
    // The read-only vqdom.js in menu/ was replaced with the runtime text.
    EXPECT_EQ(ReadFile(site + "/menu/vqdom.js"), StandIn("vqdom.js"));
    EXPECT_NE(run.err.find("vqslip.js"), std::string::npos);

    // Without any runtime folder every copy fails, and nothing is created.
    std::filesystem::remove_all(dir / "prog/resource");
    Page("again/menu6.htm", "release6_menu.htm");
    const RunResult bare = Run({site + "/again/menu6.htm"});
    EXPECT_EQ(bare.exitCode, 1);
    EXPECT_EQ(std::count(bare.err.begin(), bare.err.end(), '\n'), 10) << bare.err;  // nine copies and a hint
    // The page is still converted; only the copies fail.
    EXPECT_EQ(ReadFile(site + "/again/menu6.htm"), Fixture("release6_menu.converted.htm"));
    // The first error names the source under prog/resource/js and the target, followed by the
    // system text for ENOENT.
    const std::string firstError = "复制“" + dir / "prog/resource/js/vqmenu.js" + "”到“" + site +
                                   "/again/vqmenu.js”时出现错误: " + platform::SystemErrorText(ENOENT) + "\n";
    // rfind(..., 0) == 0 checks that stderr starts with this text.
    EXPECT_EQ(bare.err.rfind(firstError, 0), 0u) << bare.err;
    for (const char* name : kRuntimeNames) EXPECT_FALSE(Exists(site + "/again/" + name)) << name;
}

TEST_F(BatchCommandTest, UsageErrorsExitWithTwoAndTouchNothing)
{
    const auto before = testfiles::Snapshot(dir.path());
    // The cases are: no arguments, an unknown option, refused values for --code-page, --filter and
    // --jobs (including an empty "--jobs="), an option missing its value at the end, and an empty
    // path.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--no-such-option", site},
        {"--code-page", "abc", site},
        {"--code-page", "-1", site},
        {"--filter", " ; ;", site},
        {"--jobs", "0", site},
        {"--jobs", "many", site},
        {"--jobs", "257", site},
        {"--jobs=", site},
        {site, "--jobs"},
        {site, "--filter"},
        {""},
    };
    for (const auto& args : cases) {
        const RunResult run = Run(args);
        EXPECT_EQ(run.exitCode, 2) << (args.empty() ? "(none)" : args.front());
        EXPECT_EQ(run.out, "");
        // Each refusal writes exactly one line to stderr and nothing to stdout.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
    // Nothing in the temp folder changed across all the cases.
    EXPECT_EQ(testfiles::Snapshot(dir.path()), before);

    const RunResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The help text must mention each of these options.
    for (const char* option :
         {"--filter", "--all-files", "--no-recursive", "--no-backup", "--no-keep-time", "--convert-read-only",
          "--code-page", "--no-copy-support", "--dry-run", "--json", "--jobs", "--version"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    const RunResult version = Run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("html-convertor-cli ", 0), 0u) << version.out;
}

// Makes folder/names[0]/names[1]/... one level at a time, relative to the
// level above (the whole path may be longer than the system takes), and
// writes bytes into the last name; returns the full path.
std::string MakeDeep(const std::string& folder, const std::vector<std::string>& names, const std::string& bytes)
{
    // Each level is made and opened relative to the descriptor of the level above, so no call ever
    // sees the whole path. The result of mkdirat is ignored, and the loop stops once an open
    // fails.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    std::string path = folder;
    for (std::size_t i = 0; fd >= 0 && i + 1 < names.size(); ++i) {
        ::mkdirat(fd, names[i].c_str(), 0755);
        const int next = ::openat(fd, names[i].c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        path += "/" + names[i];
    }
    EXPECT_GE(fd, 0) << path;
    const int file = ::openat(fd, names.back().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(file, 0);
    EXPECT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(file);
    ::close(fd);
    // The returned path may be longer than any single call accepts.
    return path + "/" + names.back();
}

TEST_F(BatchCommandTest, WhatTheScanCannotTakeIsNamedCountedAndAFailure)
{
    testfiles::MakeDirs(site + "/locked");
    WriteFile(site + "/locked/hidden.htm", Fixture("release5_menu.htm"));
    // With mode 0, the folder's listing cannot be read by the unprivileged user that runs the
    // command.
    ASSERT_EQ(::chmod((site + "/locked").c_str(), 0), 0);
    // A page whose folder can be read but whose own path is longer than the
    // system takes, and a folder whose path already is.
    const std::string deep = dir / "deep";
    testfiles::MakeDirs(deep);
    // As many levels as keep the folder's own path within the limit.
    std::vector<std::string> levels((4095 - deep.size()) / 201, std::string(200, 'd'));
    // Each level adds 201 bytes: a slash and 200 characters. If deep is 40 bytes, (4095 − 40) /
    // 201 = 20 levels keep the folder at 4060 bytes, and this 245-byte page name takes the page
    // past 4096.
    levels.push_back(std::string(240, 'p') + ".htm");
    const std::string longPage = MakeDeep(deep, levels, Fixture("release5_menu.htm"));
    ASSERT_GT(longPage.size(), 4096u);
    // The last name becomes a 240-byte folder whose own path is over the limit, and beyond.htm is
    // placed inside it.
    levels.back() = std::string(240, 'f');
    levels.push_back("beyond.htm");
    const std::string beyond = MakeDeep(deep, levels, Fixture("release5_menu.htm"));
    const std::string longFolder = beyond.substr(0, beyond.rfind('/'));
    // An ordinary page beside deep, so the third case has exactly one page to process.
    WriteFile(dir / "deep-ok/ok.htm", Fixture("plain_page.htm"));

    // Permission bits do not stop root, so the command runs as an unprivileged user.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        std::vector<std::string> folders;  // reported unreadable
        std::vector<std::string> files;    // reported unreachable
        std::size_t pages;                 // listed and processed
    };
    const std::vector<Case> cases = {
        {"a named folder", {site + "/locked", site + "/plain.htm"}, {site + "/locked"}, {}, 1},
        {"a folder met in the scan", {site}, {site + "/locked"}, {}, 7},
        {"too long a path", {deep, dir / "deep-ok"}, {longFolder}, {longPage}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool json : {false, true}) {
            // setpriv runs the program as user and group 65534 with no supplementary groups;
            // everything after -- is the command line.
            std::vector<std::string> arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", "--",
                                                  program, "--dry-run", "--lang", "en"};
            if (json) arguments.push_back("--json");
            arguments.insert(arguments.end(), c.paths.begin(), c.paths.end());
            const childprocess::Result run = childprocess::Run("/usr/bin/setpriv", arguments);
            ASSERT_TRUE(run.finished);
            // Even a dry run exits with 1 when a folder or a file could not be taken.
            EXPECT_EQ(run.exitCode, 1) << run.err;
            if (json) {
                const Json report = ParseReport(run.out);
                std::vector<std::string> folders, files;
                for (const Json& path : report["unreadableFolders"]) folders.push_back(Text(path));
                for (const Json& path : report["unreachableFiles"]) files.push_back(Text(path));
                EXPECT_EQ(folders, c.folders);
                EXPECT_EQ(files, c.files);
                EXPECT_EQ(report["files"].size(), c.pages);
                // The JSON run is checked above; the text checks below apply only to the plain
                // run.
                continue;
            }
            for (const std::string& folder : c.folders) {
                // Each unreadable folder is named on stderr with its cause and listed in the
                // report under its count.
                EXPECT_NE(run.err.find("cannot read the folder " + folder + ": "), std::string::npos) << run.err;
                EXPECT_NE(run.out.find("Folders that could not be read (their pages were not processed): " +
                                       std::to_string(c.folders.size()) + "\n" + folder + "\n"),
                          std::string::npos)
                    << run.out;
            }
            // The long page is refused with the system's name-too-long text, then listed under its
            // own count.
            for (const std::string& file : c.files) {
                EXPECT_NE(run.err.find("cannot reach the file " + file + ": File name too long"), std::string::npos)
                    << run.err;
                EXPECT_NE(run.out.find("Files that could not be reached (not processed): 1\n" + file + "\n"),
                          std::string::npos)
                    << run.out;
            }
        }
    }
}

// A filter is understood as users mean it or refused with the reason; a
// second --filter adds its extensions instead of replacing the first.
TEST_F(BatchCommandTest, FiltersAreUnderstoodOrRefusedAndAddUp)
{
    WriteFile(site + "/x.asp", Fixture("plain_page.htm"));
    struct Case {
        std::vector<std::string> filters;
        int exitCode;
        std::size_t pages;
        std::string refusal;
    };
    // With --no-recursive the top level holds index, plain and readonly (3). Adding asp brings in
    // x.asp (4). "asp;*.html" finds only x.asp, since no .html lies at the top level. "?.htm",
    // "in*x.htm", a path and an empty list are all refused with exit code 2.
    const std::vector<Case> cases = {
        {{"--filter=*.htm"}, 0, 3, ""},
        {{"--filter", "htm", "--filter", "asp"}, 0, 4, ""},
        {{"--filter", "asp;*.html"}, 0, 1, ""},
        {{"--filter", "?.htm"}, 2, 0, "\"?.htm\" holds a wildcard or a folder and would match no file"},
        {{"--filter", "htm;in*x.htm"}, 2, 0, "\"in*x.htm\""},
        {{"--filter", "htm", "--filter", "products/list.htm"}, 2, 0, "\"products/list.htm\""},
        {{"--filter", " ; "}, 2, 0, "--filter needs at least one extension"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filters.back());
        std::vector<std::string> arguments = {"--dry-run", "--json", "--lang", "en", "--no-recursive"};
        arguments.insert(arguments.end(), c.filters.begin(), c.filters.end());
        arguments.push_back(site);
        const RunResult run = Run(arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // A refused filter must name the piece it refused.
        if (c.exitCode == 0)
            EXPECT_EQ(run.json()["files"].size(), c.pages) << run.out;
        else
            EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
    }
}

// Names come from a file or standard input, one a line or NUL-ended with
// -0, byte for byte; with -0 the page lines end in NULs too. The JSON report
// carries a name that is no UTF-8 in base64 beside its display form.
TEST_F(BatchCommandTest, NamesFromAListAndNulSeparatedOutput)
{
    // A name that holds a newline and a byte which the JSON report shows as U+FFFD.
    const std::string odd = site + "/odd\nname \xB5.htm";
    WriteFile(odd, Fixture("release5_menu.htm"));
    // The list has a CRLF line and an empty line. Only two names result, so the CR is dropped and
    // the blank line skipped.
    WriteFile(dir / "list.txt", site + "/index.htm\r\n\n" + site + "/old\n");
    const RunResult fromFile = Run({"--dry-run", "--json", "--files-from", dir / "list.txt"});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    const std::map<std::string, Json> files = FilesByPath(fromFile.json());
    EXPECT_EQ(files.size(), 2u);
    EXPECT_EQ(files.count(site + "/index.htm"), 1u);
    EXPECT_EQ(files.count(site + "/old/legacy.htm"), 1u);

    // From standard input, NUL-ended, together with a PATH.
    WriteFile(dir / "names", odd + std::string(1, '\0') + site + "/plain.htm" + std::string(1, '\0'));
    // $0 is the program, $1 the v6 folder, and $2 the names file fed to standard input.
    const childprocess::Result piped = childprocess::Run(
        "/bin/sh", {"-c", "exec \"$0\" --dry-run --lang en -0 --files-from - \"$1\" < \"$2\"", program,
                    site + "/v6", dir / "names"});
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    // The folder argument's page comes first, then the names read from input. With -0, each path
    // and each status ends in a NUL.
    const std::string expected = site + "/v6/menu6.htm" + std::string(1, '\0') + "Done" + std::string(1, '\0') +
                                 odd + std::string(1, '\0') + "Done" + std::string(1, '\0') + site +
                                 "/plain.htm" + std::string(1, '\0') + "Nothing to convert" + std::string(1, '\0');
    // Only the page lines are compared; the counts follow them.
    EXPECT_EQ(piped.out.substr(0, expected.size()), expected);

    const RunResult json = Run({"--dry-run", "--json", odd});
    const Json page = json.json()["files"][0];
    // The display form replaces the byte, while pathBase64 keeps the exact bytes.
    EXPECT_EQ(Text(page["path"]), site + "/odd\nname \xEF\xBF\xBD.htm");
    EXPECT_EQ(Text(page["pathBase64"]), ToBase64(odd));

    // A missing list file is a usage error, and so is -0 with --list-runs.
    EXPECT_EQ(Run({"--files-from", dir / "missing"}).exitCode, 2);
    EXPECT_EQ(Run({"--list-runs", "-0"}).exitCode, 2);
}

// A page that cannot be read names its own cause, in both languages.
TEST_F(BatchCommandTest, EachFaultNamesItsOwnCause)
{
    // The two links point at each other, so opening either one loops.
    ASSERT_EQ(::symlink("loop2.htm", (site + "/loop1.htm").c_str()), 0);
    ASSERT_EQ(::symlink("loop1.htm", (site + "/loop2.htm").c_str()), 0);
    // A FIFO named .htm, and /dev/zero below, are not regular files.
    ASSERT_EQ(::mkfifo((site + "/fifo.htm").c_str(), 0644), 0);
    // A 300-character name, which is past the usual 255-byte limit for a single name on Linux file
    // systems.
    const std::string tooLong = site + "/" + std::string(300, 'x') + ".htm";
    struct Case {
        std::string path;
        const char* english;
        const char* chinese;
    };
    const std::vector<Case> cases = {
        {site + "/loop1.htm", " could not be opened because its symbolic links lead round in a circle.",
         "，因为它的符号链接形成了循环。"},
        {site + "/fifo.htm", " is no regular file (but a pipe, a device or a socket) and cannot be a page.",
         " 不是普通文件 (而是管道、设备或套接字)，不能作为页面。"},
        {"/dev/zero", " is no regular file (but a pipe, a device or a socket) and cannot be a page.",
         " 不是普通文件 (而是管道、设备或套接字)，不能作为页面。"},
        {tooLong, "", " 的路径太长，系统无法打开。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 80));
        const RunResult english = Run({"--dry-run", "--lang", "en", c.path});
        EXPECT_EQ(english.exitCode, 1);
        // The English too-long message puts the path in the middle, so an empty English ending
        // selects that form.
        const std::string expected =
            std::string(c.english).empty() ? "The path of " + c.path + " is longer than the system can open.\n"
                                           : c.path + c.english + "\n";
        EXPECT_NE(english.err.find(expected), std::string::npos) << english.err;
        const RunResult chinese = Run({"--dry-run", "--lang", "zh", c.path});
        EXPECT_NE(chinese.err.find(c.chinese), std::string::npos) << chinese.err;
    }
}

// Without backups the old bytes go to a hidden copy beside the pages: in a
// folder the user may not write, that copy is what the message names, not
// a journal file that never existed; the page stays as it was.
TEST_F(BatchCommandTest, AReadOnlyFolderWithoutBackupsNamesTheCopyItCouldNotMake)
{
    const std::string folder = dir / "ro";
    WriteFile(folder + "/a.htm", Fixture("release5_menu.htm"));
    // The page is the user's to write; only the folder is not.
    if (::geteuid() == 0) {
        // When the test runs as root, the page is handed to user 65534, the user that runs the
        // command.
        ASSERT_EQ(::chown((folder + "/a.htm").c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    // The temp folder is opened to everyone so that user 65534 can reach ro/ and state/.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const std::string state = dir / "state";
    testfiles::MakeDirs(state);
    // A writable state folder for the run journal, passed to the command as XDG_STATE_HOME.
    ASSERT_EQ(::chmod(state.c_str(), 0777), 0);
    const childprocess::Result run = childprocess::Run(
        "/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "--", program, "--lang", "en",
                             "--no-backup", "--no-copy-support", folder},
        {"XDG_STATE_HOME=" + state});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // stderr starts with the hidden copy's name: a dot and the page name, followed by more
    // characters.
    EXPECT_EQ(run.err.rfind("Access to " + folder + "/.a.htm.", 0), 0u) << run.err;
    // No journal file (.jsonl) is named.
    EXPECT_EQ(run.err.find(".jsonl"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(folder + "/a.htm"), Fixture("release5_menu.htm"));
}

TEST_F(BatchCommandTest, AJournalThatCannotBeWrittenStopsTheRunBeforeItWritesAPage)
{
    // The state folder is a file: no run journal can be made under it.
    const std::string state = dir / "state";
    // An empty file stands where the state folder should be.
    WriteFile(state, "");
    // LANGUAGE=en gives English messages without --lang.
    const std::vector<std::string> env{"XDG_STATE_HOME=" + state, "LANGUAGE=en"};
    const RunResult text = Run({site + "/index.htm"}, env);
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_NE(text.err.find("No run journal can be written in " + state), std::string::npos) << text.err;
    EXPECT_NE(text.err.find("); nothing was converted."), std::string::npos) << text.err;
    ExpectUnchanged("index.htm", "release5_menu.htm");

    const RunResult json = Run({"--json", site + "/index.htm"}, env);
    EXPECT_EQ(json.exitCode, 1);
    // The JSON report lists no page, because the run stopped before reaching any.
    EXPECT_EQ(json.json()["files"].size(), 0u) << json.out;
    ExpectUnchanged("index.htm", "release5_menu.htm");
}

// A page saved by a Chinese Windows editor and unpacked with its GBK name,
// under a UTF-8 locale: the name is no text there, only bytes. Every way of
// spelling the options must still reach the page.
TEST_F(BatchCommandTest, PageNamesThatAreNotUtf8PassThroughAsBytes)
{
    const std::string page = site + "/gbk/\xB2\xE2\xCA\xD4.htm";
    const std::string shortName = site + "/m\xB2\xE2.htm";
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::string page;
    };
    // The cases cover each way of passing --jobs, a forced code page and a path after --, using
    // both a long and a short name.
    const Case cases[] = {
        {"no options", {}, page},
        {"--jobs 1", {"--jobs", "1"}, page},
        {"--jobs=1", {"--jobs=1"}, page},
        {"--jobs 1, short name", {"--jobs", "1"}, shortName},
        {"--jobs=1, short name", {"--jobs=1"}, shortName},
        {"--code-page 936 --jobs 4", {"--code-page", "936", "--jobs", "4"}, page},
        {"after --", {"--jobs", "1", "--"}, page},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.page, Fixture("release5_menu.htm"));
        std::vector<std::string> args = c.options;
        args.insert(args.begin(), "--no-copy-support");
        args.push_back(c.page);
        // Under C.UTF-8 the bytes of these names are not UTF-8 text.
        const RunResult run = Run(args, {"LC_ALL=C.UTF-8"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The first report line is the page's bytes exactly as given, then the status.
        EXPECT_EQ(run.out.rfind(c.page + "\t完成\n", 0), 0u) << run.out;
        EXPECT_EQ(ReadFile(c.page), Fixture("release5_menu.converted.htm"));
    }

    // Found by the folder scan too; the JSON report shows the name as valid
    // UTF-8, each byte that is no character there as U+FFFD.
    WriteFile(page, Fixture("release5_menu.htm"));
    const RunResult run =
        Run({"--json", "--dry-run", "--no-copy-support", "--jobs", "1", site + "/gbk"}, {"LC_ALL=C.UTF-8"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    Json report = run.json();
    ASSERT_EQ(report["files"].size(), 1u) << run.out;
    // Four bytes give four U+FFFD characters, and ".htm" stays as it is.
    EXPECT_EQ(Text(report["files"][0]["path"]), site + "/gbk/\uFFFD\uFFFD\uFFFD\uFFFD.htm");
    EXPECT_EQ(Text(report["files"][0]["result"]), "Converted");
}

TEST_F(BatchCommandTest, AnInterruptStopsBetweenPagesAndCopiesNothing)
{
    // There are enough pages that the report lines fill the pipe well before the end.
    constexpr int kPages = 3000;
    for (int i = 0; i < kPages; ++i) Page("many/page" + std::to_string(i) + ".htm", "release5_menu.htm");
    childprocess::Child process;
    ASSERT_TRUE(process.Start(program, {site + "/many"}));
    // The first line shows the command is converting (its handlers are in
    // place). The report lines fill the pipe long before the last page, and
    // the command waits there until the test reads: the interrupt always
    // comes in the middle of the run.
    ASSERT_TRUE(process.WaitForOutput(60000));
    // A short pause so that some pages are done before the interrupt arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(process.Signal(SIGINT));
    ASSERT_TRUE(process.Finish(60000));
    // 130 = 128 + SIGINT (2), the usual exit status for a run ended by an interrupt.
    EXPECT_EQ(process.exitCode, 130);
    int reported = 0;
    const std::string done = "\t完成\n";
    // Counts the status lines of the pages that finished.
    for (std::size_t at = process.out.find(done); at != std::string::npos;
         at = process.out.find(done, at + 1))
        ++reported;
    EXPECT_GT(reported, 0);
    EXPECT_LT(reported, kPages);
    int converted = 0;
    // Every page is either wholly converted or untouched.
    for (int i = 0; i < kPages; ++i) {
        const std::string bytes = ReadFile(site + "/many/page" + std::to_string(i) + ".htm");
        if (bytes == Fixture("release5_menu.converted.htm"))
            ++converted;
        else
            EXPECT_EQ(bytes, Fixture("release5_menu.htm")) << "page" << i << " is half converted";
    }
    // Each converted page has a line in the report, and no page was converted without one.
    EXPECT_EQ(converted, reported);
    // No runtime files were copied after the interrupt.
    for (const char* name : kRuntimeNames) EXPECT_FALSE(Exists(site + "/many/menu/" + name)) << name;
}

TEST_F(BatchCommandTest, ACodePageIsAccepted)
{
    const RunResult run = Run({"--code-page", "936", "--json", "--no-copy-support", site + "/index.htm"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(ReadFile(site + "/index.htm"), Fixture("release5_menu.converted.htm"));
}

// Each page is read in the code page it declares unless one is forced; the
// report says which and why. Anything but the code pages offered is refused
// with their list.
TEST_F(BatchCommandTest, EachPageInItsOwnCodePageUnlessOneIsForced)
{
    // This page declares its code page in a meta tag; index.htm declares none.
    WriteFile(site + "/big5.htm", "<meta charset=\"big5\">\n" + Fixture("release5_menu.htm"));
    const std::string declared = site + "/big5.htm";
    const std::string undeclared = site + "/index.htm";
    // With no option, with "auto" or with 0, each page uses its declared code page, or the
    // locale's if it declares none. A number forces itself on both pages.
    const struct {
        std::vector<std::string> options;
        int declaredPage;
        const char* declaredSource;
        int otherPage;
        const char* otherSource;
    } cases[] = {
        {{}, 950, "declared", 65001, "locale"},
        {{"--code-page", "auto"}, 950, "declared", 65001, "locale"},
        {{"--code-page=0"}, 950, "declared", 65001, "locale"},
        {{"--code-page", "936"}, 936, "forced", 936, "forced"},
        {{"--code-page", "1252"}, 1252, "forced", 1252, "forced"},
        {{"--code-page", "65001"}, 65001, "forced", 65001, "forced"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"--dry-run", "--json", "--no-copy-support", declared, undeclared});
        const RunResult run = Run(args, {"LC_ALL=C.UTF-8"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        auto files = FilesByPath(run.json());
        EXPECT_EQ(files[declared]["codePage"], c.declaredPage) << run.out;
        EXPECT_EQ(files[declared]["codePageSource"], c.declaredSource) << run.out;
        EXPECT_EQ(files[undeclared]["codePage"], c.otherPage) << run.out;
        EXPECT_EQ(files[undeclared]["codePageSource"], c.otherSource) << run.out;
    }

    // A page never read has none.
    const RunResult readOnly = Run({"--dry-run", "--json", "--no-copy-support", site + "/readonly.htm"});
    // readonly.htm is skipped without being read, so its codePage is null.
    auto files = FilesByPath(readOnly.json());
    EXPECT_TRUE(files[site + "/readonly.htm"]["codePage"].is_null()) << readOnly.out;

    // Refused: numbers outside the list, a misspelled auto and a negative number. The message
    // lists the accepted values.
    for (const char* refused : {"1250", "437", "auto2", "-936"}) {
        const RunResult run = Run({"--code-page", refused, "--lang", "en", site});
        EXPECT_EQ(run.exitCode, 2) << refused;
        EXPECT_NE(run.err.find("--code-page takes auto, 936, 950, 932, 949, 65001 or 1252, not \"" +
                               std::string(refused) + "\""),
                  std::string::npos)
            << run.err;
    }
    const RunResult help = Run({"--help", "--lang", "en"});
    // The help text must mention each accepted code page.
    for (int codePage : {936, 950, 932, 949, 65001, 1252})
        EXPECT_NE(help.out.find(std::to_string(codePage)), std::string::npos) << codePage << help.out;
}

}  // namespace
