/*
 * Lists file paths in a resizable dialog whose Open, Explore and, optionally, Preview buttons act
 * on the selected entry. The caller fills paths() and notes() and then calls Run, which builds one
 * row per path. Each row stores its index into paths_, so SelectedPath hands the original bytes to
 * the desktop calls rather than the display text. UpdateButtons enables the action buttons only
 * while a row is selected. The width of the first column is read back from preferences in the
 * constructor and saved again in SaveState, which the destructor calls.
 */
#include "wizard/dialogs/dlg_file_list.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "resources/texts.h"
#include "ui_dlg_file_list.h"
#include "wizard/dialogs/dlg_preview.h"
#include "wizard/modal_seam.h"
#include "wizard/path_bytes.h"
#include "wizard/widgets/accessible.h"

CDlgFileList::CDlgFileList(QWidget* parent) : CDlgResizable(parent), ui_(std::make_unique<Ui::DlgFileList>())
{
    ui_->setupUi(this);

    // The form's size, or more when the font needs it.
    resize(size().expandedTo(minimumSizeHint()));
    InitResizable();
    PersistPlacement(prefs::Key::FileListPosition);

    ui_->fileList->headerItem()->setText(0, QString::fromUtf8(texts::Text(texts::TextId::FileColumnHeading)));
    ui_->fileList->header()->setSectionsClickable(false);
    ui_->fileList->setAccessibleName(tr("文件列表"));
    a11y::SelectCurrentOnFocus(ui_->fileList);
    ui_->fileList->header()->resizeSection(0, prefs::ReadInt(prefs::Key::FileListCol0));

    connect(ui_->openButton, &QPushButton::clicked, this, &CDlgFileList::OpenSelected);
    connect(ui_->exploreButton, &QPushButton::clicked, this, &CDlgFileList::ExploreSelected);
    connect(ui_->fileList, &QTreeWidget::itemSelectionChanged, this, &CDlgFileList::UpdateButtons);
    previewButton_ = new QPushButton(tr("预览(&P)..."), this);
    previewButton_->setObjectName(QStringLiteral("previewButton"));
    // Stays hidden until EnableBackupPreview is called.
    previewButton_->hide();
    // Below Explore, in the column of the dialog's buttons.
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    // The preview button takes Explore's grid cell and spans: Explore is removed from the grid and
    // put with the new button into a vertical box at that cell, so it is never in two layouts at
    // once.
    ui_->dialogLayout->getItemPosition(ui_->dialogLayout->indexOf(ui_->exploreButton), &row, &column,
                                       &rowSpan, &columnSpan);
    auto* below = new QVBoxLayout;
    ui_->dialogLayout->removeWidget(ui_->exploreButton);
    below->addWidget(ui_->exploreButton);
    below->addWidget(previewButton_);
    ui_->dialogLayout->addLayout(below, row, column, rowSpan, columnSpan);
    connect(previewButton_, &QPushButton::clicked, this, &CDlgFileList::PreviewSelected);
    connect(ui_->fileList, &QTreeWidget::itemDoubleClicked, this, [this] {
        // Double-clicking previews only once preview has been enabled.
        if (previewButton_->isVisible()) PreviewSelected();
    });
    UpdateButtons();
}

void CDlgFileList::EnableBackupPreview(int codePage)
{
    previewCodePage_ = codePage;
    previewButton_->show();
    // Brings the newly shown button's enabled state in line with the current selection.
    UpdateButtons();
}

void CDlgFileList::PreviewSelected()
{
    const std::string* path = SelectedPath();
    if (!path) return;
    CDlgPreview dialog(this);
    dialog.ShowAgainstBackup(*path, previewCodePage_);
    dialog.Run();
}

CDlgFileList::~CDlgFileList()
{
    // Saving here stores the placement and column width however the dialog was closed.
    SaveState();
}

QDialog::DialogCode CDlgFileList::Run()
{
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(paths_.size()));
    // The note column is shown only if at least one note is non-empty: notes {"", "x"} give two
    // columns, {"", ""} give one.
    bool anyNote = false;
    for (const QString& note : notes_) anyNote = anyNote || !note.isEmpty();
    ui_->fileList->setColumnCount(anyNote ? 2 : 1);
    if (anyNote)
        ui_->fileList->headerItem()->setText(
            1,
            QString::fromUtf8(texts::Text(texts::TextId::FileListHeadings)).section(QLatin1Char('\n'), 1, 1));
    for (std::size_t i = 0; i < paths_.size(); ++i) {
        const QString shown = wizard::DisplayText(paths_[i]);
        auto* item = new QTreeWidgetItem(QStringList{shown});
        item->setToolTip(0, shown);  // a long path is shortened in its middle
        // notes_ may be shorter than paths_; rows past its end get no note.
        if (i < notes_.size() && !notes_[i].isEmpty()) {
            item->setText(1, notes_[i]);
            item->setToolTip(1, notes_[i]);
        }
        item->setData(0, Qt::UserRole, static_cast<qulonglong>(i));
        items.append(item);
    }
    // Clearing first means running the dialog again does not duplicate the rows.
    ui_->fileList->clear();
    ui_->fileList->addTopLevelItems(items);
    UpdateButtons();
    return seam::RunModal(*this);
}

const std::string* CDlgFileList::SelectedPath() const
{
    const QList<QTreeWidgetItem*> selected = ui_->fileList->selectedItems();
    if (selected.isEmpty()) return nullptr;
    const auto index = static_cast<std::size_t>(selected.first()->data(0, Qt::UserRole).toULongLong());
    // The caller can still resize paths_ after Run, so an index that is out of range gives
    // nullptr.
    return index < paths_.size() ? &paths_[index] : nullptr;
}

void CDlgFileList::UpdateButtons()
{
    const bool any = !ui_->fileList->selectedItems().isEmpty();
    ui_->openButton->setEnabled(any);
    ui_->exploreButton->setEnabled(any);
    // The selection signal is connected before previewButton_ is created, so the pointer may still
    // be null here.
    if (previewButton_) previewButton_->setEnabled(any);
}

void CDlgFileList::OpenSelected()
{
    const std::string* path = SelectedPath();
    if (!path) return;
    seam::DesktopResult result = seam::OpenWithDefaultApplication(*path);
    if (!result.ok && result.noApplication) {
        // Nothing is associated with the type: let the user pick a program.
        const seam::DesktopResult chooser = seam::OpenWithChooser(*path);
        // The chooser's result replaces the first one only if it succeeded or carries an error
        // text; otherwise the first message is kept.
        if (chooser.ok || !chooser.errorText.isEmpty()) result = chooser;
    }
    if (!result.ok) seam::MessageBoxText(result.errorText, QMessageBox::Ok, QMessageBox::Critical);
}

void CDlgFileList::ExploreSelected()
{
    const std::string* path = SelectedPath();
    if (!path) return;
    const seam::DesktopResult result = seam::ShowInFileManager(*path);
    // Without a file manager nothing would happen at all: say so, as Open
    // does. Other failures of showing a file are not worth a message.
    if (!result.ok && result.noApplication)
        seam::MessageBoxText(result.errorText, QMessageBox::Ok, QMessageBox::Critical);
}

void CDlgFileList::SaveState()
{
    CDlgResizable::SaveState();
    // Read back into column 0 by the constructor.
    prefs::WriteInt(prefs::Key::FileListCol0, ui_->fileList->header()->sectionSize(0));
}
