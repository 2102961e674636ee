#pragma once
// At start: what a stopped run left half done is put right before the
// wizard shows (core/recovery.h), and the user hears of it.
#include <string>
#include <vector>

#include "core/recovery.h"

class QWidget;

namespace wizard {

// Runs the recovery; says in one message box how many pages were put back
// and what each stopped run had done (its site folder, pages converted,
// runtime files not copied), and lists the pages put back in the file list
// dialog; pages that are not there get one box and a list; each page that
// could not be put back gets a warning naming where its old bytes are. A
// stopped run that can be undone is then offered for undoing, there and
// then. A run whose runtime copy waits is named with its folders and the
// copy offered: made from sources (empty: the program's runtime files) on a
// thread of its own behind a progress dialog whose Stop ends it after the
// file under way, as the copy page makes it.
core::RecoveryReport RecoverAtStart(QWidget* parent = nullptr, const std::string& journalFolder = {},
                                    const std::vector<std::string>& sources = {});

}  // namespace wizard
