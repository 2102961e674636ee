// Entry of the widget tests: an offscreen application with its settings in a
// temporary folder, so that no test touches the user's preferences, and every
// question answered from a script, so that no test waits for a person.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "support/scripted_seam.h"

int main(int argc, char** argv)
{
#ifdef _WIN32
    // Qt for Windows is built without the offscreen platform.
    const QByteArray platform = "minimal:enable_fonts";
#else
    const QByteArray platform = "offscreen";
#endif
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? platform : qgetenv("QT_QPA_PLATFORM"));
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
    // Test mode alone points QSettings at ~/.qttest/config, one file shared by
    // every test program that runs at the same time.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configHome.path());
    QApplication app(argc, argv);
    seam::test::SetScripted(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
