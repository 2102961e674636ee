#pragma once
// The wizard: its seven pages in their fixed order, the state they share,
// QWizard's own buttons with the program's texts, and one fixed size.
#include <QWizard>
#include <string>
#include <vector>

#include "wizard/wizard_state.h"

class CPropertyPageFixed;
class CPageWelcome;
class CPageImportInfo;
class CPageAddFiles;
class CPageSettings;
class CPageConvert;
class CPageCopySupportFiles;
class CPageFinished;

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

    // The wizard's one size, on every page.
    static constexpr QSize kSize{499, 440};

    explicit CSheet(QWidget* parent = nullptr);
    // Stores the options (and what the shown pages keep) however the
    // wizard ended.
    ~CSheet() override;
    CSheet(const CSheet&) = delete;
    CSheet& operator=(const CSheet&) = delete;

    WizardState& State() { return state_; }

    // Ends the wizard at once (no question), for a request to quit the
    // program; the program ends with exitCode.
    void EndWithExitCode(int exitCode);
    // What the program returns once the wizard ended: 0, or the code given
    // to EndWithExitCode.
    int ExitCode() const { return exitCode_; }

    // Paths given at start (files, and folders that go through the filter
    // dialog once the wizard shows) join the file list.
    void AddStartingPaths(const std::vector<std::string>& paths);

    CPropertyPageFixed* Page(int id) const;
    CPageAddFiles* PageAddFiles() const { return pageAddFiles_; }

public slots:
    // Cancel and Escape: the current page may refuse (the run asks first);
    // after the run and before the copy the user is asked whether to leave
    // the folders without their runtime files; nothing to cancel on the last
    // page.
    void reject() override;

protected:
    // The close box counts as Cancel; on the last page it finishes.
    void closeEvent(QCloseEvent* event) override;
    // The first page's focus settles as every other page's does.
    void showEvent(QShowEvent* event) override;

private:
    void SettleFocus();
    // After the run and before the copy: asks whether to leave the folders
    // without their runtime files. True: leave.
    bool ConfirmLeavingBeforeCopy();

    WizardState state_;
    int exitCode_ = 0;
    CPageWelcome* pageWelcome_ = nullptr;
    CPageImportInfo* pageImportInfo_ = nullptr;
    CPageAddFiles* pageAddFiles_ = nullptr;
    CPageSettings* pageSettings_ = nullptr;
    CPageConvert* pageConvert_ = nullptr;
    CPageCopySupportFiles* pageCopySupportFiles_ = nullptr;
    CPageFinished* pageFinished_ = nullptr;
};
