#pragma once
// Taking back a run from the wizard (the finished page, the list of earlier
// runs, the notice after a recovery): the question first, then the undo on
// a thread of its own while a progress dialog shows how far it is, then the
// outcome in a message box.
#include <string>

#include "core/recovery.h"

class QWidget;

namespace wizard {

struct UndoAsked {
    bool confirmed = false;   // the user said Yes to the question
    core::UndoReport report;  // what the undo did, once confirmed
    std::string outcome;      // the outcome as said, without the pages left
};

// Asks ConfirmUndoRun (No by default; not when the user has just agreed
// to a question of the caller's), then takes back runId (in journalFolder;
// empty: the user's) and tells the outcome.
UndoAsked AskAndUndoRun(QWidget* parent, const std::string& runId, const std::string& journalFolder = {},
                        bool ask = true);

}  // namespace wizard
