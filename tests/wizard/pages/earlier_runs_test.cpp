// Taking back a run from the wizard after it was interrupted: a run the
// user stopped is named at the next start with its site folder and offered
// for undoing; the list of earlier runs undoes any that can be; a run that
// stopped in the middle is offered by the recovery notice there and then.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/run_journal.h"
#include "engine/page_file.h"
#include "resources/texts.h"
#include "support/fixture_site.h"
#include "support/lockstep.h"
#include "support/lookup.h"
#include "support/wizard_driver.h"
#include "wizard/dialogs/dlg_runs.h"
#include "wizard/modal_seam.h"
#include "wizard/pages/page_convert.h"
#include "wizard/pages/page_welcome.h"
#include "wizard/path_bytes.h"
#include "wizard/preferences.h"
#include "wizard/recovery_notice.h"
#include "wizard/sheet.h"

namespace {

using driver::AskedIds;
using texts::TextId;
using Box = QMessageBox;

// Every test keeps its journals in a folder of its own.
class EarlierRunsTest : public driver::WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        previous_ = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", state_.path().toUtf8());
    }
    void TearDown() override
    {
        CloseWizard();
        qputenv("XDG_STATE_HOME", previous_);
        WizardTest::TearDown();
    }

    // Converts the site's pages and stops (Cancel, Yes) after the second.
    void RunAndStop(const fixture::Site& site, const QStringList& pages, bool backup)
    {
        CSheet* sheet = StartWizard(site);
        sheet->State().jobs = 1;
        sheet->State().options.backup = backup;
        lockstep::Pace(lookup::Page<CPageConvert>(sheet));
        AddFilesThroughDialog(pages);
        QObject::connect(lookup::Page<CPageConvert>(sheet), &CPageConvert::FileStarted, sheet, [sheet](int row) {
            if (row == 2) sheet->button(QWizard::CancelButton)->click();
        });
        seam::test::PushAnswer(Box::Yes);
        GoToConvertPage();
        ASSERT_TRUE(WaitForRun());
        ASSERT_FALSE(sheet->isVisible());
        CloseWizard();
        seam::test::Reset();
    }

    QTemporaryDir state_;
    QByteArray previous_;
};

TEST_F(EarlierRunsTest, ARunStoppedByTheUserIsNamedAtTheNextStartAndCanBeUndoneThere)
{
    fixture::Site site;
    const QStringList pages = site.WritePages("c", 4, fixture::ConvertiblePage());
    RunAndStop(site, pages, true);
    int converted = 0;
    for (const QString& page : pages) converted += fixture::ReadFile(page) != fixture::ConvertiblePage();
    ASSERT_GE(converted, 2);

    CSheet* sheet = Start();
    CPageWelcome* welcome = lookup::Page<CPageWelcome>(sheet);
    const QString note = lookup::ShownText(*sheet, "stoppedNote");
    EXPECT_TRUE(note.contains(wizard::DisplayText(site.Bytes("site")))) << note.toStdString();
    EXPECT_TRUE(note.contains(QString::fromUtf8("被你停止了"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QString::fromUtf8("已转换 %1 个页面").arg(converted))) << note.toStdString();
    QPushButton* runs = lookup::Child<QPushButton>(welcome, "earlierRunsButton");
    ASSERT_TRUE(runs->isVisible());
    // Enter still goes on: the button does not keep the focus it got first.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QApplication::processEvents();
    EXPECT_NE(QApplication::focusWidget(), runs);

    // The list names the run; Undo asks (No by default), then takes it back.
    std::vector<std::string> listed;
    seam::test::PushDialogHandler([&](QDialog& dialog) {
        auto& list = dynamic_cast<CDlgRuns&>(dialog);
        listed = list.RunIds();
        seam::test::PushAnswers({Box::Yes, Box::Ok});
        lookup::Child<QPushButton>(list, "undoButton")->click();
        EXPECT_TRUE(list.RunIds().empty()) << "the run undone leaves the list";
        return int(QDialog::Accepted);
    });
    QTest::mouseClick(runs, Qt::LeftButton);
    ASSERT_EQ(listed.size(), 1U);
    ASSERT_EQ(AskedIds(), (std::vector<TextId>{TextId::ConfirmUndoRun, TextId::UndoneOutcome}));
    EXPECT_EQ(seam::test::Messages()[0].defaultButton, Box::No);
    for (const QString& page : pages) EXPECT_EQ(fixture::ReadFile(page), fixture::ConvertiblePage());
    EXPECT_TRUE(lookup::ShownText(*sheet, "stoppedNote").isEmpty());
    EXPECT_FALSE(runs->isVisible()) << "nothing left to undo";
    CloseWizard();

    // Undone, it is not mentioned again.
    sheet = Start();
    EXPECT_TRUE(lookup::ShownText(*sheet, "stoppedNote").isEmpty());
}

TEST_F(EarlierRunsTest, AStoppedRunWithoutBackupsIsMentionedOnceAndNotOffered)
{
    fixture::Site site;
    const QStringList pages = site.WritePages("c", 4, fixture::ConvertiblePage());
    RunAndStop(site, pages, false);
    CSheet* sheet = Start();
    const QString note = lookup::ShownText(*sheet, "stoppedNote");
    EXPECT_TRUE(note.contains(QString::fromUtf8("不能撤销"))) << note.toStdString();
    EXPECT_FALSE(lookup::Child<QPushButton>(sheet->currentPage(), "earlierRunsButton")->isVisible());
    CloseWizard();
    sheet = Start();
    EXPECT_TRUE(lookup::ShownText(*sheet, "stoppedNote").isEmpty());
}

// A run that stopped in the middle, page converted and its old bytes kept
// aside, in a site of its own; its recovery keeps the conversion (the copy
// becomes its backup), so that it can be undone.
void StopInTheMiddle(const QTemporaryDir& site)
{
    const std::string page = QFile::encodeName(site.path() + "/a.htm").toStdString();
    const std::string oldBytes = fixture::ConvertiblePage();
    const std::string newBytes = "<html>converted</html>";
    const std::string copy = engine::TemporaryNameBeside(page, "stopped-0");
    fixture::WriteFileAt(page, newBytes);
    fixture::WriteFileAt(copy, oldBytes);
    core::RunJournal journal;
    const std::string folder = core::JournalFolder();
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder.c_str())));
    ASSERT_EQ(journal.Create(folder, true), 0);
    journal.AddCopy(page, core::Summarize(oldBytes), core::Summarize(newBytes), copy, 0, 0, 1234567890, 0);
    ASSERT_EQ(journal.Write(), 0);
}

// The page names two runs that did not end at most; the list has every one.
TEST_F(EarlierRunsTest, MoreStoppedRunsThanThePageHoldsAreCounted)
{
    QTemporaryDir sites[3];
    for (const QTemporaryDir& site : sites) {
        StopInTheMiddle(site);
        ASSERT_EQ(core::RecoverUnfinishedRuns().stopped.size(), 1U);
        QTest::qWait(5);  // journals are named by their start
    }
    CSheet* sheet = Start();
    const QString note = lookup::ShownText(*sheet, "stoppedNote");
    EXPECT_EQ(note.count(QString::fromUtf8("没有正常结束")), 2) << note.toStdString();
    EXPECT_TRUE(note.contains(QString::fromUtf8("还有 1 个停止的转换"))) << note.toStdString();
    EXPECT_EQ(wizard::UndoableRuns().size(), 3U);
}

// A run that stopped in the middle with a page converted and its old bytes
// kept aside: the recovery keeps the conversion (the copy becomes its
// backup), names the site folder, and offers the undo; No by default.
TEST_F(EarlierRunsTest, TheRecoveryNoticeNamesTheSiteAndOffersTheUndo)
{
    struct Case {
        const char* name;
        Box::StandardButton answer;  // NoButton: Enter
        bool undone;
    };
    for (const Case& c : {Case{"yes", Box::Yes, true}, Case{"enter", Box::NoButton, false}}) {
        SCOPED_TRACE(c.name);
        seam::test::Reset();
        QTemporaryDir site;
        StopInTheMiddle(site);
        const std::string page = QFile::encodeName(site.path() + "/a.htm").toStdString();
        const std::string oldBytes = fixture::ConvertiblePage();
        seam::test::PushAnswer(Box::Ok);
        if (c.answer != Box::NoButton) seam::test::PushAnswers({c.answer, Box::Ok});
        const core::RecoveryReport report = wizard::RecoverAtStart();
        ASSERT_EQ(report.stopped.size(), 1U);
        ASSERT_TRUE(report.stopped[0].canUndo);
        ASSERT_GE(seam::test::Messages().size(), 2U);
        const QString notice = seam::test::Messages()[0].text;
        EXPECT_TRUE(notice.contains(wizard::DisplayText(QFile::encodeName(site.path()).toStdString())))
            << notice.toStdString();
        EXPECT_FALSE(notice.contains(QLatin1String("--undo"))) << "no command line for the wizard's user";
        const seam::test::AskedMessage& offer = seam::test::Messages()[1];
        EXPECT_EQ(offer.buttons, Box::Yes | Box::No);
        EXPECT_EQ(offer.defaultButton, Box::No);
        EXPECT_EQ(fixture::ReadFileAt(page) == oldBytes, c.undone);
        if (c.undone) {
            EXPECT_EQ(AskedIds(), (std::vector<TextId>{TextId::RecoveredRun, TextId::UndoneOutcome}));
        }
        // Not undone, it stays in the list of earlier runs.
        EXPECT_EQ(wizard::UndoableRuns().size(), c.undone ? 0U : 1U);
        if (!c.undone) {
            ASSERT_EQ(core::UndoRun().status, core::UndoReport::Status::Done);  // for the next case
        }
    }
}

}  // namespace
