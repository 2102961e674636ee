/*
 * Declares the settings page: the wizard overrides that move the options between the sheet and the
 * check boxes, and accessors that return those boxes from the generated form.
 */
#pragma once
// The three conversion options as check boxes.
#include <memory>

#include "wizard/property_page_fixed.h"

namespace Ui {
class PageSettings;
}
class QCheckBox;

class CPageSettings : public CPropertyPageFixed {
    Q_OBJECT

public:
    explicit CPageSettings(QWidget* parent = nullptr);
    ~CPageSettings() override;

    void OnInitPage() override;
    void OnSetActive() override;
    int OnWizardNext() override;

    QCheckBox* BackupBox() const;
    QCheckBox* KeepFileTimeBox() const;
    QCheckBox* SkipReadOnlyBox() const;

private:
    std::unique_ptr<Ui::PageSettings> ui_;
};
