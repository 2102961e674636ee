#pragma once
// The report-style view of the file list: two columns whose widths are
// remembered per user ("HTML Convertor\Main list"). The add-files page and
// the convert page each have one over the one model of the wizard's state;
// the convert page's takes over the widths the user left on the other.
#include <QElapsedTimer>
#include <QTreeView>
#include <vector>

class FileListModel;

class CListCtrlMain : public QTreeView {
    Q_OBJECT

public:
    explicit CListCtrlMain(FileListModel* model, QWidget* parent = nullptr);
    ~CListCtrlMain() override;  // stores the column widths once they were set up
    CListCtrlMain(const CListCtrlMain&) = delete;
    CListCtrlMain& operator=(const CListCtrlMain&) = delete;

    // Sets the column widths from the stored values (at least 50 pixels,
    // 310 and 118 when none are stored). Once; later calls do nothing.
    void InitColumns();
    // Takes the column widths of previous (set up or not) and, from now
    // on, the duty of storing them; previous stores nothing any more.
    void TakeOverColumns(CListCtrlMain& previous);
    void SaveColumnWidths() const;
    // Stores the widths now, when this view keeps them (and not again when
    // it goes: the model may be gone by then).
    void StoreColumnWidths();
    // The program ends without storing anything: nor will this view.
    void ForgetColumnWidths() { storesColumns_ = false; }

    void RemoveSelected();
    // Selects entry row alone and makes it the current entry.
    void SelectOnly(int row);
    // Shows entry row selected and in view without making it the current
    // entry: a run followed this way sends no focus event per file.
    void FollowRow(int row);
    int SelectedCount() const;
    std::vector<int> SelectedRows() const;

    // A long series of additions (a folder scan): the view catches up with
    // the list and repaints at most every repaintIntervalMs, not per entry.
    void BeginBulkAdd(int repaintIntervalMs = 50);
    // Call after each addition; repaints when the interval has passed.
    void BulkAddStep();
    void EndBulkAdd();

signals:
    void SelectionCountChanged(int count);
    // The Delete key: the page that lets entries go removes the selected ones.
    void DeleteRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    FileListModel* files_;
    bool columnsInitialized_ = false;
    bool storesColumns_ = false;  // this view's widths are written when it goes
    bool bulk_ = false;
    int repaintIntervalMs_ = 50;
    QElapsedTimer sinceRepaint_;
};
