/*
 * Builds the conversion file list from three sources: the Add button's popup menu (the open-file
 * dialog or the folder browser), drops on the page or the list's viewport, and paths handed to
 * AddPaths. Loose files go straight into the shared FileListModel through AddFiles, which warns
 * once about the ones already listed. Each folder passes through the filter dialog and a
 * core::ScanFolder walk in AddFolderThroughFilter, bracketed by the list's bulk-add calls. The
 * last folder chosen is stored in preferences as the next browse start. The selection count drives
 * the Remove and Preview buttons, and validatePage blocks Next on an empty list.
 */
#include "wizard/pages/page_add_files.h"

#include <QDir>
#include <QFileInfo>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "core/folder_scan.h"
#include "engine/platform/file_attributes.h"
#include "engine/platform/process.h"
#include "engine/platform/error_text.h"
#include "ui_page_add_files.h"
#include "wizard/dialogs/dlg_file_filter.h"
#include "wizard/dialogs/dlg_preview.h"
#include "wizard/modal_seam.h"
#include "wizard/path_bytes.h"
#include "wizard/preferences.h"
#include "wizard/wait_cursor.h"
#include "wizard/widgets/file_list_model.h"
#include "wizard/widgets/list_ctrl_main.h"
#include "wizard/wizard_state.h"

namespace {

// Duplicates named in the report before it ends with "更多...".
constexpr int kMaxNamedDuplicates = 8;

}  // namespace

CPageAddFiles::CPageAddFiles(WizardState& state, QWidget* parent)
    : CPropertyPageFixed(state, texts::TextId::PageAddFilesTitle, parent),
      ui_(std::make_unique<Ui::PageAddFiles>())
{
    ui_->setupUi(this);
    addMenu_ = new QMenu(this);
    addMenu_->setObjectName(QStringLiteral("addMenu"));
    addFilesAction_ = addMenu_->addAction(tr("添加文件(&F)..."));
    addFilesAction_->setObjectName(QStringLiteral("addFilesAction"));
    addFolderAction_ = addMenu_->addAction(tr("添加文件夹(&D)..."));
    addFolderAction_->setObjectName(QStringLiteral("addFolderAction"));
    connect(addFilesAction_, &QAction::triggered, this, &CPageAddFiles::OnAddFiles);
    connect(addFolderAction_, &QAction::triggered, this, &CPageAddFiles::OnAddFolder);
    connect(ui_->addButton, &QPushButton::clicked, this, &CPageAddFiles::ShowAddMenu);
    connect(ui_->removeButton, &QPushButton::clicked, this, &CPageAddFiles::OnRemove);
    ui_->removeButton->setEnabled(false);
    previewButton_ = new QPushButton(tr("预览(&P)..."), this);
    previewButton_->setObjectName(QStringLiteral("previewButton"));
    // indexOf + 1 places Preview directly after Remove, wherever Remove sits in the row.
    ui_->buttonRow->insertWidget(ui_->buttonRow->indexOf(ui_->removeButton) + 1, previewButton_);
    connect(previewButton_, &QPushButton::clicked, this, &CPageAddFiles::OnPreview);
    previewButton_->setEnabled(false);

    // Shows the state's model, the same one the convert page's list view is built on.
    list_ = new CListCtrlMain(&state.Files(), this);
    list_->setObjectName(QStringLiteral("fileList"));
    // Files and folders dropped from a file manager join the list.
    setAcceptDrops(true);
    list_->viewport()->setAcceptDrops(true);
    // Drags over the list arrive at its viewport, not the page, so the filter routes them to
    // TakeDrag.
    list_->viewport()->installEventFilter(this);
    ui_->listPlace->addWidget(list_);
    ui_->instructionLabel->setBuddy(list_);
    // Delete removes the selected entries, as Remove does.
    connect(list_, &CListCtrlMain::DeleteRequested, this, &CPageAddFiles::OnRemove);
    connect(list_, &CListCtrlMain::SelectionCountChanged, this, &CPageAddFiles::OnSelectionCountChanged);
    // A double-click previews the entry, as the button does.
    connect(list_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (!isVisible() || !index.isValid()) return;
        // Selected alone first, because OnPreview acts only when exactly one row is selected.
        list_->SelectOnly(index.row());
        OnPreview();
    });
}

CPageAddFiles::~CPageAddFiles() = default;

namespace {

// The local files a drag carries, as the file system's bytes.
std::vector<std::string> DroppedPaths(const QMimeData* data)
{
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    // URLs that are not local files are skipped, and an empty result makes TakeDrag decline the
    // drag.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths.push_back(wizard::PathBytes(url.toLocalFile()));
    return paths;
}

}  // namespace

// Returns true when it handled the event. DragEnter shares the DragMove branch because
// QDragEnterEvent derives from QDragMoveEvent, so the cast holds for both.
bool CPageAddFiles::TakeDrag(QEvent* event)
{
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (DroppedPaths(drag->mimeData()).empty()) return false;
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::vector<std::string> paths = DroppedPaths(drop->mimeData());
            if (paths.empty()) return false;
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            // After the drop ended: the filter dialog must not open inside
            // the file manager's drag.
            QMetaObject::invokeMethod(this, [this, paths] { AddPaths(paths); }, Qt::QueuedConnection);
            return true;
        }
        default:
            return false;
    }
}

bool CPageAddFiles::eventFilter(QObject* watched, QEvent* event)
{
    // Only the viewport's drags are taken here, and anything else goes on to the base filter.
    if (watched == list_->viewport() && TakeDrag(event)) return true;
    return CPropertyPageFixed::eventFilter(watched, event);
}

void CPageAddFiles::dragEnterEvent(QDragEnterEvent* event)
{
    if (!TakeDrag(event)) CPropertyPageFixed::dragEnterEvent(event);
}

void CPageAddFiles::dragMoveEvent(QDragMoveEvent* event)
{
    if (!TakeDrag(event)) CPropertyPageFixed::dragMoveEvent(event);
}

void CPageAddFiles::dropEvent(QDropEvent* event)
{
    if (!TakeDrag(event)) CPropertyPageFixed::dropEvent(event);
}

void CPageAddFiles::initializePage()
{
    list_->InitColumns();  // once: the widths stored, when the list is first shown
}

void CPageAddFiles::StorePreferences()
{
    list_->StoreColumnWidths();
}

bool CPageAddFiles::validatePage()
{
    if (State().Files().Count() > 0) return true;
    seam::MessageBox(texts::TextId::NoFilesChosen, QMessageBox::Ok, QMessageBox::Warning);
    return false;
}

QStringList CPageAddFiles::OpenFileFilters()
{
    return {tr("所有 HTML 文件 (*.htm *.html *.asp *.php *.jsp)"), tr("HTML 文件 (*.htm *.html)"),
            tr("所有文件 (*)")};
}

QString CPageAddFiles::InitialBrowseFolder()
{
    const QString last = prefs::ReadString(prefs::Key::LastFolder);
    // A stored folder that has since been removed fails isDir, and browsing falls back to the home
    // folder.
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    return QDir::homePath();
}

void CPageAddFiles::ShowAddMenu()
{
    // popup, not exec: the page never waits inside a menu loop.
    addMenu_->popup(ui_->addButton->mapToGlobal(QPoint(0, ui_->addButton->height())));
}

void CPageAddFiles::OnAddFiles()
{
    const QStringList chosen =
        seam::GetOpenFileNames(this, tr("打开"), OpenFileFilters(), InitialBrowseFolder());
    // When nothing was chosen, no folder is remembered and nothing is added.
    if (chosen.isEmpty()) return;
    // The next dialog, of either kind, opens where these files were.
    prefs::WriteString(prefs::Key::LastFolder,
                       QDir::toNativeSeparators(QFileInfo(chosen.front()).absolutePath()));
    std::vector<std::string> paths;
    for (const QString& name : chosen) paths.push_back(wizard::PathBytes(name));
    AddFiles(paths);
}

void CPageAddFiles::AddPaths(const std::vector<std::string>& paths)
{
    std::vector<std::string> files;
    std::vector<std::string> folders;
    for (const std::string& path : paths) {
        if (path.empty()) continue;
        // An empty entry is skipped, and a path AbsolutePath cannot resolve is kept as given.
        std::string absolute = platform::AbsolutePath(path);
        if (absolute.empty()) absolute = path;
        (platform::IsDirectory(absolute) ? folders : files).push_back(std::move(absolute));
    }
    // All loose files go through one AddFiles call, so their duplicates share one warning. Each
    // folder then asks for its own filter.
    if (!files.empty()) AddFiles(files);
    // Each folder as "添加文件夹..." takes one: through the filter.
    for (const std::string& folder : folders) AddFolderThroughFilter(folder);
}

// Add returns false for a path already listed. With 10 duplicates, names 1 to 8 each get an
// indented line, the 9th adds "更多...", the 10th adds nothing, and one warning shows the report.
void CPageAddFiles::AddFiles(const std::vector<std::string>& paths)
{
    WaitCursor wait;
    FileListModel& files = State().Files();
    int duplicates = 0;
    QString report;
    for (std::string path : paths) {
        // Taken before the path is moved into Add.
        const QString shown = wizard::DisplayText(path);
        if (files.Add(std::move(path))) continue;
        ++duplicates;
        if (duplicates <= kMaxNamedDuplicates) {
            report += QLatin1String("\n  ") + shown;
        } else if (duplicates == kMaxNamedDuplicates + 1) {
            report += QLatin1String("\n  ") + tr("更多...");
        }
    }
    if (duplicates > 0)
        seam::MessageBox(texts::TextId::FilesAlreadyListed, QMessageBox::Ok, QMessageBox::Warning, report);
}

void CPageAddFiles::OnAddFolder()
{
    QString chosen;
    if (!seam::BrowseForFolder(this, InitialBrowseFolder(), &chosen)) return;
    // Stored before the filter dialog opens, so a cancelled filter still remembers the folder.
    prefs::WriteString(prefs::Key::LastFolder, QDir::toNativeSeparators(chosen));
    AddFolderThroughFilter(wizard::PathBytes(chosen));
}

void CPageAddFiles::AddFolderThroughFilter(const std::string& folder)
{
    CDlgFileFilter filter(window());
    // Cancelling the filter adds nothing and shows no message.
    if (seam::RunModal(filter) != QDialog::Accepted) return;

    // AllFiles passes an empty ExtensionSet instead of a parsed list.
    const core::ExtensionSet extensions = filter.AllFiles()
                                              ? core::ExtensionSet{}
                                              : core::ParseExtensionList(filter.FilterText().toStdString());
    int matched = 0;
    int gaps = 0;
    QString gapReport;
    {
        WaitCursor wait;
        FileListModel& files = State().Files();
        CListCtrlMain& list = *list_;
        // EndBulkAdd follows only after ScanFolder returns, still under the wait cursor.
        list.BeginBulkAdd();
        core::ScanFolder(
            folder, extensions, filter.Recursive(),
            [&](const std::string& path) {
                ++matched;  // a file already listed matched too
                files.Add(path);
                list.BulkAddStep();
            },
            [&](const core::ScanProblem& problem) {
                // Capped like duplicates: eight problems named with their system error text, then
                // one "更多..." line.
                ++gaps;
                if (gaps <= kMaxNamedDuplicates)
                    gapReport += QLatin1String("\n  ") + wizard::DisplayText(problem.path) +
                                 QLatin1String(" (") +
                                 QString::fromStdString(platform::SystemErrorText(problem.error)) +
                                 QLatin1String(")");
                else if (gaps == kMaxNamedDuplicates + 1)
                    gapReport += QLatin1String("\n  ") + tr("更多...");
            });
        list.EndBulkAdd();
    }
    // A folder or file the scan could not read is never passed over unsaid.
    if (gaps > 0) {
        seam::MessageBox(texts::TextId::FolderScanGaps, QMessageBox::Ok, QMessageBox::Warning, gapReport);
        // When gaps were shown, no further message about matches follows.
        return;
    }
    // Files already listed count as matched, so adding a folder again does not report it as empty.
    if (matched > 0) return;
    // Say why nothing was added rather than leave the user guessing.
    const QString shownFolder = wizard::DisplayText(folder);
    if (filter.AllFiles())
        seam::MessageBox(texts::TextId::NoFileInFolder, QMessageBox::Ok, QMessageBox::Information,
                         shownFolder);
    else
        seam::MessageBox(texts::TextId::NoFileMatchesFilter, QMessageBox::Ok, QMessageBox::Information,
                         shownFolder, filter.FilterText());
}

void CPageAddFiles::OnRemove()
{
    list_->RemoveSelected();
}

void CPageAddFiles::OnSelectionCountChanged(int count)
{
    // Remove needs at least one selected row, and Preview needs exactly one, matching OnPreview's
    // check.
    ui_->removeButton->setEnabled(count != 0);
    previewButton_->setEnabled(count == 1);
}

void CPageAddFiles::OnPreview()
{
    const std::vector<int> rows = list_->SelectedRows();
    // Checked again because this public slot also runs from a double-click and from other callers.
    if (rows.size() != 1) return;
    CDlgPreview dialog(window());
    {
        // The wait cursor covers only building the preview and ends before Run shows the dialog.
        WaitCursor wait;
        dialog.ShowConversion(State().Files().Path(rows.front()), State().EngineOptions(),
                              WizardState::CodePagePreference());
    }
    dialog.Run();
}
