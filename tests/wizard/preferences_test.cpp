// The preference table: names, defaults, floors, and where the values land.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "support/wizard_fixture.h"

namespace {

using PreferencesTest = WizardTest;

TEST_F(PreferencesTest, MissingValuesGiveTheirDefaults)
{
    const struct {
        prefs::Key key;
        int value;
    } ints[] = {
        {prefs::Key::Backup, 1},          {prefs::Key::NoChangeFileTime, 1},
        {prefs::Key::SkipReadOnly, 1},    {prefs::Key::CopySupportFiles, 0},
        {prefs::Key::CodePage, 0},        {prefs::Key::FolderListCol0, 300},
        {prefs::Key::MainListCol0, 310},  {prefs::Key::MainListCol1, 118},
        {prefs::Key::FileListCol0, 300},  {prefs::Key::FilterMode, 0},
        {prefs::Key::FilterRecursive, 1},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(prefs::Info(c.key).valueName);
        EXPECT_EQ(prefs::ReadInt(c.key), c.value);
        EXPECT_FALSE(prefs::Contains(c.key));
    }
    EXPECT_EQ(prefs::ReadString(prefs::Key::FilterText), QStringLiteral("htm;html"));
    EXPECT_EQ(prefs::ReadString(prefs::Key::FileListPosition), QString());
}

TEST_F(PreferencesTest, WidthsBelowTheirFloorReadAsTheFloor)
{
    const struct {
        prefs::Key key;
        int stored;
        int read;
    } cases[] = {
        {prefs::Key::MainListCol0, 0, 50},      {prefs::Key::MainListCol0, 49, 50},
        {prefs::Key::MainListCol1, 50, 50},     {prefs::Key::MainListCol1, 51, 51},
        {prefs::Key::MainListCol0, -20, 50},    {prefs::Key::FolderListCol0, 99, 100},
        {prefs::Key::FileListCol0, 40, 100},    {prefs::Key::FileListCol0, 640, 640},
        {prefs::Key::CopySupportFiles, -1, -1}, {prefs::Key::CopySupportFiles, 7, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        prefs::WriteInt(c.key, c.stored);
        EXPECT_EQ(prefs::ReadInt(c.key), c.read);
    }
}

TEST_F(PreferencesTest, ValuesLandInTheSubKeysOfTheUsersSettingsFile)
{
    prefs::WriteInt(prefs::Key::Backup, 0);
    prefs::WriteInt(prefs::Key::MainListCol1, 140);
    prefs::WriteString(prefs::Key::FilterText, QStringLiteral(" htm ; php ;"));
    prefs::WriteString(prefs::Key::FileListPosition, QStringLiteral("10,20,410,320,1,0"));

    QSettings store = TestStore();
    store.sync();
    EXPECT_EQ(QFileInfo(store.fileName()).fileName(), QStringLiteral("Orvane Veltrix.conf"));
    EXPECT_EQ(QFileInfo(QFileInfo(store.fileName()).path()).fileName(), QStringLiteral("Harnwick"));
    EXPECT_EQ(store.value(QStringLiteral("HTML Convertor/Backup")).toInt(), 0);
    EXPECT_EQ(store.value(QStringLiteral("HTML Convertor/Main list/Col 1")).toInt(), 140);
    EXPECT_EQ(prefs::ReadString(prefs::Key::FilterText), QStringLiteral(" htm ; php ;"));
    EXPECT_EQ(prefs::ReadString(prefs::Key::FileListPosition), QStringLiteral("10,20,410,320,1,0"));
}

TEST_F(PreferencesTest, HandEditedValuesAreReadSensibly)
{
    QSettings store = TestStore();
    const QString file = store.fileName();
    store.clear();
    store.sync();
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(
        "[HTML%20Convertor]\nBackup=abc\nCode%20page= 936\n\n"
        "[HTML%20Convertor/File%20list]\nPosition=1,2,3,4,5,6\n");
    f.close();
    EXPECT_EQ(prefs::ReadInt(prefs::Key::Backup), 1);  // not a number: the default
    EXPECT_EQ(prefs::ReadInt(prefs::Key::CodePage), 936);
    EXPECT_EQ(prefs::ReadString(prefs::Key::FileListPosition), QStringLiteral("1,2,3,4,5,6"));
}

}  // namespace
