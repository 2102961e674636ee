#pragma once
// At start: what a stopped run left half done is put right before the
// wizard shows (core/recovery.h), and the user hears of it.
#include <string>

#include "core/recovery.h"

class QWidget;

namespace wizard {

// Runs the recovery; says in one message box how many pages were put back
// and what each stopped run had done (its site folder, pages converted,
// runtime files not copied), and lists the pages put back in the file list
// dialog; pages that are not there get one box and a list; each page that
// could not be put back gets a warning naming where its old bytes are. A
// stopped run that can be undone is then offered for undoing, there and
// then.
core::RecoveryReport RecoverAtStart(QWidget* parent = nullptr, const std::string& journalFolder = {});

}  // namespace wizard
