#pragma once
// Every value the program keeps per user, in one table. Values live in the
// native settings store of organization "Harnwick", application
// "Orvane Veltrix"; each sub-key is a settings group. A missing or unreadable
// value yields its default; nothing is ever deleted.
#include <QString>

namespace prefs {

enum class Key {
    Backup,            // "HTML Convertor" / "Backup"
    NoChangeFileTime,  // "HTML Convertor" / "No change file time"
    SkipReadOnly,      // "HTML Convertor" / "Skip readonly"
    CopySupportFiles,  // "HTML Convertor" / "Copy support files"
    CodePage,          // "HTML Convertor" / "Code page" (0 = from the locale)
    FolderListCol0,    // "HTML Convertor\Folder list" / "Col 0"
    MainListCol0,      // "HTML Convertor\Main list" / "Col 0"
    MainListCol1,      // "HTML Convertor\Main list" / "Col 1"
    FileListCol0,      // "HTML Convertor\File list" / "Col 0"
    FileListPosition,  // "HTML Convertor\File list" / "Position"
    FilterMode,        // "HTML Convertor\Filter" / "Filter mode"
    FilterRecursive,   // "HTML Convertor\Filter" / "Recursive"
    FilterText,        // "HTML Convertor\Filter" / "Filter"
};

enum class Type { Integer, String };

struct KeyInfo {
    Key key;
    const char* subKey;     // groups separated by "/" ("HTML Convertor/Filter")
    const char* valueName;  // "Col 0", "Filter mode", ...
    Type type;
    int intDefault;
    const char* stringDefault;
    int floor;  // integer values below it read as it; INT_MIN for none
};

const KeyInfo& Info(Key key);

// The organization and application names the settings store is keyed by.
inline constexpr const char* kOrganization = "Harnwick";
inline constexpr const char* kApplication = "Orvane Veltrix";

// Integer value: the default when missing or not a number; raised to the
// key's floor (a negative width is below every floor, too).
int ReadInt(Key key);
void WriteInt(Key key, int value);

// String value: the default when missing.
QString ReadString(Key key);
void WriteString(Key key, const QString& value);

// True when the store holds the value (tests use it to check what was written).
bool Contains(Key key);

// "Col %d" of the main list for a column number.
Key MainListColumn(int column);

}  // namespace prefs
