#pragma once
// A dialog the user can resize: size grip, never smaller than it opened, and
// an optional geometry remembered per user.
#include <QDialog>
#include <optional>

#include "wizard/preferences.h"

class CDlgResizable : public QDialog {
    Q_OBJECT
public:
    explicit CDlgResizable(QWidget* parent = nullptr);
    ~CDlgResizable() override;

    CDlgResizable(const CDlgResizable&) = delete;
    CDlgResizable& operator=(const CDlgResizable&) = delete;

    // Takes the current size as the smallest the user may make the dialog.
    // Call once the dialog has its opening size.
    void InitResizable();

    // Remembers where the geometry is kept, saves it when the dialog goes
    // away and restores a stored one at once (a value that is not a saved
    // geometry is ignored).
    void PersistPlacement(prefs::Key key);

protected:
    // Writes the geometry now (also done on destruction); derived classes
    // that save more override SaveState and call this one.
    virtual void SaveState();

private:
    std::optional<prefs::Key> placementKey_;
    bool saved_ = false;
};
