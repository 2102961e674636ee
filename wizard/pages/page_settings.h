#pragma once
// The three conversion options as check boxes, and the code page pages are
// read in (automatic: each page's own). Next takes them; it is the
// last step back is possible from (a commit page): the run follows.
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
    std::unique_ptr<Ui::PageSettings> ui_;
    bool shown_ = false;
};
