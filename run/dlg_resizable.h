#pragma once
// A dialog the user can resize: size grip, never smaller than it opened, and
// an optional placement remembered per user.
#include <QDialog>
#include <QRect>
#include <optional>

#include "wizard/preferences.h"

// Where a window stood: its normal (not maximized) rectangle, with right and
// bottom one past the last pixel, the show state and flags, as the
// "%d,%d,%d,%d,%d,%d" text the preferences keep.
struct WindowPlacement {
    QRect normalRect;
    int showState = kShowNormal;
    int flags = 0;

    static constexpr int kShowNormal = 1;
    static constexpr int kShowMinimized = 2;
    static constexpr int kShowMaximized = 3;

    // Exactly six integers separated by commas (blanks allowed around them),
    // and a rectangle that is not empty; anything else gives nothing.
    static std::optional<WindowPlacement> Parse(const QString& text);
    QString Format() const;
};

class CDlgResizable : public QDialog {
    Q_OBJECT
public:
    explicit CDlgResizable(QWidget* parent = nullptr);
    ~CDlgResizable() override;

    CDlgResizable(const CDlgResizable&) = delete;
    CDlgResizable& operator=(const CDlgResizable&) = delete;

    // Converts dialog units of the dialog's font to pixels (a quarter of the
    // average character width across, an eighth of the character height down).
    QSize DialogUnitsToPixels(int width, int height) const;

    // Takes the current size as the smallest the user may make the dialog.
    // Call once the dialog has its opening size.
    void InitResizable();

    // Remembers where the placement is kept, saves it when the dialog goes
    // away and restores a stored placement at once.
    void PersistPlacement(prefs::Key key);

    // The placement as it would be saved now.
    WindowPlacement CurrentPlacement() const;

protected:
    // Writes the placement now (also done on destruction); derived classes
    // that save more override SaveState and call this one.
    virtual void SaveState();

private:
    std::optional<prefs::Key> placementKey_;
    bool saved_ = false;
};
