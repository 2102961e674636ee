#pragma once
// The last page: the run's six counts, each with a link listing its files.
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

private:
    std::unique_ptr<Ui::PageFinished> ui_;
};
