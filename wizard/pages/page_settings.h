#pragma once
// The three conversion options as check boxes, the code page pages are
// read in (automatic: each page's own) and the wizard's language. Each
// choice is stored as it is made; Next is the last step back is possible
// from (a commit page): the run follows.
#include <memory>

#include "wizard/pages/property_page_fixed.h"

namespace Ui {
class PageSettings;
}

class CPageSettings : public CPropertyPageFixed {
    Q_OBJECT

public:
    explicit CPageSettings(WizardState& state, QWidget* parent = nullptr);
    ~CPageSettings() override;

    void initializePage() override;
    bool validatePage() override;

    // How the settings page names a code page it offers.
    static QString CodePageName(int codePage);

private:
    // Takes what the page shows into the options and stores them.
    void TakeChoices();

    std::unique_ptr<Ui::PageSettings> ui_;
    bool shown_ = false;
};
