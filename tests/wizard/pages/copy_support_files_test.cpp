// The copy of the runtime files after the run, driven through the wizard.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <climits>

#include "core/support_files.h"
#include "support/fixture_site.h"
#include "support/lookup.h"
#include "support/wizard_driver.h"
#include "wizard/modal_seam.h"
#include "wizard/pages/page_copy_support_files.h"
#include "wizard/pages/page_finished.h"
#include "wizard/preferences.h"
#include "wizard/sheet.h"
#include "wizard/widgets/static_label.h"

namespace {

using driver::AskedIds;
using driver::ClickNext;
using Box = QMessageBox;
using texts::TextId;
using Choice = CPageCopySupportFiles::CopyChoice;

constexpr int kNames = 9;

// Which of the nine runtime files a folder holds now, by table index.
std::vector<int> Present(const fixture::Site& site, const char* folder)
{
    std::vector<int> present;
    for (int i = 0; i < kNames; ++i) {
        if (QFile::exists(site.Path(folder) + QLatin1String(core::SupportFileNames[i]))) present.push_back(i);
    }
    return present;
}

std::vector<int> All()
{
    std::vector<int> all(kNames);
    for (int i = 0; i < kNames; ++i) all[i] = i;
    return all;
}

std::vector<int> AllBut(int missing)
{
    std::vector<int> rest;
    for (int i = 0; i < kNames; ++i) {
        if (i != missing) rest.push_back(i);
    }
    return rest;
}

// The folders the finished page says still need the runtime files.
QStringList FoldersLeft(CSheet* sheet)
{
    QStringList shown;
    auto* list = lookup::Child<QListWidget>(lookup::Page<CPageFinished>(sheet), "foldersLeft");
    if (!list->isHidden())
        for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
    return shown;
}

class CopyTest : public driver::WizardTest {
protected:
    // Runs the wizard over two pages that convert into two folders (site/
    // and site/menu/) and stops on the copy page.
    CSheet* RunToCopyPage(const fixture::Site& site)
    {
        CSheet* sheet = RunWizard(site, {site.Path("site/index.htm"), site.Path("site/news/today.htm")});
        ClickNext(sheet);
        EXPECT_EQ(sheet->currentId(), CSheet::kPageCopySupportFiles);
        return sheet;
    }
};

// On the round mark, where a user clicks (the middle of a wide button may
// lie beyond its text).
void ClickRadio(QRadioButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

class CopyPageTest : public CopyTest {};

TEST_F(CopyPageTest, ShowsTheFoldersAndCopiesEveryFileIntoEach)
{
    fixture::Site site;
    CSheet* sheet = RunToCopyPage(site);
    CPageCopySupportFiles* page = lookup::Page<CPageCopySupportFiles>(sheet);
    QTreeWidget* list = lookup::Child<QTreeWidget>(page, "folderList");
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), site.Path("site/"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), site.Path("site/menu/"));
    EXPECT_EQ(list->headerItem()->text(0), QString::fromUtf8("文件夹"));
    EXPECT_EQ(list->header()->sectionSize(0), 300);
    EXPECT_TRUE(sheet->button(QWizard::BackButton)->isEnabled());
    EXPECT_TRUE(sheet->button(QWizard::NextButton)->isEnabled());
    EXPECT_TRUE(lookup::Child<QRadioButton>(page, "copyNowRadio")->isChecked())
        << "copying now is the first run's choice";
    EXPECT_TRUE(lookup::Child<QRadioButton>(page, "copyNowRadio")->isVisible());
    EXPECT_FALSE(lookup::Child<QProgressBar>(page, "progressBar")->isVisible());

    // Files of other names and sub-folders in a target are never touched.
    fixture::WriteFile(site.Path("site/menu/custom.js"), "keep me\n");

    ClickNext(sheet);
    EXPECT_EQ(sheet->currentId(), CSheet::kPageFinished);
    EXPECT_TRUE(seam::test::Messages().empty());
    EXPECT_EQ(Present(site, "site/"), All());
    EXPECT_EQ(Present(site, "site/menu/"), All());
    EXPECT_EQ(FoldersLeft(sheet), QStringList{}) << "a complete copy leaves no folder to name";
    EXPECT_EQ(fixture::ReadFile(site.Path("site/menu/custom.js")), "keep me\n");
    EXPECT_EQ(lookup::Child<QProgressBar>(page, "progressBar")->maximum(), 18);
    EXPECT_EQ(lookup::Child<QProgressBar>(page, "progressBar")->value(), 18);
    EXPECT_TRUE(lookup::Child<QProgressBar>(page, "progressBar")->isVisibleTo(page));
    EXPECT_FALSE(lookup::Child<QRadioButton>(page, "copyNowRadio")->isVisibleTo(page))
        << "the bar takes the radio buttons' place";
}

// The copy goes on on a thread of its own: Next returns at once, the page
// shows the bar with Back and Next off, and moves on by itself at the end.
TEST_F(CopyPageTest, CopiesWhileTheWindowAnswersAndThenMovesOn)
{
    fixture::Site site;
    CSheet* sheet = RunToCopyPage(site);
    CPageCopySupportFiles* page = lookup::Page<CPageCopySupportFiles>(sheet);
    driver::ForwardButton(sheet)->click();  // not ClickNext, which waits for the copy
    EXPECT_FALSE(page->isComplete()) << "not while copying";
    EXPECT_EQ(sheet->currentId(), CSheet::kPageCopySupportFiles);
    EXPECT_FALSE(sheet->button(QWizard::NextButton)->isEnabled());
    EXPECT_FALSE(sheet->button(QWizard::BackButton)->isEnabled());
    EXPECT_TRUE(lookup::Child<QProgressBar>(page, "progressBar")->isVisible());
    ASSERT_TRUE(WaitForPage(CSheet::kPageFinished));
    EXPECT_EQ(Present(site, "site/"), All());
    EXPECT_EQ(Present(site, "site/menu/"), All());
    EXPECT_EQ(lookup::Child<QProgressBar>(page, "progressBar")->value(), 18);
}

// Cancel while copying asks first, as leaving before the copy does: "否"
// lets the copy go on to its end; "是" closes the wizard, the copy stops and
// the wizard does not move on.
TEST_F(CopyPageTest, CancelWhileCopyingAsksAndThenStopsTheCopy)
{
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
        seam::test::Reset();
        fixture::Site site;
        CSheet* sheet = RunToCopyPage(site);
        CPageCopySupportFiles* page = lookup::Page<CPageCopySupportFiles>(sheet);
        driver::ForwardButton(sheet)->click();
        ASSERT_FALSE(page->isComplete()) << "not while copying";
        seam::test::PushAnswer(answer);
        sheet->button(QWizard::CancelButton)->click();
        EXPECT_EQ(driver::AskedIds(), std::vector<TextId>{TextId::ConfirmQuitBeforeCopy});
        ASSERT_TRUE(QTest::qWaitFor([page] { return page->isComplete(); }, 60000));
        if (answer == QMessageBox::No) {
            ASSERT_TRUE(WaitForPage(CSheet::kPageFinished));
            EXPECT_EQ(Present(site, "site/"), All());
        } else {
            EXPECT_FALSE(sheet->isVisible());
            EXPECT_EQ(sheet->result(), QDialog::Rejected);
            EXPECT_NE(sheet->currentId(), CSheet::kPageFinished);
        }
        CloseWizard();
    }
}

// A failed copy asks message 207 with the source, the target and the
// system's text; the answers decide what happens next.
struct FailureCase {
    const char* name;
    std::vector<QMessageBox::StandardButton> answers;
    int asked;                // how many times message 207 is shown
    std::vector<int> inSite;  // files present afterwards in site/
    std::vector<int> inMenu;  // ... and in site/menu/
};

class CopyFailureTest : public CopyTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CopyFailureTest, AnswersDecideTheRest)
{
    const FailureCase& c = GetParam();
    fixture::Site site;
    const QString source = site.Path("program/resource/js/vqdom.js");  // the second file of the table
    QFile::remove(source);
    CSheet* sheet = RunToCopyPage(site);
    for (QMessageBox::StandardButton answer : c.answers) seam::test::PushAnswer(answer);
    ClickNext(sheet);
    EXPECT_EQ(sheet->currentId(), CSheet::kPageFinished);

    EXPECT_EQ(AskedIds(), std::vector<TextId>(static_cast<std::size_t>(c.asked), TextId::ErrorCopyingFile));
    const seam::test::AskedMessage& first = seam::test::Messages().front();
    EXPECT_EQ(first.buttons, Box::Abort | Box::Retry | Box::Ignore);
    EXPECT_EQ(first.icon, Box::Critical);
    EXPECT_TRUE(first.text.contains(source));
    EXPECT_TRUE(first.text.contains(site.Path("site/vqdom.js")));
    EXPECT_TRUE(first.text.contains(QLatin1String("No such file or directory"))) << first.text.toStdString();
    EXPECT_EQ(Present(site, "site/"), c.inSite);
    EXPECT_EQ(Present(site, "site/menu/"), c.inMenu);
    // Neither folder got all nine files: the copy is not reported as done.
    EXPECT_EQ(FoldersLeft(sheet).size(), 2) << FoldersLeft(sheet).join(u',').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CopyFailureTest,
    ::testing::Values(
        FailureCase{"Abort_stops_at_once", {Box::Abort}, 1, {0}, {}},
        FailureCase{"Ignore_goes_on_with_the_next_file", {Box::Ignore, Box::Ignore}, 2, AllBut(1), AllBut(1)},
        FailureCase{"Retry_copies_again", {Box::Retry, Box::Ignore, Box::Ignore}, 3, AllBut(1), AllBut(1)}),
    [](const ::testing::TestParamInfo<FailureCase>& test) { return test.param.name; });

// A folder that disappeared after the run is not created again: every copy
// into it fails and is reported.
TEST_F(CopyPageTest, NoFolderIsCreated)
{
    fixture::Site site;
    CSheet* sheet = RunToCopyPage(site);
    QDir(site.Path("site/menu")).removeRecursively();
    for (int i = 0; i < kNames; ++i) seam::test::PushAnswer(Box::Ignore);
    ClickNext(sheet);
    EXPECT_EQ(AskedIds(), std::vector<TextId>(kNames, TextId::ErrorCopyingFile));
    EXPECT_FALSE(QFile::exists(site.Path("site/menu")));
    EXPECT_EQ(Present(site, "site/"), All());
    ASSERT_EQ(sheet->currentId(), CSheet::kPageFinished);
    const QStringList left = FoldersLeft(sheet);
    ASSERT_EQ(left.size(), 1) << "only the folder that got nothing";
    EXPECT_TRUE(left[0].contains(QLatin1String("menu"))) << left[0].toStdString();
}

// The choice between copying now and later is remembered; a stored value
// other than 0 and 1 selects neither button, and Next then copies nothing and
// stores -1.
struct ChoiceCase {
    const char* name;
    int stored;           // INT_MIN: nothing stored
    Choice click;         // Neither: the user leaves the buttons as they are
    Choice shownChecked;  // the button checked on arrival
    bool copies;
    int storedAfter;
};

class CopyChoiceTest : public CopyTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(CopyChoiceTest, IsShownAppliedAndStored)
{
    const ChoiceCase& c = GetParam();
    if (c.stored != INT_MIN) prefs::WriteInt(prefs::Key::CopySupportFiles, c.stored);
    fixture::Site site;
    CSheet* sheet = RunToCopyPage(site);
    CPageCopySupportFiles* page = lookup::Page<CPageCopySupportFiles>(sheet);
    EXPECT_EQ(lookup::Child<QRadioButton>(page, "copyNowRadio")->isChecked(), c.shownChecked == Choice::Now);
    EXPECT_EQ(lookup::Child<QRadioButton>(page, "copyLaterRadio")->isChecked(),
              c.shownChecked == Choice::Later);
    if (c.click == Choice::Now) ClickRadio(lookup::Child<QRadioButton>(page, "copyNowRadio"));
    if (c.click == Choice::Later) ClickRadio(lookup::Child<QRadioButton>(page, "copyLaterRadio"));
    ClickNext(sheet);
    EXPECT_EQ(sheet->currentId(), CSheet::kPageFinished);
    EXPECT_EQ(Present(site, "site/"), c.copies ? All() : std::vector<int>{});
    EXPECT_FALSE(lookup::Child<QProgressBar>(page, "progressBar")->isVisibleTo(page) && !c.copies);
    CloseWizard();
    EXPECT_EQ(prefs::ReadInt(prefs::Key::CopySupportFiles), c.storedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, CopyChoiceTest,
    ::testing::Values(ChoiceCase{"First_run_copies_now", INT_MIN, Choice::Neither, Choice::Now, true, 0},
                      ChoiceCase{"Later_is_chosen", INT_MIN, Choice::Later, Choice::Now, false, 1},
                      ChoiceCase{"Later_is_remembered", 1, Choice::Neither, Choice::Later, false, 1},
                      ChoiceCase{"Now_after_later", 1, Choice::Now, Choice::Later, true, 0},
                      ChoiceCase{"Unknown_value_selects_neither", 5, Choice::Neither, Choice::Neither, false,
                                 -1},
                      ChoiceCase{"Unknown_value_then_now", 5, Choice::Now, Choice::Neither, true, 0}),
    [](const ::testing::TestParamInfo<ChoiceCase>& test) { return test.param.name; });

// The choice is not stored when the page was never shown.
TEST_F(CopyPageTest, ChoiceIsNotStoredWithoutThePage)
{
    fixture::Site site;
    CSheet* sheet = RunWizard(site, {site.Path("site/plain.htm")});
    ClickNext(sheet);
    EXPECT_EQ(sheet->currentId(), CSheet::kPageFinished);
    CloseWizard();
    EXPECT_FALSE(prefs::Contains(prefs::Key::CopySupportFiles));
    EXPECT_FALSE(prefs::Contains(prefs::Key::FolderListCol0));
}

// "Col 0" of the folder list: read when the page is created (at least 100),
// written when the wizard closes.
TEST_F(CopyPageTest, FolderColumnWidthIsRememberedWithAFloor)
{
    struct Case {
        int stored;
        int shown;
    };
    for (const Case& c : {Case{40, 100}, Case{-5, 100}, Case{250, 250}}) {
        SCOPED_TRACE(c.stored);
        prefs::WriteInt(prefs::Key::FolderListCol0, c.stored);
        fixture::Site site;
        CSheet* sheet = RunToCopyPage(site);
        QHeaderView* header =
            lookup::Child<QTreeWidget>(lookup::Page<CPageCopySupportFiles>(sheet), "folderList")->header();
        EXPECT_EQ(header->sectionSize(0), c.shown);
        header->resizeSection(0, 180);
        CloseWizard();
        EXPECT_EQ(prefs::ReadInt(prefs::Key::FolderListCol0), 180);
    }
}

// "查看文件" lists the nine source paths in table order, also when they are
// missing.
TEST_F(CopyPageTest, ViewFilesListsTheNineSourcesEvenWhenMissing)
{
    fixture::Site site;
    CSheet* sheet = RunToCopyPage(site);
    QDir(site.Path("program/resource")).removeRecursively();
    CStaticLink* link =
        lookup::Child<CStaticLink>(lookup::Page<CPageCopySupportFiles>(sheet), "viewFilesLink");
    EXPECT_EQ(link->text(), QString::fromUtf8("查看文件(&V)"));
    driver::CapturedList captured;
    driver::CaptureNextFileList(&captured);
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_TRUE(captured.ran);
    QStringList expected;
    for (const char* name : core::SupportFileNames)
        expected << site.Path("program/resource/js/") + QLatin1String(name);
    EXPECT_EQ(captured.shown, expected);
    EXPECT_EQ(captured.paths, site.SupportPaths());
}

}  // namespace
