/*
 * A resizable dialog that lists file paths, one per row, and lets the user open the selected file
 * or show it in the file manager. The constructor sizes the dialog, restores its placement and the
 * first column's width from preferences, and wires the buttons. Run fills the list from paths_ and
 * shows it modally. The destructor writes the placement and column width back.
 */
#include "run/dlg_file_list.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>

#include "resources/strings.h"
#include "ui_dlg_file_list.h"
#include "wizard/modal_seam.h"

namespace {
// The dialog's opening size in dialog units.
constexpr int kTemplateWidth = 263;
constexpr int kTemplateHeight = 153;
}  // namespace

CDlgFileList::CDlgFileList(QWidget* parent) : CDlgResizable(parent), ui_(std::make_unique<Ui::DlgFileList>())
{
    ui_->setupUi(this);

    // expandedTo keeps the opening size from falling below what the layout needs, whatever the
    // dialog-unit conversion gives.
    templateSize_ = DialogUnitsToPixels(kTemplateWidth, kTemplateHeight).expandedTo(minimumSizeHint());
    resize(templateSize_);
    InitResizable();
    PersistPlacement(prefs::Key::FileListPosition);

    ui_->fileList->headerItem()->setText(0, QString::fromUtf8(strings::Load(208)));
    ui_->fileList->header()->setSectionsClickable(false);
    ui_->fileList->header()->resizeSection(0, prefs::ReadInt(prefs::Key::FileListCol0));

    connect(ui_->openButton, &QPushButton::clicked, this, &CDlgFileList::OpenSelected);
    connect(ui_->exploreButton, &QPushButton::clicked, this, &CDlgFileList::ExploreSelected);
    connect(ui_->fileList, &QTreeWidget::itemSelectionChanged, this, &CDlgFileList::UpdateButtons);
    UpdateButtons();
}

CDlgFileList::~CDlgFileList()
{
    SaveState();
}

int CDlgFileList::Run()
{
    QList<QTreeWidgetItem*> items;
    items.reserve(paths_.size());
    for (const QString& path : paths_) {
        auto* item = new QTreeWidgetItem(QStringList{path});
        item->setToolTip(0, path);  // a long path is shortened in its middle
        items.append(item);
    }
    // Clearing first means a second Run shows only the current paths, not these added to the last
    // ones.
    ui_->fileList->clear();
    ui_->fileList->addTopLevelItems(items);
    // The new list has no selection yet, so this disables both buttons until a row is picked.
    UpdateButtons();
    return seam::RunModal(*this);
}

QTreeWidget* CDlgFileList::list() const
{
    return ui_->fileList;
}
QPushButton* CDlgFileList::openButton() const
{
    return ui_->openButton;
}
QPushButton* CDlgFileList::exploreButton() const
{
    return ui_->exploreButton;
}
QPushButton* CDlgFileList::closeButton() const
{
    return ui_->closeButton;
}

QString CDlgFileList::SelectedPath() const
{
    const QList<QTreeWidgetItem*> selected = ui_->fileList->selectedItems();
    // With several rows selected only the first returned is used. With none, the empty result
    // makes OpenSelected and ExploreSelected do nothing.
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

void CDlgFileList::UpdateButtons()
{
    const bool any = !ui_->fileList->selectedItems().isEmpty();
    ui_->openButton->setEnabled(any);
    ui_->exploreButton->setEnabled(any);
}

void CDlgFileList::OpenSelected()
{
    const QString path = SelectedPath();
    if (path.isEmpty()) return;
    seam::DesktopResult result = seam::OpenWithDefaultApplication(path);
    if (!result.ok && result.noApplication) {
        // Nothing is associated with the type: let the user pick a program.
        const seam::DesktopResult chooser = seam::OpenWithChooser(path);
        // The chooser's result replaces the first one only if it opened the file or has its own
        // error text; otherwise the original error is shown.
        if (chooser.ok || !chooser.errorText.isEmpty()) result = chooser;
    }
    if (!result.ok) seam::MessageBoxText(result.errorText, seam::MbOk | seam::MbIconError);
}

void CDlgFileList::ExploreSelected()
{
    const QString path = SelectedPath();
    if (path.isEmpty()) return;
    seam::ShowInFileManager(path);  // a failure to show it is not worth a message
}

void CDlgFileList::SaveState()
{
    CDlgResizable::SaveState();
    prefs::WriteInt(prefs::Key::FileListCol0, ui_->fileList->header()->sectionSize(0));
}
