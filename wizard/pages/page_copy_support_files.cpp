#include "wizard/pages/page_copy_support_files.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QProgressBar>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>
#include <climits>
#include <string>

#include "core/site_run.h"
#include "resources/texts.h"
#include "ui_page_copy_support_files.h"
#include "wizard/dialogs/dlg_file_list.h"
#include "wizard/modal_seam.h"
#include "wizard/path_bytes.h"
#include "wizard/preferences.h"
#include "wizard/widgets/static_label.h"
#include "wizard/wizard_state.h"

namespace {

constexpr int kRepaintIntervalMs = 30;

}  // namespace

// Steps the bar before each copy and asks message 207 for each failed one.
class CPageCopySupportFiles::Observer final : public core::RunObserver {
public:
    explicit Observer(CPageCopySupportFiles& page) : page_(page) {}

    void CopyStarted(std::size_t index, std::size_t total) override
    {
        (void)total;
        page_.ui_->progressBar->setValue(static_cast<int>(index) + 1);
        // The bar is painted with the page at most every few milliseconds,
        // not on every step of a copy over thousands of folders.
        if (!sinceRepaint_.isValid() || sinceRepaint_.elapsed() >= kRepaintIntervalMs) RepaintNow();
    }

    core::CopyDecision CopyFailed(const core::CopyOutcome& copy) override
    {
        RepaintNow();  // the state behind the question is current
        const QMessageBox::StandardButton answer = seam::MessageBox(
            texts::TextId::ErrorCopyingFile, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
            QMessageBox::Critical, wizard::DisplayText(copy.source), wizard::DisplayText(copy.target),
            seam::LastErrorText(copy.systemError));
        if (answer == QMessageBox::Retry) return core::CopyDecision::Retry;
        if (answer == QMessageBox::Abort) return core::CopyDecision::Abort;
        return core::CopyDecision::Skip;
    }

    void RepaintNow()
    {
        page_.repaint();
        sinceRepaint_.start();
    }

private:
    CPageCopySupportFiles& page_;
    QElapsedTimer sinceRepaint_;
};

CPageCopySupportFiles::CPageCopySupportFiles(WizardState& state, QWidget* parent)
    : CPropertyPageFixed(state, texts::TextId::PageCopySupportFilesTitle, parent),
      ui_(std::make_unique<Ui::PageCopySupportFiles>())
{
    ui_->setupUi(this);
    choiceGroup_ = new QButtonGroup(this);
    choiceGroup_->addButton(ui_->copyNowRadio, static_cast<int>(CopyChoice::Now));
    choiceGroup_->addButton(ui_->copyLaterRadio, static_cast<int>(CopyChoice::Later));
    ui_->bottomStack->setCurrentWidget(ui_->choicePage);

    const int stored = prefs::ReadInt(prefs::Key::CopySupportFiles);
    copyChoice_ = stored == 0 ? CopyChoice::Now : stored == 1 ? CopyChoice::Later : CopyChoice::Neither;
    if (QAbstractButton* button = choiceGroup_->button(static_cast<int>(copyChoice_)))
        button->setChecked(true);

    ui_->folderList->headerItem()->setText(
        0, QString::fromUtf8(texts::Text(texts::TextId::FolderColumnHeading)));
    ui_->folderList->header()->setSectionsClickable(false);
    connect(ui_->viewFilesLink, &CStaticLink::Clicked, this, &CPageCopySupportFiles::ShowSupportFiles);
}

CPageCopySupportFiles::~CPageCopySupportFiles() = default;

QTreeWidget* CPageCopySupportFiles::folderList() const
{
    return ui_->folderList;
}
CStaticLink* CPageCopySupportFiles::viewFilesLink() const
{
    return ui_->viewFilesLink;
}
QRadioButton* CPageCopySupportFiles::copyNowButton() const
{
    return ui_->copyNowRadio;
}
QRadioButton* CPageCopySupportFiles::copyLaterButton() const
{
    return ui_->copyLaterRadio;
}
QProgressBar* CPageCopySupportFiles::progressBar() const
{
    return ui_->progressBar;
}

void CPageCopySupportFiles::initializePage()
{
    if (shown_) return;  // back from the finished page is impossible; the folders never change
    shown_ = true;
    ui_->folderList->header()->resizeSection(0, prefs::ReadInt(prefs::Key::FolderListCol0));
    QList<QTreeWidgetItem*> items;
    for (const std::string& folder : State().supportFolders) {
        const QString text = wizard::DisplayText(folder);
        auto* item = new QTreeWidgetItem(QStringList{text});
        item->setToolTip(0, text);
        items.append(item);
    }
    ui_->folderList->addTopLevelItems(items);
}

void CPageCopySupportFiles::StorePreferences()
{
    if (!shown_) return;
    prefs::WriteInt(prefs::Key::CopySupportFiles, static_cast<int>(copyChoice_));
    prefs::WriteInt(prefs::Key::FolderListCol0, ui_->folderList->header()->sectionSize(0));
}

void CPageCopySupportFiles::ReadChoiceFromButtons()
{
    const int checked = choiceGroup_->checkedId();  // -1 when neither is selected
    copyChoice_ = checked == 0 ? CopyChoice::Now : checked == 1 ? CopyChoice::Later : CopyChoice::Neither;
}

void CPageCopySupportFiles::ShowSupportFiles()
{
    CDlgFileList dialog(window());
    dialog.paths() = State().supportFilePaths;
    dialog.Run();
}

bool CPageCopySupportFiles::validatePage()
{
    ReadChoiceFromButtons();
    if (copyChoice_ == CopyChoice::Now) CopySupportFiles();
    State().runtimeFilesLeft = copyChoice_ != CopyChoice::Now && !State().supportFolders.empty();
    return true;
}

void CPageCopySupportFiles::CopySupportFiles()
{
    const WizardState& state = State();
    // The full count: no 16-bit range that would wrap for very large sites.
    const long long total = static_cast<long long>(state.supportFolders.size()) *
                            static_cast<long long>(state.supportFilePaths.size());
    ui_->progressBar->setRange(0, static_cast<int>(std::clamp<long long>(total, 1, INT_MAX)));
    ui_->progressBar->setValue(0);
    ui_->bottomStack->setCurrentWidget(ui_->progressPage);
    // No events are handled while copying: lay the bar out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    Observer observer(*this);
    observer.RepaintNow();
    core::CopySupportFiles(state.supportFolders, state.supportFilePaths, false, observer);
    observer.RepaintNow();
}
