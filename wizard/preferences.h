#pragma once
// Every value the program keeps per user, in one table. Values live in the
// native settings store of organization "Harnwick", application
// "Orvane Veltrix"; each sub-key is a settings group. A missing or unreadable
// value yields its default; nothing is ever deleted.
#include <QByteArray>
#include <QString>

namespace prefs {

enum class Key {
    Backup,            // "HTML Convertor" / "Backup"
    NoChangeFileTime,  // "HTML Convertor" / "No change file time"
    SkipReadOnly,      // "HTML Convertor" / "Skip readonly"
    CopySupportFiles,  // "HTML Convertor" / "Copy support files" (0 now, 1 later, else neither)
    CodePage,          // "HTML Convertor" / "Code page" (0 = each page's declared, else the locale's)
    LastFolder,        // "HTML Convertor" / "Last folder" (where the folder browser opens)
    Language,          // "HTML Convertor" / "Language" (0 automatic, 1 Chinese, 2 English)
    QuitRun,           // "HTML Convertor" / "Quit run" (the run the user stopped last; "" none)
    FolderListCol0,    // "HTML Convertor\Folder list" / "Col 0"
    MainListCol0,      // "HTML Convertor\Main list" / "Col 0"
    MainListCol1,      // "HTML Convertor\Main list" / "Col 1"
    FileListCol0,      // "HTML Convertor\File list" / "Col 0"
    FileListPosition,  // "HTML Convertor\File list" / "Position" (the dialog's saved geometry)
    PreviewPosition,   // "HTML Convertor\Preview" / "Position" (the preview dialog's saved geometry)
    FilterMode,        // "HTML Convertor\Filter" / "Filter mode" (0 extension list, 1 all files)
    FilterRecursive,   // "HTML Convertor\Filter" / "Recursive"
    FilterText,        // "HTML Convertor\Filter" / "Filter"
};

enum class Type { Bool, Integer, String };

struct KeyInfo {
    Key key;
    const char* subKey;     // groups separated by "/" ("HTML Convertor/Filter")
    const char* valueName;  // "Col 0", "Filter mode", ...
    Type type;
    int intDefault;  // also a bool's default (0 or 1)
    const char* stringDefault;
    int floor;  // integer values below it read as it; INT_MIN for none
};

const KeyInfo& Info(Key key);

// The organization and application names the settings store is keyed by.
inline constexpr const char* kOrganization = "Harnwick";
inline constexpr const char* kApplication = "Orvane Veltrix";

// A flag, stored as the integer 0 or 1; any other number reads as set.
bool ReadBool(Key key);
void WriteBool(Key key, bool value);

// Integer value: the default when missing or not a number; raised to the
// key's floor (a negative width is below every floor, too).
int ReadInt(Key key);
void WriteInt(Key key, int value);

// String value: the default when missing.
QString ReadString(Key key);
void WriteString(Key key, const QString& value);

// Binary state (a window's geometry) kept as base64 text; empty when missing
// or not base64.
QByteArray ReadBinary(Key key);
void WriteBinary(Key key, const QByteArray& value);

// True when the store holds the value (tests use it to check what was written).
bool Contains(Key key);

// "Col %d" of the main list for a column number.
Key MainListColumn(int column);

}  // namespace prefs
