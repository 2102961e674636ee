#pragma once
// The file list: one entry per page file to convert, in the order added.
// The entries are the core's page list (each path as bytes, with its
// display form); the model adds what the run writes on each entry: whether
// it is being converted and its result (0 until converted). Column 0 shows
// the path's display form, column 1 the status text that follows from them.
#include <QAbstractTableModel>
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "core/page_list.h"
#include "engine/convert_types.h"

class FileListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { kPathColumn = 0, kStatusColumn = 1, kColumnCount = 2 };
    static constexpr int kResultRole = Qt::UserRole + 1;

    explicit FileListModel(QObject* parent = nullptr);

    // Entries, including those not yet shown to views (see DeferViewUpdates).
    int Count() const { return static_cast<int>(pages_.size()); }
    const core::PageList& Pages() const { return pages_; }
    const std::string& Path(int row) const { return pages_.Path(static_cast<std::size_t>(row)); }
    QString DisplayPath(int row) const;
    QString Status(int row) const;
    int Result(int row) const { return rows_[static_cast<std::size_t>(row)].result; }
    engine::DeclineReason Decline(int row) const { return rows_[static_cast<std::size_t>(row)].decline; }

    // Appends path (bytes) unless it is listed; true when added.
    bool Add(std::string path);
    bool Contains(std::string_view path) const { return pages_.Contains(path); }

    // Removes the given entries (any order, duplicates ignored).
    void RemoveEntries(std::vector<int> rows);
    void Clear();

    // What the run writes: every result back to 0, an entry being
    // converted ("正在处理..."), an entry's outcome.
    void ResetResults();
    void SetProcessing(int row);
    void SetResult(int row, engine::ConvertResult result,
                   engine::DeclineReason decline = engine::DeclineReason::None);

    // While held, status changes reach the views only at FlushChanges (in
    // one notification for the rows changed meanwhile): the run changes
    // thousands of rows a second and repaints a few times a second.
    void HoldChanges(bool hold);
    void FlushChanges();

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

private:
    struct RowState {
        int result = 0;  // bits of engine::ConvertResult
        engine::DeclineReason decline = engine::DeclineReason::None;
        bool processing = false;
    };
    void StatusChanged(int row);

    core::PageList pages_;
    std::vector<RowState> rows_;  // parallel to pages_
    int shownRows_ = 0;           // rows the views know about
    bool deferred_ = false;
    bool held_ = false;
    int changedFirst_ = -1;  // rows changed while held
    int changedLast_ = -1;
};
