#pragma once
// Choosing a folder to add: a folder tree with a status line that always
// names the current selection (shortened to 35 characters and "...").
#include <QDialog>
#include <QString>
#include <QTimer>

class QFileSystemModel;
class QLabel;
class QTreeView;

namespace selection {

class BrowseFolderDialog : public QDialog {
    Q_OBJECT

public:
    explicit BrowseFolderDialog(const QString& initialFolder, QWidget* parent = nullptr);

    QString SelectedFolder() const { return selected_; }
    QString StatusText() const;
    void SelectFolder(const QString& folder);

    // The status line's form of a path: at most 35 characters, then "...".
    static QString ShortenForStatus(const QString& path);

private:
    void OnCurrentChanged();

    QFileSystemModel* model_;
    QTreeView* tree_;
    QLabel* status_;
    QString selected_;
    QString initialFolder_;
    QTimer settle_;  // the tree has calmed down after reading a folder
};

}  // namespace selection

// The folder browser as the add-folder command uses it: Run gives kOk with
// SelectedFolder() set, or kCancel.
class CDlgBrowseFolder {
public:
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    explicit CDlgBrowseFolder(const QString& initialFolder = QString(), QWidget* parent = nullptr);

    int Run();
    QString SelectedFolder() const { return selected_; }

private:
    QString initial_;
    QWidget* parent_;
    QString selected_;
};
