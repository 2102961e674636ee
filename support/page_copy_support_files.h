#pragma once
// The page that copies the nine runtime files into every folder that
// received a converted page, or leaves that for later as the user chooses.
#include <QElapsedTimer>
#include <memory>

#include "wizard/property_page_fixed.h"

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
    // The stored choice: copy now, or later; any other stored value selects
    // neither button.
    enum Choice { kCopyNow = 0, kCopyLater = 1 };

    explicit CPageCopySupportFiles(QWidget* parent = nullptr);
    ~CPageCopySupportFiles() override;

    void OnInitPage() override;
    void OnSetActive() override;
    int OnWizardNext() override;
    void OnDestroyPage() override;

    // The radio buttons' state: kCopyNow, kCopyLater or -1 for neither.
    int copyChoice() const { return copyChoice_; }

    QTreeWidget* folderList() const;
    CStaticLink* viewFilesLink() const;
    QRadioButton* copyNowButton() const;
    QRadioButton* copyLaterButton() const;
    QProgressBar* progressBar() const;

    // Lists the nine source paths, present or not.
    void ShowSupportFiles();

private:
    void ReadChoiceFromButtons();
    void CopySupportFiles();

    std::unique_ptr<Ui::PageCopySupportFiles> ui_;
    QButtonGroup* choiceGroup_ = nullptr;
    int copyChoice_ = kCopyNow;
};
