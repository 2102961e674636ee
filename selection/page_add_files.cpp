/*
 * The wizard page where the user builds the list of page files to convert, either by choosing
 * files or by scanning a folder. A pop-up menu on the add button runs the two handlers, and both
 * add through the sheet's shared CListCtrlMain, whose AddUnique rejects a path already listed.
 * OnAddFiles reports the rejected duplicates in one warning. OnAddFolder wraps the scan in
 * BeginBulkAdd and EndBulkAdd and calls BulkAddStep for each path found. OnInitPage moves the
 * shared list into this page and links its selection count to the remove button, and OnWizardNext
 * keeps the wizard here while the sheet's file list is empty.
 */
#include "selection/page_add_files.h"

#include <QFile>
#include <QMenu>

#include "selection/dlg_browse_folder.h"
#include "selection/dlg_file_filter.h"
#include "selection/file_list_model.h"
#include "core/folder_scan.h"
#include "selection/list_ctrl_main.h"
#include "ui_page_add_files.h"
#include "wizard/modal_seam.h"
#include "wizard/sheet.h"
#include "wizard/wait_cursor.h"

namespace {

// Duplicates named in the report before it ends with "more...".
constexpr int kMaxNamedDuplicates = 8;

}  // namespace

// The add menu is built in code and parented to the page, so it is deleted with the page; the add
// button only pops it up, and each action runs its own handler.
CPageAddFiles::CPageAddFiles(QWidget* parent)
    : CPropertyPageFixed(104, parent), ui_(std::make_unique<Ui::PageAddFiles>())
{
    ui_->setupUi(this);
    addMenu_ = new QMenu(this);
    addFilesAction_ = addMenu_->addAction(QString::fromUtf8("添加文件(&F)..."));
    addFolderAction_ = addMenu_->addAction(QString::fromUtf8("添加文件夹..."));
    connect(addFilesAction_, &QAction::triggered, this, &CPageAddFiles::OnAddFiles);
    connect(addFolderAction_, &QAction::triggered, this, &CPageAddFiles::OnAddFolder);
    connect(ui_->addButton, &QPushButton::clicked, this, &CPageAddFiles::ShowAddMenu);
    connect(ui_->removeButton, &QPushButton::clicked, this, &CPageAddFiles::OnRemove);
}

// Defined here, where Ui::PageAddFiles is a complete type, so that the unique_ptr can delete it.
CPageAddFiles::~CPageAddFiles() = default;

void CPageAddFiles::OnInitPage()
{
    // The list widget belongs to the sheet and is shared: addWidget moves it into this page's
    // layout. Its selection count drives the remove button, which starts disabled because nothing
    // is selected yet.
    CListCtrlMain& list = Sheet()->FileList();
    ui_->listPlace->addWidget(&list);
    list.InitColumns();
    list.show();
    connect(&list, &CListCtrlMain::SelectionCountChanged, this, &CPageAddFiles::OnSelectionCountChanged);
    ui_->removeButton->setEnabled(false);
}

void CPageAddFiles::OnSetActive()
{
    Sheet()->SetWizardButtons(CSheet::kWizBack | CSheet::kWizNext);
}

int CPageAddFiles::OnWizardNext()
{
    // With an empty list the user gets a warning and the wizard stays on this page; any entry lets
    // the default move go on.
    if (Sheet()->Files().Count() == 0) {
        seam::MessageBoxFromResource(seam::MbOk | seam::MbIconWarning, 200);
        return kStay;
    }
    return kDefaultMove;
}

QStringList CPageAddFiles::OpenFileFilters()
{
    return {QStringLiteral("All HTML Files (*.htm *.html *.asp *.php *.jsp)"),
            QStringLiteral("HTML Files (*.htm *.html)"), QStringLiteral("All Files (*)")};
}

QPushButton* CPageAddFiles::AddButton() const
{
    return ui_->addButton;
}

QPushButton* CPageAddFiles::RemoveButton() const
{
    return ui_->removeButton;
}

void CPageAddFiles::ShowAddMenu()
{
    // popup, not exec: the page never waits inside a menu loop.
    addMenu_->popup(ui_->addButton->mapToGlobal(QPoint(0, ui_->addButton->height())));
}

void CPageAddFiles::OnAddFiles()
{
    const QStringList chosen = seam::GetOpenFileNames(this, QString::fromUtf8("打开"), OpenFileFilters());
    if (chosen.isEmpty()) return;

    WaitCursor wait;
    CListCtrlMain& list = Sheet()->FileList();
    int duplicates = 0;
    QString report;
    for (const QString& path : chosen) {
        // AddUnique returns -1 for a path already listed. With 10 duplicates, the first 8 are
        // named, the 9th adds the single "more..." line and the 10th adds nothing.
        if (list.AddUnique(path) >= 0) continue;
        ++duplicates;
        if (duplicates <= kMaxNamedDuplicates) {
            report += QLatin1String("\n  ") + path;
        } else if (duplicates == kMaxNamedDuplicates + 1) {
            report += QLatin1String("\n  more...");
        }
    }
    if (duplicates > 0) seam::MessageBoxFromResource(seam::MbOk | seam::MbIconWarning, 201, report);
}

void CPageAddFiles::OnAddFolder()
{
    CDlgBrowseFolder browser(QString(), this);
    if (browser.Run() != CDlgBrowseFolder::kOk) return;
    CDlgFileFilter filter(window());
    if (seam::RunModal(filter) != QDialog::Accepted) return;

    WaitCursor wait;
    const core::ExtensionSet extensions =
        filter.FilterMode() == 0 ? core::ParseExtensionList(filter.FilterText().toStdString())
                                 : core::ExtensionSet{};
    CListCtrlMain& list = Sheet()->FileList();
    list.BeginBulkAdd();
    core::ScanFolder(QFile::encodeName(browser.SelectedFolder()).toStdString(), extensions,
                          filter.Recursive() != 0, [&list](const std::string& path) {
                              // The result is ignored here, so duplicates found by a folder scan
                              // are dropped without the report that OnAddFiles gives.
                              list.AddUnique(QFile::decodeName(QByteArray::fromStdString(path)));
                              list.BulkAddStep();
                          });
    list.EndBulkAdd();
}

void CPageAddFiles::OnRemove()
{
    Sheet()->FileList().RemoveSelected();
}

void CPageAddFiles::OnSelectionCountChanged(int count)
{
    ui_->removeButton->setEnabled(count != 0);
}
