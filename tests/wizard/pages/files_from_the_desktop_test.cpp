// Files the desktop way: dropped from a file manager onto the add-files
// page, or named on the command line ("Open with", "Send to"). Files join
// the list; folders go through the filter dialog, as "添加文件夹..." does.
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

#include "support/fixture_site.h"
#include "support/lookup.h"
#include "support/wizard_driver.h"
#include "wizard/modal_seam.h"
#include "wizard/pages/page_add_files.h"
#include "wizard/widgets/file_list_model.h"
#include "wizard/widgets/list_ctrl_main.h"

namespace {

std::vector<std::string> Listed(const FileListModel& files)
{
    std::vector<std::string> paths;
    for (int row = 0; row < files.Count(); ++row) paths.push_back(files.Path(row));
    std::sort(paths.begin(), paths.end());
    return paths;
}

class FilesFromTheDesktopTest : public driver::WizardTest {};

// Sends a drag of urls over widget and, when it was taken, drops them.
bool DragAndDrop(QWidget* widget, const QList<QUrl>& urls)
{
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = widget->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    QApplication::processEvents();  // the drop is handled once the drag ended
    return drop.isAccepted();
}

TEST_F(FilesFromTheDesktopTest, FilesAndFoldersDroppedOnTheListJoinItFoldersThroughTheFilter)
{
    fixture::Site site;
    CSheet* sheet = StartAt(CSheet::kPageAddFiles);
    sheet->State().Files().Clear();
    driver::AnswerFilter({0, QStringLiteral("htm"), true});
    QWidget* target = sheet->PageAddFiles()->FileList()->viewport();
    ASSERT_TRUE(DragAndDrop(target, {QUrl::fromLocalFile(site.Path("site/old.htm")),
                                     QUrl::fromLocalFile(site.Path("site/news"))}));
    EXPECT_EQ(seam::test::ModalDialogs().size(), 1U) << "the folder's filter dialog";
    EXPECT_EQ(Listed(sheet->State().Files()),
              (std::vector<std::string>{site.Bytes("site/news/today.htm"), site.Bytes("site/old.htm")}));

    // Cancelling the filter adds nothing from the folder; what is not a
    // local file is refused before the drop.
    seam::test::PushDialogHandler([](QDialog&) { return int(QDialog::Rejected); });
    ASSERT_TRUE(DragAndDrop(target, {QUrl::fromLocalFile(site.Path("site"))}));
    EXPECT_EQ(sheet->State().Files().Count(), 2);
    EXPECT_FALSE(DragAndDrop(target, {QUrl(QStringLiteral("https://example.com/a.htm"))}));
    // On the page around the list, too.
    ASSERT_TRUE(DragAndDrop(sheet->PageAddFiles(), {QUrl::fromLocalFile(site.Path("site/index.htm"))}));
    EXPECT_EQ(sheet->State().Files().Count(), 3);
}

TEST_F(FilesFromTheDesktopTest, PathsOnTheCommandLineStartInTheList)
{
    fixture::Site site;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(site.root()));
    CSheet* sheet = Start();
    driver::AnswerFilter({1, QString(), false});  // all files, this folder only
    sheet->AddStartingPaths({"site/index.htm", site.Bytes("site/menu")});
    EXPECT_EQ(sheet->State().Files().Count(), 0) << "added once the wizard runs";
    QApplication::processEvents();
    QDir::setCurrent(before);
    std::vector<std::string> expected{site.Bytes("site/index.htm")};
    for (const QString& name : QDir(site.Path("site/menu")).entryList(QDir::Files))
        expected.push_back(site.Bytes("site/menu/" + name.toStdString()));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Listed(sheet->State().Files()), expected) << "relative to where it started, by their bytes";
    EXPECT_EQ(sheet->currentId(), CSheet::kPageWelcome);
}

}  // namespace
