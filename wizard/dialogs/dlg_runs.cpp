/*
 * Lists the runs in the journal folder that can still be undone and lets the user undo one.
 * UndoableRuns drops every run whose CanUndo is false and reverses the core's order, and Reload
 * fills runs_ and the tree from that one vector, so a tree row's index is also its index in runs_.
 * UndoSelected turns the selected row back into a run id, hands it to AskAndUndoRun and reloads
 * only when the user confirmed. UpdateButtons keeps the undo button enabled only while a row is
 * selected.
 */
#include "wizard/dialogs/dlg_runs.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/recovery.h"
#include "resources/texts.h"
#include "wizard/path_bytes.h"
#include "wizard/undo_with_progress.h"
#include "wizard/widgets/accessible.h"

namespace wizard {

std::vector<core::RunSummary> UndoableRuns(const std::string& journalFolder)
{
    std::vector<core::RunSummary> runs = core::ListRuns(journalFolder);
    // Erase-remove drops the runs CanUndo rejects and keeps the rest in the order the core gave
    // them.
    runs.erase(std::remove_if(runs.begin(), runs.end(), [](const core::RunSummary& r) { return !r.CanUndo(); }),
               runs.end());
    std::reverse(runs.begin(), runs.end());  // oldest first from the core
    return runs;
}

}  // namespace wizard

namespace {

QString StateText(const core::RunSummary& run)
{
    using texts::TextId;
    // Any state other than Finished or Recovered is shown as still running.
    const TextId id = run.state == core::RunState::Finished    ? TextId::RunStateFinished
                      : run.state == core::RunState::Recovered ? TextId::RunStateRecovered
                                                               : TextId::RunStateRunning;
    return QString::fromUtf8(texts::Text(id));
}

}  // namespace

QString CDlgRuns::StartText(const core::RunSummary& run)
{
    // startTime is read as seconds since the epoch and shown in the user's locale, short date and
    // time.
    return QLocale().toString(QDateTime::fromSecsSinceEpoch(run.startTime), QLocale::ShortFormat);
}

CDlgRuns::CDlgRuns(QWidget* parent, std::string journalFolder)
    : QDialog(parent), journalFolder_(std::move(journalFolder))
{
    setWindowTitle(tr("以前的转换"));
    // Clearing this hint takes the "?" button off the title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    intro_ = new QLabel(this);
    intro_->setWordWrap(true);
    layout->addWidget(intro_);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("runList"));
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels({tr("开始时间"), QString::fromUtf8(texts::Text(texts::TextId::FolderColumnHeading)),
                            tr("已转换的页面"), tr("状态")});
    list_->header()->setSectionsClickable(false);
    // The folder takes the room: it is what tells the runs apart.
    list_->header()->setStretchLastSection(false);
    // Column 1 is the folder; it gets the room left over, while Reload sizes the other columns to
    // their contents.
    list_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    // A long folder loses its middle, so its start and last folder stay visible; the tooltip set
    // in Reload holds the whole path.
    list_->setTextElideMode(Qt::ElideMiddle);
    layout->addWidget(list_, 1);
    // The buddy lets the intro's (&R) mnemonic move focus to the list.
    intro_->setBuddy(list_);
    a11y::SelectCurrentOnFocus(list_);

    auto* buttons = new QHBoxLayout;
    undoButton_ = new QPushButton(tr("撤销(&U)..."), this);
    undoButton_->setObjectName(QStringLiteral("undoButton"));
    // Without auto-default, focus on this button does not make Enter start an undo; Enter stays
    // with Close.
    undoButton_->setAutoDefault(false);
    auto* closeButton = new QPushButton(tr("关闭(&C)"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setDefault(true);
    buttons->addWidget(undoButton_);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    connect(undoButton_, &QPushButton::clicked, this, &CDlgRuns::UndoSelected);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &CDlgRuns::UpdateButtons);
    resize(560, 300);
    Reload();
}

CDlgRuns::~CDlgRuns() = default;

void CDlgRuns::Reload()
{
    // runs_ and the rows are built in the same order, which UndoSelected relies on to map a row to
    // its run.
    runs_ = wizard::UndoableRuns(journalFolder_);
    list_->clear();
    for (const core::RunSummary& run : runs_) {
        const QString folder = wizard::DisplayText(run.totals.folder);
        auto* item = new QTreeWidgetItem(
            QStringList{StartText(run), folder, QString::number(run.totals.converted), StateText(run)});
        item->setToolTip(1, folder);
        list_->addTopLevelItem(item);
    }
    // Column 1 is skipped because it stretches to fill the width.
    for (int column = 0; column < list_->columnCount(); ++column)
        if (column != 1) list_->resizeColumnToContents(column);
    intro_->setText(runs_.empty() ? tr("没有可以撤销的转换(&R)。") : tr("可以撤销的转换(&R):"));
    // The accessible name follows the intro text, which changes with whether any runs are left.
    list_->setAccessibleName(a11y::NameOfLabel(intro_->text()));
    // The newest run is made current; UpdateButtons then sets the button from the selection,
    // disabled when the list is empty.
    if (!runs_.empty()) list_->setCurrentItem(list_->topLevelItem(0));
    UpdateButtons();
}

std::vector<std::string> CDlgRuns::RunIds() const
{
    std::vector<std::string> ids;
    for (const core::RunSummary& run : runs_) ids.push_back(run.id);
    return ids;
}

void CDlgRuns::UpdateButtons()
{
    undoButton_->setEnabled(!list_->selectedItems().isEmpty());
}

void CDlgRuns::UndoSelected()
{
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) return;
    const int row = list_->indexOfTopLevelItem(selected.front());
    // A row that does not match runs_ (such as -1) does nothing.
    if (row < 0 || row >= static_cast<int>(runs_.size())) return;
    const wizard::UndoAsked undo = wizard::AskAndUndoRun(this, runs_[static_cast<std::size_t>(row)].id, journalFolder_);
    // A cancelled question leaves the list and its selection as they were.
    if (undo.confirmed) Reload();
}
