/*
 * Mirrors the sheet's shared ConvertOptions in three check boxes. OnInitPage copies the stored
 * integer flags into the boxes, and OnWizardNext writes them back as 0 or 1 before moving on. Only
 * a Next from this page changes the options here. OnSetActive offers both Back and Next every time
 * the page appears.
 */
#include "wizard/page_settings.h"

#include "ui_page_settings.h"
#include "wizard/sheet.h"

CPageSettings::CPageSettings(QWidget* parent)
    : CPropertyPageFixed(105, parent), ui_(std::make_unique<Ui::PageSettings>())
{
    ui_->setupUi(this);
}

CPageSettings::~CPageSettings() = default;

void CPageSettings::OnInitPage()
{
    const engine::ConvertOptions& o = Sheet()->options;
    // Any nonzero flag shows as checked.
    ui_->backupBox->setChecked(o.backup != 0);
    ui_->keepFileTimeBox->setChecked(o.keepFileTime != 0);
    ui_->skipReadOnlyBox->setChecked(o.skipReadOnly != 0);
}

void CPageSettings::OnSetActive()
{
    Sheet()->SetWizardButtons(CSheet::kWizBack | CSheet::kWizNext);
}

int CPageSettings::OnWizardNext()
{
    engine::ConvertOptions& o = Sheet()->options;
    o.backup = ui_->backupBox->isChecked() ? 1 : 0;
    o.keepFileTime = ui_->keepFileTimeBox->isChecked() ? 1 : 0;
    o.skipReadOnly = ui_->skipReadOnlyBox->isChecked() ? 1 : 0;
    return kDefaultMove;
}

QCheckBox* CPageSettings::BackupBox() const
{
    return ui_->backupBox;
}

QCheckBox* CPageSettings::KeepFileTimeBox() const
{
    return ui_->keepFileTimeBox;
}

QCheckBox* CPageSettings::SkipReadOnlyBox() const
{
    return ui_->skipReadOnlyBox;
}
