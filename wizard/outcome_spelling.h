#pragma once
// How the wizard spells what an outcome names (texts::Spelling): paths in
// their display form, system errors as its message boxes word them.
#include <string>

#include "engine/platform/path_text.h"
#include "resources/texts.h"
#include "wizard/modal_seam.h"

namespace wizard {

inline constexpr texts::Spelling kSpelling{
    [](const std::string& path) { return platform::DisplayPath(path); },
    [](int error) { return seam::LastErrorText(error).toStdString(); },
};

}  // namespace wizard
