#include "wizard/pages/page_finished.h"

#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "core/recovery.h"
#include "engine/convert_types.h"
#include "resources/texts.h"
#include "ui_page_finished.h"
#include "wizard/dialogs/dlg_file_list.h"
#include "wizard/modal_seam.h"
#include "wizard/outcome_spelling.h"
#include "wizard/path_bytes.h"
#include "wizard/undo_with_progress.h"
#include "wizard/widgets/file_list_model.h"
#include "wizard/widgets/accessible.h"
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
    // Six links read alike: each is named after its row.
    for (QLabel* label : findChildren<QLabel*>())
        if (auto* link = qobject_cast<CStaticLink*>(label->buddy()); link && link != label)
            link->setAccessibleName(tr("%1 - 查看详细信息").arg(a11y::NameOfLabel(label->text())));
    a11y::SelectCurrentOnFocus(ui_->foldersLeft);
    ui_->undoRunButton->setText(QString::fromUtf8(texts::Text(texts::TextId::UndoRunButton)));
    connect(ui_->undoRunButton, &QPushButton::clicked, this, &CPageFinished::UndoRun);
    undoSummary_ = new QLabel(this);
    undoSummary_->setObjectName("undoSummary");
    undoSummary_->setWordWrap(true);
    undoSummary_->setTextFormat(Qt::PlainText);
    undoSummary_->hide();
    // In the place of the counts it stands for once the run is taken back.
    ui_->pageLayout->insertWidget(ui_->pageLayout->indexOf(ui_->summaryGrid) + 1, undoSummary_);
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
    // After "否" on the copy page, or a copy that did not end: the folders that still need the runtime files.
    const bool left = State().runtimeFilesLeft;
    ui_->foldersLeftNote->setVisible(left);
    ui_->foldersLeft->setVisible(left);
    ui_->foldersLeft->clear();
    // The list needs the room of the gap under the title.
    ui_->titleGap->changeSize(0, left ? 2 : 18, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout()->invalidate();
    if (left) {
        ui_->foldersLeftNote->setText(QString::fromUtf8(texts::Text(texts::TextId::FoldersToCopyNote)));
        ui_->foldersLeft->setAccessibleName(a11y::NameOfLabel(ui_->foldersLeftNote->text()));
        for (const std::string& folder : State().runtimeFoldersLeft) {
            auto* item = new QListWidgetItem(wizard::DisplayText(folder), ui_->foldersLeft);
            item->setToolTip(item->text());
        }
    }
    // Only a run that kept backups can be taken back.
    ui_->undoRunButton->setVisible(State().runMadeBackups && !State().runId.empty());
    ui_->undoRunButton->setEnabled(true);
    undoSummary_->hide();
    for (int i = 0; i < ui_->summaryGrid->count(); ++i)
        if (QWidget* widget = ui_->summaryGrid->itemAt(i)->widget()) widget->show();
}

void CPageFinished::ShowUndoSummary(const std::string& text)
{
    // The run's counts no longer tell what the site holds.
    for (int i = 0; i < ui_->summaryGrid->count(); ++i)
        if (QWidget* widget = ui_->summaryGrid->itemAt(i)->widget()) widget->hide();
    // Pages taken back need no runtime files any more.
    ui_->foldersLeftNote->hide();
    ui_->foldersLeft->hide();
    undoSummary_->setText(QString::fromStdString(text));
    undoSummary_->show();
}

void CPageFinished::UndoRun()
{
    const wizard::UndoAsked undo = wizard::AskAndUndoRun(window(), State().runId);
    if (!undo.confirmed) return;
    using Status = core::UndoReport::Status;
    if (undo.report.status == Status::Done) ShowUndoSummary(undo.outcome);
    // A run is taken back once; what was left stays as reported.
    if (undo.report.status != Status::Busy) ui_->undoRunButton->setEnabled(false);
}

void CPageFinished::ShowDetails(int mask)
{
    const FileListModel& files = State().Files();
    CDlgFileList dialog(window());
    // Entries the run never reached (after a stop) have result 0 and are
    // listed under no row.
    const int count = std::min(State().tally.totalFiles, files.Count());
    for (int row = 0; row < count; ++row) {
        if (!(files.Result(row) & mask)) continue;
        dialog.paths().push_back(files.Path(row));
        // A page declined for a reason of its own says which.
        if (files.Decline(row) != engine::DeclineReason::None) {
            dialog.notes().resize(dialog.paths().size());
            dialog.notes().back() = QString::fromUtf8(
                texts::StatusText(static_cast<ConvertResult>(files.Result(row)), files.Decline(row)));
        }
    }
    // A converted page can be compared with its backup.
    if (State().options.backup && (mask & ToInt(ConvertResult::Converted)))
        dialog.EnableBackupPreview(WizardState::CodePagePreference());
    dialog.Run();
}
