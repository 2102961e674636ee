// The preference table: names, defaults, floors, and where the values land.
#include "wizard/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "support/wizard_driver.h"

namespace {

using PreferencesTest = driver::WizardTest;
using driver::TestStore;

// Relies on an empty store: each key reads its default and, after being read, is still not stored.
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
        {prefs::Key::FilterRecursive, 1}, {prefs::Key::Language, 0},
    };
    for (const auto& c : ints) {
        SCOPED_TRACE(prefs::Info(c.key).valueName);
        EXPECT_EQ(prefs::ReadInt(c.key), c.value);
        EXPECT_FALSE(prefs::Contains(c.key));
    }
    EXPECT_EQ(prefs::ReadString(prefs::Key::FilterText), QStringLiteral("htm;html"));
    EXPECT_EQ(prefs::ReadString(prefs::Key::FileListPosition), QString());
    EXPECT_EQ(prefs::ReadString(prefs::Key::LastFolder), QString());
    EXPECT_TRUE(prefs::ReadBinary(prefs::Key::FileListPosition).isEmpty());
    // These four flags are typed Bool and default to true, matching the 1s in the table above.
    for (prefs::Key key : {prefs::Key::Backup, prefs::Key::NoChangeFileTime, prefs::Key::SkipReadOnly,
                           prefs::Key::FilterRecursive}) {
        SCOPED_TRACE(prefs::Info(key).valueName);
        EXPECT_EQ(prefs::Info(key).type, prefs::Type::Bool);
        EXPECT_TRUE(prefs::ReadBool(key));
    }
}

// Flags are kept as the integers 0 and 1, so that a value written by hand
// (or by an older release) reads the same.
TEST_F(PreferencesTest, FlagsAreStoredAsZeroOrOne)
{
    // WriteBool stores an integer under the key's group, as the raw store reads below show.
    prefs::WriteBool(prefs::Key::Backup, false);
    prefs::WriteBool(prefs::Key::SkipReadOnly, true);
    EXPECT_EQ(TestStore().value(QStringLiteral("HTML Convertor/Backup")).toInt(), 0);
    EXPECT_EQ(TestStore().value(QStringLiteral("HTML Convertor/Skip readonly")).toInt(), 1);
    EXPECT_FALSE(prefs::ReadBool(prefs::Key::Backup));
    // Any non-zero integer reads as true, here 7.
    prefs::WriteInt(prefs::Key::Backup, 7);
    EXPECT_TRUE(prefs::ReadBool(prefs::Key::Backup));
}

// A window's geometry is kept as base64 text; text that is not base64 reads
// as nothing stored.
TEST_F(PreferencesTest, BinaryValuesRoundTripAndGarbageReadsAsNothing)
{
    // Eight bytes with a zero and high bytes, so the round trip is more than plain text.
    const QByteArray state("\x01\xd9\xd0\xcb\x00\x03\x00\x00", 8);
    prefs::WriteBinary(prefs::Key::FileListPosition, state);
    EXPECT_EQ(prefs::ReadBinary(prefs::Key::FileListPosition), state);
    // A position written as plain text is not base64, so ReadBinary gives empty.
    prefs::WriteString(prefs::Key::FileListPosition, QStringLiteral("10,20,410,320,1,0"));
    EXPECT_TRUE(prefs::ReadBinary(prefs::Key::FileListPosition).isEmpty());
}

// Widths have floors, 50 for the main list and 100 for the folder and file lists; below the floor
// reads as the floor, at or above reads as stored; CopySupportFiles has none, so -1 and 7 come
// back unchanged.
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

// Checks the settings file by its name and its folder's name, and that keys sit in groups, such as
// the main list's second column in its own subgroup.
TEST_F(PreferencesTest, ValuesLandInTheSubKeysOfTheUsersSettingsFile)
{
    prefs::WriteBool(prefs::Key::Backup, false);
    prefs::WriteInt(prefs::Key::MainListCol1, 140);
    // Spaces and the trailing separator are kept: the filter text is stored and read without
    // trimming.
    prefs::WriteString(prefs::Key::FilterText, QStringLiteral(" htm ; php ;"));
    prefs::WriteString(prefs::Key::FileListPosition, QStringLiteral("10,20,410,320,1,0"));

    QSettings store = TestStore();
    // Flushes the writes so the file name and values are those on disk.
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
    // Empties the store and flushes, then writes the file by hand; %20 is how the INI format
    // writes the spaces in group and key names.
    store.clear();
    store.sync();
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(
        "[HTML%20Convertor]\nBackup=abc\nCode%20page= 936\n\n"
        "[HTML%20Convertor/File%20list]\nPosition=1,2,3,4,5,6\n");
    f.close();
    EXPECT_TRUE(prefs::ReadBool(prefs::Key::Backup));  // not a number: the default
    // The leading space does not stop the number from being read.
    EXPECT_EQ(prefs::ReadInt(prefs::Key::CodePage), 936);
    // The unquoted commas still read back as one text.
    EXPECT_EQ(prefs::ReadString(prefs::Key::FileListPosition), QStringLiteral("1,2,3,4,5,6"));
}

}  // namespace
