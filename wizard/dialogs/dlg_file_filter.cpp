#include "wizard/dialogs/dlg_file_filter.h"

#include <QLineEdit>

#include "core/folder_scan.h"
#include "ui_dlg_file_filter.h"
#include "wizard/modal_seam.h"
#include "wizard/preferences.h"
#include "wizard/widgets/accessible.h"

namespace {

constexpr int kExtensionListMode = 0;
constexpr int kAllFilesMode = 1;

bool IsValidExtensionList(const QString& text)
{
    return !core::ParseExtensionList(text.toStdString()).empty();
}

}  // namespace

CDlgFileFilter::CDlgFileFilter(QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::DlgFileFilter>()),
      // A stored mode other than 0 or 1 would leave both buttons unchecked
      // and OK would then take every file: it means the extension list.
      allFiles_(prefs::ReadInt(prefs::Key::FilterMode) == kAllFilesMode),
      recursive_(prefs::ReadBool(prefs::Key::FilterRecursive)),
      filterText_(prefs::ReadString(prefs::Key::FilterText))
{
    ui_->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    ui_->extensionRadio->setChecked(!allFiles_);
    ui_->allFilesRadio->setChecked(allFiles_);
    ui_->recursiveBox->setChecked(recursive_);
    // The list of extensions is what its radio button offers.
    const QString listName = a11y::NameOfLabel(ui_->extensionRadio->text());
    ui_->filterCombo->setAccessibleName(listName);
    if (ui_->filterCombo->lineEdit()) ui_->filterCombo->lineEdit()->setAccessibleName(listName);

    QStringList items = {QStringLiteral("htm;html;asp;php;jsp"), QStringLiteral("htm;html")};
    if (!filterText_.isEmpty() && !items.contains(filterText_, Qt::CaseInsensitive)) items << filterText_;
    items.sort(Qt::CaseInsensitive);  // the drop-down list is kept sorted
    ui_->filterCombo->addItems(items);
    ui_->filterCombo->setEditText(filterText_);

    connect(ui_->extensionRadio, &QRadioButton::toggled, this, [this] { UpdateComboState(); });
    connect(ui_->allFilesRadio, &QRadioButton::toggled, this, [this] { UpdateComboState(); });
    connect(ui_->okButton, &QPushButton::clicked, this, &CDlgFileFilter::OnOk);
    connect(ui_->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    UpdateComboState();
}

CDlgFileFilter::~CDlgFileFilter() = default;

void CDlgFileFilter::UpdateComboState()
{
    ui_->filterCombo->setEnabled(ui_->extensionRadio->isChecked());
}

void CDlgFileFilter::OnOk()
{
    const bool allFiles = ui_->allFilesRadio->isChecked();
    QString text = ui_->filterCombo->currentText();

    if (!allFiles) {
        text = QString::fromStdString(core::TrimSpaces(text.toStdString()));
        ui_->filterCombo->setEditText(text);
        if (!IsValidExtensionList(text)) {
            seam::MessageBox(texts::TextId::InvalidFilter, QMessageBox::Ok, QMessageBox::Warning);
            ui_->filterCombo->setFocus();
            return;
        }
    }
    allFiles_ = allFiles;
    recursive_ = ui_->recursiveBox->isChecked();
    prefs::WriteInt(prefs::Key::FilterMode, allFiles_ ? kAllFilesMode : kExtensionListMode);
    // With all files the text is not checked; one that the extension mode
    // would refuse must not come back as the next default.
    if (allFiles_ && !IsValidExtensionList(text)) {
        filterText_ = prefs::ReadString(prefs::Key::FilterText);
    } else {
        filterText_ = text;
        prefs::WriteString(prefs::Key::FilterText, filterText_);
    }
    prefs::WriteBool(prefs::Key::FilterRecursive, recursive_);
    accept();
}
