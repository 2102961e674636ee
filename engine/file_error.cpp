/*
 * Builds the text for a file error: the error kind picks a string resource, and every "%1" in it
 * is replaced by the path. The damaged-page form adds a second note on a new line, with its own
 * "%1" replaced by the backup path.
 */
#include "engine/file_error.h"

#include "resources/strings.h"

namespace engine {
namespace {

constexpr int kBackupNoteId = 240;

// Puts value in for every "%1" of text.
std::string Substitute(const char* text, const std::string& value)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '%' && p[1] == '1') {
            out += value;
            // Skips the '1' as well. A '%' at the very end of the text meets the terminator as
            // p[1], so no byte past it is read.
            ++p;
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

}  // namespace

int FileErrorStringId(FileErrorKind kind)
{
    return 61857 + static_cast<int>(kind);
}

std::string FormatFileError(FileErrorKind kind, const std::string& path)
{
    return Substitute(strings::Load(FileErrorStringId(kind)), path);
}

std::string FormatFileError(FileErrorKind kind, const std::string& path, const std::string& backupPath)
{
    std::string text = FormatFileError(kind, path);
    // With no backup path, only the plain error text is returned.
    if (!backupPath.empty()) {
        text += "\r\n";
        text += Substitute(strings::Load(kBackupNoteId), backupPath);
    }
    return text;
}

}  // namespace engine
