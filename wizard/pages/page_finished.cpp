#include "wizard/pages/page_finished.h"

#include <algorithm>

#include "engine/convert_types.h"
#include "ui_page_finished.h"
#include "wizard/dialogs/dlg_file_list.h"
#include "wizard/widgets/file_list_model.h"
#include "wizard/widgets/static_label.h"
#include "wizard/wizard_state.h"

namespace {

using engine::ConvertResult;
using engine::ToInt;

constexpr int kAllResults = ~0;

}  // namespace

CPageFinished::CPageFinished(WizardState& state, QWidget* parent)
    : CPropertyPageFixed(state, texts::TextId::PageFinishedTitle, parent),
      ui_(std::make_unique<Ui::PageFinished>())
{
    ui_->setupUi(this);
    for (int row = 0; row < kRowCount; ++row) {
        const int mask = RowMask(static_cast<Row>(row));
        connect(Link(static_cast<Row>(row)), &CStaticLink::Clicked, this,
                [this, mask] { ShowDetails(mask); });
    }
}

CPageFinished::~CPageFinished() = default;

int CPageFinished::RowMask(Row row)
{
    switch (row) {
        case kTotal:
            return kAllResults;
        case kConverted:
            return ToInt(ConvertResult::Converted);
        case kOlderThan40:
            return ToInt(ConvertResult::OlderThan40);
        case kFailed:
            return ToInt(ConvertResult::Failed) | ToInt(ConvertResult::ReadOnlySkipped);
        case kNothingToConvert:
            return ToInt(ConvertResult::NothingToConvert);
        case kInvalidCode:
            return ToInt(ConvertResult::InvalidCode);
        case kRowCount:
            break;
    }
    return 0;
}

QLabel* CPageFinished::CountLabel(Row row) const
{
    QLabel* const labels[kRowCount] = {ui_->countTotal,  ui_->countConverted, ui_->countOlder,
                                       ui_->countFailed, ui_->countNothing,   ui_->countInvalid};
    return labels[row];
}

CStaticLink* CPageFinished::Link(Row row) const
{
    CStaticLink* const links[kRowCount] = {ui_->linkTotal,  ui_->linkConverted, ui_->linkOlder,
                                           ui_->linkFailed, ui_->linkNothing,   ui_->linkInvalid};
    return links[row];
}

void CPageFinished::initializePage()
{
    const core::RunTally& tally = State().tally;
    const int counts[kRowCount] = {tally.totalFiles,  tally.convertedFiles,        tally.olderThan40Files,
                                   tally.failedFiles, tally.nothingToConvertFiles, tally.invalidCodeFiles};
    for (int row = 0; row < kRowCount; ++row) CountLabel(static_cast<Row>(row))->setNum(counts[row]);
}

void CPageFinished::ShowDetails(int mask)
{
    const FileListModel& files = State().Files();
    CDlgFileList dialog(window());
    // Entries the run never reached (after a stop) have result 0 and are
    // listed under no row.
    const int count = std::min(State().tally.totalFiles, files.Count());
    for (int row = 0; row < count; ++row) {
        if (files.Result(row) & mask) dialog.paths().push_back(files.Path(row));
    }
    dialog.Run();
}
