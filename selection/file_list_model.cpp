/*
 * Keeps file paths with a status text and an integer result per row, shown to views as a
 * two-column table, and refuses duplicate paths through its own hash index. rows_ holds entries in
 * insertion order. slots_ is a power-of-two table of row numbers that stores the upper 32 bits of
 * each hash as a quick check; it uses linear probing, and a negative row marks an empty slot.
 * shownRows_ counts the rows views have been told about. While updates are deferred, AddUnique
 * appends without signals, and FlushToViews later announces the whole tail as one insert.
 */
#include "selection/file_list_model.h"

#include <algorithm>
#include <cstring>

#include "resources/strings.h"

namespace selection {

namespace {

// Shift-xor and multiply rounds that spread every input bit over the whole word, so that similar
// paths land far apart.
constexpr std::uint64_t Mix(std::uint64_t k)
{
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdULL;
    k ^= k >> 33;
    k *= 0xc4ceb9fe1a85ec53ULL;
    k ^= k >> 33;
    return k;
}

// A quick hash of the path's UTF-16 bytes, eight at a time.
std::uint64_t HashKey(const QString& key)
{
    const char* p = reinterpret_cast<const char*>(key.utf16());
    // n counts bytes; a 5-character key is 10 bytes, hashed as one 8-byte block and then a 2-byte
    // tail.
    std::size_t n = static_cast<std::size_t>(key.size()) * sizeof(char16_t);
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ n;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t k;
        std::memcpy(&k, p, 8);
        h = (h ^ Mix(k)) * 0x9E3779B97F4A7C15ULL;
    }
    if (n > 0) {
        // The tail is zero-padded to eight bytes before it is mixed.
        std::uint64_t k = 0;
        std::memcpy(&k, p, n);
        h = (h ^ Mix(k)) * 0x9E3779B97F4A7C15ULL;
    }
    return Mix(h);
}

// Must stay a power of two, because slot indexes are taken with size - 1 as a mask.
constexpr std::size_t kMinSlots = 64;

}  // namespace

FileListModel::FileListModel(QObject* parent) : QAbstractTableModel(parent)
{
    slots_.assign(kMinSlots, Slot{});
}

int FileListModel::FindRow(const QString& key, std::uint64_t hash) const
{
    const std::size_t mask = slots_.size() - 1;
    const auto check = static_cast<std::uint32_t>(hash >> 32);
    // This loop ends only because an empty slot always exists: IndexRow and RebuildIndex keep the
    // table at most half full.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.row < 0) return -1;
        // A check mismatch skips the slot without touching rows_; on a match, the full hash and
        // the key are still compared to rule out collisions.
        if (slot.check != check) continue;
        const Entry& e = rows_[static_cast<std::size_t>(slot.row)];
        if (e.keyHash == hash && PathKey(e.path) == key) return slot.row;
    }
}

void FileListModel::IndexRow(int row)
{
    // At most half full, so that probes stay short.
    if ((rows_.size()) * 2 > slots_.size()) {
        // rows_ already holds the new row, so the rebuild indexes it too. With 64 slots, the 33rd
        // row gives 66 > 64 and moves to 128 slots.
        RebuildIndex();
        return;
    }
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t hash = rows_[static_cast<std::size_t>(row)].keyHash;
    std::size_t i = hash & mask;
    while (slots_[i].row >= 0) i = (i + 1) & mask;
    slots_[i] = {row, static_cast<std::uint32_t>(hash >> 32)};
}

void FileListModel::RebuildIndex()
{
    std::size_t size = kMinSlots;
    while (size < rows_.size() * 2 + 2) size *= 2;
    slots_.assign(size, Slot{});
    const std::size_t mask = size - 1;
    for (std::size_t row = 0; row < rows_.size(); ++row) {
        const std::uint64_t hash = rows_[row].keyHash;
        std::size_t i = hash & mask;
        while (slots_[i].row >= 0) i = (i + 1) & mask;
        slots_[i] = {static_cast<int>(row), static_cast<std::uint32_t>(hash >> 32)};
    }
}

QString FileListModel::PathKey(const QString& path)
{
#ifdef Q_OS_WIN
    // Case-folded, so "C:\A.htm" and "c:\a.HTM" count as one path.
    return path.toCaseFolded();
#else
    return path;
#endif
}

void FileListModel::SetStatus(int row, const QString& status)
{
    if (row < 0 || row >= Count()) return;
    rows_[static_cast<std::size_t>(row)].status = status;
    // Rows not yet announced get no signal; views read them once they are flushed.
    if (row < shownRows_) {
        const QModelIndex cell = index(row, kStatusColumn);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
    }
}

void FileListModel::SetResult(int row, int result)
{
    if (row < 0 || row >= Count()) return;
    // No dataChanged is sent, so views see the new result only when they next read the row.
    rows_[static_cast<std::size_t>(row)].result = result;
}

int FileListModel::AddUnique(const QString& path)
{
    const QString key = PathKey(path);
    const std::uint64_t hash = HashKey(key);
    if (FindRow(key, hash) >= 0) return -1;
    const int row = Count();
    // The deferred row is indexed at once, so duplicates are still refused, but rowCount keeps
    // reporting the old count.
    if (deferred_) {
        rows_.push_back({path, QString(), 0, hash});
        IndexRow(row);
        return row;
    }
    // Earlier deferred rows are announced first, so this insert starts where the views' rows end.
    FlushToViews();
    beginInsertRows(QModelIndex(), row, row);
    rows_.push_back({path, QString(), 0, hash});
    IndexRow(row);
    shownRows_ = Count();
    endInsertRows();
    return row;
}

bool FileListModel::Contains(const QString& path) const
{
    const QString key = PathKey(path);
    return FindRow(key, HashKey(key)) >= 0;
}

void FileListModel::RemoveEntries(std::vector<int> rows)
{
    FlushToViews();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Sorted, de-duplicated and range-checked: {5,3,5,-1,99} with 10 rows becomes {3,5}.
    rows.erase(std::remove_if(rows.begin(), rows.end(), [this](int r) { return r < 0 || r >= Count(); }),
               rows.end());
    if (rows.empty()) return;

    // Contiguous runs, last first, so that earlier indexes stay valid.
    std::vector<std::pair<int, int>> runs;
    // Groups neighbours, so {2,3,4,7} becomes the runs (2,4) and (7,7).
    for (int r : rows) {
        if (!runs.empty() && runs.back().second + 1 == r) {
            runs.back().second = r;
        } else {
            runs.emplace_back(r, r);
        }
    }
    // Each run rebuilds the whole index, because later rows shift down, so this path is kept to 16
    // runs at most.
    if (runs.size() <= 16) {
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            beginRemoveRows(QModelIndex(), it->first, it->second);
            rows_.erase(rows_.begin() + it->first, rows_.begin() + it->second + 1);
            shownRows_ = Count();
            RebuildIndex();
            endRemoveRows();
        }
        return;
    }
    // Many scattered entries: one compacting pass instead of a removal per run.
    beginResetModel();
    std::vector<Entry> kept;
    kept.reserve(rows_.size() - rows.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // rows is sorted, so a single cursor walks both lists in step.
        if (next < rows.size() && static_cast<std::size_t>(rows[next]) == i) {
            ++next;
            continue;
        }
        kept.push_back(std::move(rows_[i]));
    }
    rows_ = std::move(kept);
    shownRows_ = Count();
    RebuildIndex();
    endResetModel();
}

void FileListModel::Clear()
{
    beginResetModel();
    rows_.clear();
    RebuildIndex();
    shownRows_ = 0;
    endResetModel();
}

void FileListModel::DeferViewUpdates(bool defer)
{
    if (!defer) FlushToViews();
    deferred_ = defer;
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
    // One loaded string holds every heading, one per line; a column past the last heading gets an
    // empty text.
    const QStringList headings = QString::fromUtf8(strings::Load(135)).split(QLatin1Char('\n'));
    return column >= 0 && column < headings.size() ? headings[column] : QString();
}

int FileListModel::rowCount(const QModelIndex& parent) const
{
    // Reports shownRows_, not Count(), so deferred rows stay out of sight until flushed.
    return parent.isValid() ? 0 : shownRows_;
}

int FileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= shownRows_) return {};
    const Entry& e = rows_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            // The tooltip repeats the cell text, so a path too long for its column can still be
            // read.
            return index.column() == kPathColumn ? e.path : e.status;
        case kResultRole:
            return e.result;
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

}  // namespace selection
