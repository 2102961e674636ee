#pragma once
// The last page: the run's six counts, each with a link listing its files,
// and for a run that made backups "撤销本次转换", which takes the run back.
// Finish alone: QWizard offers no Cancel and no Back here.
#include <memory>

#include "wizard/pages/property_page_fixed.h"

namespace Ui {
class PageFinished;
}
class CStaticLink;
class QLabel;

class CPageFinished : public CPropertyPageFixed {
    Q_OBJECT

public:
    // The rows of the summary, top to bottom.
    enum Row { kTotal, kConverted, kOlderThan40, kFailed, kNothingToConvert, kInvalidCode, kRowCount };

    explicit CPageFinished(WizardState& state, QWidget* parent = nullptr);
    ~CPageFinished() override;

    void initializePage() override;

    // Which results a row's link lists (bits of ConvertResult).
    static int RowMask(Row row);

    QLabel* CountLabel(Row row) const;
    CStaticLink* Link(Row row) const;

    // Lists the files whose result shares a bit with mask.
    void ShowDetails(int mask);

    // Asks, then takes the run back (core::UndoRun) on a thread of its own
    // while a progress dialog shows how far it is, and tells the outcome;
    // the page then shows what the undo did instead of the run's counts.
    void UndoRun();

private:
    void ShowUndoSummary(const std::string& text);

    std::unique_ptr<Ui::PageFinished> ui_;
    QLabel* undoSummary_ = nullptr;
};
