/*
 * Reads the three stored filter settings when constructed, shows them in the radio buttons, the
 * check box and an editable drop-down, and writes them back only when OK accepts them. The
 * drop-down offers two fixed extension lists, plus the stored text when it is neither of them.
 * OnOk trims the text in extension mode and refuses a list from which core::ParseExtensionList
 * gets nothing, keeping the dialog open. The accessors hand out the widgets so callers can drive
 * the dialog directly.
 */
#include "selection/dlg_file_filter.h"

#include "core/folder_scan.h"
#include "ui_dlg_file_filter.h"
#include "wizard/modal_seam.h"
#include "wizard/preferences.h"

CDlgFileFilter::CDlgFileFilter(QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::DlgFileFilter>()),
      filterMode_(prefs::ReadInt(prefs::Key::FilterMode)),
      recursive_(prefs::ReadInt(prefs::Key::FilterRecursive)),
      filterText_(prefs::ReadString(prefs::Key::FilterText))
{
    ui_->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    // A stored mode other than 0 or 1 would leave both buttons unchecked and
    // OK would then take every file: fall back to the extension list.
    if (filterMode_ != 0 && filterMode_ != 1) filterMode_ = 0;
    ui_->extensionRadio->setChecked(filterMode_ == 0);
    ui_->allFilesRadio->setChecked(filterMode_ == 1);
    ui_->recursiveBox->setChecked(recursive_ != 0);

    QStringList items = {QStringLiteral("htm;html;asp;php;jsp"), QStringLiteral("htm;html")};
    // Compared case-insensitively, so a stored "HTM;HTML" adds nothing, while "php" would become a
    // third item.
    if (!filterText_.isEmpty() && !items.contains(filterText_, Qt::CaseInsensitive)) items << filterText_;
    items.sort(Qt::CaseInsensitive);  // the drop-down list is kept sorted
    ui_->filterCombo->addItems(items);
    // Set after addItems, so the field shows the stored text rather than the item that adding made
    // current.
    ui_->filterCombo->setEditText(filterText_);

    connect(ui_->extensionRadio, &QRadioButton::toggled, this, [this] { UpdateComboState(); });
    connect(ui_->allFilesRadio, &QRadioButton::toggled, this, [this] { UpdateComboState(); });
    connect(ui_->okButton, &QPushButton::clicked, this, &CDlgFileFilter::OnOk);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The toggled connections came after the buttons were checked, so the drop-down's state for
    // the opening mode is set here.
    UpdateComboState();
}

CDlgFileFilter::~CDlgFileFilter() = default;

void CDlgFileFilter::UpdateComboState()
{
    ui_->filterCombo->setEnabled(ui_->extensionRadio->isChecked());
}

void CDlgFileFilter::OnOk()
{
    // Only the all-files button gives 1; any other state counts as the extension list.
    const int mode = ui_->allFilesRadio->isChecked() ? 1 : 0;
    const int recursive = ui_->recursiveBox->isChecked() ? 1 : 0;
    QString text = ui_->filterCombo->currentText();

    if (mode == 0) {
        text = QString::fromStdString(core::TrimSpaces(text.toStdString()));
        // The trimmed text is put back in the field, so the user sees what will be stored.
        ui_->filterCombo->setEditText(text);
        if (core::ParseExtensionList(text.toStdString()).empty()) {
            seam::MessageBoxFromResource(seam::MbOk | seam::MbIconWarning, 210);
            ui_->filterCombo->setFocus();
            // Returning without accept leaves the dialog open and writes no setting.
            return;
        }
    }
    // The members change only here, so after Cancel the accessors still give the values read at
    // construction, with an invalid mode already turned into 0.
    filterMode_ = mode;
    recursive_ = recursive;
    filterText_ = text;
    prefs::WriteInt(prefs::Key::FilterMode, filterMode_);
    prefs::WriteString(prefs::Key::FilterText, filterText_);
    prefs::WriteInt(prefs::Key::FilterRecursive, recursive_);
    accept();
}

QRadioButton* CDlgFileFilter::ExtensionRadio() const
{
    return ui_->extensionRadio;
}

QRadioButton* CDlgFileFilter::AllFilesRadio() const
{
    return ui_->allFilesRadio;
}

QComboBox* CDlgFileFilter::FilterCombo() const
{
    return ui_->filterCombo;
}

QCheckBox* CDlgFileFilter::RecursiveBox() const
{
    return ui_->recursiveBox;
}

QPushButton* CDlgFileFilter::OkButton() const
{
    return ui_->okButton;
}

QPushButton* CDlgFileFilter::CancelButton() const
{
    return ui_->cancelButton;
}
