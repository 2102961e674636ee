#pragma once
// What a screen reader needs beyond Qt's own: names for the controls a label
// stands beside, the link labels announced as links that can be pressed, and
// lists that have a selected row as soon as the keyboard enters them.
#include <QString>

class QAbstractItemView;
class QWidget;

namespace a11y {

// A label's text as a control's name: without its access key ("(&H)" or
// "&"), its closing colon and surrounding blanks.
QString NameOfLabel(const QString& text);

// Every control under root that has no accessible name and is the buddy of
// a label takes the label's text as its name (item views and text panes,
// which Qt names from nothing else; the rest name themselves the same way).
void NameFromBuddies(QWidget* root);

// Makes Qt announce CStaticLink as a link with a press action; once per
// program, called by the first link.
void InstallLinkInterface();

// A view entered by Tab, Backtab or its access key gets a current row that
// is selected too, so that Delete, Remove or Preview act on it at once.
void SelectCurrentOnFocus(QAbstractItemView* view);

}  // namespace a11y
