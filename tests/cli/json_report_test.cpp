// The JSON report's page entries are written straight into one buffer; they
// must come out exactly as the JSON library prints the same values, so that
// the report reads the same whatever writes it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/batch_report.h"

namespace {

using engine::CodePageSource;
using engine::ConvertResult;
using nlohmann::json;

// The library's own printing of the report it reads back: keys in byte
// order, four spaces a level, strings escaped its way.
std::string Reprinted(const std::string& report)
{
    return json::parse(report).dump(4, ' ', false, json::error_handler_t::replace) + "\n";
}

struct Page {
    Page() = default;
    Page(std::string path_, ConvertResult result_, CodePageSource source_ = CodePageSource::Locale,
         std::string supportFolder_ = {})
        : path(std::move(path_)), result(result_), source(source_), supportFolder(std::move(supportFolder_))
    {
    }
    std::string path;
    ConvertResult result = ConvertResult::Failed;
    CodePageSource source = CodePageSource::Locale;
    std::string supportFolder;
    std::vector<core::FileError> errors;
    engine::DeclineReason decline = engine::DeclineReason::None;
    engine::EditList edits;
};

cli::BatchReport ReportOf(const std::vector<Page>& pages)
{
    cli::BatchReport report;
    for (const Page& page : pages) report.list.Add(page.path);
    report.run.outcomes.resize(pages.size());
    report.run.reached.assign(pages.size(), 1);
    report.edits.resize(pages.size());
    for (std::size_t i = 0; i < pages.size(); ++i) {
        core::PageOutcome& outcome = report.run.outcomes[i];
        outcome.result = pages[i].result;
        outcome.encoding = {pages[i].source == CodePageSource::Forced ? 936 : 65001, pages[i].source};
        outcome.supportFolder = pages[i].supportFolder;
        outcome.errors = pages[i].errors;
        outcome.decline = pages[i].decline;
        report.edits[i] = pages[i].edits;
        report.run.tally.Count(pages[i].result);
    }
    report.run.supportFolders = {"site/menu/"};
    return report;
}

TEST(JsonReport, PageEntriesAreWhatTheLibraryPrints)
{
    std::vector<Page> pages(6);
    pages[0] = Page{"site/plain.htm", ConvertResult::NothingToConvert};
    pages[1] = Page{"site/menu.htm", ConvertResult::Converted, CodePageSource::Declared, "site/menu/"};
    pages[1].edits = {{10, 3, "vqmenu"}, {40, 0, "\xd6\xd0\xce\xc4"}, {50, 2, "tab\there \"q\" \\ \x01"}};
    // Names with every byte the writer escapes, and one that is no UTF-8.
    pages[2] = Page{"site/ctl\x01\x1f\x7fq\"b\\\\\t\n\r\b\f.htm", ConvertResult::Converted,
                    CodePageSource::Forced, "site/./menu/"};
    pages[3] = Page{"site/gbk\xd6\xd0.htm", ConvertResult::InvalidCode};
    pages[3].decline = engine::DeclineReason::ScriptWouldBreak;
    pages[4] = Page{"site/中文/页面.htm", ConvertResult::Failed, CodePageSource::None};
    pages[4].errors = {{engine::FileErrorKind::SharingViolation, "site/中文/页面.htm", {}},
                       {engine::FileErrorKind::DiskFull, "site/中文/页面.htm", "site/中文/页面.htm.bak"}};
    // A support folder that names no folder below the page: null.
    pages[5] = Page{"site/root.htm", ConvertResult::Converted, CodePageSource::Locale, "//cdn/js/"};
    const cli::BatchReport report = ReportOf(pages);
    for (const bool dryRun : {true, false})
        for (const bool withEdits : {false, true}) {
            const std::string text = cli::JsonReport(report, dryRun, withEdits);
            ASSERT_EQ(text, Reprinted(text)) << dryRun << withEdits;
            const json root = json::parse(text);
            const json& files = root["files"];
            ASSERT_EQ(files.size(), pages.size());
            EXPECT_EQ(files[2]["path"], "site/ctl\x01\x1f\x7fq\"b\\\\\t\n\r\b\f.htm");
            EXPECT_EQ(files[2]["supportFolder"], "site/menu/");
            EXPECT_EQ(files[2]["codePage"], 936);
            EXPECT_EQ(files[2]["codePageSource"], "forced");
            EXPECT_FALSE(files[2].contains("pathBase64"));
            EXPECT_EQ(files[3]["pathBase64"], "c2l0ZS9nYmvW0C5odG0=");
            EXPECT_EQ(files[3]["reason"], "ScriptWouldBreak");
            EXPECT_TRUE(files[4]["codePage"].is_null());
            EXPECT_TRUE(files[4]["codePageSource"].is_null());
            EXPECT_EQ(files[4]["errors"].size(), 2u);
            EXPECT_TRUE(files[5]["supportFolder"].is_null());
            EXPECT_EQ(files[1].contains("edits"), withEdits);
            if (withEdits) {
                EXPECT_EQ(files[1]["edits"].size(), 3u);
                EXPECT_EQ(files[1]["edits"][1]["base64"], true);
                EXPECT_TRUE(files[2]["edits"].empty());
                EXPECT_FALSE(files[0].contains("edits"));
            }
            EXPECT_EQ(root["dryRun"], dryRun);
        }
}

TEST(JsonReport, ARunThatReachedNoPageListsNone)
{
    cli::BatchReport report = ReportOf({Page{"site/a.htm", ConvertResult::Converted}});
    report.run.reached.assign(1, 0);  // stopped before its first page
    const std::string text = cli::JsonReport(report, true);
    EXPECT_EQ(text, Reprinted(text));
    EXPECT_NE(text.find("\n    \"files\": [],\n"), std::string::npos) << text;
}

}  // namespace

// A report larger than the pieces it is written in (about a megabyte) reads
// the same as one printed whole.
TEST(JsonReport, ALargeReportIsWrittenInPiecesThatJoinUp)
{
    std::vector<Page> pages;
    for (int i = 0; i < 12000; ++i)
        pages.emplace_back("site/folder" + std::to_string(i / 100) + "/page" + std::to_string(i) + ".htm",
                           i % 7 == 0 ? ConvertResult::Converted : ConvertResult::NothingToConvert,
                           CodePageSource::Locale, "site/menu/");
    const std::string text = cli::JsonReport(ReportOf(pages), true);
    ASSERT_GT(text.size(), 2u << 20);
    EXPECT_EQ(text, Reprinted(text));
    EXPECT_EQ(json::parse(text)["files"][11999]["path"], "site/folder119/page11999.htm");
}
