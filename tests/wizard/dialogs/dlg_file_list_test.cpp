// The file list dialog on its own: layout, remembered placement and column
// width, and what Open and Explore hand to the desktop.
#include "wizard/dialogs/dlg_file_list.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <optional>

#include "engine/engine.h"
#include "support/lookup.h"
#include "support/wizard_driver.h"
#include "wizard/dialogs/dlg_preview.h"
#include "wizard/modal_seam.h"
#include "wizard/preferences.h"

namespace {

// Fetches the dialog's tree of paths by its object name.
QTreeWidget* List(const CDlgFileList& dialog)
{
    return lookup::Child<QTreeWidget>(dialog, "fileList");
}

using driver::WizardTest;
using seam::test::DesktopCall;

// The second name is "m测.htm" in GBK: shown as well as it can be, handed
// to the desktop as its bytes.
const std::vector<std::string> kPaths = {"/srv/site/index.htm", "/srv/site/news/m\xb2\xe2.htm"};

// Runs a fresh dialog over paths; act gets it while it is "open".
void RunDialog(const std::vector<std::string>& paths, const std::function<void(CDlgFileList&)>& act)
{
    // The modal seam calls this handler with the dialog when Run would show it. act runs there,
    // and the value returned stands for the dialog's result. act is captured by reference and
    // stays alive until Run returns.
    seam::test::PushDialogHandler([&act](QDialog& dialog) {
        // A reference dynamic_cast throws std::bad_cast if some other dialog reaches the handler,
        // so a wrong dialog fails loudly.
        auto& fileList = dynamic_cast<CDlgFileList&>(dialog);
        act(fileList);
        return static_cast<int>(QDialog::Accepted);
    });
    CDlgFileList dialog;
    // The paths are set before Run; the checks in act show the list already filled from them.
    dialog.paths() = paths;
    dialog.Run();
}

// Makes the given row the current item; the button checks that follow show this counts as a
// selection.
void Select(CDlgFileList& dialog, int row)
{
    List(dialog)->setCurrentItem(List(dialog)->topLevelItem(row));
}

class FileListDialogTest : public WizardTest {};

TEST_F(FileListDialogTest, ListsThePathsWithOpenAndExploreOnlyForASelection)
{
    RunDialog(kPaths, [](CDlgFileList& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("查看文件"));
        EXPECT_EQ(List(dialog)->headerItem()->text(0), QString::fromUtf8("文件"));
        ASSERT_EQ(List(dialog)->topLevelItemCount(), 2);
        EXPECT_EQ(List(dialog)->topLevelItem(0)->text(0), QString::fromStdString(kPaths[0]));
        // The GBK byte in the second path is shown as well as it can be, so only the ASCII prefix
        // of the shown text is compared.
        EXPECT_TRUE(List(dialog)->topLevelItem(1)->text(0).startsWith(QStringLiteral("/srv/site/news/m")));
        EXPECT_FALSE(lookup::Child<QPushButton>(dialog, "openButton")->isEnabled());
        EXPECT_FALSE(lookup::Child<QPushButton>(dialog, "exploreButton")->isEnabled());
        Select(dialog, 1);
        EXPECT_TRUE(lookup::Child<QPushButton>(dialog, "openButton")->isEnabled());
        EXPECT_TRUE(lookup::Child<QPushButton>(dialog, "exploreButton")->isEnabled());
        // Clearing the selection turns Open off again, so the buttons follow the selection rather
        // than staying on after the first choice.
        List(dialog)->clearSelection();
        EXPECT_FALSE(lookup::Child<QPushButton>(dialog, "openButton")->isEnabled());
        EXPECT_TRUE(lookup::Child<QPushButton>(dialog, "closeButton")->isDefault());
        EXPECT_TRUE(dialog.isSizeGripEnabled());
    });
    // ModalDialogs records, by title, each dialog the seam ran; exactly one ran here.
    EXPECT_EQ(seam::test::ModalDialogs(), std::vector<QString>{QString::fromUtf8("查看文件")});
}

TEST_F(FileListDialogTest, EmptyListHasNothingToOpen)
{
    RunDialog({}, [](CDlgFileList& dialog) {
        EXPECT_EQ(List(dialog)->topLevelItemCount(), 0);
        EXPECT_FALSE(lookup::Child<QPushButton>(dialog, "openButton")->isEnabled());
        EXPECT_FALSE(lookup::Child<QPushButton>(dialog, "exploreButton")->isEnabled());
    });
}

// Open hands the file to its application; with none associated the desktop's
// choice of application is offered; other failures show the system's text.
struct OpenCase {
    const char* name;
    // Each call to the desktop consumes one of these, in order.
    std::vector<seam::DesktopResult> results;  // default application, then chooser
    std::vector<DesktopCall> calls;
    QString error;  // the message shown, empty for none
};

class OpenTest : public WizardTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenTest, HandsTheFileToTheDesktop)
{
    const OpenCase& c = GetParam();
    for (const seam::DesktopResult& result : c.results) seam::test::PushDesktopResult(result);
    RunDialog(kPaths, [](CDlgFileList& dialog) {
        Select(dialog, 1);
        QTest::mouseClick(lookup::Child<QPushButton>(dialog, "openButton"), Qt::LeftButton);
    });
    std::vector<DesktopCall> calls;
    // Every call, the chooser included, must receive the raw bytes of the GBK path rather than a
    // re-encoded name.
    for (const seam::test::AskedDesktop& asked : seam::test::DesktopCalls()) {
        calls.push_back(asked.call);
        EXPECT_EQ(asked.path, kPaths[1]);
    }
    EXPECT_EQ(calls, c.calls);
    // An empty error marks a case in which no message may appear.
    if (c.error.isEmpty()) {
        EXPECT_TRUE(seam::test::Messages().empty());
    } else {
        ASSERT_EQ(seam::test::Messages().size(), 1u);
        EXPECT_EQ(seam::test::Messages()[0].text, c.error);
        EXPECT_EQ(seam::test::Messages()[0].buttons, QMessageBox::Ok);
        EXPECT_EQ(seam::test::Messages()[0].icon, QMessageBox::Critical);
    }
}

// The second flag sets kNoApplication and kNoChooser apart from kDenied. The cases below show that
// Open goes on to the chooser only when a result has it set.
const seam::DesktopResult kOpened{};
const seam::DesktopResult kNoApplication{false, true, QStringLiteral("No application is associated")};
const seam::DesktopResult kNoChooser{false, true, QStringLiteral("No chooser on this desktop")};
const seam::DesktopResult kDenied{false, false, QStringLiteral("Permission denied")};

// Case names become test names, so they hold only letters, digits and underscores, as gtest
// requires.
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
                         [](const ::testing::TestParamInfo<OpenCase>& test) { return test.param.name; });

// Explore hands the file to the file manager; without one nothing at all
// would happen, so that is said as Open says it. Other failures stay quiet.
struct ExploreCase {
    const char* name;
    std::optional<seam::DesktopResult> result;
    bool message;
};

class ExploreTest : public WizardTest, public ::testing::WithParamInterface<ExploreCase> {};

TEST_P(ExploreTest, ShowsTheFileInTheFileManager)
{
    const ExploreCase& c = GetParam();
    // No result is queued for the Shown case, which expects no message from whatever the seam
    // answers by default.
    if (c.result) seam::test::PushDesktopResult(*c.result);
    RunDialog(kPaths, [](CDlgFileList& dialog) {
        Select(dialog, 1);
        QTest::mouseClick(lookup::Child<QPushButton>(dialog, "exploreButton"), Qt::LeftButton);
    });
    // Explore makes exactly one call whatever the outcome; unlike Open, it never tries a second
    // way.
    ASSERT_EQ(seam::test::DesktopCalls().size(), 1u);
    EXPECT_EQ(seam::test::DesktopCalls()[0].call, DesktopCall::ShowInFileManager);
    EXPECT_EQ(seam::test::DesktopCalls()[0].path, kPaths[1]);
    if (!c.message) {
        EXPECT_TRUE(seam::test::Messages().empty());
        return;
    }
    ASSERT_EQ(seam::test::Messages().size(), 1u);
    EXPECT_EQ(seam::test::Messages()[0].text, c.result->errorText);
    EXPECT_EQ(seam::test::Messages()[0].icon, QMessageBox::Critical);
}

// kNoApplication stands for a missing file manager here: it carries the same flag that sends Open
// to the chooser, and only that flag brings a message.
INSTANTIATE_TEST_SUITE_P(Outcomes, ExploreTest,
                         ::testing::Values(ExploreCase{"Shown", std::nullopt, false},
                                           ExploreCase{"No_file_manager_says_so", kNoApplication, true},
                                           ExploreCase{"Other_failure_stays_quiet", kDenied, false}),
                         [](const ::testing::TestParamInfo<ExploreCase>& test) { return test.param.name; });

// The dialog never gets smaller than it first opens, and the list grows
// with it while the buttons keep to their corners.
TEST_F(FileListDialogTest, ResizesAroundItsOpeningSize)
{
    RunDialog(kPaths, [](CDlgFileList& dialog) {
        dialog.show();
        // The minimum size equals the opening size, so the shrink to half below is refused and the
        // size stays put.
        const QSize opening = dialog.minimumSize();
        EXPECT_EQ(dialog.size(), opening);
        dialog.resize(opening / 2);
        EXPECT_EQ(dialog.size(), opening);

        const QRect listBefore = List(dialog)->geometry();
        const int openRightGap =
            dialog.width() - lookup::Child<QPushButton>(dialog, "openButton")->geometry().right();
        const int closeBottomGap =
            dialog.height() - lookup::Child<QPushButton>(dialog, "closeButton")->geometry().bottom();
        // Grows the dialog by 200 by 120. The list must take all of both amounts, Open must keep
        // its gap to the right edge with its top level with the list, and Close must keep its gap
        // to the bottom.
        dialog.resize(opening + QSize(200, 120));
        // Lets pending layout events run, so the geometries read below reflect the new size.
        QTest::qWait(1);
        EXPECT_EQ(List(dialog)->width(), listBefore.width() + 200);
        EXPECT_EQ(List(dialog)->height(), listBefore.height() + 120);
        EXPECT_EQ(dialog.width() - lookup::Child<QPushButton>(dialog, "openButton")->geometry().right(),
                  openRightGap);
        EXPECT_EQ(lookup::Child<QPushButton>(dialog, "openButton")->y(), List(dialog)->y());
        EXPECT_EQ(dialog.height() - lookup::Child<QPushButton>(dialog, "closeButton")->geometry().bottom(),
                  closeBottomGap);
        dialog.hide();
    });
}

// Geometry and column width are stored when the dialog goes and restored
// when it opens again; a larger stored size does not raise the smallest one.
TEST_F(FileListDialogTest, RemembersGeometryAndColumnWidth)
{
    QSize opening;
    QRect closedAt;
    RunDialog(kPaths, [&](CDlgFileList& dialog) {
        opening = dialog.minimumSize();
        // Moves and enlarges the dialog and widens column 0 inside the handler, so these are the
        // values in place when Run returns and the dialog stores them.
        dialog.setGeometry(QRect(QPoint(30, 40), opening + QSize(100, 60)));
        List(dialog)->header()->resizeSection(0, 222);
        closedAt = dialog.geometry();
    });
    // The placement is stored as binary data, and the column width as a plain integer.
    EXPECT_FALSE(prefs::ReadBinary(prefs::Key::FileListPosition).isEmpty());
    EXPECT_EQ(prefs::ReadInt(prefs::Key::FileListCol0), 222);

    RunDialog(kPaths, [&](CDlgFileList& dialog) {
        // The restored size matches the closing one, while the minimum stays at the opening size
        // rather than the larger stored size.
        EXPECT_EQ(dialog.geometry().size(), closedAt.size());
        EXPECT_EQ(List(dialog)->header()->sectionSize(0), 222);
        EXPECT_EQ(dialog.minimumSize(), opening);
    });
}

// Anything but a geometry the dialog saved itself is ignored.
struct PlacementCase {
    const char* name;
    QString stored;
};

class StoredPlacementTest : public WizardTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(StoredPlacementTest, MalformedValuesAreIgnored)
{
    // Writes text where the dialog expects its own binary geometry; every case must leave the
    // dialog at its opening size.
    prefs::WriteString(prefs::Key::FileListPosition, GetParam().stored);
    RunDialog(kPaths, [&](CDlgFileList& dialog) { EXPECT_EQ(dialog.size(), dialog.minimumSize()); });
}

INSTANTIATE_TEST_SUITE_P(
    Values, StoredPlacementTest,
    ::testing::Values(PlacementCase{"Six_numbers_of_an_older_release", QStringLiteral("50,60,600,460,1,0")},
                      PlacementCase{"Not_base64", QStringLiteral("%%%not base64%%%")},
                      PlacementCase{"Base64_of_something_else", QStringLiteral("aGVsbG8gd29ybGQ=")},
                      PlacementCase{"Empty", QString()}),
    [](const ::testing::TestParamInfo<PlacementCase>& test) { return test.param.name; });

TEST_F(FileListDialogTest, ColumnWidthHasAFloor)
{
    struct Case {
        int stored;  // INT_MIN: none
        int shown;
    };
    // Worked cases: with nothing stored the width is 300; 40 and -1 are raised to the floor of
    // 100; 100 and 450 are kept as they are.
    for (const Case& c : {Case{INT_MIN, 300}, Case{40, 100}, Case{-1, 100}, Case{100, 100}, Case{450, 450}}) {
        SCOPED_TRACE(c.stored);
        // Clears the whole native store before each case, so one case's width cannot leak into the
        // next.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, prefs::kOrganization, prefs::kApplication)
            .clear();
        // INT_MIN marks the case in which no width is written at all.
        if (c.stored != INT_MIN) prefs::WriteInt(prefs::Key::FileListCol0, c.stored);
        RunDialog(kPaths,
                  [&](CDlgFileList& dialog) { EXPECT_EQ(List(dialog)->header()->sectionSize(0), c.shown); });
    }
}

// Asked for by the finished page, Preview compares the selected converted
// page with its backup.
TEST_F(FileListDialogTest, PreviewComparesAConvertedPageWithItsBackup)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // QFile::encodeName gives the directory in the file system's byte form, which is the form the
    // fixtures and the dialog's paths take.
    const std::string page = QFile::encodeName(dir.path()).toStdString() + "/menu.htm";
    fixture::WriteFileAt(page, fixture::ConvertiblePage());
    // The page must be converted by a run first, so that a backup exists for Preview to compare
    // against.
    ASSERT_TRUE(fixture::ConvertAsARun(page));

    int changes = -1;
    // A second handler is queued from inside the first, just before Preview is clicked, so it is
    // the one that answers the preview dialog.
    seam::test::PushDialogHandler([&changes](QDialog& dialog) {
        auto& list = dynamic_cast<CDlgFileList&>(dialog);
        EXPECT_TRUE(lookup::Child<QPushButton>(list, "previewButton")->isVisibleTo(&list));
        // Preview is visible but stays off until a row is selected.
        EXPECT_FALSE(lookup::Child<QPushButton>(list, "previewButton")->isEnabled());
        Select(list, 0);
        seam::test::PushDialogHandler([&changes](QDialog& preview) {
            changes = dynamic_cast<CDlgPreview&>(preview).ChangeCount();
            return static_cast<int>(QDialog::Accepted);
        });
        lookup::Child<QPushButton>(list, "previewButton")->click();
        return static_cast<int>(QDialog::Accepted);
    });
    CDlgFileList dialog;
    dialog.paths() = {page};
    // Preview appears only after this call; the plain dialog below, built without it, keeps the
    // button hidden.
    dialog.EnableBackupPreview(0);
    dialog.Run();
    // changes stays -1 unless the inner handler ran, so this also proves that Preview opened the
    // preview dialog.
    EXPECT_GT(changes, 0);

    CDlgFileList plain;
    EXPECT_FALSE(lookup::Child<QPushButton>(plain, "previewButton")->isVisibleTo(&plain));
}

}  // namespace
