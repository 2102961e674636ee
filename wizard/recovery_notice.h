#pragma once
// At start: what a stopped run left half done is put right before the
// wizard shows (core/recovery.h), and the user hears of it.
#include <string>

#include "core/recovery.h"

class QWidget;

namespace wizard {

// Runs the recovery; when pages were put back, says how many in a message
// box and lists them in the file list dialog; each page that could not be
// put back gets a warning naming where its old bytes are.
core::RecoveryReport RecoverAtStart(QWidget* parent = nullptr, const std::string& journalFolder = {});

}  // namespace wizard
