#pragma once
// The check that a conversion leaves every script it touched working: each
// inline script element whose body an edit changed is compiled (never run)
// before and after the edits.
#include <string_view>

#include "engine/edits.h"

namespace engine {

// Whether a script body parses as a browser's script element takes it: a
// "<!--" or "-->" that begins a line (white space in front allowed) opens a
// comment to the line's end. The body is in codePage (as for IsLeadByte;
// 65001 UTF-8, any other single-byte); it is only compiled. A body whose
// brackets nest deeper than 200 levels counts as one that does not parse.
bool ScriptParses(std::string_view body, int codePage);

// Whether every script element of oldText whose body the edits change (and
// that still stands in newText, oldText with the edits applied) parses after
// them if it parsed before. A body that did not parse before never stops the
// page; elements the edits do not touch are not looked at.
bool EditedScriptsStillParse(std::string_view oldText, const EditList& edits, std::string_view newText,
                             int codePage);

}  // namespace engine
