// The file list and its view: unique paths kept as bytes, the status each
// entry shows, removal of selections of any shape, single selection for the
// run, held-back change notifications, and the column widths remembered per
// user.
#include <QHeaderView>
#include <QSignalSpy>
#include <functional>
#include <optional>

#include "resources/texts.h"
#include "support/wizard_driver.h"
#include "wizard/preferences.h"
#include "wizard/widgets/file_list_model.h"
#include "wizard/widgets/list_ctrl_main.h"

namespace {

using driver::TestStore;
using engine::ConvertResult;
using texts::TextId;

std::string P(int i)
{
    // Gives a distinct path per index, e.g. P(7) is "/site/p7.htm"; tests compare Path(i) against
    // these.
    return "/site/p" + std::to_string(i) + ".htm";
}

class FileListTest : public driver::WizardTest {
protected:
    FileListModel model;

    void Fill(int n)
    {
        for (int i = 0; i < n; ++i) model.Add(P(i));
    }

    static void Select(CListCtrlMain& view, const std::vector<int>& rows)
    {
        // The old selection is cleared first, then each given row is selected whole; an empty
        // vector leaves nothing selected.
        view.selectionModel()->clearSelection();
        for (int r : rows) {
            view.selectionModel()->select(view.model()->index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
};

TEST_F(FileListTest, AddAppendsNewPathsAndRefusesListedOnes)
{
    EXPECT_TRUE(model.Add("/web/index.htm"));
    EXPECT_TRUE(model.Add("/web/a.htm"));
    EXPECT_FALSE(model.Add("/web/index.htm"));
    // Linux tells these apart, so both are listed.
    EXPECT_TRUE(model.Add("/web/Index.HTM"));
    // Bytes that are not UTF-8 are a name of their own, kept as they are.
    EXPECT_TRUE(model.Add("/web/m\xb2\xe2.htm"));
    EXPECT_TRUE(model.Add("/web/m\xb3\xe2.htm"));
    EXPECT_EQ(model.Count(), 5);
    // A refused add takes no row, so the five entries sit in the order of the successful adds:
    // "/web/Index.HTM" is row 2.
    EXPECT_EQ(model.Path(2), "/web/Index.HTM");
    EXPECT_EQ(model.Path(3), "/web/m\xb2\xe2.htm");
    // A fresh entry has an empty status and result 0.
    EXPECT_EQ(model.Status(2), QString());
    EXPECT_EQ(model.Result(2), 0);
    EXPECT_EQ(model.rowCount(), 5);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("/web/index.htm"));
    // Only the readable prefix of the non-UTF-8 name is compared, since its display form is not
    // pinned here.
    EXPECT_TRUE(model.data(model.index(3, 0)).toString().startsWith(QStringLiteral("/web/m")));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("文件"));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("状态"));
}

TEST_F(FileListTest, TheListKnowsEveryPathThroughGrowthAndRemoval)
{
    constexpr int n = 20'000;
    Fill(n);
    for (int i = 0; i < n; ++i) ASSERT_TRUE(model.Contains(P(i)));
    EXPECT_FALSE(model.Contains(P(n)));
    std::vector<int> odd;
    for (int i = 1; i < n; i += 2) odd.push_back(i);
    // Removing all odd rows at once leaves the 10,000 even paths in order, so P(2) moves to row 1.
    model.RemoveEntries(odd);
    ASSERT_EQ(model.Count(), n / 2);
    for (int i = 0; i < n; ++i) ASSERT_EQ(model.Contains(P(i)), i % 2 == 0) << i;
    EXPECT_EQ(model.Path(1), P(2));
    EXPECT_TRUE(model.Add(P(1)));
    // The re-added P(1) goes to the end, row n / 2 = 10,000, not back to its old place.
    EXPECT_EQ(model.Path(n / 2), P(1));
    // P(2) is still listed after the removal shifted it, so Add must refuse it.
    EXPECT_FALSE(model.Add(P(2)));
}

// Column 1 shows what the run wrote: processing, then the result's text.
TEST_F(FileListTest, StatusFollowsTheRun)
{
    Fill(3);
    // The steps run in sequence on row 1, each starting from the state the previous one left. The
    // results read back are Failed 1, Converted 2 and ReadOnlySkipped 8. A retry shows processing
    // but keeps result 1 until the next SetResult.
    const struct {
        const char* name;
        std::function<void()> step;
        std::optional<texts::TextId> status;  // none: empty
        int result;
    } steps[] = {
        {"added", [] {}, std::nullopt, 0},
        {"being converted", [this] { model.SetProcessing(1); }, TextId::StatusProcessing, 0},
        {"failed", [this] { model.SetResult(1, ConvertResult::Failed); }, TextId::StatusFailed, 1},
        {"retried", [this] { model.SetProcessing(1); }, TextId::StatusProcessing, 1},
        {"converted", [this] { model.SetResult(1, ConvertResult::Converted); }, TextId::StatusDone, 2},
        {"read-only", [this] { model.SetResult(1, ConvertResult::ReadOnlySkipped); },
         TextId::StatusReadOnlySkipped, 8},
        {"run starts again", [this] { model.ResetResults(); }, std::nullopt, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.step();
        // The expected status is the texts table entry in the current language, or empty when the
        // step sets none.
        const QString expected = s.status ? QString::fromUtf8(texts::Text(*s.status)) : QString();
        EXPECT_EQ(model.Status(1), expected);
        EXPECT_EQ(model.data(model.index(1, 1)).toString(), expected);
        EXPECT_EQ(model.Result(1), s.result);
        EXPECT_EQ(model.data(model.index(1, 0), FileListModel::kResultRole).toInt(), s.result);
        // Row 0 is never touched and must stay blank through every step.
        EXPECT_EQ(model.Status(0), QString());
    }
    model.SetResult(7, ConvertResult::Failed);  // out of range: ignored
}

// During the run the views hear of status changes in batches.
TEST_F(FileListTest, HeldChangesReachTheViewsInOneNotification)
{
    Fill(10);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.SetProcessing(0);
    // Without a hold each change notifies at once: one signal for SetProcessing(0).
    EXPECT_EQ(changed.count(), 1);
    model.HoldChanges(true);
    model.SetResult(0, ConvertResult::Converted);
    model.SetProcessing(3);
    model.SetResult(3, ConvertResult::NothingToConvert);
    // While held, three changes to rows 0 and 3 send nothing. The flush then sends a single
    // dataChanged spanning rows 0 to 3.
    EXPECT_EQ(changed.count(), 1);
    model.FlushChanges();
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.last()[0].toModelIndex().row(), 0);
    EXPECT_EQ(changed.last()[1].toModelIndex().row(), 3);
    // A second flush with nothing pending sends no signal.
    model.FlushChanges();  // nothing new
    EXPECT_EQ(changed.count(), 2);
    model.SetProcessing(4);
    model.HoldChanges(false);  // flushes what is left
    EXPECT_EQ(changed.count(), 3);
    // The held result reached the data itself, even though the views heard of it later.
    EXPECT_EQ(model.Status(3), QString::fromUtf8(texts::Text(TextId::StatusNothingToConvert)));
}

TEST_F(FileListTest, RemoveSelectedTakesExactlyTheSelectedEntries)
{
    // The cases are: no selection, all rows, both ends, a run in the middle, and 33 scattered rows
    // (1, 4, ..., 97) out of 100.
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
             for (int i = 1; i < 100; i += 3) v.push_back(i);
             return v;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same model is refilled for each case and gets a fresh view, so no selection or row
        // carries over.
        model.Clear();
        Fill(c.count);
        CListCtrlMain view(&model);
        Select(view, c.selected);
        QSignalSpy count(&view, &CListCtrlMain::SelectionCountChanged);
        view.RemoveSelected();

        std::vector<std::string> expected;
        // The expected list is the original order minus the selected rows, so removal must keep
        // the order of the entries that stay.
        for (int i = 0; i < c.count; ++i) {
            if (std::find(c.selected.begin(), c.selected.end(), i) == c.selected.end())
                expected.push_back(P(i));
        }
        ASSERT_EQ(model.Count(), static_cast<int>(expected.size()));
        EXPECT_EQ(model.rowCount(), model.Count());
        for (int i = 0; i < model.Count(); ++i)
            EXPECT_EQ(model.Path(i), expected[static_cast<std::size_t>(i)]);
        EXPECT_EQ(view.SelectedCount(), 0);
        // A removed path can be added again; a kept one cannot.
        if (!c.selected.empty()) {
            // Removal must also drop the path from the uniqueness lookup, or this re-add would be
            // refused.
            EXPECT_TRUE(model.Add(P(c.selected.front())));
        }
        if (!expected.empty()) {
            EXPECT_FALSE(model.Add(expected.front()));
        }
    }
}

TEST_F(FileListTest, SelectOnlyLeavesOneSelectedAndCurrentEntry)
{
    Fill(6);
    CListCtrlMain view(&model);
    Select(view, {0, 2, 5});
    // SelectOnly replaces the three-row selection with row 3 alone and makes row 3 current.
    view.SelectOnly(3);
    EXPECT_EQ(view.SelectedRows(), (std::vector<int>{3}));
    EXPECT_EQ(view.currentIndex().row(), 3);
    view.SelectOnly(99);  // out of range: nothing changes
    EXPECT_EQ(view.SelectedRows(), (std::vector<int>{3}));
}

TEST_F(FileListTest, ViewsLearnOfDeferredAdditionsOnlyWhenFlushed)
{
    CListCtrlMain view(&model);
    view.BeginBulkAdd(60'000);  // no flush from the timer during the test
    Fill(1000);
    // The step is not due yet, so the model holds 1000 entries while rowCount, what views see,
    // stays 0.
    view.BulkAddStep();
    EXPECT_EQ(model.Count(), 1000);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_FALSE(model.Add(P(5)));  // already known while deferred
    model.SetProcessing(999);       // a row the views do not know yet
    // Ending the bulk add announces all 1000 rows, including row 999, whose status changed before
    // the views knew it.
    view.EndBulkAdd();
    EXPECT_EQ(model.rowCount(), 1000);
    EXPECT_EQ(view.model()->data(view.model()->index(999, 0)).toString(), QStringLiteral("/site/p999.htm"));
}

TEST_F(FileListTest, BulkAddingShowsTheGrowingListFromTimeToTime)
{
    CListCtrlMain view(&model);
    view.BeginBulkAdd(0);  // every step is due
    model.Add("/a.htm");
    EXPECT_EQ(model.rowCount(), 0);
    // With interval 0 the step is due at once, so the one added row becomes visible.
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
        // Each case starts from an empty store, so widths written by an earlier case cannot leak
        // in.
        TestStore().clear();
        if (c.col0) prefs::WriteInt(prefs::Key::MainListCol0, *c.col0);
        if (c.col1) prefs::WriteInt(prefs::Key::MainListCol1, *c.col1);
        CListCtrlMain view(&model);
        view.InitColumns();
        EXPECT_EQ(view.header()->sectionSize(0), c.width0);
        if (c.col1) {
            EXPECT_EQ(view.header()->sectionSize(1), c.width1);
        } else {
            // Nothing stored: wide enough for the longest status of the language.
            EXPECT_GE(view.header()->sectionSize(1), c.width1);
            EXPECT_GT(view.header()->sectionSize(1),
                      view.fontMetrics().horizontalAdvance(QString::fromUtf8(
                          texts::StatusText(engine::ConvertResult::OlderThan40))));
        }
    }
}

TEST_F(FileListTest, ColumnWidthsAreStoredWhenTheViewGoes)
{
    {
        CListCtrlMain view(&model);
        view.InitColumns();
        // The view is destroyed at the end of the block, which is what writes 333 and 77 to the
        // store.
        view.header()->resizeSection(0, 333);
        view.header()->resizeSection(1, 77);
    }
    EXPECT_EQ(prefs::ReadInt(prefs::Key::MainListCol0), 333);
    EXPECT_EQ(prefs::ReadInt(prefs::Key::MainListCol1), 77);
    {
        CListCtrlMain never(&model);  // columns never set up: nothing stored
    }
    // The 333 survives a view that never called InitColumns, because such a view writes nothing.
    EXPECT_EQ(prefs::ReadInt(prefs::Key::MainListCol0), 333);
}

TEST_F(FileListTest, TheListIsReportStyleAndUnsorted)
{
    CListCtrlMain view(&model);
    // With sorting off and unclickable headers, rows keep insertion order: "/z.htm", added first,
    // stays row 0.
    EXPECT_FALSE(view.isSortingEnabled());
    EXPECT_FALSE(view.header()->sectionsClickable());
    EXPECT_FALSE(view.rootIsDecorated());
    EXPECT_EQ(view.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(view.selectionBehavior(), QAbstractItemView::SelectRows);
    model.Add("/z.htm");
    model.Add("/a.htm");
    EXPECT_EQ(view.model()->index(0, 0).data().toString(), QStringLiteral("/z.htm"));
}

}  // namespace
