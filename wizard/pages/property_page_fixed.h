#pragma once
// Base of every wizard page: the header title from the string table and the
// wizard's shared state. Pages are QWizardPages in every other respect: they
// say what is complete, what Next must check and where it leads, and QWizard
// keeps the buttons.
#include <QWizardPage>
#include <optional>

#include "resources/texts.h"

class WizardState;

class CPropertyPageFixed : public QWizardPage {
    Q_OBJECT

public:
    // No header title: no header band (the welcome page).
    CPropertyPageFixed(WizardState& state, std::optional<texts::TextId> headerTitle,
                       QWidget* parent = nullptr);
    CPropertyPageFixed(const CPropertyPageFixed&) = delete;
    CPropertyPageFixed& operator=(const CPropertyPageFixed&) = delete;

    // Cancel, Escape or the close box while this page is shown; false keeps
    // the wizard open.
    virtual bool ConfirmCancel() { return true; }

    // The wizard is closing: a page that was shown stores what it keeps per
    // user.
    virtual void StorePreferences() {}

protected:
    WizardState& State() const { return state_; }

    // Pages keep what the user did on them when the user goes back.
    void cleanupPage() override {}

private:
    WizardState& state_;
};
