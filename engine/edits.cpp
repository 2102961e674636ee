#include "engine/edits.h"

namespace engine {

std::string ApplyEdits(std::string_view old, const EditList& edits)
{
    std::size_t size = old.size();
    for (const Edit& edit : edits) size = size - edit.length + edit.text.size();
    std::string out;
    out.reserve(size);
    std::size_t at = 0;
    for (const Edit& edit : edits) {
        out.append(old.substr(at, edit.offset - at));
        out.append(edit.text);
        at = edit.offset + edit.length;
    }
    out.append(old.substr(at));
    return out;
}

}  // namespace engine
