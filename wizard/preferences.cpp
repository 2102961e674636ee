/*
 * Keeps each per-user value through one table: every call finds the key's row with Info, joins its
 * group and value name with PathOf, and opens the settings store afresh through Store, so no state
 * is held between calls. Reads fall back to the row's default and raise integers to its floor.
 * Flags go through the integer functions, and binary data goes through the string functions as
 * base64 text.
 */
#include "wizard/preferences.h"

#include <QSettings>
#include <climits>

namespace prefs {
namespace {

// The "/" in the groups below nests each of them under this one in the store.
constexpr const char* kMain = "HTML Convertor";
constexpr const char* kFolderList = "HTML Convertor/Folder list";
constexpr const char* kMainList = "HTML Convertor/Main list";
constexpr const char* kFileList = "HTML Convertor/File list";
constexpr const char* kFilter = "HTML Convertor/Filter";
constexpr const char* kPreview = "HTML Convertor/Preview";

// clang-format off
constexpr KeyInfo kTable[] = {
    {Key::Backup,           kMain,       "Backup",              Type::Bool,    1,   nullptr,    INT_MIN},
    {Key::NoChangeFileTime, kMain,       "No change file time", Type::Bool,    1,   nullptr,    INT_MIN},
    {Key::SkipReadOnly,     kMain,       "Skip readonly",       Type::Bool,    1,   nullptr,    INT_MIN},
    {Key::CopySupportFiles, kMain,       "Copy support files",  Type::Integer, 0,   nullptr,    INT_MIN},
    {Key::CodePage,         kMain,       "Code page",           Type::Integer, 0,   nullptr,    INT_MIN},
    {Key::LastFolder,       kMain,       "Last folder",         Type::String,  0,   "",         INT_MIN},
    {Key::Language,         kMain,       "Language",            Type::Integer, 0,   nullptr,    INT_MIN},
    {Key::QuitRun,          kMain,       "Quit run",            Type::String,  0,   "",         INT_MIN},
    {Key::FolderListCol0,   kFolderList, "Col 0",               Type::Integer, 300, nullptr,    100},
    {Key::MainListCol0,     kMainList,   "Col 0",               Type::Integer, 310, nullptr,    50},
    {Key::MainListCol1,     kMainList,   "Col 1",               Type::Integer, 118, nullptr,    50},
    {Key::FileListCol0,     kFileList,   "Col 0",               Type::Integer, 300, nullptr,    100},
    {Key::FileListPosition, kFileList,   "Position",            Type::String,  0,   "",         INT_MIN},
    {Key::PreviewPosition,  kPreview,    "Position",            Type::String,  0,   "",         INT_MIN},
    {Key::FilterMode,       kFilter,     "Filter mode",         Type::Integer, 0,   nullptr,    INT_MIN},
    {Key::FilterRecursive,  kFilter,     "Recursive",           Type::Bool,    1,   nullptr,    INT_MIN},
    {Key::FilterText,       kFilter,     "Filter",              Type::String,  0,   "htm;html", INT_MIN},
};
// clang-format on

QSettings Store()
{
    // A fresh object per call; a write's local object writes its change out when it goes out of
    // scope.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, kOrganization, kApplication);
}

QString PathOf(const KeyInfo& info)
{
    // For MainListCol0 this gives "HTML Convertor/Main list/Col 0".
    return QString::fromUtf8(info.subKey) + QLatin1Char('/') + QString::fromUtf8(info.valueName);
}

}  // namespace

const KeyInfo& Info(Key key)
{
    // A linear scan; each of the 17 keys has exactly one row.
    for (const KeyInfo& info : kTable) {
        if (info.key == key) return info;
    }
    return kTable[0];  // unreachable: every key has a row
}

bool ReadBool(Key key)
{
    // Goes through ReadInt, so a stored value that is no number reads as the row's default (1 for
    // every flag row) rather than false.
    return ReadInt(key) != 0;
}

void WriteBool(Key key, bool value)
{
    WriteInt(key, value ? 1 : 0);
}

int ReadInt(Key key)
{
    const KeyInfo& info = Info(key);
    const QVariant stored = Store().value(PathOf(info));
    int value = info.intDefault;
    if (stored.isValid()) {
        bool ok = false;
        // Surrounding spaces are dropped first, so " 40 " reads as 40. For MainListCol0 a stored
        // 20 then rises to the floor 50, and "abc" gives the default 310.
        const int number = stored.toString().trimmed().toInt(&ok);
        if (ok) value = number;
    }
    if (info.floor != INT_MIN && value < info.floor) value = info.floor;
    return value;
}

void WriteInt(Key key, int value)
{
    QSettings store = Store();
    store.setValue(PathOf(Info(key)), value);
}

QString ReadString(Key key)
{
    const KeyInfo& info = Info(key);
    const QVariant stored = Store().value(PathOf(info));
    // Integer rows have no string default, so they read as an empty text here.
    if (!stored.isValid()) return QString::fromUtf8(info.stringDefault ? info.stringDefault : "");
    // An INI file hands back a text holding commas as a list when it was
    // written by hand without quotes.
    if (stored.typeId() == QMetaType::QStringList) return stored.toStringList().join(QLatin1Char(','));
    return stored.toString();
}

void WriteString(Key key, const QString& value)
{
    QSettings store = Store();
    store.setValue(PathOf(Info(key)), value);
}

QByteArray ReadBinary(Key key)
{
    // A missing value yields "", which decodes to empty; any character outside base64 aborts the
    // decoding and gives empty as well.
    const QByteArray text = ReadString(key).toLatin1();
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

void WriteBinary(Key key, const QByteArray& value)
{
    WriteString(key, QString::fromLatin1(value.toBase64()));
}

bool Contains(Key key)
{
    return Store().contains(PathOf(Info(key)));
}

Key MainListColumn(int column)
{
    // Every column other than 0, such as 5, maps to the second column's key.
    return column == 0 ? Key::MainListCol0 : Key::MainListCol1;
}

}  // namespace prefs
