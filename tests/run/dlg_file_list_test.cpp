// The file list dialog on its own: layout, remembered placement and column
// width, and what Open and Explore hand to the desktop.
#include "run/dlg_file_list.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>

#include "support/wizard_driver.h"
#include "wizard/modal_seam.h"
#include "wizard/preferences.h"

namespace {

using driver::WizardTest;
using seam::test::DesktopCall;

// Tests select row 1 for Open and row 0 for Explore, then check that each desktop call names
// exactly that row's path.
const QStringList kPaths = {QStringLiteral("/srv/site/index.htm"),
                            QStringLiteral("/srv/site/news/today.htm")};

// Runs a fresh dialog over paths; act gets it while it is "open".
void RunDialog(const QStringList& paths, const std::function<void(CDlgFileList&)>& act)
{
    // The handler is queued before Run so the scripted seam calls it in place of the modal loop,
    // and its return value becomes the dialog's result. Capturing act by reference holds because
    // Run returns before RunDialog does.
    seam::test::PushDialogHandler([&act](QDialog& dialog) {
        // A reference dynamic_cast throws std::bad_cast if some other dialog reaches the handler,
        // so the test fails instead of acting on the wrong widget.
        auto& fileList = dynamic_cast<CDlgFileList&>(dialog);
        act(fileList);
        return static_cast<int>(QDialog::Accepted);
    });
    CDlgFileList dialog;
    // The paths are set before Run because the checks inside act expect the list already filled.
    dialog.paths() = paths;
    dialog.Run();
}

void Select(CDlgFileList& dialog, int row)
{
    // setCurrentItem makes the row current and also selects it. The enabled state of Open and
    // Explore follows that selection.
    dialog.list()->setCurrentItem(dialog.list()->topLevelItem(row));
}

// WizardTest clears preferences and the seam's script before each test, so a placement stored by
// one test never reaches another.
class FileListDialogTest : public WizardTest {};

TEST_F(FileListDialogTest, ListsThePathsWithOpenAndExploreOnlyForASelection)
{
    RunDialog(kPaths, [](CDlgFileList& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("查看文件"));
        EXPECT_EQ(dialog.list()->headerItem()->text(0), QString::fromUtf8("文件"));
        ASSERT_EQ(dialog.list()->topLevelItemCount(), 2);
        EXPECT_EQ(dialog.list()->topLevelItem(0)->text(0), kPaths[0]);
        EXPECT_EQ(dialog.list()->topLevelItem(1)->text(0), kPaths[1]);
        // No row is selected when the dialog opens, so both buttons start disabled. Clearing the
        // selection later disables Open again even though a current item remains.
        EXPECT_FALSE(dialog.openButton()->isEnabled());
        EXPECT_FALSE(dialog.exploreButton()->isEnabled());
        Select(dialog, 1);
        EXPECT_TRUE(dialog.openButton()->isEnabled());
        EXPECT_TRUE(dialog.exploreButton()->isEnabled());
        dialog.list()->clearSelection();
        EXPECT_FALSE(dialog.openButton()->isEnabled());
        EXPECT_TRUE(dialog.closeButton()->isDefault());
        EXPECT_TRUE(dialog.isSizeGripEnabled());
    });
    // The seam records the title of each modal dialog, so a single entry means the dialog ran
    // exactly once.
    EXPECT_EQ(seam::test::ModalDialogs(), std::vector<QString>{QString::fromUtf8("查看文件")});
}

TEST_F(FileListDialogTest, EmptyListHasNothingToOpen)
{
    RunDialog({}, [](CDlgFileList& dialog) {
        EXPECT_EQ(dialog.list()->topLevelItemCount(), 0);
        EXPECT_FALSE(dialog.openButton()->isEnabled());
        EXPECT_FALSE(dialog.exploreButton()->isEnabled());
    });
}

// Open hands the file to its application; with none associated the desktop's
// choice of application is offered; other failures show the system's text.
struct OpenCase {
    const char* name;
    // The results are queued in this order and used one per desktop call, so a case with one
    // result expects only the OpenDefault call.
    std::vector<seam::DesktopResult> results;  // default application, then chooser
    std::vector<DesktopCall> calls;
    QString error;  // the message shown, empty for none
};

class OpenTest : public WizardTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTest, HandsTheFileToTheDesktop)
{
    const OpenCase& c = GetParam();
    // The results are queued before the dialog runs because the click inside act is what uses
    // them.
    for (const seam::DesktopResult& result : c.results) seam::test::PushDesktopResult(result);
    RunDialog(kPaths, [](CDlgFileList& dialog) {
        Select(dialog, 1);
        QTest::mouseClick(dialog.openButton(), Qt::LeftButton);
    });
    std::vector<DesktopCall> calls;
    // Every recorded call, whatever its outcome, must carry the selected row's path.
    for (const seam::test::AskedDesktop& asked : seam::test::DesktopCalls()) {
        calls.push_back(asked.call);
        EXPECT_EQ(asked.path, kPaths[1]);
    }
    EXPECT_EQ(calls, c.calls);
    if (c.error.isEmpty()) {
        EXPECT_TRUE(seam::test::Messages().empty());
    } else {
        ASSERT_EQ(seam::test::Messages().size(), 1u);
        EXPECT_EQ(seam::test::Messages()[0].text, c.error);
        EXPECT_EQ(seam::test::Messages()[0].style, unsigned(seam::MbOk | seam::MbIconError));
    }
}

// A default-constructed result counts as success. The second field decides whether a failed
// default open falls back to the chooser: it is true in kNoApplication, which leads to
// OpenChooser, and false in kDenied, which stops at OpenDefault. kNoChooser also has it true, but
// since it is the chooser's own failure, its text is shown.
const seam::DesktopResult kOpened{};
const seam::DesktopResult kNoApplication{false, true, QStringLiteral("No application is associated")};
const seam::DesktopResult kNoChooser{false, true, QStringLiteral("No chooser on this desktop")};
const seam::DesktopResult kDenied{false, false, QStringLiteral("Permission denied")};

// The name generator returns each case's name, and gtest accepts only letters, digits and
// underscores in it, hence the underscores.
INSTANTIATE_TEST_SUITE_P(Outcomes, OpenTest,
                         ::testing::Values(OpenCase{"Opened", {kOpened}, {DesktopCall::OpenDefault}, {}},
                                           OpenCase{"No_application_offers_a_choice",
                                                    {kNoApplication, kOpened},
                                                    {DesktopCall::OpenDefault, DesktopCall::OpenChooser},
                                                    {}},
                                           OpenCase{"No_choice_either_shows_the_error",
                                                    {kNoApplication, kNoChooser},
                                                    {DesktopCall::OpenDefault, DesktopCall::OpenChooser},
                                                    kNoChooser.errorText},
                                           OpenCase{"Other_failure_shows_the_error",
                                                    {kDenied},
                                                    {DesktopCall::OpenDefault},
                                                    kDenied.errorText}),
                         [](const ::testing::TestParamInfo<OpenCase>& info) { return info.param.name; });

TEST_F(FileListDialogTest, ExploreShowsTheFileAndKeepsQuietOnFailure)
{
    // Explore uses up the failing result, but unlike Open it must show no message.
    seam::test::PushDesktopResult(kDenied);
    RunDialog(kPaths, [](CDlgFileList& dialog) {
        Select(dialog, 0);
        QTest::mouseClick(dialog.exploreButton(), Qt::LeftButton);
    });
    ASSERT_EQ(seam::test::DesktopCalls().size(), 1u);
    EXPECT_EQ(seam::test::DesktopCalls()[0].call, DesktopCall::ShowInFileManager);
    EXPECT_EQ(seam::test::DesktopCalls()[0].path, kPaths[0]);
    EXPECT_TRUE(seam::test::Messages().empty());
}

// The dialog never gets smaller than it first opens, and the list grows
// with it while the buttons keep to their corners.
TEST_F(FileListDialogTest, ResizesAroundItsOpeningSize)
{
    RunDialog(kPaths, [](CDlgFileList& dialog) {
        // The dialog is shown so that resizing and layout act on a visible window, and it is
        // hidden again before act returns.
        dialog.show();
        const QSize opening = dialog.templateSize();
        EXPECT_EQ(dialog.size(), opening);
        EXPECT_EQ(dialog.minimumSize(), opening);
        // Half the opening size is below minimumSize, so the resize is clamped and the size stays
        // at opening.
        dialog.resize(opening / 2);
        EXPECT_EQ(dialog.size(), opening);

        const QRect listBefore = dialog.list()->geometry();
        // QRect::right() is left + width - 1. The same offset appears on both sides of the later
        // comparison, so it cancels out.
        const int openRightGap = dialog.width() - dialog.openButton()->geometry().right();
        const int closeBottomGap = dialog.height() - dialog.closeButton()->geometry().bottom();
        dialog.resize(opening + QSize(200, 120));
        // The short wait lets the layout handle the resize before the children's geometries are
        // read.
        QTest::qWait(1);
        EXPECT_EQ(dialog.list()->width(), listBefore.width() + 200);
        EXPECT_EQ(dialog.list()->height(), listBefore.height() + 120);
        EXPECT_EQ(dialog.width() - dialog.openButton()->geometry().right(), openRightGap);
        // The Open button stays level with the top of the list as it grows.
        EXPECT_EQ(dialog.openButton()->y(), dialog.list()->y());
        EXPECT_EQ(dialog.height() - dialog.closeButton()->geometry().bottom(), closeBottomGap);
        dialog.hide();
    });
}

// Placement and column width are stored when the dialog goes and restored
// when it opens again; malformed or too small values are not taken.
TEST_F(FileListDialogTest, RemembersPlacementAndColumnWidth)
{
    QSize opening;
    RunDialog(kPaths, [&opening](CDlgFileList& dialog) {
        opening = dialog.templateSize();
        // The geometry and column width are changed inside act and stored when the dialog goes
        // after Run.
        dialog.setGeometry(QRect(QPoint(30, 40), opening + QSize(100, 60)));
        dialog.list()->header()->resizeSection(0, 222);
    });
    const QRect stored(QPoint(30, 40), opening + QSize(100, 60));
    // The stored string is left, top, left + width, top + height, then 1,0. For example, a 400x300
    // opening gives 30,40,530,400,1,0. Right and bottom here are one past QRect::right() and
    // QRect::bottom().
    EXPECT_EQ(prefs::ReadString(prefs::Key::FileListPosition), QStringLiteral("%1,%2,%3,%4,1,0")
                                                                   .arg(stored.left())
                                                                   .arg(stored.top())
                                                                   .arg(stored.left() + stored.width())
                                                                   .arg(stored.top() + stored.height()));
    EXPECT_EQ(prefs::ReadInt(prefs::Key::FileListCol0), 222);

    // This second run reads what the first one wrote, since preferences are cleared only in SetUp.
    RunDialog(kPaths, [&](CDlgFileList& dialog) {
        EXPECT_EQ(dialog.geometry(), stored);
        EXPECT_EQ(dialog.list()->header()->sectionSize(0), 222);
        // A larger stored size does not raise the smallest size.
        EXPECT_EQ(dialog.minimumSize(), opening);
    });
}

struct PlacementCase {
    const char* name;
    QString stored;
    bool taken;
};

class StoredPlacementTest : public WizardTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(StoredPlacementTest, IsTakenOnlyWhenWellFormed)
{
    // The value is written before the dialog is created, so it is read when the dialog opens.
    prefs::WriteString(prefs::Key::FileListPosition, GetParam().stored);
    RunDialog(kPaths, [&](CDlgFileList& dialog) {
        // Read as left, top, right, bottom, 50,60,600,460 gives a QRect from (50,60) to (599,459),
        // which is 550x400, because QRect's bottom-right corner is inclusive. A refused value
        // leaves the opening size.
        if (GetParam().taken)
            EXPECT_EQ(dialog.geometry(), QRect(QPoint(50, 60), QPoint(599, 459)));
        else
            EXPECT_EQ(dialog.size(), dialog.templateSize());
    });
}

INSTANTIATE_TEST_SUITE_P(
    Values, StoredPlacementTest,
    ::testing::Values(PlacementCase{"Six_numbers", QStringLiteral("50,60,600,460,1,0"), true},
                      PlacementCase{"Blanks_around_numbers", QStringLiteral(" 50, 60 ,600,460 ,1,0"), true},
                      PlacementCase{"Five_numbers", QStringLiteral("50,60,600,460,1"), false},
                      PlacementCase{"Seven_numbers", QStringLiteral("50,60,600,460,1,0,9"), false},
                      PlacementCase{"Not_numbers", QStringLiteral("a,b,c,d,e,f"), false},
                      PlacementCase{"Empty_rectangle", QStringLiteral("600,460,50,60,1,0"), false},
                      PlacementCase{"Empty", QString(), false}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

TEST_F(FileListDialogTest, ColumnWidthHasAFloor)
{
    struct Case {
        int stored;  // INT_MIN: none
        int shown;
    };
    // With no stored value the width is 300. The stored values 40 and -1 are raised to 100, and
    // 100 and 450 are kept as they are.
    for (const Case& c : {Case{INT_MIN, 300}, Case{40, 100}, Case{-1, 100}, Case{100, 100}, Case{450, 450}}) {
        SCOPED_TRACE(c.stored);
        // Preferences are cleared on each pass because the dialog stores its width when it goes.
        // Without this, one case's width would be read by the next.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, prefs::kOrganization, prefs::kApplication)
            .clear();
        if (c.stored != INT_MIN) prefs::WriteInt(prefs::Key::FileListCol0, c.stored);
        RunDialog(kPaths,
                  [&](CDlgFileList& dialog) { EXPECT_EQ(dialog.list()->header()->sectionSize(0), c.shown); });
    }
}

}  // namespace
