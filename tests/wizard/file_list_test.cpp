// The file list and its view: unique paths through an index, removal of
// selections of any shape, single selection for the run, and the column
// widths remembered per user.
#include <QHeaderView>
#include <QSignalSpy>

#include "selection/list_ctrl_main.h"
#include "support/wizard_fixture.h"

namespace {

using selection::FileListModel;

class FileListTest : public WizardTest {
protected:
    FileListModel model;

    void Fill(int n)
    {
        for (int i = 0; i < n; ++i) model.AddUnique(QStringLiteral("/site/p%1.htm").arg(i));
    }

    // Select replaces the view's selection rather than adding to it. Selecting column 0 with the
    // Rows flag selects whole rows, and an empty list leaves nothing selected.
    static void Select(CListCtrlMain& view, const std::vector<int>& rows)
    {
        view.selectionModel()->clearSelection();
        for (int r : rows) {
            view.selectionModel()->select(view.model()->index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
};

// AddUnique returns the row the new path lands on, or -1 when the exact path is already listed.
TEST_F(FileListTest, AddUniqueAppendsNewPathsAndRefusesListedOnes)
{
    EXPECT_EQ(model.AddUnique(QStringLiteral("/web/index.htm")), 0);
    EXPECT_EQ(model.AddUnique(QStringLiteral("/web/a.htm")), 1);
    EXPECT_EQ(model.AddUnique(QStringLiteral("/web/index.htm")), -1);
    // Linux tells these apart, so both are listed.
    EXPECT_EQ(model.AddUnique(QStringLiteral("/web/Index.HTM")), 2);
    EXPECT_EQ(model.Count(), 3);
    EXPECT_EQ(model.Path(2), QStringLiteral("/web/Index.HTM"));
    // A new entry starts with an empty status and a result of 0.
    EXPECT_EQ(model.Status(2), QString());
    EXPECT_EQ(model.Result(2), 0);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("文件"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("状态"));
}

TEST_F(FileListTest, TheIndexKnowsEveryPathThroughGrowthAndRemoval)
{
    // Twenty thousand paths check that the model's index stays in step with the rows as they grow
    // and as removal shifts them.
    constexpr int n = 20'000;
    Fill(n);
    for (int i = 0; i < n; ++i) ASSERT_TRUE(model.Contains(QStringLiteral("/site/p%1.htm").arg(i)));
    EXPECT_FALSE(model.Contains(QStringLiteral("/site/p%1.htm").arg(n)));
    std::vector<int> odd;
    // This selects the odd rows 1, 3, …, 19999, which is 10000 entries, so n / 2 remain.
    for (int i = 1; i < n; i += 2) odd.push_back(i);
    model.RemoveEntries(odd);
    ASSERT_EQ(model.Count(), n / 2);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(model.Contains(QStringLiteral("/site/p%1.htm").arg(i)), i % 2 == 0) << i;
    }
    // Rows close up after removal, so the former row 2 (p2) is now row 1.
    EXPECT_EQ(model.Path(1), QStringLiteral("/site/p2.htm"));
    // p1 was removed, so it is accepted again and appended at row n / 2 = 10000. p2 is still
    // listed.
    EXPECT_EQ(model.AddUnique(QStringLiteral("/site/p1.htm")), n / 2);
    EXPECT_EQ(model.AddUnique(QStringLiteral("/site/p2.htm")), -1);
}

TEST_F(FileListTest, StatusAndResultBelongToTheirEntry)
{
    Fill(3);
    // Setting the status and then the result of row 1 is expected to produce exactly one
    // dataChanged in all.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.SetStatus(1, QString::fromUtf8("完成"));
    model.SetResult(1, 2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QString::fromUtf8("完成"));
    EXPECT_EQ(model.data(model.index(1, 0), FileListModel::kResultRole).toInt(), 2);
    EXPECT_EQ(model.Result(0), 0);
    // Row 7 lies past the three rows. The test only requires that the call returns.
    model.SetStatus(7, QStringLiteral("x"));  // out of range: ignored
}

TEST_F(FileListTest, RemoveSelectedTakesExactlyTheSelectedEntries)
{
    const struct {
        const char* name;
        int count;
        std::vector<int> selected;
    } cases[] = {
        {"nothing selected", 5, {}},
        {"everything", 5, {0, 1, 2, 3, 4}},
        {"first and last", 5, {0, 4}},
        {"a run in the middle", 6, {2, 3}},
        {"many scattered entries", 100,
         [] {
             std::vector<int> v;
             // This gives rows 1, 4, …, 97, which is 33 selected entries, so 67 of the 100
             // survive.
             for (int i = 1; i < 100; i += 3) v.push_back(i);
             return v;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The model is cleared so entries from the previous case do not carry over into this one.
        model.Clear();
        Fill(c.count);
        // The view is made after Fill for each case, so it starts with every filled row visible.
        CListCtrlMain view(&model);
        Select(view, c.selected);
        QSignalSpy count(&view, &CListCtrlMain::SelectionCountChanged);
        view.RemoveSelected();

        // The survivors are every path whose row was not selected, in their original order. For
        // example, "first and last" over 5 rows leaves p1, p2 and p3.
        std::vector<QString> expected;
        for (int i = 0; i < c.count; ++i) {
            if (std::find(c.selected.begin(), c.selected.end(), i) == c.selected.end()) {
                expected.push_back(QStringLiteral("/site/p%1.htm").arg(i));
            }
        }
        ASSERT_EQ(model.Count(), static_cast<int>(expected.size()));
        EXPECT_EQ(model.rowCount(), model.Count());
        for (int i = 0; i < model.Count(); ++i)
            EXPECT_EQ(model.Path(i), expected[static_cast<std::size_t>(i)]);
        EXPECT_EQ(view.SelectedCount(), 0);
        // A removed path can be added again; a kept one cannot.
        if (!c.selected.empty()) {
            // The first selected path was removed, so adding it again must yield a row index
            // rather than -1.
            EXPECT_GE(model.AddUnique(QStringLiteral("/site/p%1.htm").arg(c.selected.front())), 0);
        }
        if (!expected.empty()) {
            EXPECT_EQ(model.AddUnique(expected.front()), -1);
        }
    }
}

TEST_F(FileListTest, SelectOnlyLeavesOneSelectedAndCurrentEntry)
{
    Fill(6);
    CListCtrlMain view(&model);
    Select(view, {0, 2, 5});
    // SelectOnly(3) drops rows 0, 2 and 5, and makes row 3 both the only selected row and the
    // current one.
    view.SelectOnly(3);
    EXPECT_EQ(view.SelectedRows(), (std::vector<int>{3}));
    EXPECT_EQ(view.currentIndex().row(), 3);
    // Row 99 lies outside the six rows, so the selection from the previous call is kept.
    view.SelectOnly(99);  // out of range: nothing changes
    EXPECT_EQ(view.SelectedRows(), (std::vector<int>{3}));
}

TEST_F(FileListTest, ViewsLearnOfDeferredAdditionsOnlyWhenFlushed)
{
    CListCtrlMain view(&model);
    view.BeginBulkAdd(60'000);  // no flush from the timer during the test
    Fill(1000);
    // While a bulk add runs, Count follows every AddUnique, but rowCount, which is what views see,
    // stays at the last flush. The step is not yet due here, so it stays 0.
    view.BulkAddStep();
    EXPECT_EQ(model.Count(), 1000);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.AddUnique(QStringLiteral("/site/p5.htm")), -1);  // already known while deferred
    // EndBulkAdd flushes every deferred row, so views then see all 1000.
    view.EndBulkAdd();
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(view.model()->data(view.model()->index(999, 0)).toString(), QStringLiteral("/site/p999.htm"));
}

TEST_F(FileListTest, BulkAddingShowsTheGrowingListFromTimeToTime)
{
    CListCtrlMain view(&model);
    // With a period of 0 the step flushes at once, so the one added path shows up.
    view.BeginBulkAdd(0);  // every step is due
    model.AddUnique(QStringLiteral("/a.htm"));
    EXPECT_EQ(model.rowCount(), 0);
    view.BulkAddStep();
    EXPECT_EQ(model.rowCount(), 1);
    view.EndBulkAdd();
}

TEST_F(FileListTest, ColumnWidthsComeFromTheStoreWithAFloorOf50)
{
    const struct {
        const char* name;
        std::optional<int> col0;
        std::optional<int> col1;
        int width0;
        int width1;
    } cases[] = {
        {"nothing stored", {}, {}, 310, 118},
        {"below the floor", 0, 49, 50, 50},
        {"stored widths", 420, 90, 420, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is cleared so a width written by the previous case is not read back.
        TestStore().clear();
        if (c.col0) prefs::WriteInt(prefs::Key::MainListCol0, *c.col0);
        if (c.col1) prefs::WriteInt(prefs::Key::MainListCol1, *c.col1);
        CListCtrlMain view(&model);
        // The stored widths reach the header only through InitColumns.
        view.InitColumns();
        EXPECT_EQ(view.header()->sectionSize(0), c.width0);
        EXPECT_EQ(view.header()->sectionSize(1), c.width1);
    }
}

TEST_F(FileListTest, ColumnWidthsAreStoredWhenTheViewGoes)
{
    {
        CListCtrlMain view(&model);
        view.InitColumns();
        view.header()->resizeSection(0, 333);
        view.header()->resizeSection(1, 77);
    }
    EXPECT_EQ(prefs::ReadInt(prefs::Key::MainListCol0), 333);
    EXPECT_EQ(prefs::ReadInt(prefs::Key::MainListCol1), 77);
    {
        CListCtrlMain never(&model);  // columns never set up: nothing stored
    }
    // The view that never set up its columns did not overwrite the stored 333 with a default.
    EXPECT_EQ(prefs::ReadInt(prefs::Key::MainListCol0), 333);
}

TEST_F(FileListTest, TheListIsReportStyleAndUnsorted)
{
    CListCtrlMain view(&model);
    EXPECT_FALSE(view.isSortingEnabled());
    EXPECT_FALSE(view.header()->sectionsClickable());
    EXPECT_FALSE(view.rootIsDecorated());
    EXPECT_EQ(view.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
    model.AddUnique(QStringLiteral("/z.htm"));
    model.AddUnique(QStringLiteral("/a.htm"));
    // Rows keep insertion order: /z.htm was added first, so it stays at row 0 even though it sorts
    // after /a.htm.
    EXPECT_EQ(view.model()->index(0, 0).data().toString(), QStringLiteral("/z.htm"));
}

}  // namespace
