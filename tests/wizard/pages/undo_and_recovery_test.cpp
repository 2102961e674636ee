// The wizard's side of crash safety: at start it puts right a run that
// stopped in the middle and tells the user which pages were put back; on the
// finished page it offers to take back the run just made, when that run
// kept backups.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/run_journal.h"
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

class UndoRunTest : public driver::WizardTest {
protected:
    // Runs the wizard over the site's two converting pages up to the finished page.
    CPageFinished* RunToTheEnd(const fixture::Site& site, bool backup)
    {
        CSheet* sheet = StartWizard(site);
        sheet->State().options.backup = backup;
        AddFilesThroughDialog({site.Path("site/index.htm"), site.Path("site/news/today.htm")});
        GoToConvertPage();
        if (!WaitForRun()) return nullptr;
        while (sheet->currentId() != CSheet::kPageFinished) ClickNext(sheet);
        return lookup::Page<CPageFinished>(sheet);
    }
};

TEST_F(UndoRunTest, UndoAfterAYesGivesBackEveryPageAndSaysHowMany)
{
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
        const std::string indexBefore = fixture::ReadFile(site.Path("site/index.htm"));
        const std::string todayBefore = fixture::ReadFile(site.Path("site/news/today.htm"));
        CPageFinished* finished = RunToTheEnd(site, true);
        ASSERT_NE(finished, nullptr);
        ASSERT_NE(fixture::ReadFile(site.Path("site/index.htm")), indexBefore);
        QPushButton* undo = lookup::Child<QPushButton>(finished, "undoRunButton");
        ASSERT_TRUE(undo->isVisible());
        EXPECT_EQ(undo->text(), QString::fromUtf8("撤销本次转换(&U)"));

        seam::test::Reset();
        if (c.answer != Box::NoButton) seam::test::PushAnswers({c.answer, Box::Ok});
        QTest::mouseClick(undo, Qt::LeftButton);

        ASSERT_FALSE(seam::test::Messages().empty());
        const seam::test::AskedMessage& question = seam::test::Messages()[0];
        EXPECT_EQ(question.textId, TextId::ConfirmUndoRun);
        EXPECT_EQ(question.buttons, Box::Yes | Box::No);
        EXPECT_EQ(question.icon, Box::Question);
        EXPECT_EQ(question.defaultButton, Box::No);
        if (c.undone) {
            ASSERT_EQ(AskedIds(), (std::vector<TextId>{TextId::ConfirmUndoRun, TextId::UndoneOutcome}));
            // The runtime files the run copied into its two folders go too.
            EXPECT_EQ(seam::test::Messages()[1].text,
                      QString::fromUtf8("已撤销 2 个页面的转换。\r\n运行文件：删除了 18 个，恢复了 0 个。"));
            for (const char* name : core::SupportFileNames) {
                EXPECT_FALSE(QFile::exists(site.Path("site/") + QLatin1String(name))) << name;
                EXPECT_FALSE(QFile::exists(site.Path("site/menu/") + QLatin1String(name))) << name;
            }
            EXPECT_FALSE(undo->isEnabled());
            // The page says what the undo did, not the counts of the run it took back.
            EXPECT_FALSE(lookup::Child<QLabel>(finished, "undoSummary")->isHidden());
            EXPECT_TRUE(lookup::Child<QLabel>(finished, "undoSummary")
                            ->text()
                            .startsWith(QString::fromUtf8("已撤销 2 个页面的转换。")));
            EXPECT_TRUE(finished->CountLabel(CPageFinished::kConverted)->isHidden());
        } else {
            EXPECT_EQ(AskedIds(), (std::vector<TextId>{TextId::ConfirmUndoRun}));
            EXPECT_TRUE(undo->isEnabled());
            EXPECT_TRUE(lookup::Child<QLabel>(finished, "undoSummary")->isHidden());
            EXPECT_FALSE(finished->CountLabel(CPageFinished::kConverted)->isHidden());
        }
        EXPECT_EQ(fixture::ReadFile(site.Path("site/index.htm")) == indexBefore, c.undone);
        EXPECT_EQ(fixture::ReadFile(site.Path("site/news/today.htm")) == todayBefore, c.undone);
        EXPECT_EQ(QFile::exists(site.Path("site/index.htm.bak")), !c.undone);
        CloseWizard();
    }
}

TEST_F(UndoRunTest, APageChangedSinceTheRunIsNamedInTheOutcome)
{
    fixture::Site site;
    ASSERT_TRUE(site.ok());
    CPageFinished* finished = RunToTheEnd(site, true);
    ASSERT_NE(finished, nullptr);
    fixture::WriteFile(site.Path("site/index.htm"), "edited by hand\r\n");
    seam::test::Reset();
    seam::test::PushAnswers({Box::Yes, Box::Ok});
    QTest::mouseClick(lookup::Child<QPushButton>(finished, "undoRunButton"), Qt::LeftButton);
    ASSERT_EQ(seam::test::Messages().size(), 2u);
    const seam::test::AskedMessage& outcome = seam::test::Messages()[1];
    EXPECT_EQ(outcome.icon, Box::Warning);
    EXPECT_TRUE(outcome.text.startsWith(QString::fromUtf8("已撤销 1 个页面的转换。")))
        << outcome.text.toStdString();
    EXPECT_TRUE(outcome.text.contains(site.Path("site/index.htm") + QString::fromUtf8(" 在转换后已被修改")))
        << outcome.text.toStdString();
    EXPECT_EQ(fixture::ReadFile(site.Path("site/index.htm")), "edited by hand\r\n");
    EXPECT_TRUE(QFile::exists(site.Path("site/index.htm.bak")));
}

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
    seam::test::SetScripted(true);
    seam::test::Reset();
    QTemporaryDir site, state;
    const std::string page = QFile::encodeName(site.path() + "/a.htm").toStdString();
    const std::string oldBytes = fixture::ConvertiblePage();
    const std::string copy = engine::TemporaryNameBeside(page, "stopped-0");
    fixture::WriteFileAt(page, oldBytes.substr(0, 30) + "torn");
    fixture::WriteFileAt(copy, oldBytes);
    {
        core::RunJournal journal;
        ASSERT_EQ(journal.Create(QFile::encodeName(state.path()).toStdString(), false), 0);
        journal.AddCopy(page, core::Summarize(oldBytes), core::Summarize("new"), copy, 0, 0, 1234567890, 0);
        ASSERT_EQ(journal.Write(), 0);
    }
    driver::CapturedList listed;
    driver::CaptureNextFileList(&listed);
    seam::test::PushAnswer(Box::Ok);

    const core::RecoveryReport report =
        wizard::RecoverAtStart(nullptr, QFile::encodeName(state.path()).toStdString());

    EXPECT_EQ(report.restored, std::vector<std::string>{page});
    ASSERT_EQ(AskedIds(), std::vector<TextId>{TextId::RecoveredPages});
    const QString text = seam::test::Messages()[0].text;
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("上一次转换没有正常结束，已为 1 个页面恢复了原来的内容。")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("0 个页面保留了转换结果，1 个页面恢复了原来的内容。")))
        << text.toStdString();
    EXPECT_TRUE(listed.ran);
    EXPECT_EQ(listed.paths, std::vector<std::string>{page});
    EXPECT_EQ(fixture::ReadFileAt(page), oldBytes);
    EXPECT_FALSE(QFile::exists(QFile::decodeName(copy.c_str())));

    // Nothing left to put right: nothing is said.
    seam::test::Reset();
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
        for (int i = 0; i < 5; ++i) {
            pages.push_back("/no/such/site/p" + std::to_string(i) + ".htm");
            journal.AddCopy(pages.back(), core::Summarize("old"), core::Summarize("new"),
                            engine::TemporaryNameBeside(pages.back(), "gone-0"), 0, 0, 1234567890, 0);
        }
        ASSERT_EQ(journal.Write(), 0);
        file = journal.File();
    }
    driver::CapturedList listed;
    driver::CaptureNextFileList(&listed);
    seam::test::PushAnswer(Box::Ok);

    const core::RecoveryReport report =
        wizard::RecoverAtStart(nullptr, QFile::encodeName(state.path()).toStdString());

    EXPECT_EQ(report.missing, pages);
    ASSERT_EQ(AskedIds(), std::vector<TextId>{TextId::RecoveryPagesMissing});
    EXPECT_TRUE(seam::test::Messages()[0].text.contains(QString::fromUtf8("5 个页面不存在")));
    EXPECT_EQ(seam::test::Messages()[0].icon, Box::Warning);
    EXPECT_TRUE(listed.ran);
    EXPECT_EQ(listed.paths, pages);
    EXPECT_TRUE(core::JournalNeedsRecovery(file)) << "the run waits for its pages";
}

}  // namespace
