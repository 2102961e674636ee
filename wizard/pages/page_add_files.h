#pragma once
// The page on which the user builds the file list: single files through the
// open-file dialog, whole folders through the folder browser and the filter
// dialog, and files and folders dropped on it from a file manager (folders
// through the filter dialog too); selected entries can be removed. Next is
// refused on an empty list.
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "wizard/pages/property_page_fixed.h"

namespace Ui {
class PageAddFiles;
}
class CListCtrlMain;
class QAction;
class QMenu;
class QPushButton;

class CPageAddFiles : public CPropertyPageFixed {
    Q_OBJECT

public:
    explicit CPageAddFiles(WizardState& state, QWidget* parent = nullptr);
    ~CPageAddFiles() override;

    void initializePage() override;
    bool validatePage() override;
    // The list's column widths, unless the convert page's view took them over.
    void StorePreferences() override;

    // The open-file dialog's three filters, the first selected.
    static QStringList OpenFileFilters();

    // Where the folder browser opens: the folder chosen last time while it
    // exists, else the home folder.
    static QString InitialBrowseFolder();

    // This page's view of the file list.
    CListCtrlMain* FileList() const { return list_; }

    // Files join the list; each folder goes through the filter dialog and
    // its matching files join (a dropped or command-line path; relative ones
    // are taken from the current folder).
    void AddPaths(const std::vector<std::string>& paths);

public slots:
    void OnAddFiles();
    void OnAddFolder();
    void OnRemove();
    // The selected entry's changes in the preview dialog (one entry selected).
    void OnPreview();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Drag events that carry local files: accepted, and a drop adds them.
    bool TakeDrag(QEvent* event);
    // Adds the files, telling which were listed already.
    void AddFiles(const std::vector<std::string>& paths);
    void AddFolderThroughFilter(const std::string& folder);
    void ShowAddMenu();
    void OnSelectionCountChanged(int count);

    std::unique_ptr<Ui::PageAddFiles> ui_;
    CListCtrlMain* list_ = nullptr;
    QMenu* addMenu_ = nullptr;
    QAction* addFilesAction_ = nullptr;
    QAction* addFolderAction_ = nullptr;
    QPushButton* previewButton_ = nullptr;
};
