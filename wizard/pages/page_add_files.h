#pragma once
// The page on which the user builds the file list: single files through the
// open-file dialog, whole folders through the folder browser and the filter
// dialog; selected entries can be removed. Next is refused on an empty list.
#include <QStringList>
#include <memory>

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

public slots:
    void OnAddFiles();
    void OnAddFolder();
    void OnRemove();
    // The selected entry's changes in the preview dialog (one entry selected).
    void OnPreview();

private:
    void ShowAddMenu();
    void OnSelectionCountChanged(int count);

    std::unique_ptr<Ui::PageAddFiles> ui_;
    CListCtrlMain* list_ = nullptr;
    QMenu* addMenu_ = nullptr;
    QAction* addFilesAction_ = nullptr;
    QAction* addFolderAction_ = nullptr;
    QPushButton* previewButton_ = nullptr;
};
