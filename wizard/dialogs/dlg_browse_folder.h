#pragma once
// Choosing a folder to add: a folder tree, opened expanded to the initial
// folder, with a status line that always names the current selection
// (shortened to 35 characters and "..."). Run through seam::BrowseForFolder.
#include <QDialog>
#include <QString>
#include <QTimer>

class QFileSystemModel;
class QLabel;
class QTreeView;

class CDlgBrowseFolder : public QDialog {
    Q_OBJECT

public:
    explicit CDlgBrowseFolder(const QString& initialFolder, QWidget* parent = nullptr);

    QString SelectedFolder() const { return selected_; }
    QString StatusText() const;
    void SelectFolder(const QString& folder);

    // The status line's form of a path: at most 35 characters, a longer one
    // cut in the middle with "…" so that its last folder stays in sight.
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
