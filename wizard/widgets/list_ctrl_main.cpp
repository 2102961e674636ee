/*
 * Makes a tree view into a flat, row-selecting report over the file list model, and keeps its two
 * column widths in the preferences. The widths are read once in InitColumns or copied from another
 * view in TakeOverColumns. storesColumns_ decides which view writes them back, at
 * StoreColumnWidths or in the destructor, so only one of two views over the same model saves.
 * Selection changes and model resets both become SelectionCountChanged. During a bulk add the
 * model holds back appended rows, and BulkAddStep flushes them and paints at most once per
 * interval.
 */
#include "wizard/widgets/list_ctrl_main.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QStyledItemDelegate>
#include <algorithm>

#include "resources/texts.h"
#include "wizard/preferences.h"
#include "wizard/widgets/accessible.h"
#include "wizard/widgets/file_list_model.h"

namespace {

// Paths lose their middle, not their end: the file name stays in sight.
class MiddleElide final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->textElideMode = Qt::ElideMiddle;
    }
};

}  // namespace

// Only the path column gets the middle-eliding delegate; the status column keeps the right elision
// set below. The delegate is parented to the view, so the view deletes it. Sorting stays off, so a
// view row is a model row, which SelectedRows and RemoveEntries rely on.
CListCtrlMain::CListCtrlMain(FileListModel* model, QWidget* parent) : QTreeView(parent), files_(model)
{
    setModel(files_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideRight);
    setItemDelegateForColumn(FileListModel::kPathColumn, new MiddleElide(this));
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(false);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { emit SelectionCountChanged(SelectedCount()); });
    // A model reset clears the selection without a selectionChanged signal, so the count is sent
    // from here as well.
    connect(files_, &QAbstractItemModel::modelReset, this,
            [this] { emit SelectionCountChanged(SelectedCount()); });
    a11y::SelectCurrentOnFocus(this);
}

CListCtrlMain::~CListCtrlMain()
{
    // Only the view that still holds the duty writes; TakeOverColumns, StoreColumnWidths and
    // ForgetColumnWidths clear it.
    if (storesColumns_) SaveColumnWidths();
}

void CListCtrlMain::InitColumns()
{
    if (columnsInitialized_) return;
    columnsInitialized_ = true;
    storesColumns_ = true;
    for (int column = 0; column < FileListModel::kColumnCount; ++column) {
        header()->resizeSection(column, prefs::ReadInt(prefs::MainListColumn(column)));
    }
    // A status is a few words: by default never cut, in either language (a
    // width the user chose stays).
    if (prefs::Contains(prefs::MainListColumn(FileListModel::kStatusColumn))) return;
    // Measures the status texts of the six single-bit results and the two other status texts. It
    // then adds the focus frame margin on both sides plus 12 pixels: a widest text of 90 px with a
    // margin of 2 gives 90 + 4 + 12 = 106. The column is only ever widened, never narrowed.
    int widest = 0;
    for (int result : {1, 2, 4, 8, 16, 32})
        widest = std::max(widest, fontMetrics().horizontalAdvance(QString::fromUtf8(
                                      texts::StatusText(static_cast<engine::ConvertResult>(result)))));
    for (const texts::TextId id : {texts::TextId::StatusProcessing, texts::TextId::StatusScriptWouldBreak})
        widest = std::max(widest, fontMetrics().horizontalAdvance(QString::fromUtf8(texts::Text(id))));
    const int needed = widest + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 12;
    if (header()->sectionSize(FileListModel::kStatusColumn) < needed) header()->resizeSection(FileListModel::kStatusColumn, needed);
}

void CListCtrlMain::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeat is ignored, so holding Delete asks for removal once, not once per repeat.
    if (event->matches(QKeySequence::Delete) && !event->isAutoRepeat()) {
        emit DeleteRequested();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CListCtrlMain::TakeOverColumns(CListCtrlMain& previous)
{
    // Without this guard, taking over from itself would end by clearing its own storesColumns_.
    if (&previous == this) return;
    // A previous view that was never set up has no widths to copy, so the stored ones are read
    // instead.
    if (!previous.columnsInitialized_) {
        InitColumns();
        return;
    }
    columnsInitialized_ = true;
    storesColumns_ = true;
    for (int column = 0; column < FileListModel::kColumnCount; ++column) {
        header()->resizeSection(column, previous.header()->sectionSize(column));
    }
    // The duty of saving moves here, so the previous view's destructor writes nothing.
    previous.storesColumns_ = false;
}

void CListCtrlMain::StoreColumnWidths()
{
    if (!storesColumns_) return;
    SaveColumnWidths();
    // Cleared so that the destructor does not write a second time.
    storesColumns_ = false;
}

void CListCtrlMain::SaveColumnWidths() const
{
    for (int column = 0; column < FileListModel::kColumnCount; ++column) {
        prefs::WriteInt(prefs::MainListColumn(column), header()->sectionSize(column));
    }
}

void CListCtrlMain::RemoveSelected()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    setUpdatesEnabled(false);  // one repaint for the whole removal
    files_->RemoveEntries(rows);
    setUpdatesEnabled(true);
    // The count is sent once more after the removal, whatever the selection model signalled during
    // it.
    emit SelectionCountChanged(SelectedCount());
}

void CListCtrlMain::SelectOnly(int row)
{
    if (row < 0 || row >= files_->rowCount()) return;
    const QModelIndex index = files_->index(row, 0);
    // setCurrentIndex also moves the current index and the keyboard focus row, unlike FollowRow.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CListCtrlMain::FollowRow(int row)
{
    if (row < 0 || row >= files_->rowCount()) return;
    const QModelIndex index = files_->index(row, 0);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // EnsureVisible scrolls only when the row is outside the viewport, so a run on visible rows
    // does not jump.
    scrollTo(files_->index(row, FileListModel::kPathColumn), QAbstractItemView::EnsureVisible);
}

int CListCtrlMain::SelectedCount() const
{
    return static_cast<int>(selectionModel()->selectedRows().size());
}

std::vector<int> CListCtrlMain::SelectedRows() const
{
    std::vector<int> rows;
    // selectedRows yields one index per fully selected row, in selection order; sorting makes the
    // result ascending whatever order the user clicked in.
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CListCtrlMain::BeginBulkAdd(int repaintIntervalMs)
{
    bulk_ = true;
    repaintIntervalMs_ = repaintIntervalMs;
    files_->DeferViewUpdates(true);
    // The timer starts here, so the first flush comes only after a full interval.
    sinceRepaint_.start();
}

void CListCtrlMain::BulkAddStep()
{
    // Outside a bulk add this does nothing. With a 50 ms interval and an addition every 10 ms,
    // every fifth call flushes.
    if (!bulk_ || sinceRepaint_.elapsed() < repaintIntervalMs_) return;
    files_->FlushToViews();
    // Paint now, so that the list is seen to grow; input waits for the end.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    sinceRepaint_.restart();
}

void CListCtrlMain::EndBulkAdd()
{
    bulk_ = false;
    // Ending the deferral lets the model hand the views the rows added since the last step.
    files_->DeferViewUpdates(false);
}
