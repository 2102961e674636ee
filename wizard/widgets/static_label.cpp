/*
 * Gives a QLabel setters that change one font attribute or one colour at a time, and builds a link
 * on top of it. Both colours are kept in fields and written into the palette together, so setting
 * one leaves the other in place. The link keeps its hover colour up to date and counts a click
 * only when a left press and its release both fall inside it. Space, Enter and its shortcut count
 * as clicks too. Every path ends in Activate, which emits Clicked and then checks the hover state
 * again.
 */
#include "wizard/widgets/static_label.h"

#include <QCursor>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include "wizard/widgets/accessible.h"

CStaticLabel::CStaticLabel(QWidget* parent) : QLabel(parent) {}

CStaticLabel::CStaticLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void CStaticLabel::SetPointSize(int points)
{
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
}

void CStaticLabel::SetBold(bool on)
{
    QFont f = font();
    f.setBold(on);
    setFont(f);
}

void CStaticLabel::SetUnderline(bool on)
{
    QFont f = font();
    f.setUnderline(on);
    setFont(f);
}

void CStaticLabel::SetTextColor(const QColor& color)
{
    textColor_ = color;
    ApplyColors();
}

void CStaticLabel::SetBackgroundColor(const QColor& color)
{
    background_ = color;
    ApplyColors();
}

void CStaticLabel::ApplyColors()
{
    QPalette p = palette();
    // An invalid colour leaves the palette's own colour for that role.
    if (textColor_.isValid()) {
        p.setColor(QPalette::WindowText, textColor_);
        p.setColor(QPalette::Text, textColor_);
    }
    if (background_.isValid()) p.setColor(QPalette::Window, background_);
    // Fill only with a valid background; otherwise the parent shows through.
    setAutoFillBackground(background_.isValid());
    setPalette(p);
    update();
}

CStaticLink::CStaticLink(QWidget* parent) : CStaticLabel(parent)
{
    Init();
}

CStaticLink::CStaticLink(const QString& text, QWidget* parent) : CStaticLabel(text, parent)
{
    Init();
}

void CStaticLink::Init()
{
    a11y::InstallLinkInterface();  // announced as a link, not as text
    setCursor(Qt::PointingHandCursor);
    // Without text interaction, presses reach the mouse handlers here instead of starting a text
    // selection.
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::StrongFocus);
    // Its own buddy: QLabel then takes the access key of its text, shows it
    // underlined, and sends the link the shortcut (see event()).
    setBuddy(this);
    SetUnderline(true);
    // Starts in the normal colour with hover_ false.
    ShowState(false);
}

void CStaticLink::ShowState(bool hovered)
{
    hover_ = hovered;
    SetTextColor(hovered ? HoverColor() : NormalColor());
}

void CStaticLink::enterEvent(QEnterEvent* event)
{
    CStaticLabel::enterEvent(event);
    ShowState(true);
}

void CStaticLink::leaveEvent(QEvent* event)
{
    CStaticLabel::leaveEvent(event);
    ShowState(false);
}

void CStaticLink::mousePressEvent(QMouseEvent* event)
{
    // Only a left press arms a click, so a release that follows a press elsewhere clicks nothing.
    if (event->button() == Qt::LeftButton) pressed_ = true;
    CStaticLabel::mousePressEvent(event);
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the link and released outside it is cancelled.
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    CStaticLabel::mouseReleaseEvent(event);
    if (click) Activate();
}

void CStaticLink::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The event is accepted, so the key does not also travel to the parent.
            event->accept();
            Activate();
            return;
        default:
            CStaticLabel::keyPressEvent(event);
    }
}

void CStaticLink::paintEvent(QPaintEvent* event)
{
    CStaticLabel::paintEvent(event);
    if (!hasFocus()) return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // Around the text, as a focused button shows it, not the whole label.
    option.rect =
        style()->itemTextRect(fontMetrics(), contentsRect(), alignment(), true, text()).adjusted(-1, 0, 1, 0);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

bool CStaticLink::event(QEvent* event)
{
    // The shortcut comes from the buddy set in Init: the link takes focus, as a button would, then
    // clicks.
    if (event->type() == QEvent::Shortcut) {
        setFocus(Qt::ShortcutFocusReason);
        Activate();
        return true;
    }
    return CStaticLabel::event(event);
}

void CStaticLink::Activate()
{
    // If a slot deletes the link, self becomes null and no member is touched afterwards.
    QPointer<CStaticLink> self(this);
    emit Clicked();  // may run a modal dialog
    if (!self) return;
    // Whatever the dialog did with the pointer, the link shows where it is now.
    ShowState(rect().contains(mapFromGlobal(QCursor::pos())) && underMouse());
}
