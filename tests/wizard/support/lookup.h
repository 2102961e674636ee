#pragma once
// Reaching a widget of a page or dialog as a test does: by its object name
// (the names of the forms in resources/forms, or setObjectName), and a page
// of the wizard by its class. A widget that is not there ends the program
// with its name: the test looks for a control the user would see, and it is
// gone.
#include <QByteArray>
#include <QLabel>
#include <QObject>
#include <QString>
#include <QWizard>
#include <QtGlobal>

namespace lookup {

template <typename T>
T* Child(const QObject* parent, const char* name)
{
    T* found = parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        qFatal("no %s named \"%s\" in %s", T::staticMetaObject.className(), name,
               parent ? parent->metaObject()->className() : "nothing");
    return found;
}

template <typename T>
T* Child(const QObject& parent, const char* name)
{
    return Child<T>(&parent, name);
}

// What the label named name in window says to the user: empty while it is
// hidden.
inline QString ShownText(const QWidget& window, const char* name)
{
    const QLabel* label = Child<QLabel>(window, name);
    return label->isVisibleTo(&window) ? label->text() : QString();
}

// The wizard's one page of class T.
template <typename T>
T* Page(const QWizard* wizard)
{
    if (wizard)
        for (const int id : wizard->pageIds())
            if (T* page = qobject_cast<T*>(wizard->page(id))) return page;
    qFatal("no page %s in the wizard", T::staticMetaObject.className());
}

}  // namespace lookup
