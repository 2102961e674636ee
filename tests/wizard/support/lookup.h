#pragma once
// Reaching a widget of a page or dialog as a test does: by its object name
// (the names of the forms in resources/forms, or setObjectName). A widget
// that is not there ends the program with its name: the test looks for a
// control the user would see, and it is gone.
#include <QByteArray>
#include <QObject>
#include <QString>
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

}  // namespace lookup
