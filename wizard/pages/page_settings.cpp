#include "wizard/pages/page_settings.h"

#include <QCheckBox>
#include <QComboBox>

#include "engine/page_encoding.h"
#include "ui_page_settings.h"
#include "wizard/preferences.h"
#include "wizard/wizard_state.h"

CPageSettings::CPageSettings(WizardState& state, QWidget* parent)
    : CPropertyPageFixed(state, texts::TextId::PageSettingsTitle, parent),
      ui_(std::make_unique<Ui::PageSettings>())
{
    ui_->setupUi(this);
    setCommitPage(true);
    ui_->codePageBox->addItem(tr("自动"), 0);
    for (int codePage : engine::kForcibleCodePages)
        ui_->codePageBox->addItem(CodePageName(codePage), codePage);
}

QString CPageSettings::CodePageName(int codePage)
{
    switch (codePage) {
        case 936:
            return tr("简体中文 (GB2312、GBK) - 936");
        case 950:
            return tr("繁体中文 (Big5) - 950");
        case 932:
            return tr("日文 (Shift_JIS) - 932");
        case 949:
            return tr("韩文 (EUC-KR) - 949");
        case 65001:
            return tr("Unicode (UTF-8) - 65001");
        case 1252:
            return tr("西欧 (Windows-1252) - 1252");
        default:
            break;
    }
    return QString::number(codePage);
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
    // A stored code page that is no longer offered reads as automatic.
    const int row = ui_->codePageBox->findData(WizardState::CodePagePreference());
    ui_->codePageBox->setCurrentIndex(row < 0 ? 0 : row);

    // From now on every choice is kept as it is made: a language chosen and
    // the wizard then left is the next start's language.
    for (QCheckBox* box : {ui_->backupBox, ui_->keepFileTimeBox, ui_->skipReadOnlyBox})
        connect(box, &QCheckBox::toggled, this, &CPageSettings::TakeChoices);
    for (QComboBox* box : {ui_->codePageBox, ui_->languageBox})
        connect(box, &QComboBox::currentIndexChanged, this, &CPageSettings::TakeChoices);
}

void CPageSettings::TakeChoices()
{
    WizardState::Options& o = State().options;
    o.backup = ui_->backupBox->isChecked();
    o.keepFileTime = ui_->keepFileTimeBox->isChecked();
    o.skipReadOnly = ui_->skipReadOnlyBox->isChecked();
    o.language = ui_->languageBox->currentIndex();
    State().StoreOptions();
    // The run and the previews read it from the preferences.
    prefs::WriteInt(prefs::Key::CodePage, ui_->codePageBox->currentData().toInt());
}

bool CPageSettings::validatePage()
{
    TakeChoices();
    return true;
}
