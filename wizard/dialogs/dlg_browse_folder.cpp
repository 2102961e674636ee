/*
 * Shows a modal folder picker: a tree of every folder from the filesystem root down, with a label
 * above it giving the current selection in a form of at most 35 characters. The constructor builds
 * the model, tree, label and buttons, then connects the tree's current-item changes to
 * OnCurrentChanged, which keeps selected_ and the label in step. When an initial folder is given,
 * SelectFolder expands its ancestors and selects it. Each time the model finishes reading one of
 * that folder's ancestors, a 120 ms single-shot timer restarts and then selects the folder again,
 * as long as the user has not moved elsewhere.
 */
#include "wizard/dialogs/dlg_browse_folder.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
// Upper bound on the status text's length in characters, ellipsis included.
constexpr int kStatusLength = 35;
}

CDlgBrowseFolder::CDlgBrowseFolder(const QString& initialFolder, QWidget* parent)
    : QDialog(parent),
      model_(new QFileSystemModel(this)),
      tree_(new QTreeView(this)),
      status_(new QLabel(this))
{
    setWindowTitle(tr("浏览文件夹"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("当前选择的文件夹:"), this));
    // Plain text, so a folder name holding markup characters is shown as typed.
    status_->setTextFormat(Qt::PlainText);
    layout->addWidget(status_);

    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    model_->setRootPath(QDir::rootPath());
    tree_->setModel(model_);
    // Only column 0, the name, stays visible; the size, type and date columns are hidden.
    for (int column = 1; column < model_->columnCount(); ++column) tree_->hideColumn(column);
    tree_->header()->hide();
    tree_->setAccessibleName(tr("文件夹"));
    // Rooting the view at the parent of the root folder lists the root itself as an item, not just
    // its children.
    tree_->setRootIndex(model_->index(QDir::rootPath()).parent());
    layout->addWidget(tree_, 1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(tr("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(380, 420);

    // The selection model exists only once setModel has run, so this connection must come after
    // it.
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &CDlgBrowseFolder::OnCurrentChanged);
    // selected_ starts as the folder exactly as given, so SelectedFolder returns it even if the
    // tree never manages to select it.
    selected_ = initialFolder;
    status_->setText(ShortenForStatus(selected_));
    if (!initialFolder.isEmpty()) {
        // The tree reads folders in the background: select the initial one
        // again whenever one of its ancestors has been read, so that it ends
        // up selected and in view.
        initialFolder_ = QDir::cleanPath(initialFolder);
        settle_.setSingleShot(true);
        settle_.setInterval(120);
        // Each restart pushes the timeout back, so this runs 120 ms after the last matching load;
        // it reselects only while the current item is still the initial folder.
        connect(&settle_, &QTimer::timeout, this, [this] {
            if (tree_->currentIndex() == model_->index(initialFolder_)) SelectFolder(initialFolder_);
        });
        connect(model_, &QFileSystemModel::directoryLoaded, this, [this](const QString& loaded) {
            // This is a string prefix test: a loaded "/home" restarts the timer for
            // "/home/ann/docs".
            if (initialFolder_.startsWith(loaded)) settle_.start();
        });
        SelectFolder(initialFolder_);
    }
}

QString CDlgBrowseFolder::StatusText() const
{
    return status_->text();
}

void CDlgBrowseFolder::SelectFolder(const QString& folder)
{
    const QModelIndex index = model_->index(folder);
    // A path the model cannot index leaves the current selection and view as they are.
    if (!index.isValid()) return;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        tree_->expand(parent);
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void CDlgBrowseFolder::OnCurrentChanged()
{
    selected_ = model_->filePath(tree_->currentIndex());
    status_->setText(ShortenForStatus(selected_));
}

QString CDlgBrowseFolder::ShortenForStatus(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (shown.size() <= kStatusLength) return shown;
    // The middle goes: the start says where, the end which folder.
    constexpr qsizetype kHead = 12;
    // For a 50-character path this gives the first 12 characters, "…", and the last 22 (35 - 12 -
    // 1), 35 characters in all.
    return shown.left(kHead) + QChar(0x2026) + shown.right(kStatusLength - kHead - 1);
}
