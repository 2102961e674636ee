#pragma once
// The program's texts: one table, named ids, one formatter (UTF-8, no Qt).
// The engine reports kinds and paths; the faces word them with the helpers
// at the end of this header.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/convert_types.h"
#include "engine/file_error.h"

namespace texts {

// The values are the texts' numbers of old; message boxes still carry them.
enum class TextId : int {
    PageAddFilesTitle = 104,
    PageSettingsTitle = 105,
    PageConvertTitle = 106,
    PageFinishedTitle = 107,
    PageCopySupportFilesTitle = 108,
    PageNoticeTitle = 110,
    NoticeText = 111,
    StatusFailed = 120,
    StatusDone = 121,
    StatusProcessing = 122,
    StatusNothingToConvert = 123,
    StatusOlderThan40 = 124,
    StatusInvalidCode = 125,
    StatusReadOnlySkipped = 126,
    FileListHeadings = 135,  // "File\nStatus": one heading a line
    NoFilesChosen = 200,
    FilesAlreadyListed = 201,   // %1 the files
    ErrorConvertingPage = 202,  // %1 page, %2 reason
    ConfirmQuitUnfinished = 203,
    ErrorCopyingFile = 207,  // %1 source, %2 target, %3 reason
    FileColumnHeading = 208,
    FolderColumnHeading = 209,
    InvalidFilter = 210,
    BackupNote = 240,  // %1 backup path
    AppTitle = 57344,
    // File errors, %1 the path; in the order of engine::FileErrorKind.
    UnspecifiedFileError = 61857,
    FileNotFound = 61858,
    BadPath = 61859,
    TooManyOpenFiles = 61860,
    AccessDenied = 61861,
    InvalidHandle = 61862,
    RemoveCurrentDir = 61863,
    DirectoryFull = 61864,
    BadSeek = 61865,
    HardwareIO = 61866,
    SharingViolation = 61867,
    LockViolation = 61868,
    DiskFull = 61869,
    EndOfFile = 61870,
};

constexpr int ToInt(TextId id)
{
    return static_cast<int>(id);
}

// The text of id; "" for a value outside the table.
const char* Text(TextId id);

// The id with number n, if the table has one.
std::optional<TextId> FindTextId(int n);

// One argument of Format: text, or a number written in decimal.
class Arg {
public:
    Arg(std::string_view text) : text_(text) {}
    Arg(const char* text) : text_(text ? text : "") {}
    Arg(const std::string& text) : text_(text) {}
    template <class Int, std::enable_if_t<std::is_integral_v<Int> && !std::is_same_v<Int, bool> &&
                                              !std::is_same_v<Int, char>,
                                          int> = 0>
    Arg(Int value) : number_(std::to_string(value)), isNumber_(true)
    {
    }

    std::string_view view() const { return isNumber_ ? std::string_view(number_) : text_; }

private:
    std::string_view text_;
    std::string number_;
    bool isNumber_ = false;
};

// The one formatter. "%1".."%9" stand for the arguments in that order of
// the list (so a translation may reorder them), "%%" for "%". A placeholder
// without an argument stays as written; any other "%" is copied. An
// argument is put in as it is: a "%1" inside it is never expanded.
std::string FormatArgs(std::string_view pattern, std::span<const Arg> args);

template <class... Args>
std::string Format(std::string_view pattern, const Args&... args)
{
    const std::array<Arg, sizeof...(Args)> list{Arg(args)...};
    return FormatArgs(pattern, list);
}

template <class... Args>
std::string Format(TextId id, const Args&... args)
{
    return Format(std::string_view(Text(id)), args...);
}

// Wording of what the engine reports.

// The text that words a file error of kind.
TextId FileErrorTextId(engine::FileErrorKind kind);

// The message of a file error, naming path.
std::string FileErrorMessage(engine::FileErrorKind kind, const std::string& path);

// The same, then "\r\n" and the line naming the backup that keeps the page's
// old content (a page the engine could not put back); just the error when
// backupPath is empty.
std::string FileErrorMessage(engine::FileErrorKind kind, const std::string& path,
                             const std::string& backupPath);

// The run's status text of a result (120..126); none for results that are
// never shown (ForSecondConverter) and values outside the enumeration.
std::optional<TextId> StatusTextId(engine::ConvertResult result);

// StatusTextId's text, "" when there is none.
const char* StatusText(engine::ConvertResult result);

}  // namespace texts
