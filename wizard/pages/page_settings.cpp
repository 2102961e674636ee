#include "wizard/pages/page_settings.h"

#include "ui_page_settings.h"
#include "wizard/wizard_state.h"

CPageSettings::CPageSettings(WizardState& state, QWidget* parent)
    : CPropertyPageFixed(state, texts::TextId::PageSettingsTitle, parent),
      ui_(std::make_unique<Ui::PageSettings>())
{
    ui_->setupUi(this);
    setCommitPage(true);
}

CPageSettings::~CPageSettings() = default;

void CPageSettings::initializePage()
{
    // The boxes keep what the user ticked when the page is shown again.
    if (shown_) return;
    shown_ = true;
    const WizardState::Options& o = State().options;
    ui_->backupBox->setChecked(o.backup);
    ui_->keepFileTimeBox->setChecked(o.keepFileTime);
    ui_->skipReadOnlyBox->setChecked(o.skipReadOnly);
    // The combo's rows are the stored values; an unknown value means automatic.
    ui_->languageBox->setCurrentIndex(o.language >= 0 && o.language < ui_->languageBox->count() ? o.language
                                                                                                : 0);
}

bool CPageSettings::validatePage()
{
    WizardState::Options& o = State().options;
    o.backup = ui_->backupBox->isChecked();
    o.keepFileTime = ui_->keepFileTimeBox->isChecked();
    o.skipReadOnly = ui_->skipReadOnlyBox->isChecked();
    o.language = ui_->languageBox->currentIndex();
    return true;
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

QComboBox* CPageSettings::LanguageBox() const
{
    return ui_->languageBox;
}
