#pragma once
// The file list: one entry per page file to convert, in the order added.
// Each entry holds the path (column 0), a status text (column 1) and the
// result of its conversion (0 until converted). Paths are unique as the file
// system tells paths apart; lookups go through an index, so adding n paths
// costs O(n).
#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <vector>

namespace selection {

class FileListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kPathColumn = 0, kStatusColumn = 1, kColumnCount = 2 };
    static constexpr int kResultRole = Qt::UserRole + 1;

    explicit FileListModel(QObject* parent = nullptr);

    // Entries, including those not yet shown to views (see DeferViewUpdates).
    int Count() const { return static_cast<int>(rows_.size()); }
    const QString& Path(int row) const { return rows_[static_cast<std::size_t>(row)].path; }
    const QString& Status(int row) const { return rows_[static_cast<std::size_t>(row)].status; }
    int Result(int row) const { return rows_[static_cast<std::size_t>(row)].result; }
    void SetStatus(int row, const QString& status);
    void SetResult(int row, int result);

    // Appends path unless it is listed; returns the new index, or -1.
    int AddUnique(const QString& path);
    bool Contains(const QString& path) const;

    // Removes the given entries (any order, duplicates ignored).
    void RemoveEntries(std::vector<int> rows);
    void Clear();

    // While deferred, appended entries reach the views only at the next
    // FlushToViews (or when deferring ends): a view told about every single
    // row of a 100,000-file scan spends its time relaying out.
    void DeferViewUpdates(bool defer);
    void FlushToViews();

    // The two column headings ("文件", "状态").
    static QString Heading(int column);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // How the file system tells two paths apart: exactly on Linux (Index.htm
    // and index.htm are two files), case-insensitively on Windows.
    static QString PathKey(const QString& path);

private:
    struct Entry {
        QString path;
        QString status;
        int result = 0;
        std::uint64_t keyHash = 0;
    };

    // The index of paths: open addressing over row numbers, with each row's
    // key hash kept in the row, so that growing never hashes a path again.
    int FindRow(const QString& key, std::uint64_t hash) const;
    void IndexRow(int row);
    void RebuildIndex();

    struct Slot {
        int row = -1;             // -1: empty
        std::uint32_t check = 0;  // upper half of the row's key hash, so that
                                  // probing rarely has to look at the row
    };
    std::vector<Entry> rows_;
    std::vector<Slot> slots_;  // size a power of two, at most half full
    int shownRows_ = 0;        // rows the views know about
    bool deferred_ = false;
};

}  // namespace selection
