#include "wizard/property_page_fixed.h"

#include "resources/strings.h"
#include "wizard/sheet.h"

CPropertyPageFixed::CPropertyPageFixed(int headerTitleId, QWidget* parent)
    : QWizardPage(parent), headerTitleId_(headerTitleId)
{
    setWindowTitle(QString::fromUtf8(strings::Load(57344)));
    // Fill the page area; QWizard otherwise gives a page only its size hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    if (headerTitleId_ != 0) {
        setTitle(QString::fromUtf8(strings::Load(headerTitleId_)));
        // The modern wizard style draws the header band only for a page with
        // a subtitle; a blank one keeps the band without a second line.
        setSubTitle(QStringLiteral(" "));
    }
}

int CPropertyPageFixed::nextId() const
{
    return jumpTarget_ >= 0 ? jumpTarget_ : QWizardPage::nextId();
}

void CPropertyPageFixed::Activate()
{
    jumpTarget_ = -1;
    if (!created_) {
        created_ = true;
        OnInitPage();
    }
    OnSetActive();
}

bool CPropertyPageFixed::RunWizardNext()
{
    const int choice = OnWizardNext();
    if (choice == kStay) return false;
    jumpTarget_ = choice >= 0 ? choice : -1;
    return true;
}

bool CPropertyPageFixed::RunWizardFinish()
{
    return OnWizardFinish();
}

CSheet* CPropertyPageFixed::Sheet() const
{
    return GetSheet();
}
