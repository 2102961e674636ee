/*
 * Fills gaps in what screen readers get from Qt widgets. NameOfLabel strips access-key markup,
 * colons and blanks from a label's text, and NameFromBuddies gives that text as a name to buddy
 * widgets that have none. A QAccessible factory gives CStaticLink a LinkInterface with the Link
 * role, the linked state and a press action that clicks it. An event filter selects the current
 * row, or the first one, when a list is entered from the keyboard with nothing selected.
 */
#include "wizard/widgets/accessible.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QRegularExpression>

#include "wizard/widgets/static_label.h"

namespace a11y {

QString NameOfLabel(const QString& text)
{
    QString name = text;
    // "页面(&H):" loses "(&H)"; "&Pages:" loses the "&" ("&&" is a real one).
    static const QRegularExpression kBracketedKey(QStringLiteral("\\s*[(（]&[^&][)）]"));
    name.remove(kBracketedKey);
    // Escaped "&&" is kept as \x01 while single "&" marks go, then restored: "Save && &Quit"
    // becomes "Save & Quit".
    name.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    name.remove(QLatin1Char('&'));
    name.replace(QChar(1), QLatin1Char('&'));
    name = name.trimmed();
    while (name.endsWith(QLatin1Char(':')) || name.endsWith(QChar(0xFF1A))) name.chop(1);
    return name.trimmed();
}

void NameFromBuddies(QWidget* root)
{
    if (!root) return;
    for (QLabel* label : root->findChildren<QLabel*>()) {
        QWidget* buddy = label->buddy();
        // A name already set wins, so when two labels share a buddy the first label found names
        // it.
        if (!buddy || buddy == label || !buddy->accessibleName().isEmpty()) continue;
        buddy->setAccessibleName(NameOfLabel(label->text()));
    }
}

namespace {

// A link label: role Link, its access key gone from its name, and pressing it
// does what a click does.
class LinkInterface final : public QAccessibleWidget {
public:
    explicit LinkInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        // Name comes from an explicit accessibleName first, else from the label's text cleaned by
        // NameOfLabel.
        if (t == QAccessible::Name) {
            const QString given = widget()->accessibleName();
            if (!given.isEmpty()) return given;
            if (auto* label = qobject_cast<const QLabel*>(widget())) return NameOfLabel(label->text());
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = true;
        return s;
    }

    QStringList actionNames() const override
    {
        // Press comes first in the list, ahead of the base class's actions.
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        // A press on a disabled link is passed to the base class instead of clicking it.
        if (action == pressAction() && widget()->isEnabled()) {
            if (auto* link = qobject_cast<CStaticLink*>(widget())) link->Click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* LinkFactory(const QString& className, QObject* object)
{
    // Only CStaticLink gets the link interface; nullptr leaves every other class to Qt's own
    // interfaces.
    if (className == QLatin1String("CStaticLink") && object && object->isWidgetType())
        return new LinkInterface(static_cast<QWidget*>(object));
    return nullptr;
}

class SelectOnFocus final : public QObject {
public:
    explicit SelectOnFocus(QAbstractItemView* view) : QObject(view), view_(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter always returns false, so the focus event still reaches the view.
        if (watched != view_ || event->type() != QEvent::FocusIn) return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Mouse focus is left alone, since a click selects its own row.
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason &&
            reason != Qt::ShortcutFocusReason)
            return false;
        QItemSelectionModel* selection = view_->selectionModel();
        QAbstractItemModel* model = view_->model();
        // An empty list, or one that already has a selection, is left unchanged.
        if (!selection || !model || model->rowCount(view_->rootIndex()) == 0 || selection->hasSelection())
            return false;
        if (view_->selectionMode() == QAbstractItemView::NoSelection) return false;
        QModelIndex current = view_->currentIndex();
        // With no current index, the first row of the root is taken.
        if (!current.isValid()) current = model->index(0, 0, view_->rootIndex());
        // Views that select rows get the whole row selected, not one cell.
        const auto flags = view_->selectionBehavior() == QAbstractItemView::SelectRows
                               ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                               : QItemSelectionModel::ClearAndSelect;
        selection->setCurrentIndex(current, flags);
        view_->scrollTo(current);
        return false;
    }

private:
    QAbstractItemView* view_;
};

}  // namespace

void InstallLinkInterface()
{
    // The static flag keeps a second call from installing the factory again.
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(&LinkFactory);
}

void SelectCurrentOnFocus(QAbstractItemView* view)
{
    // The filter is parented to the view, so it is deleted with it.
    if (view) view->installEventFilter(new SelectOnFocus(view));
}

}  // namespace a11y
