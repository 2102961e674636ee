/*
 * Serves the wizard's texts by their old numbers out of the texts table; the three texts the
 * wizard formats printf-style are rewritten once with %s placeholders and kept for the life of the
 * program.
 */
#include "resources/strings.h"

#include <string>

#include "resources/texts.h"

namespace strings {
namespace {

// The wizard's message boxes still format these printf-style; their
// placeholders %1, %2, ... come in order, so each becomes "%s".
std::string PrintfForm(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        // Only one digit is read, so "%12" becomes "%s2"; a '%' followed by anything else, or
        // ending the text, is copied as it stands.
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') {
            out += "%s";
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

}  // namespace

const char* Find(int id)
{
    using texts::TextId;
    // Built once, on the first call, in the language current then; a later SetLanguage does not
    // reach these three texts.
    static const std::string kFilesAlreadyListed = PrintfForm(texts::Text(TextId::FilesAlreadyListed));
    static const std::string kErrorConvertingPage = PrintfForm(texts::Text(TextId::ErrorConvertingPage));
    static const std::string kErrorCopyingFile = PrintfForm(texts::Text(TextId::ErrorCopyingFile));

    const std::optional<TextId> textId = texts::FindTextId(id);
    if (!textId) return nullptr;
    switch (*textId) {
        case TextId::FilesAlreadyListed:
            return kFilesAlreadyListed.c_str();
        case TextId::ErrorConvertingPage:
            return kErrorConvertingPage.c_str();
        case TextId::ErrorCopyingFile:
            return kErrorCopyingFile.c_str();
        default:
            return texts::Text(*textId);
    }
}

const char* Load(int id)
{
    const char* text = Find(id);
    return text ? text : "";
}

}  // namespace strings
