#pragma once
// Base of every wizard page: the header title from the string table, and the
// hooks the sheet calls when the page is created, becomes active, is left
// with Next or Finish, or when the user wants to cancel.
#include <QWizardPage>

class CSheet;

class CPropertyPageFixed : public QWizardPage {
    Q_OBJECT

public:
    // headerTitleId 0: no header band (the welcome page).
    explicit CPropertyPageFixed(int headerTitleId, QWidget* parent = nullptr);
    CPropertyPageFixed(const CPropertyPageFixed&) = delete;
    CPropertyPageFixed& operator=(const CPropertyPageFixed&) = delete;

    int HeaderTitleId() const { return headerTitleId_; }
    bool HasHeader() const { return headerTitleId_ != 0; }

    // True once OnInitPage ran (the page was shown at least once).
    bool IsCreated() const { return created_; }

    // Next after this page: the page's own choice made in OnWizardNext, else
    // the following page.
    int nextId() const override;

    // Called by the sheet; not for pages to call.
    void Activate();
    bool RunWizardNext();
    bool RunWizardFinish();
    void SetJumpTarget(int pageId) { jumpTarget_ = pageId; }

    // The hooks (defaults: nothing to do, Next/Finish/Cancel allowed).
    // OnInitPage: once, the first time the page becomes active, before
    //   OnSetActive ("page creation").
    // OnSetActive: every time the page becomes the current page; request the
    //   wizard buttons here (CSheet::SetWizardButtons).
    // OnWizardNext: Next pressed. Return kDefaultMove to go on to nextId(),
    //   kStay to stay, or the id of the page to go to instead.
    // OnWizardFinish: Finish pressed; false keeps the wizard open.
    // OnQueryCancel: Cancel, Escape or the close box; false refuses.
    // OnDestroyPage: the sheet is closing and the page was created; store
    //   what the page persists here (the sheet is still whole; a page's
    //   destructor must not reach for GetSheet()).
    static constexpr int kDefaultMove = -2;
    static constexpr int kStay = -1;
    virtual void OnInitPage() {}
    virtual void OnSetActive() {}
    virtual int OnWizardNext() { return kDefaultMove; }
    virtual bool OnWizardFinish() { return true; }
    virtual bool OnQueryCancel() { return true; }
    virtual void OnDestroyPage() {}

protected:
    CSheet* Sheet() const;

    // Nothing to reset when the user goes back: pages keep their state.
    void cleanupPage() override {}

private:
    int headerTitleId_;
    bool created_ = false;
    int jumpTarget_ = -1;
};
