#pragma once
// The earlier runs that can still be taken back, newest first: when each
// started, its site folder, how many pages it converted and how it ended;
// "撤销(&U)..." takes back the selected one, as the batch command's --undo
// does, and the list follows.
#include <QDialog>
#include <string>
#include <vector>

#include "core/run_journal.h"

class QLabel;
class QPushButton;
class QTreeWidget;

class CDlgRuns : public QDialog {
    Q_OBJECT

public:
    // The runs of journalFolder (empty: the user's).
    explicit CDlgRuns(QWidget* parent = nullptr, std::string journalFolder = {});
    ~CDlgRuns() override;
    CDlgRuns(const CDlgRuns&) = delete;
    CDlgRuns& operator=(const CDlgRuns&) = delete;

    // Reads the runs again.
    void Reload();
    // The ids of the runs listed, in list order.
    std::vector<std::string> RunIds() const;
    // Asks, then takes back the selected run.
    void UndoSelected();

    // When a run started, as the list shows it.
    static QString StartText(const core::RunSummary& run);

private:
    void UpdateButtons();

    std::string journalFolder_;
    std::vector<core::RunSummary> runs_;
    QLabel* intro_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QPushButton* undoButton_ = nullptr;
};

namespace wizard {

// The runs that can be taken back, newest first.
std::vector<core::RunSummary> UndoableRuns(const std::string& journalFolder = {});

}  // namespace wizard
