#pragma once
// The three conversion options as check boxes. Next takes them; it is the
// last step back is possible from (a commit page): the run follows.
#include <memory>

#include "wizard/pages/property_page_fixed.h"

namespace Ui {
class PageSettings;
}
class QCheckBox;
class QComboBox;

class CPageSettings : public CPropertyPageFixed {
    Q_OBJECT

public:
    explicit CPageSettings(WizardState& state, QWidget* parent = nullptr);
    ~CPageSettings() override;

    void initializePage() override;
    bool validatePage() override;

    QCheckBox* BackupBox() const;
    QCheckBox* KeepFileTimeBox() const;
    QCheckBox* SkipReadOnlyBox() const;
    QComboBox* LanguageBox() const;

private:
    std::unique_ptr<Ui::PageSettings> ui_;
    bool shown_ = false;
};
