#pragma once
// The page that copies the nine runtime files into every folder that
// received a converted page, or leaves that for later as the user chooses.
// Next copies (through the core's copy, on a thread of its own, the window
// answering meanwhile) and then leads to the finished page.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/site_run.h"
#include "wizard/pages/property_page_fixed.h"

namespace Ui {
class PageCopySupportFiles;
}
class QButtonGroup;
class QTimer;
class RunWorker;

class CPageCopySupportFiles : public CPropertyPageFixed {
    Q_OBJECT

public:
    // The radio buttons' choice, stored as 0 and 1; any other stored value
    // selects neither button (and is stored as -1 again).
    enum class CopyChoice { Neither = -1, Now = 0, Later = 1 };

    explicit CPageCopySupportFiles(WizardState& state, QWidget* parent = nullptr);
    ~CPageCopySupportFiles() override;

    void initializePage() override;
    // Not while copying.
    bool isComplete() const override;
    // With the copy-now choice, the first Next starts the copy and stays;
    // the wizard goes on by itself once the copy ended.
    bool validatePage() override;
    // Cancel while copying stops the copy after the file at hand.
    bool ConfirmCancel() override;
    void StorePreferences() override;

    // The wizard is going away: the copy stops, nothing more is asked, and
    // its thread is joined.
    void AbandonCopy();

    // Lists the nine source paths, present or not.
    void ShowSupportFiles();

private:
    class Observer;
    void ReadChoiceFromButtons();
    void StartCopy();
    void OnCopyDone();
    void ShowProgress();

    std::unique_ptr<Ui::PageCopySupportFiles> ui_;
    QButtonGroup* choiceGroup_ = nullptr;
    CopyChoice copyChoice_ = CopyChoice::Now;
    bool shown_ = false;
    bool copying_ = false;
    bool copied_ = false;
    QTimer* progressTimer_ = nullptr;
    std::atomic<int> copiesStarted_{0};     // written by the worker
    std::vector<std::string> copyFolders_;  // the worker's own
    std::vector<std::string> copySources_;
    core::CopyReport copyReport_;  // the worker's, read once it has finished
    std::unique_ptr<RunWorker> worker_;  // last: joined before the rest goes
};
