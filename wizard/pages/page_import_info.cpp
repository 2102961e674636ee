/*
 * Shows the notice read-only and registers the acknowledge box as a mandatory field, so QWizard
 * keeps Next disabled until the box is ticked.
 */
#include "wizard/pages/page_import_info.h"

#include "ui_page_import_info.h"

CPageImportInfo::CPageImportInfo(WizardState& state, QWidget* parent)
    : CPropertyPageFixed(state, texts::TextId::PageNoticeTitle, parent),
      ui_(std::make_unique<Ui::PageImportInfo>())
{
    ui_->setupUi(this);
    QString notice = QString::fromUtf8(texts::Text(texts::TextId::NoticeText));
    notice.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    ui_->noticeEdit->setPlainText(notice);
    ui_->noticeEdit->setAccessibleName(QString::fromUtf8(texts::Text(texts::TextId::PageNoticeTitle)));
    registerField(QStringLiteral("acknowledged*"), ui_->acknowledgeBox);
}

CPageImportInfo::~CPageImportInfo() = default;
