#pragma once
// Page paths are bytes from the moment the user chooses them: the wizard
// never turns a name back into bytes by encoding its text.
#include <QString>
#include <string>

namespace wizard {

// The bytes of a path that a Qt dialog handed over as text. Qt decodes file
// names as UTF-8, so a name in another encoding (GBK bytes from a site
// copied off Chinese Windows) comes back with U+FFFD in it and does not
// encode back to itself. When the encoded text names nothing, each missing
// part is looked up in its folder: the one entry whose decoded name equals
// the chosen text is taken. With no such entry, or several, the encoded text
// is returned (the file then cannot be found, as it would not be anyway).
std::string PathBytes(const QString& chosen);

// The display form of a path's bytes (UTF-8 when it is, else decoded from
// the locale; the system's own separators); for the screen only, never
// encoded back for file access.
QString DisplayText(const std::string& path);

}  // namespace wizard
