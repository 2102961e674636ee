// The conversion run and the summary, driven as a user drives the wizard:
// what the user sees page by page (status, selection, progress, questions)
// while pages are converted ahead, Retry, Cancel, Enter after the run, pages
// named with bytes that are not UTF-8.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <functional>
#include <optional>
#include <thread>

#include "core/support_files.h"
#include "engine/platform/path_text.h"
#include "resources/texts.h"
#include "support/fixture_site.h"
#include "support/lockstep.h"
#include "support/lookup.h"
#include "support/wizard_driver.h"
#include "wizard/dialogs/dlg_file_filter.h"
#include "wizard/modal_seam.h"
#include "wizard/pages/page_add_files.h"
#include "wizard/pages/page_convert.h"
#include "wizard/pages/page_finished.h"
#include "wizard/pages/page_import_info.h"
#include "wizard/pages/page_settings.h"
#include "wizard/preferences.h"
#include "wizard/widgets/file_list_model.h"
#include "wizard/widgets/list_ctrl_main.h"
#include "wizard/widgets/static_label.h"

namespace {

using driver::AskedIds;
using driver::ClickNext;
using Box = QMessageBox;

using texts::TextId;

QString Shown(TextId id)
{
    return QString::fromUtf8(texts::Text(id));
}

std::string Bytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

struct ButtonState {
    bool back;
    bool next;
    bool finish;
    bool cancel;
};

ButtonState Buttons(CSheet* sheet)
{
    const auto on = [sheet](QWizard::WizardButton which) {
        return sheet->button(which)->isVisible() && sheet->button(which)->isEnabled();
    };
    return {on(QWizard::BackButton), on(QWizard::NextButton), on(QWizard::FinishButton),
            on(QWizard::CancelButton)};
}

class RunTest : public driver::WizardTest {};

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

    CSheet* sheet = StartWizard(site);
    AddFilesThroughDialog(pages);
    const FileListModel& files = sheet->State().Files();
    ASSERT_EQ(files.Count(), pages.size());
    QFile::remove(missing);
    // Not found (OK), Retry, not found again (OK), Ignore.
    seam::test::PushAnswers({Box::Ok, Box::Retry, Box::Ok, Box::Ignore});
    GoToConvertPage();
    const ButtonState during = Buttons(sheet);
    EXPECT_FALSE(during.back);
    EXPECT_FALSE(during.next) << "no Back and no Next while the run is under way";
    EXPECT_TRUE(during.cancel);
    ASSERT_TRUE(WaitForRun());

    struct Expected {
        const char* page;
        engine::ConvertResult result;
        TextId status;
    };
    const Expected expected[] = {
        {"index.htm", engine::ConvertResult::Converted, TextId::StatusDone},
        {"plain.htm", engine::ConvertResult::NothingToConvert, TextId::StatusNothingToConvert},
        {"old.htm", engine::ConvertResult::OlderThan40, TextId::StatusOlderThan40},
        {"invalid.htm", engine::ConvertResult::InvalidCode, TextId::StatusInvalidCode},
        {"locked.htm", engine::ConvertResult::ReadOnlySkipped, TextId::StatusReadOnlySkipped},
        {"missing.htm", engine::ConvertResult::Failed, TextId::StatusFailed},
        {"today.htm", engine::ConvertResult::Converted, TextId::StatusDone},
    };
    for (int row = 0; row < files.Count(); ++row) {
        SCOPED_TRACE(expected[row].page);
        EXPECT_TRUE(files.DisplayPath(row).endsWith(QLatin1String(expected[row].page)));
        EXPECT_EQ(files.Result(row), engine::ToInt(expected[row].result));
        EXPECT_EQ(files.Status(row), Shown(expected[row].status));
    }

    const core::RunTally& tally = sheet->State().tally;
    EXPECT_EQ(tally.totalFiles, 7);
    EXPECT_EQ(tally.convertedFiles, 2);
    EXPECT_EQ(tally.olderThan40Files, 1);
    EXPECT_EQ(tally.failedFiles, 2);
    EXPECT_EQ(tally.nothingToConvertFiles, 1);
    EXPECT_EQ(tally.invalidCodeFiles, 1);

    // The file error first, then the run's question.
    EXPECT_EQ(AskedIds(), (std::vector<TextId>{TextId::FileNotFound, TextId::ErrorConvertingPage,
                                               TextId::FileNotFound, TextId::ErrorConvertingPage}));
    const seam::test::AskedMessage& question = seam::test::Messages()[1];
    EXPECT_EQ(question.buttons, Box::Abort | Box::Retry | Box::Ignore);
    EXPECT_EQ(question.icon, Box::Critical);
    EXPECT_TRUE(question.text.contains(missing));
    EXPECT_TRUE(seam::test::Messages()[0].text.contains(missing));
    EXPECT_EQ(seam::test::Messages()[0].icon, Box::Warning);

    // Converted pages are rewritten with a backup; the read-only one is left alone.
    const std::string indexAfter = fixture::ReadFile(site.Path("site/index.htm"));
    EXPECT_NE(indexAfter.find("vqmenu.js"), std::string::npos);
    EXPECT_NE(indexAfter.find(",640,"), std::string::npos);
    EXPECT_EQ(fixture::ReadFile(site.Path("site/index.htm.bak")), indexBefore);
    EXPECT_EQ(fixture::ReadFile(site.Path("site/locked.htm")), lockedBefore);
    EXPECT_TRUE(fixture::IsReadOnly(site.Path("site/locked.htm")));

    // The runtime of news/today.htm lives in ../menu/: collected as site/menu/.
    EXPECT_EQ(sheet->State().supportFolders,
              (std::vector<std::string>{Bytes(site.Path("site/")), Bytes(site.Path("site/menu/"))}));

    CPageConvert* convert = lookup::Page<CPageConvert>(sheet);
    EXPECT_EQ(lookup::Child<QProgressBar>(convert, "progressBar")->maximum(), 7);
    EXPECT_EQ(lookup::Child<QProgressBar>(convert, "progressBar")->value(), 7);
    EXPECT_FALSE(lookup::Child<QProgressBar>(convert, "progressBar")->isVisible());
    EXPECT_TRUE(lookup::Child<QLabel>(convert, "doneNote")->isVisible());
    const ButtonState after = Buttons(sheet);
    EXPECT_FALSE(after.back);
    EXPECT_TRUE(after.next);
    EXPECT_FALSE(after.finish);

    // A read-only copy of a runtime file in a target folder is replaced.
    fixture::WriteFile(site.Path("site/vqmenu.js"), "old runtime\n");
    fixture::MakeReadOnly(site.Path("site/vqmenu.js"));

    ClickNext(sheet);
    ASSERT_EQ(sheet->currentId(), CSheet::kPageCopySupportFiles);
    ClickNext(sheet);
    ASSERT_EQ(sheet->currentId(), CSheet::kPageFinished);
    for (const char* folder : {"site/", "site/menu/"}) {
        for (const char* name : core::SupportFileNames) {
            EXPECT_EQ(fixture::ReadFile(site.Path(folder) + QLatin1String(name)),
                      fixture::Site::StandInText(name))
                << folder << name;
        }
    }
    EXPECT_EQ(AskedIds().size(), 4u) << "every copy succeeded";

    CPageFinished* finished = lookup::Page<CPageFinished>(sheet);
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
        EXPECT_TRUE(captured.ran);
        EXPECT_EQ(captured.shown, row.listed);
    }
    EXPECT_EQ(seam::test::ModalDialogs().size(), 6u);
    EXPECT_EQ(seam::test::ModalDialogs().back(), QString::fromUtf8("查看文件"));

    // Finish only: no Back, no Cancel, and Escape cancels nothing.
    const ButtonState last = Buttons(sheet);
    EXPECT_TRUE(last.finish);
    EXPECT_FALSE(last.back);
    EXPECT_FALSE(last.next);
    EXPECT_FALSE(last.cancel);
    EXPECT_EQ(sheet->size(), CSheet::kSize);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());
    sheet->button(QWizard::FinishButton)->click();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
}

// A page whose conversion would break its script: declined, counted with the
// pages of invalid code, and both the list and the summary's file list say why.
TEST_F(RunTest, APageWhoseScriptWouldBreakIsDeclinedAndSaysWhy)
{
    fixture::Site site;
    ASSERT_TRUE(site.ok());
    const QString breaking = site.Path("site/frames.htm");
    fixture::WriteFile(breaking, fixture::ScriptBreakingPage());
    const QStringList pages{breaking, site.Path("site/invalid.htm")};

    CSheet* sheet = StartWizard(site);
    AddFilesThroughDialog(pages);
    GoToConvertPage();
    ASSERT_TRUE(WaitForRun());

    const FileListModel& files = sheet->State().Files();
    EXPECT_EQ(files.Result(0), engine::ToInt(engine::ConvertResult::InvalidCode));
    EXPECT_EQ(files.Status(0), Shown(TextId::StatusScriptWouldBreak));
    EXPECT_EQ(files.Status(1), Shown(TextId::StatusInvalidCode));
    EXPECT_EQ(sheet->State().tally.invalidCodeFiles, 2);
    EXPECT_EQ(fixture::ReadFile(breaking), fixture::ScriptBreakingPage());

    ClickNext(sheet);
    ASSERT_EQ(sheet->currentId(), CSheet::kPageFinished);  // nothing converted: no copy page
    CPageFinished* finished = lookup::Page<CPageFinished>(sheet);
    driver::CapturedList captured;
    driver::CaptureNextFileList(&captured);
    QTest::mouseClick(finished->Link(CPageFinished::kInvalidCode), Qt::LeftButton);
    ASSERT_TRUE(captured.ran);
    EXPECT_EQ(captured.shown.size(), 2);
    EXPECT_EQ(captured.notes, (QStringList{Shown(TextId::StatusScriptWouldBreak), QString()}));
}

// What the user sees when a question comes: the page it is about selected,
// its status, the progress of the pages before it, and nothing yet about
// the pages after it (they may well be converted already).
TEST_F(RunTest, EachQuestionComesWithThePageItIsAboutInListOrder)
{
    fixture::Site site;
    const QStringList pages = site.WritePages("p", 6, fixture::PlainPage());
    // One that converts after the first page that fails: it is not written
    // while the questions about the failed one wait for their answers.
    fixture::WriteFile(pages[2], fixture::ConvertiblePage());
    CSheet* sheet = StartWizard(site);
    sheet->State().jobs = 1;
    AddFilesThroughDialog(pages);
    QFile::remove(pages[1]);
    QFile::remove(pages[4]);
    const FileListModel& files = sheet->State().Files();
    CListCtrlMain& view = *lookup::Page<CPageConvert>(sheet)->FileList();

    struct Seen {
        std::optional<TextId> id;
        int selected;
        QString status;
        int progress;
        bool laterRowsBlank;
        bool thirdPageUnwritten;
    };
    std::vector<Seen> seen;
    bool runFinished = false;
    QObject::connect(lookup::Page<CPageConvert>(sheet), &CPageConvert::RunFinished,
                     [&] { runFinished = true; });
    seam::test::SetMessageHook([&](const seam::test::AskedMessage& asked) {
        EXPECT_FALSE(runFinished) << "asked while the run is under way";
        const std::vector<int> selected = view.SelectedRows();
        const int row = selected.size() == 1 ? selected[0] : -1;
        bool blank = true;
        for (int later = row + 1; later < files.Count(); ++later)
            blank = blank && files.Status(later).isEmpty();
        const bool unwritten = fixture::ReadFile(pages[2]) == fixture::ConvertiblePage();
        seen.push_back(
            {asked.textId, row, row >= 0 ? files.Status(row) : QString(),
             lookup::Child<QProgressBar>(lookup::Page<CPageConvert>(sheet), "progressBar")->value(), blank,
             unwritten});
    });
    std::vector<int> started;
    QObject::connect(lookup::Page<CPageConvert>(sheet), &CPageConvert::FileStarted,
                     [&](int row) { started.push_back(row); });
    // The run goes on on a thread of its own, the window's thread free meanwhile.
    std::thread::id ranOn;
    lookup::Page<CPageConvert>(sheet)->SetSiteRun(
        [&ranOn](const core::PageList& list, const core::RunSettings& settings, core::RunObserver& observer) {
            ranOn = std::this_thread::get_id();
            return core::ConvertPages(list, settings, observer);
        });
    seam::test::PushAnswers({Box::Ok, Box::Retry, Box::Ok, Box::Ignore, Box::Ok, Box::Abort});
    GoToConvertPage();
    ASSERT_TRUE(WaitForRun());

    const TextId notFound = TextId::FileNotFound;
    const TextId question = TextId::ErrorConvertingPage;
    const QString processing = Shown(TextId::StatusProcessing);
    const QString failed = Shown(TextId::StatusFailed);
    const std::vector<Seen> expected = {
        {notFound, 1, processing, 1, true, true},
        {question, 1, failed, 1, true, true},  // first attempt
        {notFound, 1, processing, 1, true, true},
        {question, 1, failed, 1, true, true},  // Retry, then Ignore
        {notFound, 4, processing, 4, true, false},
        {question, 4, failed, 4, true, false},  // Abort goes on too
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].id, expected[i].id);
        EXPECT_EQ(seen[i].selected, expected[i].selected);
        EXPECT_EQ(seen[i].status, expected[i].status);
        EXPECT_EQ(seen[i].progress, expected[i].progress);
        EXPECT_EQ(seen[i].laterRowsBlank, expected[i].laterRowsBlank);
        EXPECT_EQ(seen[i].thirdPageUnwritten, expected[i].thirdPageUnwritten)
            << "the run waits for the answer";
    }
    EXPECT_EQ(started, (std::vector<int>{0, 1, 1, 2, 3, 4, 5}));
    EXPECT_EQ(view.SelectedRows(), std::vector<int>{5}) << "the last page stays selected";
    for (int row : {0, 3, 5}) EXPECT_EQ(files.Status(row), Shown(TextId::StatusNothingToConvert)) << row;
    EXPECT_EQ(files.Status(2), Shown(TextId::StatusDone));
    EXPECT_EQ(files.Status(1), failed);
    EXPECT_EQ(files.Status(4), failed);
    EXPECT_EQ(sheet->State().tally.failedFiles, 2);
    EXPECT_EQ(sheet->State().tally.nothingToConvertFiles, 3);
    EXPECT_EQ(sheet->State().tally.convertedFiles, 1);
    EXPECT_EQ(lookup::Child<QProgressBar>(lookup::Page<CPageConvert>(sheet), "progressBar")->value(), 6);
    EXPECT_NE(ranOn, std::thread::id()) << "the run went through the page's site run";
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

// Retry converts the same file again; when it then succeeds, nothing is
// counted for the failed attempt.
TEST_F(RunTest, RetryConvertsTheSameFileAgain)
{
    fixture::Site site;
    const QString page = site.Path("site/late.htm");
    fixture::WriteFile(page, fixture::ConvertiblePage());
    CSheet* sheet = StartWizard(site);
    AddFilesThroughDialog({page});
    QFile::remove(page);

    int attempts = 0;
    QObject::connect(lookup::Page<CPageConvert>(sheet), &CPageConvert::FileStarted, [&](int row) {
        EXPECT_EQ(row, 0);
        ++attempts;
    });
    // The user puts the file back before answering Retry.
    seam::test::SetMessageHook([&](const seam::test::AskedMessage& asked) {
        if (asked.textId == TextId::ErrorConvertingPage) fixture::WriteFile(page, fixture::ConvertiblePage());
    });
    seam::test::PushAnswers({Box::Ok, Box::Retry});
    GoToConvertPage();
    ASSERT_TRUE(WaitForRun());

    const FileListModel& files = sheet->State().Files();
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(AskedIds(), (std::vector<TextId>{TextId::FileNotFound, TextId::ErrorConvertingPage}));
    EXPECT_EQ(files.Result(0), engine::ToInt(engine::ConvertResult::Converted));
    EXPECT_EQ(files.Status(0), Shown(TextId::StatusDone));
    EXPECT_EQ(sheet->State().tally.failedFiles, 0);
    EXPECT_EQ(sheet->State().tally.convertedFiles, 1);
    EXPECT_EQ(lookup::Child<QProgressBar>(lookup::Page<CPageConvert>(sheet), "progressBar")->value(), 1);
    EXPECT_NE(fixture::ReadFile(page).find(",640,"), std::string::npos);
}

// Abort on message 202 does not stop the run: the file counts as failed.
TEST_F(RunTest, AbortOnAFailedFileGoesOnWithTheNext)
{
    fixture::Site site;
    const QStringList pages = {site.Path("site/gone.htm"), site.Path("site/plain.htm")};
    fixture::WriteFile(pages[0], fixture::PlainPage());
    CSheet* sheet = StartWizard(site);
    AddFilesThroughDialog(pages);
    QFile::remove(pages[0]);
    seam::test::PushAnswers({Box::Ok, Box::Abort});
    GoToConvertPage();
    ASSERT_TRUE(WaitForRun());
    EXPECT_EQ(sheet->State().tally.failedFiles, 1);
    EXPECT_EQ(sheet->State().tally.nothingToConvertFiles, 1);
    EXPECT_EQ(sheet->State().Files().Status(1), Shown(TextId::StatusNothingToConvert));
}

// A read-only page with "Skip readonly" on: no message, counted as failed, no
// folder; Next goes straight to the finished page.
TEST_F(RunTest, ReadOnlyPageIsSkippedAndNextSkipsTheCopyPage)
{
    fixture::Site site;
    CSheet* sheet = RunWizard(site, {site.Path("site/locked.htm")});
    EXPECT_TRUE(seam::test::Messages().empty());
    EXPECT_EQ(sheet->State().Files().Status(0), Shown(TextId::StatusReadOnlySkipped));
    EXPECT_EQ(sheet->State().tally.failedFiles, 1);
    EXPECT_TRUE(sheet->State().supportFolders.empty());
    EXPECT_FALSE(Buttons(sheet).back);
    ClickNext(sheet);
    EXPECT_EQ(sheet->currentId(), CSheet::kPageFinished);
    EXPECT_TRUE(Buttons(sheet).finish);
    EXPECT_FALSE(Buttons(sheet).back);
    EXPECT_EQ(lookup::Page<CPageFinished>(sheet)->CountLabel(CPageFinished::kFailed)->text(),
              QLatin1String("1"));
}

// A run its journal stopped (the journal's disk filled): the wizard names
// that cause, and the copy page does not follow (a runtime copy could not be
// journaled either and would fail for the same cause).
TEST_F(RunTest, ARunItsJournalStoppedSaysWhyAndCopiesNothing)
{
    fixture::Site site;
    StartWizard(site);
    AddFilesThroughDialog({site.Path("site/index.htm")});
    lookup::Page<CPageConvert>(sheet())->SetSiteRun(
        [](const core::PageList& list, const core::RunSettings& settings, core::RunObserver& observer) {
            core::ConversionReport report = core::ConvertPages(list, settings, observer);
            report.journalStopped = true;
            report.finishError = ENOSPC;
            report.journalFolder = "/state/html-convertor";
            return report;
        });
    GoToConvertPage();
    ASSERT_TRUE(WaitForRun());
    CSheet* wizard = sheet();
    EXPECT_EQ(wizard->State().tally.convertedFiles, 1);
    const auto& messages = seam::test::Messages();
    ASSERT_EQ(messages.size(), 1u);
    // The cause as the system words it, and that the run stopped there.
    EXPECT_EQ(messages[0].text.toStdString(),
              texts::Format(TextId::JournalStoppedRun, platform::DisplayPath("/state/html-convertor"),
                            seam::LastErrorText(ENOSPC).toStdString()));
    EXPECT_TRUE(wizard->State().supportFolders.empty());
    ClickNext(wizard);
    EXPECT_EQ(wizard->currentId(), CSheet::kPageFinished);
}

// The settings page's options reach the engine: with "Skip readonly" off the
// read-only page converts and is read-only again afterwards.
TEST_F(RunTest, OptionsFromTheSettingsPageReachTheEngine)
{
    fixture::Site site;
    CSheet* sheet = StartWizard(site);
    AddFilesThroughDialog({site.Path("site/locked.htm")});
    ClickNext(sheet);
    ASSERT_EQ(sheet->currentId(), CSheet::kPageSettings);
    lookup::Child<QCheckBox>(lookup::Page<CPageSettings>(sheet), "skipReadOnlyBox")->setChecked(false);
    lookup::Child<QCheckBox>(lookup::Page<CPageSettings>(sheet), "backupBox")->setChecked(false);
    ClickNext(sheet);
    ASSERT_TRUE(WaitForRun());
    EXPECT_EQ(sheet->State().Files().Result(0), engine::ToInt(engine::ConvertResult::Converted));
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

class CodePageTest : public driver::WizardTest, public ::testing::WithParamInterface<CodePageCase> {};

TEST_P(CodePageTest, PreferenceReachesTheEngine)
{
    fixture::Site site;
    const QString page = site.Path("site/gbk.htm");
    std::string text = fixture::ConvertiblePage();
    const std::string plainCaption = "\"News &amp; Events\"";
    text.replace(text.find(plainCaption), plainCaption.size(), "\"\x81&amp;x\"");
    fixture::WriteFile(page, text);
    prefs::WriteInt(prefs::Key::CodePage, GetParam().codePage);
    CSheet* sheet = RunWizard(site, {page});
    EXPECT_EQ(sheet->State().Files().Result(0), engine::ToInt(engine::ConvertResult::Converted));
    EXPECT_NE(fixture::ReadFile(page).find(GetParam().expectedCaption), std::string::npos)
        << fixture::ReadFile(page);
}

INSTANTIATE_TEST_SUITE_P(CodePages, CodePageTest,
                         ::testing::Values(CodePageCase{"Gbk_keeps_the_trail_byte_ampersand", 936,
                                                        "\"\x81&amp;x\""},
                                           CodePageCase{"SingleByte_decodes_it", 1252, "\"\x81&x\""}),
                         [](const ::testing::TestParamInfo<CodePageCase>& test) { return test.param.name; });

// A page named with GBK bytes (a site copied off Chinese Windows) under a
// UTF-8 locale: added by a folder scan, it converts in the wizard exactly as
// the batch command converts a copy of it.
TEST_F(RunTest, AGbkNamedPageConvertsAsInTheBatchCommand)
{
    fixture::Site site;
    const std::string name = "m\xb2\xe2.htm";  // "m测.htm" in GBK
    for (const char* folder : {"wizard", "batch"}) {
        QDir().mkpath(site.Path(QString::fromLatin1(folder)));
        fixture::WriteFileAt(site.Bytes(std::string(folder) + "/" + name), fixture::ConvertiblePage());
    }
    const std::string page = site.Bytes("wizard/" + name);

    CSheet* sheet = StartWizard(site);
    ClickNext(sheet);
    lookup::Child<QCheckBox>(lookup::Page<CPageImportInfo>(sheet), "acknowledgeBox")->setChecked(true);
    ClickNext(sheet);
    seam::test::PushFolder(site.Path("wizard"));
    seam::test::PushDialogHandler([](QDialog& dialog) {
        lookup::Child<QPushButton>(dialog, "okButton")->click();  // "htm;html", as it comes
        return dialog.result();
    });
    lookup::Child<QAction>(sheet->PageAddFiles(), "addFolderAction")->trigger();
    const FileListModel& files = sheet->State().Files();
    ASSERT_EQ(files.Count(), 1);
    EXPECT_EQ(files.Path(0), page);
    GoToConvertPage();
    ASSERT_TRUE(WaitForRun());
    EXPECT_TRUE(seam::test::Messages().empty()) << seam::test::Messages()[0].text.toStdString();
    EXPECT_EQ(files.Result(0), engine::ToInt(engine::ConvertResult::Converted));
    EXPECT_EQ(files.Status(0), Shown(TextId::StatusDone));
    EXPECT_EQ(sheet->State().supportFolders, std::vector<std::string>{site.Bytes("wizard/")});

    QProcess batch;
    batch.start(QStringLiteral(HC_CLI_PATH), {QStringLiteral("--no-copy-support"), site.Path("batch")});
    ASSERT_TRUE(batch.waitForFinished(60000));
    ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();
    const std::string converted = fixture::ReadFileAt(page);
    EXPECT_NE(converted, fixture::ConvertiblePage());
    EXPECT_EQ(converted, fixture::ReadFileAt(site.Bytes("batch/" + name)));
    EXPECT_EQ(fixture::ReadFileAt(page + ".bak"), fixture::ConvertiblePage());
}

// Cancel (the button, Escape or the close box) while files are being
// converted asks message 203: No goes on, Yes stops before the next file and
// closes the wizard.
struct CancelCase {
    const char* name;
    std::function<void(CSheet*)> cancel;
    QMessageBox::StandardButton answer;
    int processed;  // entries that received a result
    bool wizardOpen;
};

class CancelDuringRunTest : public driver::WizardTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelDuringRunTest, AsksAndActsOnTheAnswer)
{
    const CancelCase& c = GetParam();
    fixture::Site site;
    const QStringList pages = site.WritePages("p", 4, fixture::PlainPage());
    CSheet* sheet = StartWizard(site);
    // One page at a time, the run waiting until each is shown: the cancel
    // lands between the second and the third page.
    sheet->State().jobs = 1;
    lockstep::Pace(lookup::Page<CPageConvert>(sheet));
    AddFilesThroughDialog(pages);
    // The user cancels while the second file is shown; the run goes on
    // only once the question was answered, and stops before the third.
    QObject::connect(lookup::Page<CPageConvert>(sheet), &CPageConvert::FileStarted, sheet,
                     [sheet, &c](int row) {
                         if (row == 1) c.cancel(sheet);
                     });
    seam::test::PushAnswer(c.answer);
    GoToConvertPage();
    ASSERT_TRUE(WaitForRun());

    EXPECT_EQ(AskedIds(), std::vector<TextId>{TextId::ConfirmQuitUnfinished});
    EXPECT_EQ(seam::test::Messages()[0].buttons, Box::Yes | Box::No);
    EXPECT_EQ(seam::test::Messages()[0].icon, Box::Question);
    EXPECT_EQ(seam::test::Messages()[0].defaultButton, Box::No) << "Enter keeps the run going";
    EXPECT_EQ(seam::test::Messages()[0].text, Shown(TextId::ConfirmQuitUnfinished));
    const FileListModel& files = sheet->State().Files();
    for (int row = 0; row < files.Count(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(files.Result(row) != 0, row < c.processed);
        EXPECT_EQ(files.Status(row).isEmpty(), row >= c.processed);
    }
    EXPECT_EQ(sheet->State().tally.totalFiles, 4);
    EXPECT_EQ(sheet->State().tally.nothingToConvertFiles, c.processed);
    EXPECT_EQ(sheet->isVisible(), c.wizardOpen);
    EXPECT_FALSE(lookup::Child<QProgressBar>(lookup::Page<CPageConvert>(sheet), "progressBar")
                     ->isVisibleTo(lookup::Page<CPageConvert>(sheet)));
    EXPECT_TRUE(lookup::Child<QLabel>(lookup::Page<CPageConvert>(sheet), "doneNote")
                    ->isVisibleTo(lookup::Page<CPageConvert>(sheet)));
    if (!c.wizardOpen) {
        EXPECT_EQ(sheet->result(), QDialog::Rejected);
        // The options are stored however the wizard ended.
        CloseWizard();
        EXPECT_TRUE(prefs::Contains(prefs::Key::Backup));
    }
}

const auto kCancelButton = [](CSheet* s) { s->button(QWizard::CancelButton)->click(); };
const auto kEscape = [](CSheet* s) { QTest::keyClick(s, Qt::Key_Escape); };
const auto kCloseBox = [](CSheet* s) { s->close(); };

INSTANTIATE_TEST_SUITE_P(Answers, CancelDuringRunTest,
                         ::testing::Values(CancelCase{"No_goes_on", kCancelButton, Box::No, 4, true},
                                           CancelCase{"Yes_stops_before_the_next_file", kCancelButton,
                                                      Box::Yes, 2, false},
                                           CancelCase{"Escape_asks_too", kEscape, Box::No, 4, true},
                                           CancelCase{"Escape_then_yes_stops", kEscape, Box::Yes, 2, false},
                                           CancelCase{"Close_box_asks_too", kCloseBox, Box::Yes, 2, false}),
                         [](const ::testing::TestParamInfo<CancelCase>& test) { return test.param.name; });

// With pages converted ahead, a stop still reports every page that was
// converted (they are on disk), in list order and nothing after a gap.
TEST_F(RunTest, AStopWithPagesConvertedAheadReportsThemAll)
{
    fixture::Site site;
    const QStringList pages = site.WritePages("c", 40, fixture::ConvertiblePage());
    CSheet* sheet = StartWizard(site);
    sheet->State().jobs = 4;
    lockstep::Pace(lookup::Page<CPageConvert>(sheet));
    AddFilesThroughDialog(pages);
    QObject::connect(lookup::Page<CPageConvert>(sheet), &CPageConvert::FileStarted, sheet, [sheet](int row) {
        if (row == 1) sheet->button(QWizard::CancelButton)->click();
    });
    seam::test::PushAnswer(Box::Yes);
    GoToConvertPage();
    ASSERT_TRUE(WaitForRun());
    EXPECT_FALSE(sheet->isVisible());

    const FileListModel& files = sheet->State().Files();
    int reached = 0;
    while (reached < files.Count() && files.Result(reached) != 0) ++reached;
    EXPECT_GE(reached, 2);
    EXPECT_LT(reached, files.Count()) << "the stop held the run back";
    for (int row = 0; row < files.Count(); ++row) {
        SCOPED_TRACE(row);
        const bool rewritten = fixture::ReadFile(pages[row]) != fixture::ConvertiblePage();
        EXPECT_EQ(rewritten, row < reached) << "a page on disk is a page reported";
        EXPECT_EQ(files.Status(row).isEmpty(), row >= reached);
    }
    EXPECT_EQ(sheet->State().tally.convertedFiles, reached);
    EXPECT_EQ(lookup::Child<QProgressBar>(lookup::Page<CPageConvert>(sheet), "progressBar")->value(),
              reached);
}

TEST_F(RunTest, CancelAfterTheRunClosesWithoutAsking)
{
    fixture::Site site;
    CSheet* sheet = RunWizard(site, {site.Path("site/plain.htm")});
    sheet->button(QWizard::CancelButton)->click();
    EXPECT_TRUE(seam::test::Messages().empty());
    EXPECT_FALSE(sheet->isVisible());
}

// After the run Enter means Next: to the copy page when a folder was
// collected, else to the finished page; never out of the program, also
// when the user had put the focus on Cancel during the run.
struct EnterCase {
    const char* name;
    const char* page;
    bool focusOnCancel;
    int landsOn;
};

class EnterAfterTheRunTest : public driver::WizardTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterAfterTheRunTest, GoesOnAndKeepsTheWizardOpen)
{
    const EnterCase& c = GetParam();
    fixture::Site site;
    CSheet* sheet = StartWizard(site);
    AddFilesThroughDialog({site.Path(QString::fromLatin1(c.page))});
    if (c.focusOnCancel) {
        // Cancel clicked during the run, answered No: the focus stays there.
        QObject::connect(lookup::Page<CPageConvert>(sheet), &CPageConvert::FileStarted, sheet, [sheet] {
            QAbstractButton* cancel = sheet->button(QWizard::CancelButton);
            cancel->setFocus();
            cancel->click();
        });
        seam::test::PushAnswer(Box::No);
    }
    GoToConvertPage();
    ASSERT_TRUE(WaitForRun());
    ASSERT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->button(QWizard::NextButton)->isEnabled());

    // Enter where the focus is, as a user's key press arrives.
    QWidget* focus = sheet->focusWidget() ? sheet->focusWidget() : sheet;
    EXPECT_NE(focus, sheet->button(QWizard::CancelButton));
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->currentId(), c.landsOn);
    EXPECT_EQ(AskedIds(),
              c.focusOnCancel ? std::vector<TextId>{TextId::ConfirmQuitUnfinished} : std::vector<TextId>{});

    // Enter on the wizard itself goes on the same way.
    if (c.landsOn == CSheet::kPageCopySupportFiles) {
        QTest::keyClick(sheet, Qt::Key_Return);
        EXPECT_TRUE(WaitForPage(CSheet::kPageFinished));
        EXPECT_TRUE(sheet->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, EnterAfterTheRunTest,
                         ::testing::Values(EnterCase{"Converted_goes_to_the_copy_page", "site/index.htm",
                                                     false, CSheet::kPageCopySupportFiles},
                                           EnterCase{"Nothing_converted_goes_to_the_finished_page",
                                                     "site/plain.htm", false, CSheet::kPageFinished},
                                           EnterCase{"Focus_left_on_Cancel_still_goes_on", "site/index.htm",
                                                     true, CSheet::kPageCopySupportFiles}),
                         [](const ::testing::TestParamInfo<EnterCase>& test) { return test.param.name; });

// Back from the copy page shows the finished run; nothing is converted again
// and Back is still not offered.
TEST_F(RunTest, ComingBackShowsTheFinishedRun)
{
    fixture::Site site;
    CSheet* sheet = StartWizard(site);
    AddFilesThroughDialog({site.Path("site/index.htm")});
    int started = 0;
    QObject::connect(lookup::Page<CPageConvert>(sheet), &CPageConvert::FileStarted,
                     [&started] { ++started; });
    GoToConvertPage();
    ASSERT_TRUE(WaitForRun());
    const std::string converted = fixture::ReadFile(site.Path("site/index.htm"));
    ClickNext(sheet);
    ASSERT_EQ(sheet->currentId(), CSheet::kPageCopySupportFiles);
    EXPECT_TRUE(Buttons(sheet).back);
    sheet->button(QWizard::BackButton)->click();
    ASSERT_EQ(sheet->currentId(), CSheet::kPageConvert);
    QTest::qWait(20);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(fixture::ReadFile(site.Path("site/index.htm")), converted);
    EXPECT_EQ(sheet->State().Files().Status(0), Shown(TextId::StatusDone));
    EXPECT_TRUE(lookup::Child<QLabel>(lookup::Page<CPageConvert>(sheet), "doneNote")->isVisible());
    EXPECT_FALSE(Buttons(sheet).back);
    EXPECT_TRUE(Buttons(sheet).next);
    ClickNext(sheet);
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
    CSheet* sheet = StartWizard(site);
    AddFilesThroughDialog(paths);
    ASSERT_EQ(sheet->State().Files().Count(), kCount);
    GoToConvertPage();
    EXPECT_EQ(lookup::Child<QProgressBar>(lookup::Page<CPageConvert>(sheet), "progressBar")->maximum(),
              kCount);
    EXPECT_EQ(sheet->State().tally.totalFiles, kCount);
    // Cancel before the first file: not running yet, so no question.
    sheet->button(QWizard::CancelButton)->click();
    ASSERT_TRUE(WaitForRun());
    EXPECT_EQ(sheet->State().Files().Result(0), 0);
    EXPECT_TRUE(seam::test::Messages().empty());
}

// A request to quit the program during the run stops the run without a
// question, waits for it, and ends the wizard with exit code 1; as when the
// program ends there, nothing more is stored (the options were, when the
// settings page took them).
TEST_F(RunTest, QuitRequestDuringTheRunStopsItAndEndsTheWizard)
{
    fixture::Site site;
    const QStringList pages = site.WritePages("p", 4, fixture::PlainPage());
    CSheet* sheet = StartWizard(site);
    sheet->State().jobs = 1;
    CPageConvert* page = lookup::Page<CPageConvert>(sheet);
    lockstep::Pace(page);
    AddFilesThroughDialog(pages);
    QObject::connect(page, &CPageConvert::FileStarted, sheet, [](int row) {
        if (row != 1) return;
        QEvent quit(QEvent::Quit);  // as the system's request reaches the program
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    });
    QSignalSpy runFinished(page, &CPageConvert::RunFinished);
    GoToConvertPage();
    ASSERT_TRUE(WaitForRun());
    EXPECT_EQ(runFinished.count(), 1) << "the run ended before the wizard did";
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_EQ(sheet->ExitCode(), 1);
    EXPECT_TRUE(seam::test::Messages().empty()) << "no question on the way out";
    const FileListModel& files = sheet->State().Files();
    for (int row = 0; row < files.Count(); ++row) EXPECT_EQ(files.Result(row) != 0, row < 2) << row;
    CloseWizard();
    EXPECT_FALSE(prefs::Contains(prefs::Key::MainListCol0));
}

// Each page shows the list in a view of its own over the one model; the
// convert page's view takes the column widths the user left on the
// add-files page, and stores them when the wizard closes.
TEST_F(RunTest, BothPagesViewTheOneListAndTheColumnsFollowTheUser)
{
    fixture::Site site;
    CSheet* sheet = StartWizard(site);
    AddFilesThroughDialog({site.Path("site/plain.htm"), site.Path("site/old.htm")});
    CListCtrlMain* chosen = sheet->PageAddFiles()->FileList();
    CListCtrlMain* running = lookup::Page<CPageConvert>(sheet)->FileList();
    ASSERT_NE(chosen, running);
    EXPECT_EQ(chosen->model(), &sheet->State().Files());
    EXPECT_EQ(running->model(), chosen->model());
    EXPECT_TRUE(sheet->PageAddFiles()->isAncestorOf(chosen));
    EXPECT_TRUE(lookup::Page<CPageConvert>(sheet)->isAncestorOf(running));
    chosen->header()->resizeSection(0, 222);
    GoToConvertPage();
    ASSERT_TRUE(WaitForRun());
    EXPECT_EQ(running->header()->sectionSize(0), 222);
    EXPECT_EQ(running->model()->rowCount(), 2);
    EXPECT_EQ(running->model()->index(1, FileListModel::kStatusColumn).data().toString(),
              Shown(TextId::StatusOlderThan40));
    EXPECT_EQ(running->SelectedRows(), std::vector<int>{1});
    running->header()->resizeSection(1, 140);
    CloseWizard();
    EXPECT_EQ(prefs::ReadInt(prefs::Key::MainListCol0), 222);
    EXPECT_EQ(prefs::ReadInt(prefs::Key::MainListCol1), 140);
}

}  // namespace
