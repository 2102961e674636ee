#include "wizard/pages/property_page_fixed.h"

#include "resources/strings.h"

CPropertyPageFixed::CPropertyPageFixed(WizardState& state, int headerTitleId, QWidget* parent)
    : QWizardPage(parent), state_(state), headerTitleId_(headerTitleId)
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
