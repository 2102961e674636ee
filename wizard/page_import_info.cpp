/*
 * Shows a notice loaded from the string resources and keeps Next disabled until the acknowledge
 * box is checked. The constructor ties the box's toggle to UpdateButtons, OnInitPage fills the
 * text, and OnSetActive resets the buttons each time the page is shown.
 */
#include "wizard/page_import_info.h"

#include "resources/strings.h"
#include "ui_page_import_info.h"
#include "wizard/sheet.h"

CPageImportInfo::CPageImportInfo(QWidget* parent)
    : CPropertyPageFixed(110, parent), ui_(std::make_unique<Ui::PageImportInfo>())
{
    ui_->setupUi(this);
    connect(ui_->acknowledgeBox, &QCheckBox::toggled, this, [this] { UpdateButtons(); });
}

CPageImportInfo::~CPageImportInfo() = default;

void CPageImportInfo::OnInitPage()
{
    QString notice = QString::fromUtf8(strings::Load(111));
    // Resource text may carry \r\n line ends, and they are reduced to \n before the plain-text
    // edit shows them.
    notice.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    ui_->noticeEdit->setPlainText(notice);
}

void CPageImportInfo::OnSetActive()
{
    UpdateButtons();
}

void CPageImportInfo::UpdateButtons()
{
    // Back is never offered here.
    Sheet()->SetWizardButtons(ui_->acknowledgeBox->isChecked() ? CSheet::kWizNext : 0u);
}

QCheckBox* CPageImportInfo::AcknowledgeBox() const
{
    return ui_->acknowledgeBox;
}

QPlainTextEdit* CPageImportInfo::NoticeEdit() const
{
    return ui_->noticeEdit;
}
