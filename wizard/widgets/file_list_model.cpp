/*
 * Table model with a path column and a status column over pages_ and the parallel rows_ vector,
 * which holds each row's status. Views see only the first shownRows_ rows: while updates are
 * deferred, Add grows both lists silently, and FlushToViews later announces every new row in one
 * insert. Status changes emit dataChanged per row, or, while held, widen a pending range that
 * FlushChanges emits as one signal. Removal sorts the rows, groups them into contiguous runs and
 * removes them last first, or resets the model when there are many runs. Each edit keeps rows_ and
 * pages_ the same length and shownRows_ at most Count().
 */
#include "wizard/widgets/file_list_model.h"

#include <QDir>
#include <QStringList>
#include <algorithm>

#include "resources/texts.h"

FileListModel::FileListModel(QObject* parent) : QAbstractTableModel(parent) {}

QString FileListModel::DisplayPath(int row) const
{
    return QDir::toNativeSeparators(QString::fromStdString(pages_.Display(static_cast<std::size_t>(row))));
}

QString FileListModel::Status(int row) const
{
    const RowState& state = rows_[static_cast<std::size_t>(row)];
    if (state.processing) return QString::fromUtf8(texts::Text(texts::TextId::StatusProcessing));
    // A result of 0 means none yet, shown as an empty status.
    if (state.result == 0) return {};
    return QString::fromUtf8(
        texts::StatusText(static_cast<engine::ConvertResult>(state.result), state.decline));
}

bool FileListModel::Add(std::string path)
{
    // Deferred: pages_.Add's return refuses a duplicate, and no view is told about the new row.
    if (deferred_) {
        if (!pages_.Add(std::move(path))) return false;
        rows_.emplace_back();
        return true;
    }
    // The duplicate check comes before beginInsertRows so no empty insert is announced; the flush
    // makes the new row's index equal shownRows_ (Count 5, shown 3: rows 3 and 4 are announced,
    // then row 5).
    if (pages_.Contains(path)) return false;
    FlushToViews();
    const int row = Count();
    beginInsertRows(QModelIndex(), row, row);
    pages_.Add(std::move(path));
    rows_.emplace_back();
    shownRows_ = Count();
    endInsertRows();
    return true;
}

void FileListModel::RemoveEntries(std::vector<int> rows)
{
    FlushToViews();
    // Sorted, deduplicated and clipped to range: {7, 2, 2, -1} with Count 5 becomes {2}.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= Count(); }),
               rows.end());
    if (rows.empty()) return;

    const auto removeFromLists = [this](const std::vector<std::size_t>& indexes) {
        pages_.Remove(indexes);
        std::vector<RowState> kept;
        kept.reserve(rows_.size() - indexes.size());
        // The walk keeps a row unless it is the next index to drop, which needs indexes sorted
        // ascending.
        std::size_t next = 0;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (next < indexes.size() && indexes[next] == i) {
                ++next;
                continue;
            }
            kept.push_back(rows_[i]);
        }
        rows_ = std::move(kept);
        shownRows_ = Count();
    };

    // Contiguous runs, last first, so that earlier indexes stay valid.
    std::vector<std::pair<int, int>> runs;
    // Rows {1, 2, 3, 7, 8} give the runs (1,3) and (7,8).
    for (int r : rows) {
        if (!runs.empty() && runs.back().second + 1 == r)
            runs.back().second = r;
        else
            runs.emplace_back(r, r);
    }
    // Up to 16 runs get one remove signal each; past that, a single reset replaces them.
    if (runs.size() <= 16) {
        // Removing (7,8) before (1,3) leaves rows 1 to 3 at the same indexes.
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            std::vector<std::size_t> indexes;
            for (int r = it->first; r <= it->second; ++r) indexes.push_back(static_cast<std::size_t>(r));
            beginRemoveRows(QModelIndex(), it->first, it->second);
            removeFromLists(indexes);
            endRemoveRows();
        }
        return;
    }
    // Many scattered entries: one pass instead of a removal per run.
    beginResetModel();
    removeFromLists(std::vector<std::size_t>(rows.begin(), rows.end()));
    endResetModel();
}

void FileListModel::Clear()
{
    beginResetModel();
    pages_.Clear();
    rows_.clear();
    shownRows_ = 0;
    // Clearing also drops any pending changed range.
    changedFirst_ = changedLast_ = -1;
    endResetModel();
}

void FileListModel::ResetResults()
{
    for (RowState& state : rows_) state = RowState{};
    // Only shown rows are signalled; hidden ones show their reset state once announced.
    if (shownRows_ > 0) emit dataChanged(index(0, 0), index(shownRows_ - 1, kColumnCount - 1));
}

void FileListModel::SetProcessing(int row)
{
    // An out-of-range row is ignored.
    if (row < 0 || row >= Count()) return;
    rows_[static_cast<std::size_t>(row)].processing = true;
    StatusChanged(row);
}

void FileListModel::SetResult(int row, engine::ConvertResult result, engine::DeclineReason decline)
{
    if (row < 0 || row >= Count()) return;
    RowState& state = rows_[static_cast<std::size_t>(row)];
    state.processing = false;
    state.result = engine::ToInt(result);
    state.decline = decline;
    StatusChanged(row);
}

void FileListModel::StatusChanged(int row)
{
    // A row not yet shown needs no signal; its insertion later shows its current state.
    if (row >= shownRows_) return;
    if (held_) {
        // The range only widens: changes to rows 5 then 2 give one signal for 2..5, rows in
        // between included.
        changedFirst_ = changedFirst_ < 0 ? row : std::min(changedFirst_, row);
        changedLast_ = std::max(changedLast_, row);
        return;
    }
    emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

void FileListModel::HoldChanges(bool hold)
{
    held_ = hold;
    if (!hold) FlushChanges();
}

void FileListModel::FlushChanges()
{
    if (changedFirst_ < 0) return;
    const int first = changedFirst_;
    // Clamped, since rows may have been removed while held; if none of the range is left, first >
    // last and no signal is emitted.
    const int last = std::min(changedLast_, shownRows_ - 1);
    changedFirst_ = changedLast_ = -1;
    if (first <= last) emit dataChanged(index(first, 0), index(last, kColumnCount - 1));
}

void FileListModel::DeferViewUpdates(bool defer)
{
    deferred_ = defer;
    // Ending deferral announces the rows added in the meantime.
    if (!defer) FlushToViews();
}

void FileListModel::FlushToViews()
{
    if (shownRows_ >= Count()) return;
    beginInsertRows(QModelIndex(), shownRows_, Count() - 1);
    shownRows_ = Count();
    endInsertRows();
}

QString FileListModel::Heading(int column)
{
    // "文件\n状态": the two headings in one text.
    const QStringList headings =
        QString::fromUtf8(texts::Text(texts::TextId::FileListHeadings)).split(QLatin1Char('\n'));
    // A column outside the split headings gets an empty string.
    return column >= 0 && column < headings.size() ? headings[column] : QString();
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : shownRows_;
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    // Rows past shownRows_ exist in the lists but are hidden from views.
    if (!index.isValid() || index.row() >= shownRows_) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            // The tooltip shows the same text as the cell.
            return index.column() == kPathColumn ? DisplayPath(index.row()) : Status(index.row());
        case kResultRole:
            return Result(index.row());
        default:
            return {};
    }
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return Heading(section);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}
