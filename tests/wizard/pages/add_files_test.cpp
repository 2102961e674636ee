// The add-files page as a user drives it: the open-file dialog, duplicates
// reported by message 201, Remove following the selection, and Next refused
// on an empty list with message 200.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "support/lookup.h"
#include "support/wizard_driver.h"
#include "wizard/dialogs/dlg_preview.h"
#include "wizard/modal_seam.h"
#include "wizard/pages/page_add_files.h"
#include "wizard/preferences.h"
#include "wizard/widgets/file_list_model.h"
#include "wizard/widgets/list_ctrl_main.h"

namespace {

// Builds "/site/dir/pageN.htm" for N from `from` up to, but not including, `to`; Paths(0, 3) gives
// page0 to page2, and from >= to gives an empty list.
QStringList Paths(int from, int to)
{
    QStringList paths;
    for (int i = from; i < to; ++i) paths << QStringLiteral("/site/dir/page%1.htm").arg(i);
    return paths;
}

using driver::AskedIds;
using driver::ClickNext;
using texts::TextId;

std::string Bytes(const QString& path)
{
    // The UTF-8 bytes of the path, used to pre-list entries with files->Add.
    return path.toStdString();
}

class AddFilesTest : public driver::WizardTest {
protected:
    CSheet* sheet = nullptr;
    CPageAddFiles* page = nullptr;
    FileListModel* files = nullptr;

    void SetUp() override
    {
        WizardTest::SetUp();
        sheet = StartAt(CSheet::kPageAddFiles);
        page = sheet->PageAddFiles();
        // The sheet's own list model, which the page's view is expected to show.
        files = &sheet->State().Files();
    }

    // Queues the picker's answer before triggering, because the action reads it through the seam
    // at once; an empty list stands for a cancelled dialog.
    void AddFiles(const QStringList& chosen)
    {
        seam::test::PushFileNames(chosen);
        lookup::Child<QAction>(page, "addFilesAction")->trigger();
    }
};

TEST_F(AddFilesTest, TheOpenFileDialogOffersTheThreeFiltersHtmlFirst)
{
    AddFiles(Paths(0, 3));
    ASSERT_EQ(seam::test::FileDialogs().size(), 1u);
    // Three filters, in the order offered, with the HTML-only ones ahead of all files.
    EXPECT_EQ(seam::test::FileDialogs()[0].filters,
              (QStringList{QString::fromUtf8("所有 HTML 文件 (*.htm *.html *.asp *.php *.jsp)"),
                           QString::fromUtf8("HTML 文件 (*.htm *.html)"), QString::fromUtf8("所有文件 (*)")}));
    EXPECT_EQ(files->Count(), 3);
    EXPECT_EQ(files->Path(2), "/site/dir/page2.htm");
    // No duplicates, so nothing is said.
    EXPECT_TRUE(seam::test::Messages().empty());
}

TEST_F(AddFilesTest, EachFileOrFolderDialogOpensWhereTheLastFilesWereChosen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("a")) && QDir(dir.path()).mkpath(QStringLiteral("b")));
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    AddFiles({a + QStringLiteral("/one.htm"), a + QStringLiteral("/two.htm")});
    AddFiles({b + QStringLiteral("/three.htm")});
    lookup::Child<QAction>(page, "addFolderAction")->trigger();  // cancelled: no folder answered

    ASSERT_EQ(seam::test::FileDialogs().size(), 2u);
    // Nothing stored yet, so the first dialog opens at home.
    EXPECT_EQ(seam::test::FileDialogs()[0].folder, QDir::homePath());  // nothing chosen before
    // The second dialog opens in the folder of the first choice, in native separators.
    EXPECT_EQ(seam::test::FileDialogs()[1].folder, QDir::toNativeSeparators(a));
    // The folder browser opens at b, the folder of the latest file choice, even though it was
    // cancelled.
    EXPECT_EQ(seam::test::FolderBrowsers(), std::vector<QString>{QDir::toNativeSeparators(b)});
    // The folder that moves the dialogs is the one stored under LastFolder.
    EXPECT_EQ(prefs::ReadString(prefs::Key::LastFolder), QDir::toNativeSeparators(b));
}

TEST_F(AddFilesTest, DuplicatesAreReportedTogetherAtMostEightByName)
{
    const struct {
        const char* name;
        int listed;    // already in the list: page0..page(listed-1)
        int chosenTo;  // chosen: page0..page(chosenTo-1)
        int named;     // duplicates named in the message
        bool more;     // the message ends with "更多..."
    } cases[] = {
        {"five chosen, two listed", 2, 5, 2, false},
        {"eight listed", 8, 8, 8, false},
        {"nine listed", 9, 9, 8, true},
        {"twelve listed", 12, 12, 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files->Clear();
        // Clears the message records so that AskedIds sees only this case's message.
        seam::test::Reset();
        for (const QString& p : Paths(0, c.listed)) files->Add(Bytes(p));
        AddFiles(Paths(0, c.chosenTo));
        // Duplicates are skipped and the rest added. With 2 listed and 5 chosen, 3 are new and the
        // list holds 5.
        EXPECT_EQ(files->Count(), std::max(c.listed, c.chosenTo));

        // One message for all duplicates, not one per file.
        ASSERT_EQ(AskedIds(), std::vector<TextId>{TextId::FilesAlreadyListed});
        const auto& m = seam::test::Messages()[0];
        EXPECT_EQ(m.buttons, QMessageBox::Ok);
        EXPECT_EQ(m.icon, QMessageBox::Warning);
        QString expected = QString::fromUtf8("下列文件已位于该列表中并且无法被重新添加:");
        // With nine duplicates, page0 to page7 are named, each on its own indented line, and the
        // ninth is folded into the closing "更多..." line.
        for (const QString& p : Paths(0, c.named)) expected += QStringLiteral("\n  ") + p;
        if (c.more) expected += QString::fromUtf8("\n  更多...");
        EXPECT_EQ(m.text, expected);
    }
}

TEST_F(AddFilesTest, ACancelledDialogChangesNothing)
{
    // An empty answer is a cancelled dialog.
    AddFiles({});
    EXPECT_EQ(files->Count(), 0);
    EXPECT_TRUE(seam::test::Messages().empty());
}

TEST_F(AddFilesTest, OnLinuxAPathDifferingInCaseIsAnotherFile)
{
    AddFiles({QStringLiteral("/web/index.htm")});
    // The comparison is case-sensitive, so this second path is a new entry and no duplicate
    // message appears.
    AddFiles({QStringLiteral("/web/Index.HTM")});
    EXPECT_EQ(files->Count(), 2);
    EXPECT_TRUE(seam::test::Messages().empty());
}

TEST_F(AddFilesTest, RemoveIsEnabledExactlyWhileSomethingIsSelected)
{
    QPushButton* remove = lookup::Child<QPushButton>(page, "removeButton");
    EXPECT_FALSE(remove->isEnabled());
    AddFiles(Paths(0, 4));
    // Adding files selects nothing, so Remove stays off.
    EXPECT_FALSE(remove->isEnabled());

    CListCtrlMain& list = *sheet->PageAddFiles()->FileList();
    list.SelectOnly(1);
    EXPECT_TRUE(remove->isEnabled());
    // Adds row 3 to the selection, making rows 1 and 3.
    list.selectionModel()->select(list.model()->index(3, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::mouseClick(remove, Qt::LeftButton);
    // Both selected rows go: 4 − 2 leaves page0 and page2.
    EXPECT_EQ(files->Count(), 2);
    EXPECT_EQ(files->Path(0), "/site/dir/page0.htm");
    EXPECT_EQ(files->Path(1), "/site/dir/page2.htm");
    // Removal leaves nothing selected.
    EXPECT_FALSE(remove->isEnabled());

    list.selectAll();
    EXPECT_TRUE(remove->isEnabled());
    list.clearSelection();
    EXPECT_FALSE(remove->isEnabled());
}

TEST_F(AddFilesTest, NextIsRefusedWhileTheListIsEmpty)
{
    EXPECT_TRUE(sheet->button(QWizard::NextButton)->isEnabled()) << "Next is offered; pressing it is refused";
    // Next is enabled, so the refusal has to come from the page's own check when it is pressed.
    ClickNext(sheet);
    EXPECT_EQ(sheet->currentId(), CSheet::kPageAddFiles);
    ASSERT_EQ(AskedIds(), std::vector<TextId>{TextId::NoFilesChosen});
    EXPECT_EQ(seam::test::Messages()[0].buttons, QMessageBox::Ok);
    EXPECT_EQ(seam::test::Messages()[0].icon, QMessageBox::Warning);

    AddFiles(Paths(0, 2));
    sheet->PageAddFiles()->FileList()->selectAll();
    // Empties the list by removal, which must be refused the same way as a list that was never
    // filled.
    lookup::Child<QPushButton>(page, "removeButton")->click();
    ClickNext(sheet);
    EXPECT_EQ(sheet->currentId(), CSheet::kPageAddFiles);
    EXPECT_EQ(AskedIds(), (std::vector<TextId>{TextId::NoFilesChosen, TextId::NoFilesChosen}));

    AddFiles(Paths(0, 1));
    ClickNext(sheet);
    // One entry is enough to reach the settings page.
    EXPECT_EQ(sheet->currentId(), CSheet::kPageSettings);
}

TEST_F(AddFilesTest, TheAddButtonOpensTheMenuOfTwoCommands)
{
    QPushButton* add = lookup::Child<QPushButton>(page, "addButton");
    add->click();
    QMenu* menu = lookup::Child<QMenu>(page, "addMenu");
    EXPECT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QString::fromUtf8("添加文件(&F)..."));
    EXPECT_EQ(menu->actions()[1]->text(), QString::fromUtf8("添加文件夹(&D)..."));
    // The menu's top-left is the button's bottom-left corner, in global coordinates.
    const QPoint below = add->mapToGlobal(QPoint(0, add->height()));
    EXPECT_EQ(menu->pos(), below);
    menu->hide();
}

TEST_F(AddFilesTest, TheListIsTheSheetsAndKeepsItsEntriesAcrossPages)
{
    AddFiles(Paths(0, 3));
    EXPECT_TRUE(page->isAncestorOf(page->FileList()));
    EXPECT_EQ(page->FileList()->model(), files);
    ClickNext(sheet);
    // Goes to the settings page and back; the model belongs to the sheet, so its entries stay.
    sheet->button(QWizard::BackButton)->click();
    EXPECT_EQ(files->Count(), 3);
    // No selection comes back with the page, so Remove is off.
    EXPECT_FALSE(lookup::Child<QPushButton>(page, "removeButton")->isEnabled());
}

// Preview needs exactly one entry; the button and a double-click open the
// entry's changes, converted in memory, through the modal seam.
TEST_F(AddFilesTest, PreviewShowsTheOneSelectedEntrysChanges)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString converts = dir.path() + "/menu.htm";
    const QString plain = dir.path() + "/plain.htm";
    fixture::WriteFile(converts, fixture::ConvertiblePage());
    fixture::WriteFile(plain, fixture::PlainPage());
    AddFiles({converts, plain});
    QPushButton* preview = lookup::Child<QPushButton>(page, "previewButton");
    EXPECT_FALSE(preview->isEnabled());
    CListCtrlMain& list = *sheet->PageAddFiles()->FileList();
    list.selectAll();
    // Two selected is not enough: Preview needs exactly one.
    EXPECT_FALSE(preview->isEnabled());

    struct Seen {
        int changes = -1;
        QString reason;
    } seen;
    // Stands in for the dialog's loop. It reads the preview's change count and reason label and
    // returns Accepted; the reference dynamic_cast throws if the dialog run is not a preview.
    const auto capture = [&seen](QDialog& dialog) {
        auto& shown = dynamic_cast<CDlgPreview&>(dialog);
        seen = {shown.ChangeCount(), lookup::ShownText(shown, "reasonLabel")};
        return static_cast<int>(QDialog::Accepted);
    };
    list.SelectOnly(0);
    ASSERT_TRUE(preview->isEnabled());
    // Each handler answers one modal call, so a new one is queued before each opening.
    seam::test::PushDialogHandler(capture);
    QTest::mouseClick(preview, Qt::LeftButton);
    EXPECT_GT(seen.changes, 0);
    EXPECT_TRUE(seen.reason.isEmpty());
    // The preview dialog was run once, titled "预览".
    EXPECT_EQ(seam::test::ModalDialogs(), std::vector<QString>{QString::fromUtf8("预览")});

    seam::test::PushDialogHandler(capture);
    const QRect second = list.visualRect(list.model()->index(1, 0));
    // A double-click as the system delivers it: a click, then the double-click event.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, second.center());
    // The plain page has nothing to convert: zero changes, and the label gives the reason.
    EXPECT_EQ(seen.changes, 0);
    EXPECT_EQ(seen.reason, QString::fromUtf8("这个页面不会被改动: 没有需要转换的文件"));
    EXPECT_EQ(fixture::ReadFile(converts), fixture::ConvertiblePage());  // nothing written
}

// A name Qt cannot decode comes back from the file dialog with U+FFFD in it;
// the list gets the file's own bytes, and shows a readable form.
TEST_F(AddFilesTest, AGbkNamedFileFromTheDialogIsListedByItsBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Built in bytes: the encoded temporary folder plus the raw name, which is not valid UTF-8.
    const std::string gbkPage = QFile::encodeName(dir.path()).toStdString() + "/m\xb2\xe2.htm";
    fixture::WriteFileAt(gbkPage, fixture::PlainPage());
    // decodeName gives the QString a file dialog would hand back for that name.
    AddFiles({QFile::decodeName(QByteArray::fromStdString(gbkPage))});
    ASSERT_EQ(files->Count(), 1);
    // The entry keeps the file's original bytes, not those of the decoded string.
    EXPECT_EQ(files->Path(0), gbkPage);
    EXPECT_TRUE(files->DisplayPath(0).startsWith(dir.path()));
    // The model shows the readable DisplayPath as the row's text.
    EXPECT_EQ(files->data(files->index(0, 0)).toString(), files->DisplayPath(0));
    // Removes the folder through its encoded bytes, the same form the page was written through.
    fixture::RemoveTree(QFile::encodeName(dir.path()).toStdString());
}

}  // namespace
