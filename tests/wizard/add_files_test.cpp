// The add-files page as a user drives it: the open-file dialog, duplicates
// reported by message 201, Remove following the selection, and Next refused
// on an empty list with message 200.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include "selection/list_ctrl_main.h"
#include "selection/page_add_files.h"
#include "support/wizard_fixture.h"

namespace {

// Builds paths for page{from} up to page{to-1}, so the range is half-open: Paths(0, 3) gives
// page0, page1 and page2, and from >= to gives an empty list.
QStringList Paths(int from, int to)
{
    QStringList paths;
    for (int i = from; i < to; ++i) paths << QStringLiteral("/site/dir/page%1.htm").arg(i);
    return paths;
}

// Each test starts on the add-files page of a fresh sheet, and page is that sheet's own page, so
// what the page's actions do shows up in sheet->Files().
class AddFilesTest : public WizardTest {
protected:
    CSheet* sheet = nullptr;
    CPageAddFiles* page = nullptr;

    void SetUp() override
    {
        WizardTest::SetUp();
        sheet = StartAt(CSheet::kPageAddFiles);
        page = sheet->PageAddFiles();
    }

    // The names are queued before the action is triggered, so the open-file dialog it shows is
    // answered with them; an empty list stands for a cancelled dialog, as
    // ACancelledDialogChangesNothing uses it.
    void AddFiles(const QStringList& chosen)
    {
        seam::test::PushFileNames(chosen);
        page->AddFilesAction()->trigger();
    }
};

TEST_F(AddFilesTest, TheOpenFileDialogOffersTheThreeFiltersHtmlFirst)
{
    AddFiles(Paths(0, 3));
    ASSERT_EQ(seam::test::FileDialogs().size(), 1u);
    EXPECT_EQ(seam::test::FileDialogs()[0].filters,
              (QStringList{QStringLiteral("All HTML Files (*.htm *.html *.asp *.php *.jsp)"),
                           QStringLiteral("HTML Files (*.htm *.html)"), QStringLiteral("All Files (*)")}));
    // Checking Path(2) shows the chosen files are appended in the order chosen.
    EXPECT_EQ(sheet->Files().Count(), 3);
    EXPECT_EQ(sheet->Files().Path(2), QStringLiteral("/site/dir/page2.htm"));
    EXPECT_TRUE(seam::test::Messages().empty());
}

TEST_F(AddFilesTest, DuplicatesAreReportedTogetherAtMostEightByName)
{
    // Example row "five chosen, two listed": page0 and page1 are listed, page0..page4 are chosen,
    // so page2..page4 are added, Count is max(2, 5) = 5, and the message names page0 and page1
    // with no "more...". With nine listed and nine chosen, all nine are duplicates, only the first
    // eight are named, and "more..." follows.
    const struct {
        const char* name;
        int listed;    // already in the list: page0..page(listed-1)
        int chosenTo;  // chosen: page0..page(chosenTo-1)
        int named;     // duplicates named in the message
        bool more;     // the message ends with "more..."
    } cases[] = {
        {"five chosen, two listed", 2, 5, 2, false},
        {"eight listed", 8, 8, 8, false},
        {"nine listed", 9, 9, 8, true},
        {"twelve listed", 12, 12, 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list and the recorded messages are reset per case so one case's entries and warnings
        // cannot leak into the next.
        sheet->Files().Clear();
        seam::test::Reset();
        for (const QString& p : Paths(0, c.listed)) sheet->Files().AddUnique(p);
        AddFiles(Paths(0, c.chosenTo));
        // Both ranges start at page0, so one contains the other and the list ends with as many
        // entries as the larger range.
        EXPECT_EQ(sheet->Files().Count(), std::max(c.listed, c.chosenTo));

        // All duplicates of one choice share a single message 201 rather than one message per
        // file.
        ASSERT_EQ(MessageIds(), std::vector<int>{201});
        const auto& m = seam::test::Messages()[0];
        EXPECT_EQ(m.style, seam::MbOk | seam::MbIconWarning);
        QString expected = QString::fromUtf8("下列文件已位于该列表中并且无法被重新添加:");
        // Each duplicate sits on its own line, indented two spaces, below the heading.
        for (const QString& p : Paths(0, c.named)) expected += QStringLiteral("\n  ") + p;
        if (c.more) expected += QStringLiteral("\n  more...");
        EXPECT_EQ(m.text, expected);
    }
}

TEST_F(AddFilesTest, ACancelledDialogChangesNothing)
{
    AddFiles({});
    EXPECT_EQ(sheet->Files().Count(), 0);
    EXPECT_TRUE(seam::test::Messages().empty());
}

// Paths are compared case-sensitively, so both entries stay and no duplicate warning appears.
TEST_F(AddFilesTest, OnLinuxAPathDifferingInCaseIsAnotherFile)
{
    AddFiles({QStringLiteral("/web/index.htm")});
    AddFiles({QStringLiteral("/web/Index.HTM")});
    EXPECT_EQ(sheet->Files().Count(), 2);
    EXPECT_TRUE(seam::test::Messages().empty());
}

TEST_F(AddFilesTest, RemoveIsEnabledExactlyWhileSomethingIsSelected)
{
    QPushButton* remove = page->RemoveButton();
    EXPECT_FALSE(remove->isEnabled());
    AddFiles(Paths(0, 4));
    EXPECT_FALSE(remove->isEnabled());

    CListCtrlMain& list = sheet->FileList();
    // Rows 1 and 3 end up selected; removing them leaves page0 and page2 in their order, which
    // shows Remove takes every selected row and not just the current one.
    list.SelectOnly(1);
    EXPECT_TRUE(remove->isEnabled());
    list.selectionModel()->select(list.model()->index(3, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(sheet->Files().Count(), 2);
    EXPECT_EQ(sheet->Files().Path(0), QStringLiteral("/site/dir/page0.htm"));
    EXPECT_EQ(sheet->Files().Path(1), QStringLiteral("/site/dir/page2.htm"));
    // After removal nothing is selected, so Remove is disabled again.
    EXPECT_FALSE(remove->isEnabled());

    list.selectAll();
    EXPECT_TRUE(remove->isEnabled());
    list.clearSelection();
    EXPECT_FALSE(remove->isEnabled());
}

TEST_F(AddFilesTest, NextIsRefusedWhileTheListIsEmpty)
{
    sheet->NextButton()->click();
    EXPECT_EQ(sheet->currentId(), CSheet::kPageAddFiles);
    ASSERT_EQ(MessageIds(), std::vector<int>{200});
    EXPECT_EQ(seam::test::Messages()[0].style, seam::MbOk | seam::MbIconWarning);

    // The list is filled and then emptied again, so the refusal is checked on a list that once had
    // entries, not only on one that was never filled.
    AddFiles(Paths(0, 2));
    sheet->FileList().selectAll();
    page->RemoveButton()->click();
    sheet->NextButton()->click();
    EXPECT_EQ(sheet->currentId(), CSheet::kPageAddFiles);
    // The messages are not reset in this test, so the second refusal adds a second 200 after the
    // first.
    EXPECT_EQ(MessageIds(), (std::vector<int>{200, 200}));

    AddFiles(Paths(0, 1));
    sheet->NextButton()->click();
    EXPECT_EQ(sheet->currentId(), CSheet::kPageSettings);
}

TEST_F(AddFilesTest, TheAddButtonOpensTheMenuOfTwoCommands)
{
    // Clicking the button shows the menu at the button's bottom-left corner in global coordinates.
    page->AddButton()->click();
    QMenu* menu = page->AddMenu();
    EXPECT_TRUE(menu->isVisible());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QString::fromUtf8("添加文件(&F)..."));
    EXPECT_EQ(menu->actions()[1]->text(), QString::fromUtf8("添加文件夹..."));
    const QPoint below = page->AddButton()->mapToGlobal(QPoint(0, page->AddButton()->height()));
    EXPECT_EQ(menu->pos(), below);
    menu->hide();
}

TEST_F(AddFilesTest, TheListStaysTheSheetsAndKeepsItsEntriesAcrossPages)
{
    AddFiles(Paths(0, 3));
    // The list belongs to the sheet's window while being shown inside this page.
    EXPECT_EQ(sheet->FileList().parentWidget()->window(), sheet);
    EXPECT_TRUE(page->isAncestorOf(&sheet->FileList()));
    // Going to the next page and back keeps all three entries; no row was selected, so Remove
    // stays disabled on return.
    sheet->NextButton()->click();
    sheet->BackButton()->click();
    EXPECT_EQ(sheet->Files().Count(), 3);
    EXPECT_FALSE(page->RemoveButton()->isEnabled());
}

}  // namespace
