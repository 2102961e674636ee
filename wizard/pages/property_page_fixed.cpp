#include "wizard/pages/property_page_fixed.h"

CPropertyPageFixed::CPropertyPageFixed(WizardState& state, std::optional<texts::TextId> headerTitle,
                                       QWidget* parent)
    : QWizardPage(parent), state_(state)
{
    setWindowTitle(QString::fromUtf8(texts::Text(texts::TextId::AppTitle)));
    // Fill the page area; QWizard otherwise gives a page only its size hint.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    if (headerTitle) {
        setTitle(QString::fromUtf8(texts::Text(*headerTitle)));
        // The modern wizard style draws the header band only for a page with
        // a subtitle; a blank one keeps the band without a second line.
        setSubTitle(QStringLiteral(" "));
    }
}
