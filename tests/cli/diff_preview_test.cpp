// The batch command's preview: --diff prints what a run would change as
// unified diffs that GNU patch turns into exactly the bytes the run writes;
// --json --diff lists the same changes as edits.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/test_files.h"

using testfiles::Fixture;
using testfiles::ReadFile;
using testfiles::TempDir;
using testfiles::WriteFile;
using Json = nlohmann::json;

namespace {

// Fixture pages that MakeSite copies into each site four times: as they are, with line feeds only,
// without the last line break and with a NUL tail.
const char* const kFixtures[] = {"release5_menu.htm", "release4_same_folder.htm", "release6_menu.htm",
                                 "older_than_40.htm", "invalid_code.htm",         "plain_page.htm"};

// Replaces every occurrence of from. The search resumes just past the inserted text, so text
// inside a replacement is never matched again; "a\r\nb\r\n" with "\r\n" to "\n" finds index 1,
// then resumes at 2 and gives "a\nb\n".
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A page of the old menu tool with the awkward parts the diff must carry:
// line breaks of either kind or none at the end, GBK captions (a trail byte
// may be "&"), scroll calls lifted and cross-frame statements removed, and
// maybe bytes behind a NUL.
std::string RandomPage(std::mt19937& rng)
{
    // The empty piece lets two breaks meet, giving blank lines or a break right after the opening
    // script tag.
    static const std::vector<std::string> pieces = {
        "vqm_bm([\"m\",500,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17]);",
        "vqm_ai([0,\"A<br>B &amp;lt;\",\"u.htm\"]);",
        "vqm_ai([0,\"\xC4\xE3\xBA\xC3&gt;\"]);",
        "vqm_aix([0,\"\x81&amp;<BR>\"]);",
        "vqm_ai([1,\"img.gif\"]);",
        "vqm_sc([1,5,20]);",
        "with(vq_ms[vq_cm-1]){mcff=\"main\";mcfn=1;}",
        "vqm_em();",
        "<p>\xD6\xD0\xCE\xC4</p>",
        "",
    };
    // "\r\n" is listed twice, so it is picked twice as often as a bare "\n" or no break; the empty
    // break puts the next piece on the same line.
    const char* const breaks[] = {"\r\n", "\n", "\r\n", ""};
    std::string page =
        "<html>\r\n<script language=\"JavaScript\" src=\"menu/vqm31.js\"></script>\r\n<script>";
    // Between 4 and 33 pieces, since rng() % 30 ranges over 0 to 29.
    const int count = 4 + static_cast<int>(rng() % 30);
    for (int i = 0; i < count; ++i) {
        page += pieces[rng() % std::size(pieces)];
        page += breaks[rng() % std::size(breaks)];
    }
    // Every generated page ends its script with vqm_em(); only half of them get a line break after
    // it.
    page += "vqm_em();</script>";
    if (rng() % 2) page += "\r\n";
    // sizeof counts the terminating NUL, so subtracting one keeps the leading NUL and drops only
    // the terminator. Building the string from pointer and length keeps the bytes after the
    // embedded NUL, which a plain const char* constructor would cut off.
    static constexpr char kBehindNul[] = "\0\r\nvqm_em();\nbehind the NUL";
    if (rng() % 4 == 0) page += std::string(kBehindNul, sizeof kBehindNul - 1);
    return page;
}

// Each test gets a fresh TempDir; SetUp copies the binary at HC_CLI_PATH into it and marks the
// copy executable, so every run uses that copy.
class DiffPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = dir / "prog/html-convertor-cli";
        WriteFile(program, ReadFile(HC_CLI_PATH));
        ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    }

    // The site: the batch command's fixture pages, their variants with line
    // feeds only, without a last line break and with a NUL tail, and
    // generated pages.
    void MakeSite(const std::string& root)
    {
        for (const char* name : kFixtures) {
            const std::string page = Fixture(name);
            WriteFile(root + "/" + name, page);
            WriteFile(root + "/lf/" + name, Replaced(page, "\r\n", "\n"));
            // find_last_not_of trims the trailing run of CR and LF bytes; for a page made only of
            // breaks it returns npos, and npos + 1 wraps to 0, giving an empty page.
            WriteFile(root + "/no_last_break/" + name, page.substr(0, page.find_last_not_of("\r\n") + 1));
            // The explicit length 7 keeps "tail\r\n" behind the NUL.
            WriteFile(root + "/nul/" + name, page + std::string("\0tail\r\n", 7));
        }
        // The fixed seed makes every MakeSite call write identical generated pages, so the preview
        // and real sites start out byte for byte the same.
        std::mt19937 rng(4242);
        for (int i = 0; i < 40; ++i)
            WriteFile(root + "/gen/page" + std::to_string(i) + ".htm", RandomPage(rng));
    }

    // The batch command run from inside folder.
    childprocess::Result RunIn(const std::string& folder, std::vector<std::string> arguments) const
    {
        // In the sh -c script, $0 is the folder and "$@" is the program with its arguments. exec
        // makes the shell's exit code the program's own, and the quoting keeps folders with spaces
        // intact.
        std::vector<std::string> shell = {"-c", "cd \"$0\" && exec \"$@\"", folder, program};
        shell.insert(shell.end(), arguments.begin(), arguments.end());
        const childprocess::Result run = childprocess::Run("/bin/sh", shell);
        // EXPECT rather than ASSERT because the helper returns a value; a run that did not finish
        // is still returned to the caller.
        EXPECT_TRUE(run.finished);
        return run;
    }

    // Every file below folder with its bytes.
    static std::map<std::string, std::string> Contents(const std::string& folder)
    {
        std::map<std::string, std::string> files;
        // Keyed by relative path, so comparing two maps also catches files that were added or
        // removed, whatever order the snapshot lists them in.
        for (const auto& file : testfiles::Snapshot(folder)) files[file.relativePath] = file.bytes;
        return files;
    }

    TempDir dir;
    std::string program;
};

// Each round builds its own preview and real site. The first round names the whole site as ".";
// the second mixes a folder, a single page and the folder of NUL-tailed pages.
TEST_F(DiffPreviewTest, PatchWithTheDiffGivesWhatTheRunWrites)
{
    // Pages named one by one and whole folders ("." makes "./" names).
    const std::vector<std::vector<std::string>> rounds = {{"."}, {"gen", "lf/release5_menu.htm", "nul"}};
    for (std::size_t round = 0; round < rounds.size(); ++round) {
        const std::vector<std::string>& paths = rounds[round];
        SCOPED_TRACE(paths.front());
        const std::string preview = dir / ("preview" + std::to_string(round));
        const std::string real = dir / ("real" + std::to_string(round));
        MakeSite(preview);
        MakeSite(real);
        // Taken before the preview so the next checks can prove that --diff left every file
        // untouched.
        const auto before = Contents(preview);

        std::vector<std::string> arguments = {"--diff", "--no-copy-support", "--code-page", "936"};
        arguments.insert(arguments.end(), paths.begin(), paths.end());
        const childprocess::Result diff = RunIn(preview, arguments);
        EXPECT_EQ(diff.exitCode, 0) << diff.err;
        EXPECT_EQ(Contents(preview), before) << "a preview writes nothing";
        // rfind(prefix, 0) == 0 tests whether the output starts with prefix.
        EXPECT_EQ(diff.out.rfind("--- a/", 0), 0u) << diff.out.substr(0, 200);
        EXPECT_EQ(diff.out.find("\033["), std::string::npos) << "no colour for a pipe";
        EXPECT_NE(diff.err.find("release5_menu.htm\t"), std::string::npos) << "page lines go to stderr";

        std::vector<std::string> run = {"--no-backup", "--no-copy-support", "--code-page", "936"};
        run.insert(run.end(), paths.begin(), paths.end());
        RunIn(real, run);
        // If the real run changed nothing, the final comparison would pass even with an empty
        // diff.
        ASSERT_NE(Contents(real), before);

        WriteFile(dir / "site.diff", diff.out);
        // -p1 strips the a/ and b/ prefixes, and --binary keeps CR bytes as they are. The diff is
        // written to dir, the parent of preview, hence "../site.diff".
        const std::string command =
            "cd '" + preview + "' && patch -p1 --binary -s -f < ../site.diff > ../patch.log 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(dir / "patch.log");
        EXPECT_EQ(Contents(preview), Contents(real));
    }
}

TEST_F(DiffPreviewTest, EveryNameSurvivesPatchAndGitApply)
{
    struct Case {
        const char* what;
        std::string name;
        // Expected header names follow one rule: a name with a space is only quoted, while a tab,
        // line feed, backslash or quote is escaped inside quotes, and bytes above 0x7F become
        // three-digit octal escapes.
        std::string header;  // the "--- " line's name
    };
    const std::vector<Case> cases = {
        {"plain", "plain.htm", "a/d/plain.htm"},
        {"space", "with space.htm", "\"a/d/with space.htm\""},
        {"tab", "tab\there.htm", "\"a/d/tab\\there.htm\""},
        {"line break", "line\nbreak.htm", "\"a/d/line\\nbreak.htm\""},
        {"backslash", "back\\slash.htm", "\"a/d/back\\\\slash.htm\""},
        {"quote", "say \"hi\".htm", "\"a/d/say \\\"hi\\\".htm\""},
        {"GBK bytes", "\xD6\xD0\xCE\xC4.htm", "\"a/d/\\326\\320\\316\\304.htm\""},
    };
    // Each tool gets its own pair of sites, so patching with one tool cannot disturb the other's
    // comparison.
    for (const char* tool : {"patch", "git"}) {
        const std::string preview = dir / (std::string("preview-") + tool);
        const std::string real = dir / (std::string("real-") + tool);
        for (const Case& c : cases) {
            WriteFile(preview + "/d/" + c.name, Fixture("release5_menu.htm"));
            WriteFile(real + "/d/" + c.name, Fixture("release5_menu.htm"));
        }
        const auto before = Contents(preview);
        const childprocess::Result diff = RunIn(preview, {"--diff", "--no-copy-support", "d"});
        ASSERT_EQ(diff.exitCode, 0) << diff.err;
        EXPECT_EQ(Contents(preview), before);
        // Prefixing a line feed lets a header at the very start of the output match the same
        // "\n--- " pattern as later ones.
        for (const Case& c : cases)
            EXPECT_NE(("\n" + diff.out).find("\n--- " + c.header + "\n"), std::string::npos)
                << c.what << "\n" << diff.out.substr(0, 400);
        RunIn(real, {"--no-backup", "--no-copy-support", "d"});
        WriteFile(dir / "names.diff", diff.out);
        const std::string command = std::string(tool) == "patch"
                                        ? "cd '" + preview + "' && patch -p1 --binary -f < ../names.diff > ../apply.log 2>&1"
                                        : "cd '" + preview + "' && git apply --unsafe-paths ../names.diff > ../apply.log 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << tool << ": " << ReadFile(dir / "apply.log");
        EXPECT_EQ(Contents(preview), Contents(real)) << tool;
    }
}

TEST_F(DiffPreviewTest, HeadersContextAndColour)
{
    const std::string site = dir / "site";
    WriteFile(site + "/index.htm", Fixture("release5_menu.htm"));
    WriteFile(site + "/plain.htm", Fixture("plain_page.htm"));

    // Run from the temporary folder with absolute paths, so the headers must show each path with
    // its leading slash dropped after "a/" and "b/".
    const childprocess::Result absolute = RunIn(
        dir.path(), {"--diff", "--no-copy-support", "-U", "0", site + "/index.htm", site + "/plain.htm"});
    EXPECT_EQ(absolute.exitCode, 0) << absolute.err;
    const std::string name = site.substr(1) + "/index.htm";
    // With -U 0 a single changed line has no context, so the hunk header is "@@ -4 +4 @@", the
    // count of one left out.
    EXPECT_EQ(absolute.out.rfind("--- a/" + name + "\n+++ b/" + name + "\n@@ -4 +4 @@\n", 0), 0u)
        << absolute.out;
    // plain.htm is named on the command line but is unchanged, so its name must appear nowhere in
    // stdout.
    EXPECT_EQ(absolute.out.find("plain.htm"), std::string::npos) << "a page that does not change has no diff";

    const childprocess::Result context = RunIn(site, {"--diff", "--no-copy-support", "-U", "1", "index.htm"});
    EXPECT_EQ(context.out.rfind("--- a/index.htm\n+++ b/index.htm\n@@ -3,3 +3,3 @@\n", 0), 0u) << context.out;

    const childprocess::Result colour =
        RunIn(site, {"--diff", "--no-copy-support", "--color=always", "index.htm"});
    // Forced colour makes the header bold and the hunk header cyan.
    EXPECT_EQ(colour.out.rfind("\033[1m--- a/index.htm\033[m\n", 0), 0u) << colour.out;
    EXPECT_NE(colour.out.find("\033[36m@@ "), std::string::npos);
    const childprocess::Result never =
        RunIn(site, {"--diff", "--no-copy-support", "--color", "never", "index.htm"});
    // "--color never" as two arguments must match the default output, since stdout is a pipe here.
    EXPECT_EQ(never.out, RunIn(site, {"--diff", "--no-copy-support", "index.htm"}).out);
    EXPECT_EQ(never.out.find('\033'), std::string::npos);

    // A context count that is not a number and an unknown colour mode are usage errors: exit code
    // 2 and nothing on stdout.
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"--diff", "-U", "x", "index.htm"},
                                                {"--diff", "--color=sometimes", "index.htm"}}) {
        const childprocess::Result usage = RunIn(site, bad);
        EXPECT_EQ(usage.exitCode, 2) << bad[1];
        EXPECT_TRUE(usage.out.empty()) << bad[1];
    }
}

// Decodes base64 by shifting six bits per character into bits and emitting the top byte once eight
// or more are pending; it stops at the first character outside the alphabet, such as "=" padding.
// For "TWE=": T and W give 1238 with 12 bits, so 1238 >> 4 = 77 ('M'); E adds 4 bits, (79236 >> 2)
// & 0xFF = 97 ('a'); "=" stops, giving "Ma".
std::string FromBase64(const std::string& text)
{
    std::string out;
    unsigned int bits = 0;
    int count = 0;
    for (char c : text) {
        const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        const std::size_t value = digits.find(c);
        if (value == std::string::npos) break;
        // Bits shifted out of the top of the unsigned value are lost, which is harmless since only
        // the low count + 8 bits are ever read.
        bits = bits << 6 | static_cast<unsigned int>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return out;
}

TEST_F(DiffPreviewTest, JsonListsEachConvertedPagesEdits)
{
    const std::string preview = dir / "preview";
    const std::string real = dir / "real";
    MakeSite(preview);
    MakeSite(real);
    const childprocess::Result run =
        RunIn(preview, {"--diff", "--json", "--no-copy-support", "--code-page", "936", "."});
    RunIn(real, {"--no-backup", "--no-copy-support", "--code-page", "936", "."});
    // With exceptions off, bad JSON parses to a discarded value rather than throwing, and the
    // is_object check below reports it.
    const Json report = Json::parse(run.out, nullptr, false);
    ASSERT_TRUE(report.is_object()) << run.out.substr(0, 300);
    EXPECT_EQ(report["dryRun"], true);
    int converted = 0, encoded = 0;
    for (const Json& file : report["files"]) {
        const std::string path = file["path"].get<std::string>();
        // Pages that were not converted must carry no edits at all.
        if (file["result"] != "Converted") {
            EXPECT_FALSE(file.contains("edits")) << path;
            continue;
        }
        ++converted;
        ASSERT_TRUE(file["edits"].is_array()) << path;
        // Edits are rebuilt against the untouched preview bytes. Offsets must rise and edits must
        // not overlap; for offset 10, length 3 and text "xy", out receives bytes 0 to 9 plus "xy",
        // and copying resumes at 13.
        std::string bytes = ReadFile(preview + "/" + path);
        std::string out;
        std::size_t at = 0;
        for (const Json& edit : file["edits"]) {
            const std::size_t offset = edit["offset"].get<std::size_t>();
            const std::size_t length = edit["length"].get<std::size_t>();
            // An edit without a base64 field carries its text as plain JSON text.
            const bool base64 = edit.value("base64", false);
            encoded += base64;
            ASSERT_GE(offset, at) << path;
            out += bytes.substr(at, offset - at);
            out += base64 ? FromBase64(edit["text"].get<std::string>()) : edit["text"].get<std::string>();
            at = offset + length;
        }
        out += bytes.substr(at);
        EXPECT_EQ(out, ReadFile(real + "/" + path)) << path;
    }
    // The site holds 64 pages, six fixtures in four copies each plus 40 generated ones, so most of
    // them must convert.
    EXPECT_GT(converted, 30);
    // At least one edit must come base64-encoded, because a GBK caption is not valid UTF-8 and
    // cannot go into a JSON string as it is.
    EXPECT_GT(encoded, 0) << "a GBK caption is no UTF-8";
}

}  // namespace
