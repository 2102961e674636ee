#pragma once
// The page that copies the nine runtime files into every folder that
// received a converted page, or leaves that for later as the user chooses.
// Next copies (through the core's copy) and then leads to the finished page.
#include <memory>

#include "wizard/pages/property_page_fixed.h"

namespace Ui {
class PageCopySupportFiles;
}
class CStaticLink;
class QButtonGroup;
class QProgressBar;
class QRadioButton;
class QTreeWidget;

class CPageCopySupportFiles : public CPropertyPageFixed {
    Q_OBJECT

public:
    // The radio buttons' choice, stored as 0 and 1; any other stored value
    // selects neither button (and is stored as -1 again).
    enum class CopyChoice { Neither = -1, Now = 0, Later = 1 };

    explicit CPageCopySupportFiles(WizardState& state, QWidget* parent = nullptr);
    ~CPageCopySupportFiles() override;

    void initializePage() override;
    bool validatePage() override;
    void StorePreferences() override;

    CopyChoice copyChoice() const { return copyChoice_; }

    QTreeWidget* folderList() const;
    CStaticLink* viewFilesLink() const;
    QRadioButton* copyNowButton() const;
    QRadioButton* copyLaterButton() const;
    QProgressBar* progressBar() const;

    // Lists the nine source paths, present or not.
    void ShowSupportFiles();

private:
    class Observer;
    void ReadChoiceFromButtons();
    void CopySupportFiles();

    std::unique_ptr<Ui::PageCopySupportFiles> ui_;
    QButtonGroup* choiceGroup_ = nullptr;
    CopyChoice copyChoice_ = CopyChoice::Now;
    bool shown_ = false;
};
