#pragma once
// The wizard and the owner of everything the pages share: the file list,
// the options, the run's counters, the collected support folders and the
// support-file paths. Pages reach it through GetSheet().
#include <QWizard>
#include <memory>
#include <string>
#include <vector>

#include "engine/convert_types.h"
#include "core/run_tally.h"
#include "core/support_folders.h"

class CListCtrlMain;
class CPropertyPageFixed;
class CPageWelcome;
class CPageImportInfo;
class CPageAddFiles;
class CPageSettings;
class CPageConvert;
class CPageCopySupportFiles;
class CPageFinished;
class QAbstractButton;

namespace selection {
class FileListModel;
}

// The six counters of the run, shown on the finished page.
using RunTally = core::RunTally;

class CSheet : public QWizard {
    Q_OBJECT

public:
    // Page ids, in wizard order.
    enum PageId : int {
        kPageWelcome = 0,
        kPageImportInfo = 1,
        kPageAddFiles = 2,
        kPageSettings = 3,
        kPageConvert = 4,
        kPageCopySupportFiles = 5,
        kPageFinished = 6,
    };

    // Wizard buttons a page asks for (combine).
    enum WizardButton : unsigned {
        kWizBack = 0x1,
        kWizNext = 0x2,
        kWizFinish = 0x4,          // Finish takes the place of Next
        kWizDisabledFinish = 0x8,  // Finish shown but disabled
    };

    CSheet();
    ~CSheet() override;
    CSheet(const CSheet&) = delete;
    CSheet& operator=(const CSheet&) = delete;

    // The file list: its entries and the view that shows them. The view is
    // moved between pages by re-parenting it (QLayout::addWidget); the sheet
    // keeps ownership.
    selection::FileListModel& Files() { return *files_; }
    CListCtrlMain& FileList() { return *fileList_; }

    RunTally runTally;
    engine::ConvertOptions options;
    core::SupportFolderCollector supportFolders;
    std::vector<std::string> supportFilePaths;  // the nine sources, in copy order

    CPropertyPageFixed* Page(int id) const;
    CPageWelcome* PageWelcome() const { return pageWelcome_; }
    CPageImportInfo* PageImportInfo() const { return pageImportInfo_; }
    CPageAddFiles* PageAddFiles() const { return pageAddFiles_; }
    CPageSettings* PageSettings() const { return pageSettings_; }
    CPageConvert* PageConvert() const { return pageConvert_; }
    CPageCopySupportFiles* PageCopySupportFiles() const { return pageCopySupportFiles_; }
    CPageFinished* PageFinished() const { return pageFinished_; }

    // Enables the wizard buttons; nothing else changes them, so the state a
    // page asked for holds until it asks again.
    void SetWizardButtons(unsigned flags);
    unsigned WizardButtons() const { return buttons_; }

    // Makes page id the current page: backwards through the history when it
    // was visited, otherwise forwards without asking the current page.
    void SetActivePage(int id);

    // The work can no longer be cancelled: Cancel (and Escape) are disabled.
    void CancelToClose();
    bool CanCancel() const { return cancelEnabled_; }

    // The "Code page" preference for the engine (0: from the locale).
    int CodePagePreference() const;

    // The buttons as the user sees them (tests click these).
    QAbstractButton* BackButton() const;
    QAbstractButton* NextButton() const;
    QAbstractButton* FinishButton() const;
    QAbstractButton* CancelButton() const;

public slots:
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnBack();
    void OnNext();
    void OnFinish();
    void OnCurrentIdChanged(int id);
    void ApplyButtons();

    std::unique_ptr<selection::FileListModel> files_;
    std::unique_ptr<CListCtrlMain> fileList_;
    CPageWelcome* pageWelcome_ = nullptr;
    CPageImportInfo* pageImportInfo_ = nullptr;
    CPageAddFiles* pageAddFiles_ = nullptr;
    CPageSettings* pageSettings_ = nullptr;
    CPageConvert* pageConvert_ = nullptr;
    CPageCopySupportFiles* pageCopySupportFiles_ = nullptr;
    CPageFinished* pageFinished_ = nullptr;
    unsigned buttons_ = 0;
    bool cancelEnabled_ = true;
};

// The one sheet, built by the first call.
CSheet* GetSheet();

// Destroys the sheet (which stores the options) and clears the accessor.
void DestroySheet();

// True while a sheet exists (GetSheet would not build one).
bool SheetExists();
