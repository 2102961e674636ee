// The conversion run and the summary, driven as a user drives the wizard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

#include "resources/strings.h"
#include "run/page_convert.h"
#include "run/page_finished.h"
#include "core/support_files.h"
#include "selection/file_list_model.h"
#include "support/fixture_site.h"
#include "support/wizard_driver.h"
#include "wizard/modal_seam.h"
#include "wizard/page_settings.h"
#include "wizard/preferences.h"
#include "wizard/sheet.h"
#include "wizard/static_label.h"

namespace {

using driver::AskedIds;
using driver::WizardTest;

QString Text(int id)
{
    return QString::fromUtf8(strings::Load(id));
}

std::vector<std::string> Folders(CSheet* sheet)
{
    return sheet->supportFolders.folders();
}

class RunTest : public WizardTest {};

// One page of every outcome, the missing one retried once and then ignored;
// then the copy and the summary with the files of each row.
TEST_F(RunTest, RunsEveryOutcomeAndReportsIt)
{
    fixture::Site site;
    ASSERT_TRUE(site.ok());
    const QStringList pages = site.Pages();
    const QString missing = site.Path("site/missing.htm");
    fixture::WriteFile(missing, fixture::PlainPage());  // listed, then gone before the run
    const std::string indexBefore = fixture::ReadFile(site.Path("site/index.htm"));
    const std::string lockedBefore = fixture::ReadFile(site.Path("site/locked.htm"));

    CSheet* sheet = driver::StartWizard(site);
    driver::AddFilesThroughDialog(sheet, pages);
    ASSERT_EQ(sheet->Files().Count(), pages.size());
    QFile::remove(missing);
    // Not found (OK), Retry, not found again (OK), Ignore.
    seam::test::PushAnswers({seam::IdOk, seam::IdRetry, seam::IdOk, seam::IdIgnore});
    driver::GoToConvertPage(sheet);
    EXPECT_EQ(sheet->WizardButtons(), 0u) << "no Back and no Next while the run is under way";
    ASSERT_TRUE(driver::WaitForRun(sheet));

    struct Expected {
        const char* page;
        engine::ConvertResult result;
        int statusId;
    };
    const Expected expected[] = {
        {"index.htm", engine::ConvertResult::Converted, 121},
        {"plain.htm", engine::ConvertResult::NothingToConvert, 123},
        {"old.htm", engine::ConvertResult::OlderThan40, 124},
        {"invalid.htm", engine::ConvertResult::InvalidCode, 125},
        {"locked.htm", engine::ConvertResult::ReadOnlySkipped, 126},
        {"missing.htm", engine::ConvertResult::Failed, 120},
        {"today.htm", engine::ConvertResult::Converted, 121},
    };
    const selection::FileListModel& files = sheet->Files();
    for (int row = 0; row < files.Count(); ++row) {
        SCOPED_TRACE(expected[row].page);
        EXPECT_TRUE(files.Path(row).endsWith(QLatin1String(expected[row].page)));
        EXPECT_EQ(files.Result(row), engine::ToInt(expected[row].result));
        EXPECT_EQ(files.Status(row), Text(expected[row].statusId));
    }

    const RunTally& tally = sheet->runTally;
    EXPECT_EQ(tally.totalFiles, 7);
    EXPECT_EQ(tally.convertedFiles, 2);
    EXPECT_EQ(tally.olderThan40Files, 1);
    EXPECT_EQ(tally.failedFiles, 2);
    EXPECT_EQ(tally.nothingToConvertFiles, 1);
    EXPECT_EQ(tally.invalidCodeFiles, 1);

    // The file error is shown by the engine's sink, then the run's question.
    EXPECT_EQ(AskedIds(), (std::vector<int>{61858, 202, 61858, 202}));
    const seam::test::AskedMessage& question = seam::test::Messages()[1];
    EXPECT_EQ(question.style, unsigned(seam::MbAbortRetryIgnore | seam::MbIconError));
    EXPECT_TRUE(question.text.contains(missing));
    EXPECT_TRUE(seam::test::Messages()[0].text.contains(missing));

    // Converted pages are rewritten with a backup; the read-only one is left alone.
    const std::string indexAfter = fixture::ReadFile(site.Path("site/index.htm"));
    EXPECT_NE(indexAfter.find("vqmenu.js"), std::string::npos);
    EXPECT_NE(indexAfter.find(",640,"), std::string::npos);
    EXPECT_EQ(fixture::ReadFile(site.Path("site/index.htm.bak")), indexBefore);
    EXPECT_EQ(fixture::ReadFile(site.Path("site/locked.htm")), lockedBefore);
    EXPECT_TRUE(fixture::IsReadOnly(site.Path("site/locked.htm")));

    // The runtime of news/today.htm lives in ../menu/: collected as site/menu/.
    EXPECT_EQ(Folders(sheet), (std::vector<std::string>{site.Path("site/").toStdString(),
                                                        site.Path("site/menu/").toStdString()}));

    CPageConvert* convert = sheet->PageConvert();
    EXPECT_EQ(convert->progressBar()->maximum(), 7);
    EXPECT_EQ(convert->progressBar()->value(), 7);
    EXPECT_FALSE(convert->progressBar()->isVisible());
    EXPECT_TRUE(convert->doneNote()->isVisible());
    EXPECT_EQ(sheet->WizardButtons(), unsigned(CSheet::kWizNext));

    // A read-only copy of a runtime file in a target folder is replaced.
    fixture::WriteFile(site.Path("site/vqmenu.js"), "old runtime\n");
    fixture::MakeReadOnly(site.Path("site/vqmenu.js"));

    sheet->NextButton()->click();
    ASSERT_EQ(sheet->currentId(), CSheet::kPageCopySupportFiles);
    sheet->NextButton()->click();
    ASSERT_EQ(sheet->currentId(), CSheet::kPageFinished);
    for (const char* folder : {"site/", "site/menu/"}) {
        for (const char* name : core::SupportFileNames) {
            EXPECT_EQ(fixture::ReadFile(site.Path(folder) + QLatin1String(name)),
                      fixture::Site::StandInText(name))
                << folder << name;
        }
    }
    EXPECT_EQ(AskedIds().size(), 4u) << "every copy succeeded";

    CPageFinished* finished = sheet->PageFinished();
    struct Row {
        CPageFinished::Row row;
        const char* count;
        QStringList listed;
    };
    const Row rows[] = {
        {CPageFinished::kTotal, "7", pages},
        {CPageFinished::kConverted, "2", {pages[0], pages[6]}},
        {CPageFinished::kOlderThan40, "1", {pages[2]}},
        {CPageFinished::kFailed, "2", {pages[4], pages[5]}},
        {CPageFinished::kNothingToConvert, "1", {pages[1]}},
        {CPageFinished::kInvalidCode, "1", {pages[3]}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.row);
        EXPECT_EQ(finished->CountLabel(row.row)->text(), QLatin1String(row.count));
        EXPECT_EQ(finished->Link(row.row)->text(), QString::fromUtf8("查看详细信息"));
        driver::CapturedList captured;
        driver::CaptureNextFileList(&captured);
        QTest::mouseClick(finished->Link(row.row), Qt::LeftButton);
        EXPECT_TRUE(captured.shown);
        EXPECT_EQ(captured.paths, row.listed);
    }
    EXPECT_EQ(seam::test::ModalDialogs().size(), 6u);
    EXPECT_EQ(seam::test::ModalDialogs().back(), QString::fromUtf8("查看文件"));

    // Finish only; Cancel is disabled.
    EXPECT_EQ(sheet->WizardButtons(), unsigned(CSheet::kWizFinish));
    EXPECT_TRUE(sheet->FinishButton()->isVisible());
    EXPECT_TRUE(sheet->FinishButton()->isEnabled());
    EXPECT_FALSE(sheet->BackButton()->isEnabled());
    EXPECT_FALSE(sheet->CancelButton()->isEnabled());
    sheet->FinishButton()->click();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
}

// Retry converts the same file again; when it then succeeds, nothing is
// counted for the failed attempt.
TEST_F(RunTest, RetryConvertsTheSameFileAgain)
{
    fixture::Site site;
    const QString page = site.Path("site/late.htm");
    fixture::WriteFile(page, fixture::ConvertiblePage());
    CSheet* sheet = driver::StartWizard(site);
    driver::AddFilesThroughDialog(sheet, {page});
    QFile::remove(page);

    int attempts = 0;
    QObject::connect(sheet->PageConvert(), &CPageConvert::FileStarted, [&](int row) {
        EXPECT_EQ(row, 0);
        // The user puts the file back before answering Retry.
        if (++attempts == 2) fixture::WriteFile(page, fixture::ConvertiblePage());
    });
    seam::test::PushAnswers({seam::IdOk, seam::IdRetry});
    driver::GoToConvertPage(sheet);
    ASSERT_TRUE(driver::WaitForRun(sheet));

    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(AskedIds(), (std::vector<int>{61858, 202}));
    EXPECT_EQ(sheet->Files().Result(0), engine::ToInt(engine::ConvertResult::Converted));
    EXPECT_EQ(sheet->runTally.failedFiles, 0);
    EXPECT_EQ(sheet->runTally.convertedFiles, 1);
    EXPECT_EQ(sheet->PageConvert()->progressBar()->value(), 1);
}

// Abort on message 202 does not stop the run: the file counts as failed.
TEST_F(RunTest, AbortOnAFailedFileGoesOnWithTheNext)
{
    fixture::Site site;
    const QStringList pages = {site.Path("site/gone.htm"), site.Path("site/plain.htm")};
    fixture::WriteFile(pages[0], fixture::PlainPage());
    CSheet* sheet = driver::StartWizard(site);
    driver::AddFilesThroughDialog(sheet, pages);
    QFile::remove(pages[0]);
    seam::test::PushAnswers({seam::IdOk, seam::IdAbort});
    driver::GoToConvertPage(sheet);
    ASSERT_TRUE(driver::WaitForRun(sheet));
    EXPECT_EQ(sheet->runTally.failedFiles, 1);
    EXPECT_EQ(sheet->runTally.nothingToConvertFiles, 1);
    EXPECT_EQ(sheet->Files().Status(1), Text(123));
}

// A read-only page with "Skip readonly" on: no message, counted as failed, no
// folder; Next goes straight to the finished page.
TEST_F(RunTest, ReadOnlyPageIsSkippedAndNextSkipsTheCopyPage)
{
    fixture::Site site;
    CSheet* sheet = driver::RunWizard(site, {site.Path("site/locked.htm")});
    EXPECT_TRUE(seam::test::Messages().empty());
    EXPECT_EQ(sheet->Files().Status(0), Text(126));
    EXPECT_EQ(sheet->runTally.failedFiles, 1);
    EXPECT_TRUE(Folders(sheet).empty());
    EXPECT_FALSE(sheet->BackButton()->isEnabled());
    sheet->NextButton()->click();
    EXPECT_EQ(sheet->currentId(), CSheet::kPageFinished);
    EXPECT_EQ(sheet->WizardButtons(), unsigned(CSheet::kWizFinish));
    EXPECT_EQ(sheet->PageFinished()->CountLabel(CPageFinished::kFailed)->text(), QLatin1String("1"));
}

// The settings page's options reach the engine: with "Skip readonly" off the
// read-only page converts and is read-only again afterwards.
TEST_F(RunTest, OptionsFromTheSettingsPageReachTheEngine)
{
    fixture::Site site;
    CSheet* sheet = driver::StartWizard(site);
    driver::AddFilesThroughDialog(sheet, {site.Path("site/locked.htm")});
    sheet->NextButton()->click();
    ASSERT_EQ(sheet->currentId(), CSheet::kPageSettings);
    sheet->PageSettings()->SkipReadOnlyBox()->setChecked(false);
    sheet->PageSettings()->BackupBox()->setChecked(false);
    sheet->NextButton()->click();
    ASSERT_TRUE(driver::WaitForRun(sheet));
    EXPECT_EQ(sheet->Files().Result(0), engine::ToInt(engine::ConvertResult::Converted));
    EXPECT_TRUE(fixture::IsReadOnly(site.Path("site/locked.htm")));
    EXPECT_FALSE(QFile::exists(site.Path("site/locked.htm.bak")));
}

// The "Code page" preference decides how the caption search treats lead
// bytes: under GBK the "&" behind 0x81 is the second byte of a character.
struct CodePageCase {
    const char* name;
    int codePage;
    const char* expectedCaption;
};

class CodePageTest : public WizardTest, public ::testing::WithParamInterface<CodePageCase> {};

TEST_P(CodePageTest, PreferenceReachesTheEngine)
{
    fixture::Site site;
    const QString page = site.Path("site/gbk.htm");
    std::string text = fixture::ConvertiblePage();
    const std::string plainCaption = "\"News &amp; Events\"";
    text.replace(text.find(plainCaption), plainCaption.size(), "\"\x81&amp;x\"");
    fixture::WriteFile(page, text);
    prefs::WriteInt(prefs::Key::CodePage, GetParam().codePage);
    CSheet* sheet = driver::RunWizard(site, {page});
    EXPECT_EQ(sheet->Files().Result(0), engine::ToInt(engine::ConvertResult::Converted));
    EXPECT_NE(fixture::ReadFile(page).find(GetParam().expectedCaption), std::string::npos)
        << fixture::ReadFile(page);
}

INSTANTIATE_TEST_SUITE_P(CodePages, CodePageTest,
                         ::testing::Values(CodePageCase{"Gbk_keeps_the_trail_byte_ampersand", 936,
                                                        "\"\x81&amp;x\""},
                                           CodePageCase{"SingleByte_decodes_it", 1252, "\"\x81&x\""}),
                         [](const ::testing::TestParamInfo<CodePageCase>& info) { return info.param.name; });

// Cancel while files are being converted asks message 203: No goes on, Yes
// stops before the next file and closes the wizard.
struct CancelCase {
    const char* name;
    int answer;
    int processed;  // entries that received a result
    bool wizardOpen;
};

class CancelDuringRunTest : public WizardTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelDuringRunTest, AsksAndActsOnTheAnswer)
{
    const CancelCase& c = GetParam();
    fixture::Site site;
    QStringList pages;
    for (int i = 0; i < 4; ++i) {
        pages << site.Path(QStringLiteral("site/p%1.htm").arg(i));
        fixture::WriteFile(pages.last(), fixture::PlainPage());
    }
    CSheet* sheet = driver::StartWizard(site);
    driver::AddFilesThroughDialog(sheet, pages);
    // The user presses Cancel while the second file is converted; the click
    // is handled before the third.
    QObject::connect(sheet->PageConvert(), &CPageConvert::FileStarted, sheet, [sheet](int row) {
        if (row == 1) QTimer::singleShot(0, sheet, [sheet] { sheet->CancelButton()->click(); });
    });
    seam::test::PushAnswer(c.answer);
    driver::GoToConvertPage(sheet);
    ASSERT_TRUE(driver::WaitForRun(sheet));

    EXPECT_EQ(AskedIds(), std::vector<int>{203});
    EXPECT_EQ(seam::test::Messages()[0].style, unsigned(seam::MbYesNo | seam::MbIconQuestion));
    EXPECT_EQ(seam::test::Messages()[0].text, Text(203));
    const selection::FileListModel& files = sheet->Files();
    for (int row = 0; row < files.Count(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(files.Result(row) != 0, row < c.processed);
        EXPECT_EQ(files.Status(row).isEmpty(), row >= c.processed);
    }
    EXPECT_EQ(sheet->runTally.totalFiles, 4);
    EXPECT_EQ(sheet->runTally.nothingToConvertFiles, c.processed);
    EXPECT_EQ(sheet->isVisible(), c.wizardOpen);
    EXPECT_FALSE(sheet->PageConvert()->progressBar()->isVisibleTo(sheet->PageConvert()));
    EXPECT_TRUE(sheet->PageConvert()->doneNote()->isVisibleTo(sheet->PageConvert()));
    if (!c.wizardOpen) {
        EXPECT_EQ(sheet->result(), QDialog::Rejected);
        // The options are stored however the wizard ended.
        DestroySheet();
        EXPECT_TRUE(prefs::Contains(prefs::Key::Backup));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, CancelDuringRunTest,
                         ::testing::Values(CancelCase{"No_goes_on", seam::IdNo, 4, true},
                                           CancelCase{"Yes_stops_before_the_next_file", seam::IdYes, 2,
                                                      false}),
                         [](const ::testing::TestParamInfo<CancelCase>& info) { return info.param.name; });

TEST_F(RunTest, CancelAfterTheRunClosesWithoutAsking)
{
    fixture::Site site;
    CSheet* sheet = driver::RunWizard(site, {site.Path("site/plain.htm")});
    sheet->CancelButton()->click();
    EXPECT_TRUE(seam::test::Messages().empty());
    EXPECT_FALSE(sheet->isVisible());
}

// Back from the copy page shows the finished run; nothing is converted again
// and Back is still not offered.
TEST_F(RunTest, ComingBackShowsTheFinishedRun)
{
    fixture::Site site;
    CSheet* sheet = driver::StartWizard(site);
    driver::AddFilesThroughDialog(sheet, {site.Path("site/index.htm")});
    int started = 0;
    QObject::connect(sheet->PageConvert(), &CPageConvert::FileStarted, [&started] { ++started; });
    driver::GoToConvertPage(sheet);
    ASSERT_TRUE(driver::WaitForRun(sheet));
    const std::string converted = fixture::ReadFile(site.Path("site/index.htm"));
    sheet->NextButton()->click();
    ASSERT_EQ(sheet->currentId(), CSheet::kPageCopySupportFiles);
    EXPECT_TRUE(sheet->BackButton()->isEnabled());
    sheet->BackButton()->click();
    ASSERT_EQ(sheet->currentId(), CSheet::kPageConvert);
    QTest::qWait(20);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(fixture::ReadFile(site.Path("site/index.htm")), converted);
    EXPECT_EQ(sheet->Files().Status(0), Text(121));
    EXPECT_TRUE(sheet->PageConvert()->doneNote()->isVisible());
    EXPECT_EQ(sheet->WizardButtons(), unsigned(CSheet::kWizNext));
    sheet->NextButton()->click();
    EXPECT_EQ(sheet->currentId(), CSheet::kPageCopySupportFiles);
}

// The bar holds the full count: no 16-bit wrap at 65,536 files.
TEST_F(RunTest, ProgressRangeHoldsMoreThan65535Files)
{
    fixture::Site site;
    QStringList paths;
    constexpr int kCount = 70000;
    paths.reserve(kCount);
    for (int i = 0; i < kCount; ++i) paths << site.Path(QStringLiteral("site/none/%1.htm").arg(i));
    CSheet* sheet = driver::StartWizard(site);
    driver::AddFilesThroughDialog(sheet, paths);
    ASSERT_EQ(sheet->Files().Count(), kCount);
    driver::GoToConvertPage(sheet);
    EXPECT_EQ(sheet->PageConvert()->progressBar()->maximum(), kCount);
    EXPECT_EQ(sheet->runTally.totalFiles, kCount);
    // Cancel before the first file: not running yet, so no question.
    sheet->CancelButton()->click();
    ASSERT_TRUE(driver::WaitForRun(sheet));
    EXPECT_EQ(sheet->Files().Result(0), 0);
    EXPECT_TRUE(seam::test::Messages().empty());
}

// A request to quit the application while the run dispatches events ends
// the program at once with exit code 1; the options are not stored.
TEST_F(RunTest, QuitRequestDuringTheRunEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static const char* const kConfigVariable = "HC_TEST_QUIT_CONFIG";
    // The child runs this test again from the start: it must find the
    // parent's folder, not make one of its own.
    std::optional<QTemporaryDir> configDir;
    if (!qEnvironmentVariableIsSet(kConfigVariable)) {
        configDir.emplace();
        qputenv(kConfigVariable, configDir->path().toUtf8());
    }
    EXPECT_EXIT(
        {
            QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                               qEnvironmentVariable(kConfigVariable));
            QSettings(QSettings::NativeFormat, QSettings::UserScope, prefs::kOrganization,
                      prefs::kApplication)
                .setValue(QStringLiteral("started"), 1);
            fixture::Site site;
            CSheet* sheet = driver::StartWizard(site);
            driver::AddFilesThroughDialog(sheet, {site.Path("site/plain.htm"), site.Path("site/index.htm")});
            QObject::connect(sheet->PageConvert(), &CPageConvert::FileStarted, [](int row) {
                if (row == 0)
                    QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
            });
            driver::GoToConvertPage(sheet);
            driver::WaitForRun(sheet, 10000);
            std::exit(0);
        },
        ::testing::ExitedWithCode(1), "");
    qunsetenv(kConfigVariable);
    ASSERT_TRUE(configDir.has_value());
    QSettings stored(configDir->path() + QStringLiteral("/Harnwick/Orvane Veltrix.conf"),
                     QSettings::IniFormat);
    EXPECT_TRUE(stored.contains(QStringLiteral("started")));
    EXPECT_FALSE(stored.contains(QStringLiteral("HTML Convertor/Backup")));
}

}  // namespace
