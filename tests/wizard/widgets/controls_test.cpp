// The small controls: the link's click and keyboard, the label's fonts, and
// the folder browser's status line.
#include <QDialog>
#include <QEnterEvent>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include "support/wizard_driver.h"
#include "wizard/dialogs/dlg_browse_folder.h"
#include "wizard/modal_seam.h"
#include "wizard/widgets/static_label.h"

namespace {

using ControlsTest = driver::WizardTest;

void Enter(QWidget* w)
{
    QEnterEvent event(QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), w->mapToGlobal(QPointF(2, 2)));
    // The enter event carries local point (2,2) and its global form, so the link sees a hover
    // arrive without the real cursor moving.
    QApplication::sendEvent(w, &event);
}

// The link shows the pointer over it in a colour of its own; once the
// dialog it opened is gone and the pointer with it, it is at rest again.
TEST_F(ControlsTest, AClickEmitsOnceAndTheLinkIsAtRestAgainWhenTheDialogItOpenedCloses)
{
    QWidget parent;
    parent.resize(200, 50);
    CStaticLink link(QStringLiteral("link"), &parent);
    link.resize(100, 20);
    parent.show();
    // The colour is read afresh on each call, because the link changes its palette on hover.
    const auto colour = [&link] { return link.palette().color(QPalette::WindowText); };
    const QColor atRest = colour();
    QSignalSpy clicked(&link, &CStaticLink::Clicked);
    QColor colourDuringClick;
    // This runs inside the click. It samples the hover colour and opens a dialog that the script
    // answers at once. It then moves the cursor 500 px away, so the link can find the pointer gone
    // once the dialog closes.
    QObject::connect(&link, &CStaticLink::Clicked, [&] {
        colourDuringClick = colour();
        QDialog dialog;  // what a link opens: run through the seam, answered at once
        seam::RunModal(dialog);
        QCursor::setPos(link.mapToGlobal(QPoint(500, 500)));  // the user went on elsewhere
    });
    Enter(&link);
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_NE(colourDuringClick, atRest) << "the pointer was over the link";
    EXPECT_EQ(colour(), atRest);

    // A right click is not a click: the count must stay at 1.
    QTest::mouseClick(&link, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.count(), 1);
}

// A keyboard user reaches a link with Tab and follows it with Space or Enter.
TEST_F(ControlsTest, TheKeyboardReachesAndFollowsALink)
{
    QWidget parent;
    CStaticLink link(QString::fromUtf8("查看文件"), &parent);
    EXPECT_EQ(link.focusPolicy(), Qt::StrongFocus);
    QSignalSpy clicked(&link, &CStaticLink::Clicked);
    // Space, Return and keypad Enter each emit once, 3 in all; the A key afterwards emits nothing.
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(&link, key);
    EXPECT_EQ(clicked.count(), 3);
    QTest::keyClick(&link, Qt::Key_A);
    EXPECT_EQ(clicked.count(), 3);
}

TEST_F(ControlsTest, LabelFontChangesAccumulate)
{
    QWidget parent;
    QFont base = parent.font();
    base.setPointSize(9);
    // The parent's 9 pt lets the test tell the label's own 14 pt apart from the inherited size,
    // while the family must stay the parent's.
    parent.setFont(base);
    CStaticLabel label(QStringLiteral("title"), &parent);
    label.SetPointSize(14);
    label.SetBold(true);
    EXPECT_EQ(label.font().pointSize(), 14);
    EXPECT_TRUE(label.font().bold());
    EXPECT_EQ(label.font().family(), base.family());
    // Each setter changes only its own attribute of the current font: after underline on and bold
    // off, 14 pt and underline remain.
    label.SetUnderline(true);
    label.SetBold(false);
    EXPECT_TRUE(label.font().underline());
    EXPECT_FALSE(label.font().bold());
    EXPECT_EQ(label.font().pointSize(), 14);
    label.SetTextColor(Qt::darkGreen);
    label.SetBackgroundColor(Qt::white);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::darkGreen));
    EXPECT_EQ(label.palette().color(QPalette::Window), QColor(Qt::white));
    // A background colour only shows with autoFillBackground on, so SetBackgroundColor must switch
    // it on.
    EXPECT_TRUE(label.autoFillBackground());
}

TEST_F(ControlsTest, TheBrowserStatusLineShortensLongPaths)
{
    const QString forty = QStringLiteral("/0123456789/0123456789/0123456789/012345");
    ASSERT_EQ(forty.size(), 40);
    // A 40-character path keeps its first 12 and last 22 characters around one ellipsis (U+2026),
    // 35 characters in all.
    EXPECT_EQ(CDlgBrowseFolder::ShortenForStatus(forty), forty.left(12) + QChar(0x2026) + forty.right(22));
    const QString exactly35 = forty.left(35);
    // 35 characters is short enough to stay whole, and an empty string stays empty.
    EXPECT_EQ(CDlgBrowseFolder::ShortenForStatus(exactly35), exactly35);
    EXPECT_EQ(CDlgBrowseFolder::ShortenForStatus(QString()), QString());
}

TEST_F(ControlsTest, TheBrowserNamesItsSelectionAndReturnsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(
        QDir(dir.path()).mkpath(QStringLiteral("网站/a-rather-long-folder-name-for-the-status-line")));
    const QString deep = dir.path() + QStringLiteral("/网站/a-rather-long-folder-name-for-the-status-line");
    CDlgBrowseFolder dialog(dir.path());
    // Before any selection the dialog reports the folder it was opened on.
    EXPECT_EQ(dialog.SelectedFolder(), dir.path());
    dialog.SelectFolder(deep);
    EXPECT_EQ(dialog.SelectedFolder(), deep);
    // The deep path is over 35 characters, so it is cut the same 12 + ellipsis + 22 way, and its
    // tail keeps the last folder's name readable.
    EXPECT_EQ(dialog.StatusText(), deep.left(12) + QChar(0x2026) + deep.right(22));
    EXPECT_TRUE(dialog.StatusText().endsWith(QStringLiteral("for-the-status-line")));
}

TEST_F(ControlsTest, TheBrowserOpensExpandedToItsInitialFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a/b/c")));
    const QString deep = dir.path() + QStringLiteral("/a/b/c");
    CDlgBrowseFolder dialog(deep);
    EXPECT_EQ(dialog.SelectedFolder(), deep);
    const auto* tree = dialog.findChild<QTreeView*>();
    ASSERT_NE(tree, nullptr);
    const auto* model = qobject_cast<const QFileSystemModel*>(tree->model());
    ASSERT_NE(model, nullptr);
    // Every folder on the way is expanded; the initial folder is current.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->filePath(tree->currentIndex()) == deep; }, 5000));
    // Walks from the current folder's parent up to the view's root; each ancestor on the way must
    // be expanded.
    for (QModelIndex up = tree->currentIndex().parent(); up.isValid() && up != tree->rootIndex();
         up = up.parent())
        EXPECT_TRUE(tree->isExpanded(up)) << model->filePath(up).toStdString();
}

}  // namespace
