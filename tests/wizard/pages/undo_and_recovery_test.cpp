// The wizard's side of crash safety: at start it puts right a run that
// stopped in the middle and tells the user which pages were put back; on the
// finished page it offers to take back the run just made, when that run
// kept backups.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/page_list.h"
#include "core/run_journal.h"
#include "core/site_run.h"
#include "core/support_files.h"
#include "engine/page_file.h"
#include "resources/texts.h"
#include "support/fixture_site.h"
#include "support/lookup.h"
#include "support/wizard_driver.h"
#include "wizard/modal_seam.h"
#include "wizard/pages/page_finished.h"
#include "wizard/pages/page_settings.h"
#include "wizard/recovery_notice.h"
#include "wizard/sheet.h"
#include "wizard/wizard_state.h"

namespace {

using driver::AskedIds;
using driver::ClickNext;
using texts::TextId;
using Box = QMessageBox;

// Builds on the wizard driver's fixture and adds RunToTheEnd, which every test in this class uses
// to get a finished run that the finished page can offer to undo.
class UndoRunTest : public driver::WizardTest {
protected:
    // Runs the wizard over the site's two converting pages up to the finished page.
    CPageFinished* RunToTheEnd(const fixture::Site& site, bool backup)
    {
        CSheet* sheet = StartWizard(site);
        // The option is set in the shared state before any page runs, so the conversion reads it:
        // true keeps .bak copies, which the undo button needs.
        sheet->State().options.backup = backup;
        AddFilesThroughDialog({site.Path("site/index.htm"), site.Path("site/news/today.htm")});
        GoToConvertPage();
        // A run that does not finish gives nullptr, and each caller stops on it with ASSERT_NE
        // instead of clicking through a half-done wizard.
        if (!WaitForRun()) return nullptr;
        while (sheet->currentId() != CSheet::kPageFinished) ClickNext(sheet);
        return lookup::Page<CPageFinished>(sheet);
    }
};

// Each case builds its own site and runs the wizard anew, so the pages start unconverted and no
// queued answer carries over from the case before.
TEST_F(UndoRunTest, UndoAfterAYesGivesBackEveryPageAndSaysHowMany)
{
    // One way of answering the undo question: the answer queued for the seam and whether the pages
    // should end up back as they were.
    struct Case {
        const char* name;
        Box::StandardButton answer;
        bool undone;
    };
    // NoButton: no answer given, the box's default is taken, as Enter does.
    const Case cases[] = {{"the user says yes", Box::Yes, true},
                          {"the user says no", Box::No, false},
                          {"the user presses Enter", Box::NoButton, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture::Site site;
        ASSERT_TRUE(site.ok());
        // The page bytes before the run, compared after the click: they should be equal again only
        // when the undo put them back.
        const std::string indexBefore = fixture::ReadFile(site.Path("site/index.htm"));
        const std::string todayBefore = fixture::ReadFile(site.Path("site/news/today.htm"));
        CPageFinished* finished = RunToTheEnd(site, true);
        ASSERT_NE(finished, nullptr);
        // Guard: if the run had left index.htm unchanged, the equality checks at the end would
        // pass for a refused undo too.
        ASSERT_NE(fixture::ReadFile(site.Path("site/index.htm")), indexBefore);
        QPushButton* undo = lookup::Child<QPushButton>(finished, "undoRunButton");
        ASSERT_TRUE(undo->isVisible());
        EXPECT_EQ(undo->text(), QString::fromUtf8("撤销本次转换(&U)"));

        // Clears what the seam recorded during the run, so Messages()[0] is the undo question and
        // not a box from the conversion.
        seam::test::Reset();
        // Yes or No for the question, then Ok for the outcome box; for the Enter case nothing is
        // queued at all.
        if (c.answer != Box::NoButton) seam::test::PushAnswers({c.answer, Box::Ok});
        QTest::mouseClick(undo, Qt::LeftButton);

        ASSERT_FALSE(seam::test::Messages().empty());
        const seam::test::AskedMessage& question = seam::test::Messages()[0];
        EXPECT_EQ(question.textId, TextId::ConfirmUndoRun);
        EXPECT_EQ(question.buttons, Box::Yes | Box::No);
        EXPECT_EQ(question.icon, Box::Question);
        // No is the default, so Enter on the question declines, as the third case shows.
        EXPECT_EQ(question.defaultButton, Box::No);
        if (c.undone) {
            // A Yes gives exactly two messages: the question and then the outcome.
            ASSERT_EQ(AskedIds(), (std::vector<TextId>{TextId::ConfirmUndoRun, TextId::UndoneOutcome}));
            // The runtime files the run copied into its two folders go too.
            EXPECT_EQ(seam::test::Messages()[1].text,
                      QString::fromUtf8("已撤销 2 个页面的转换。\r\n运行文件：删除了 18 个，恢复了 0 个。"));
            // Every support file name is gone from both folders the run filled; the 18 deleted in
            // the outcome text is the 9 names in each of the two folders.
            for (const char* name : core::SupportFileNames) {
                EXPECT_FALSE(QFile::exists(site.Path("site/") + QLatin1String(name))) << name;
                EXPECT_FALSE(QFile::exists(site.Path("site/menu/") + QLatin1String(name))) << name;
            }
            // The button is disabled after an undo, so the same run cannot be taken back a second
            // time.
            EXPECT_FALSE(undo->isEnabled());
            // The page says what the undo did, not the counts of the run it took back.
            EXPECT_FALSE(lookup::Child<QLabel>(finished, "undoSummary")->isHidden());
            EXPECT_TRUE(lookup::Child<QLabel>(finished, "undoSummary")
                            ->text()
                            .startsWith(QString::fromUtf8("已撤销 2 个页面的转换。")));
            // The run's converted count is hidden, leaving the undo summary as what the page says.
            EXPECT_TRUE(finished->CountLabel(CPageFinished::kConverted)->isHidden());
        } else {
            // A No or an Enter leaves the page as the run left it: no outcome box, the button
            // still usable, the run's counts still shown.
            EXPECT_EQ(AskedIds(), (std::vector<TextId>{TextId::ConfirmUndoRun}));
            EXPECT_TRUE(undo->isEnabled());
            EXPECT_TRUE(lookup::Child<QLabel>(finished, "undoSummary")->isHidden());
            EXPECT_FALSE(finished->CountLabel(CPageFinished::kConverted)->isHidden());
        }
        // The pages equal their old bytes exactly when undone; the .bak copy goes with the undo
        // and stays otherwise.
        EXPECT_EQ(fixture::ReadFile(site.Path("site/index.htm")) == indexBefore, c.undone);
        EXPECT_EQ(fixture::ReadFile(site.Path("site/news/today.htm")) == todayBefore, c.undone);
        EXPECT_EQ(QFile::exists(site.Path("site/index.htm.bak")), !c.undone);
        // Closes this case's wizard before the next case starts another one.
        CloseWizard();
    }
}

// A page edited after the run is left as the user made it: only today.htm is restored, the outcome
// is a warning that names the edited path, and its backup stays.
TEST_F(UndoRunTest, APageChangedSinceTheRunIsNamedInTheOutcome)
{
    fixture::Site site;
    ASSERT_TRUE(site.ok());
    CPageFinished* finished = RunToTheEnd(site, true);
    ASSERT_NE(finished, nullptr);
    // New bytes unlike what the run wrote, so the undo sees this page as changed since the run.
    fixture::WriteFile(site.Path("site/index.htm"), "edited by hand\r\n");
    seam::test::Reset();
    seam::test::PushAnswers({Box::Yes, Box::Ok});
    QTest::mouseClick(lookup::Child<QPushButton>(finished, "undoRunButton"), Qt::LeftButton);
    // The question and the outcome, nothing more.
    ASSERT_EQ(seam::test::Messages().size(), 2u);
    const seam::test::AskedMessage& outcome = seam::test::Messages()[1];
    EXPECT_EQ(outcome.icon, Box::Warning);
    EXPECT_TRUE(outcome.text.startsWith(QString::fromUtf8("已撤销 1 个页面的转换。")))
        << outcome.text.toStdString();
    EXPECT_TRUE(outcome.text.contains(site.Path("site/index.htm") + QString::fromUtf8(" 在转换后已被修改")))
        << outcome.text.toStdString();
    EXPECT_EQ(fixture::ReadFile(site.Path("site/index.htm")), "edited by hand\r\n");
    // The skipped page keeps its .bak copy.
    EXPECT_TRUE(QFile::exists(site.Path("site/index.htm.bak")));
}

// With backup off the run keeps no .bak copies, and the undo button is not shown.
TEST_F(UndoRunTest, ARunWithoutBackupsOffersNoUndo)
{
    fixture::Site site;
    ASSERT_TRUE(site.ok());
    CPageFinished* finished = RunToTheEnd(site, false);
    ASSERT_NE(finished, nullptr);
    EXPECT_FALSE(lookup::Child<QPushButton>(finished, "undoRunButton")->isVisible());
}

// A run stopped with a page half written, made by hand.
TEST(RecoveryAtStart, SaysHowManyPagesWerePutBackAndListsThem)
{
    // Scripted mode makes the seam answer from the queued answers instead of showing boxes; Reset
    // clears whatever earlier tests left in it.
    seam::test::SetScripted(true);
    seam::test::Reset();
    // site holds the page; state is the journal folder the recovery reads.
    QTemporaryDir site, state;
    const std::string page = QFile::encodeName(site.path() + "/a.htm").toStdString();
    const std::string oldBytes = fixture::ConvertiblePage();
    // The copy beside the page holds the whole original bytes.
    const std::string copy = engine::TemporaryNameBeside(page, "stopped-0");
    // The page itself is cut to its first 30 bytes plus a marker, as if the write had stopped part
    // way.
    fixture::WriteFileAt(page, oldBytes.substr(0, 30) + "torn");
    fixture::WriteFileAt(copy, oldBytes);
    {
        // The journal lives in its own scope, so it is written and released before RecoverAtStart
        // reads the folder.
        core::RunJournal journal;
        ASSERT_EQ(journal.Create(QFile::encodeName(state.path()).toStdString(), false), 0);
        // Records the page with summaries of its old and new contents and the path of the copy
        // that holds the old bytes.
        journal.AddCopy(page, core::Summarize(oldBytes), core::Summarize("new"), copy, 0, 0, 1234567890, 0);
        ASSERT_EQ(journal.Write(), 0);
    }
    // Catches the next file list the wizard shows, so the listed paths can be checked without a
    // window.
    driver::CapturedList listed;
    driver::CaptureNextFileList(&listed);
    // One Ok for the single box the recovery shows.
    seam::test::PushAnswer(Box::Ok);

    const core::RecoveryReport report =
        wizard::RecoverAtStart(nullptr, QFile::encodeName(state.path()).toStdString());

    // The torn page counts as restored; nothing of the run is kept for it.
    EXPECT_EQ(report.restored, std::vector<std::string>{page});
    ASSERT_EQ(AskedIds(), std::vector<TextId>{TextId::RecoveredPages});
    const QString text = seam::test::Messages()[0].text;
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("上一次转换没有正常结束，已为 1 个页面恢复了原来的内容。")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("0 个页面保留了转换结果，1 个页面恢复了原来的内容。")))
        << text.toStdString();
    EXPECT_TRUE(listed.ran);
    EXPECT_EQ(listed.paths, std::vector<std::string>{page});
    // The page has its full old bytes again and the copy beside it is gone.
    EXPECT_EQ(fixture::ReadFileAt(page), oldBytes);
    EXPECT_FALSE(QFile::exists(QFile::decodeName(copy.c_str())));

    // Nothing left to put right: nothing is said.
    seam::test::Reset();
    // The journal no longer waits, so a second start shows neither a box nor a list.
    wizard::RecoverAtStart(nullptr, QFile::encodeName(state.path()).toStdString());
    EXPECT_TRUE(seam::test::Messages().empty());
    EXPECT_TRUE(seam::test::ModalDialogs().empty());
}

// A stopped run whose site is not there: one box that says the pages are
// missing and one list of them, not a box per page; the run waits.
TEST(RecoveryAtStart, PagesThatAreMissingGetOneBoxAndOneList)
{
    seam::test::SetScripted(true);
    seam::test::Reset();
    QTemporaryDir state;
    std::vector<std::string> pages;
    std::string file;
    {
        core::RunJournal journal;
        ASSERT_EQ(journal.Create(QFile::encodeName(state.path()).toStdString(), true), 0);
        // Five pages under a folder that does not exist, each with a copy name beside it that does
        // not exist either.
        for (int i = 0; i < 5; ++i) {
            pages.push_back("/no/such/site/p" + std::to_string(i) + ".htm");
            journal.AddCopy(pages.back(), core::Summarize("old"), core::Summarize("new"),
                            engine::TemporaryNameBeside(pages.back(), "gone-0"), 0, 0, 1234567890, 0);
        }
        ASSERT_EQ(journal.Write(), 0);
        // Kept so that, after the recovery, the test can ask whether the journal still waits.
        file = journal.File();
    }
    driver::CapturedList listed;
    driver::CaptureNextFileList(&listed);
    // One Ok for the one warning box; the list goes through the capture above.
    seam::test::PushAnswer(Box::Ok);

    const core::RecoveryReport report =
        wizard::RecoverAtStart(nullptr, QFile::encodeName(state.path()).toStdString());

    // The missing pages come back in the order they were added.
    EXPECT_EQ(report.missing, pages);
    ASSERT_EQ(AskedIds(), std::vector<TextId>{TextId::RecoveryPagesMissing});
    EXPECT_TRUE(seam::test::Messages()[0].text.contains(QString::fromUtf8("5 个页面不存在")));
    EXPECT_EQ(seam::test::Messages()[0].icon, Box::Warning);
    EXPECT_TRUE(listed.ran);
    EXPECT_EQ(listed.paths, pages);
    EXPECT_TRUE(core::JournalNeedsRecovery(file)) << "the run waits for its pages";
}

// A run whose runtime copy waits (the wizard was killed before it): the
// notice offers the copy, which goes on behind a progress dialog as the copy
// page's does, asks message 207 for a file that fails and can be stopped;
// a stopped copy leaves the run waiting for the next start.
TEST(RecoveryAtStart, TheCopyItOffersShowsItsProgressAndCanBeStopped)
{
    // Runs once to the end and once with Stop pressed at the first failed file; each pass has its
    // own site, journal folder and seam queue.
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped at the first failed file" : "to its end");
        seam::test::SetScripted(true);
        seam::test::Reset();
        fixture::Site site;
        QTemporaryDir state;
        const std::string journals = QFile::encodeName(state.path()).toStdString();
        // Removing this source makes one copy fail in each folder, at the second place of the copy
        // order.
        const QString missing = site.Path("program/resource/js/vqdom.js");  // the second file of the table
        QFile::remove(missing);
        core::PageList pages;
        pages.Add(site.Bytes("site/index.htm"));
        pages.Add(site.Bytes("site/news/today.htm"));
        core::RunSettings settings;
        settings.journalFolder = journals;
        settings.copySupport = true;  // asked, and never made: the program was gone before
        core::RunObserver quiet;
        // The run is made outside the wizard, so its support copy is still owed when the recovery
        // starts.
        const core::ConversionReport run = core::ConvertPages(pages, settings, quiet);
        // Two folders get support files: site/ and site/menu/.
        ASSERT_EQ(run.supportFolders.size(), 2u);
        const std::string file = core::JournalFile(journals, run.runId);
        // Guard: the journal must wait, or RecoverAtStart has no copy to offer.
        ASSERT_TRUE(core::JournalNeedsRecovery(file));

        // What the user sees behind each message 207: the dialog, its range, how far it is.
        struct Seen {
            bool visible = false;
            // The dialog's range when the file failed.
            int maximum = 0;
            // How far the dialog had counted when the file failed.
            int value = 0;
            QString title;
        };
        std::vector<Seen> seen;
        // Called as each message is asked, while the copy is still under way; only
        // ErrorCopyingFile is looked at.
        seam::test::SetMessageHook([&](const seam::test::AskedMessage& message) {
            if (message.textId != TextId::ErrorCopyingFile) return;
            QProgressDialog* progress = nullptr;
            // The dialog is found by its object name among the top-level widgets.
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (widget->objectName() == QLatin1String("recoveryCopyProgress"))
                    progress = qobject_cast<QProgressDialog*>(widget);
            // No dialog: an empty Seen is kept, whose false visible fails the check after the run.
            if (!progress) {
                seen.push_back({});
                return;
            }
            seen.push_back({progress->isVisible(), progress->maximum(), progress->value(), progress->windowTitle()});
            // In the stop pass only the first failure presses the dialog's button, which must read
            // Stop.
            if (stop && seen.size() == 1) {
                QPushButton* button = progress->findChild<QPushButton*>();
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->text(), QString::fromUtf8("停止(&S)"));
                button->click();
            }
        });
        // The run's box, Yes to the copy, Ignore each failed file, the outcome, No to the undo.
        if (stop)
            seam::test::PushAnswers({Box::Ok, Box::Yes, Box::Ignore, Box::Ok, Box::No});
        else
            seam::test::PushAnswers({Box::Ok, Box::Yes, Box::Ignore, Box::Ignore, Box::Ok, Box::No});

        // The site's support paths are the sources of the copy; one of them was removed above.
        wizard::RecoverAtStart(nullptr, journals, site.SupportPaths());
        // Cleared before the locals the hook captures by reference go out of scope.
        seam::test::SetMessageHook({});

        const std::vector<TextId> asked = AskedIds();
        ASSERT_GE(asked.size(), 2u);
        EXPECT_EQ(asked[0], TextId::RecoveredRun);
        EXPECT_EQ(asked[1], TextId::RecoveryCopyNow);
        ASSERT_EQ(seen.size(), stop ? 1u : 2u) << "message 207 once per folder, or until the stop";
        for (const Seen& s : seen) {
            EXPECT_TRUE(s.visible) << "the progress dialog is there behind the question";
            // 18 is 9 support files times two folders.
            EXPECT_EQ(s.maximum, 18);
            EXPECT_EQ(s.title, QString::fromUtf8("复制支持文件"));
        }
        // Value 2 at the second file's failure; the second folder's failure shows 11, which is the
        // first folder's 9 plus 2.
        EXPECT_EQ(seen[0].value, 2) << "the second file of the first folder";
        if (seen.size() > 1) {
            EXPECT_EQ(seen[1].value, 11) << "the second file of the second folder";
        }
        // Counts the support file names found in one folder of the site.
        const auto present = [&site](const char* folder) {
            int count = 0;
            for (const char* name : core::SupportFileNames)
                count += QFile::exists(site.Path(folder) + QLatin1String(name));
            return count;
        };
        if (stop) {
            // The file under way ends; nothing after it is copied, and the run still waits.
            ASSERT_GE(asked.size(), 4u);
            // After the Stop: the failure, then a box that names both folders still owed the copy.
            EXPECT_EQ(asked[2], TextId::ErrorCopyingFile);
            EXPECT_EQ(asked[3], TextId::CopyStoppedFoldersLeft);
            const QString text = seam::test::Messages()[3].text;
            EXPECT_TRUE(text.contains(site.Path("site/"))) << text.toStdString();
            EXPECT_TRUE(text.contains(site.Path("site/menu/"))) << text.toStdString();
            // Only the first file of the first folder was copied before the failure and the Stop.
            EXPECT_EQ(present("site/") + present("site/menu/"), 1);
            EXPECT_TRUE(core::JournalNeedsRecovery(file)) << "the copy waits for the next start";
        } else {
            ASSERT_GE(asked.size(), 5u);
            EXPECT_EQ(asked[4], TextId::RecoveredCopyCompleted);
            // 16 copied is 8 per folder; the 2 that failed are the removed file, once per folder.
            EXPECT_TRUE(seam::test::Messages()[4].text.contains(QString::fromUtf8("16 个已复制，2 个无法复制")))
                << seam::test::Messages()[4].text.toStdString();
            // Each folder holds 8 of the 9 names, all but the removed one.
            EXPECT_EQ(present("site/"), 8);
            EXPECT_EQ(present("site/menu/"), 8);
            EXPECT_FALSE(core::JournalNeedsRecovery(file)) << "the copy ended";
        }
        // No modal box or progress dialog is left open once the recovery returns.
        EXPECT_TRUE(QApplication::activeModalWidget() == nullptr);
    }
}

}  // namespace
