#include "run/dlg_resizable.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

std::optional<WindowPlacement> WindowPlacement::Parse(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 6) return std::nullopt;
    int values[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return std::nullopt;
    }
    WindowPlacement placement;
    // Computed in 64 bits: a hand-edited value must not overflow into a
    // plausible size.
    const long long width = static_cast<long long>(values[2]) - values[0];
    const long long height = static_cast<long long>(values[3]) - values[1];
    if (width <= 0 || height <= 0 || width > 100000 || height > 100000) return std::nullopt;
    placement.normalRect = QRect(values[0], values[1], static_cast<int>(width), static_cast<int>(height));
    placement.showState = values[4];
    placement.flags = values[5];
    return placement;
}

QString WindowPlacement::Format() const
{
    return QStringLiteral("%1,%2,%3,%4,%5,%6")
        .arg(normalRect.left())
        .arg(normalRect.top())
        .arg(normalRect.left() + normalRect.width())
        .arg(normalRect.top() + normalRect.height())
        .arg(showState)
        .arg(flags);
}

CDlgResizable::CDlgResizable(QWidget* parent) : QDialog(parent)
{
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

CDlgResizable::~CDlgResizable()
{
    if (!saved_) CDlgResizable::SaveState();
}

QSize CDlgResizable::DialogUnitsToPixels(int width, int height) const
{
    // The average width of the Latin letters, rounded as the classic dialog
    // manager rounds it, and the full character height.
    static const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const QFontMetrics metrics(font());
    const int averageWidth = (metrics.horizontalAdvance(kLetters) / 26 + 1) / 2;
    const int charHeight = metrics.height();
    return QSize((width * averageWidth + 2) / 4, (height * charHeight + 4) / 8);
}

void CDlgResizable::InitResizable()
{
    setMinimumSize(size());
}

void CDlgResizable::PersistPlacement(prefs::Key key)
{
    placementKey_ = key;
    const std::optional<WindowPlacement> stored = WindowPlacement::Parse(prefs::ReadString(key));
    if (!stored) return;

    // A placement from a screen that is no longer attached keeps its size but
    // lets the dialog open where it would by default.
    bool onScreen = false;
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(stored->normalRect)) {
            onScreen = true;
            break;
        }
    }
    if (onScreen)
        setGeometry(stored->normalRect);
    else
        resize(stored->normalRect.size());
    // A modal dialog that opened minimized would seem not to open at all.
    if (stored->showState == WindowPlacement::kShowMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

WindowPlacement CDlgResizable::CurrentPlacement() const
{
    WindowPlacement placement;
    placement.normalRect = normalGeometry().isValid() ? normalGeometry() : geometry();
    if (isMaximized())
        placement.showState = WindowPlacement::kShowMaximized;
    else if (isMinimized())
        placement.showState = WindowPlacement::kShowMinimized;
    return placement;
}

void CDlgResizable::SaveState()
{
    saved_ = true;
    if (placementKey_) prefs::WriteString(*placementKey_, CurrentPlacement().Format());
}
