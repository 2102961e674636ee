#pragma once
// Page paths are bytes from the moment the user chooses them: the wizard
// never turns a name back into bytes by encoding its text.
#include <QString>
#include <string>

namespace wizard {

// The one conversion between a path as the screen (and Qt) has it and the
// bytes the core takes; everything the wizard hands to the core and takes
// back goes through PathBytes and QtPathText.
//
// On Windows the core's paths are UTF-8 (its platform layer widens them for
// the system), so the text's UTF-8 is the path, with backslashes: never the
// ANSI code page, which cannot spell most names and differs from one system
// to the next.
//
// Elsewhere the bytes are the file system's. Qt decodes file names as UTF-8,
// so a name in another encoding (GBK bytes from a site copied off Chinese
// Windows) comes back with U+FFFD in it and does not encode back to itself.
// When the encoded text names nothing, each missing part is looked up in its
// folder: the one entry whose decoded name equals the chosen text is taken.
// With no such entry, or several, the encoded text is returned (the file then
// cannot be found, as it would not be anyway).
std::string PathBytes(const QString& chosen);

// The text Qt's own file functions take for a path's bytes (a dialog's
// starting folder); PathBytes of it gives the bytes back when they are the
// system's encoding of a name.
QString QtPathText(const std::string& path);

// The display form of a path's bytes (UTF-8 when it is, else decoded from
// the locale; the system's own separators); for the screen only, never
// encoded back for file access.
QString DisplayText(const std::string& path);

}  // namespace wizard
