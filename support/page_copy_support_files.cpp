/*
 * The wizard page that offers to copy the support files into each folder in the sheet's
 * supportFolders, either now or later. The constructor restores the stored choice into two radio
 * buttons in a button group. OnDestroyPage stores the choice again, together with the folder
 * column width, and OnInitPage fills the folder tree from the sheet. On Next the checked button is
 * read, and "copy now" runs CopySupportFiles synchronously. That method switches the bottom stack
 * to a progress bar, copies each source into every folder, and asks abort, retry or ignore on each
 * failure. Next always returns kPageFinished, even after an abort.
 */
#include "support/page_copy_support_files.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QProgressBar>
#include <QRadioButton>
#include <QTreeWidget>
#include <algorithm>
#include <climits>
#include <string>

#include "engine/platform/error_text.h"
#include "resources/strings.h"
#include "run/dlg_file_list.h"
#include "core/support_files.h"
#include "ui_page_copy_support_files.h"
#include "wizard/modal_seam.h"
#include "wizard/preferences.h"
#include "wizard/sheet.h"
#include "wizard/static_label.h"

namespace {

// The bar is repainted at most once per this many milliseconds while copying, and also before each
// question and at the end.
constexpr int kRepaintIntervalMs = 30;

}  // namespace

CPageCopySupportFiles::CPageCopySupportFiles(QWidget* parent)
    : CPropertyPageFixed(108, parent), ui_(std::make_unique<Ui::PageCopySupportFiles>())
{
    ui_->setupUi(this);
    choiceGroup_ = new QButtonGroup(this);
    choiceGroup_->addButton(ui_->copyNowRadio, kCopyNow);
    choiceGroup_->addButton(ui_->copyLaterRadio, kCopyLater);
    ui_->bottomStack->setCurrentWidget(ui_->choicePage);

    // Any stored value other than kCopyNow or kCopyLater becomes -1. QButtonGroup::button returns
    // null for an id it does not hold, so in that case neither radio button is checked.
    const int stored = prefs::ReadInt(prefs::Key::CopySupportFiles);
    copyChoice_ = (stored == kCopyNow || stored == kCopyLater) ? stored : -1;
    if (QAbstractButton* button = choiceGroup_->button(copyChoice_)) button->setChecked(true);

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

void CPageCopySupportFiles::OnInitPage()
{
    ui_->folderList->headerItem()->setText(0, QString::fromUtf8(strings::Load(209)));
    ui_->folderList->header()->setSectionsClickable(false);
    // This is the width that OnDestroyPage stored.
    ui_->folderList->header()->resizeSection(0, prefs::ReadInt(prefs::Key::FolderListCol0));
    QList<QTreeWidgetItem*> items;
    for (const std::string& folder : Sheet()->supportFolders.folders()) {
        const QString text = QString::fromStdString(folder);
        auto* item = new QTreeWidgetItem(QStringList{text});
        item->setToolTip(0, text);
        items.append(item);
    }
    ui_->folderList->addTopLevelItems(items);
}

void CPageCopySupportFiles::OnSetActive()
{
    Sheet()->SetWizardButtons(CSheet::kWizBack | CSheet::kWizNext);
}

void CPageCopySupportFiles::OnDestroyPage()
{
    prefs::WriteInt(prefs::Key::CopySupportFiles, copyChoice_);
    prefs::WriteInt(prefs::Key::FolderListCol0, ui_->folderList->header()->sectionSize(0));
}

void CPageCopySupportFiles::ReadChoiceFromButtons()
{
    copyChoice_ = choiceGroup_->checkedId();  // -1 when neither is selected
}

void CPageCopySupportFiles::ShowSupportFiles()
{
    CDlgFileList dialog(window());
    for (const std::string& path : Sheet()->supportFilePaths)
        dialog.paths().append(QString::fromStdString(path));
    dialog.Run();
}

int CPageCopySupportFiles::OnWizardNext()
{
    // copyChoice_ is taken from the buttons only here, so OnDestroyPage stores the choice that was
    // on screen when the user pressed Next.
    ReadChoiceFromButtons();
    if (copyChoice_ == kCopyNow) CopySupportFiles();
    return CSheet::kPageFinished;
}

void CPageCopySupportFiles::CopySupportFiles()
{
    CSheet* sheet = Sheet();
    const std::vector<std::string>& folders = sheet->supportFolders.folders();
    const std::vector<std::string>& sources = sheet->supportFilePaths;
    // Sources and names are paired by index, and the extra entries of the longer list are skipped.
    const std::size_t fileCount = std::min(sources.size(), core::SupportFileNames.size());

    // The full count: no 16-bit range that would wrap for very large sites.
    const long long total = static_cast<long long>(folders.size()) * static_cast<long long>(fileCount);
    // The range is clamped to at least 1, because with no folders a 0..0 range would make
    // QProgressBar show a busy indicator. For example, 3 folders and 9 files give a range of
    // 0..27, with one step per copy.
    ui_->progressBar->setRange(0, static_cast<int>(std::clamp<long long>(total, 1, INT_MAX)));
    ui_->progressBar->setValue(0);
    ui_->bottomStack->setCurrentWidget(ui_->progressPage);
    // No events are handled while copying: lay the bar out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    // The bar is painted with the page at most every few milliseconds, not
    // on every step of a copy over thousands of folders. It paints normally
    // while a message box is up (the box's own loop repaints the page).
    QElapsedTimer sinceRepaint;
    // Updates are re-enabled before the repaint so the bar is painted with its current value; the
    // timer then starts a new interval.
    const auto repaintNow = [&] {
        ui_->progressBar->setUpdatesEnabled(true);
        repaint();
        sinceRepaint.start();
    };
    repaintNow();
    // Updates are restored on every way out, including the return on Abort, so the bar is never
    // left frozen.
    struct Resume {
        QProgressBar* bar;
        ~Resume() { bar->setUpdatesEnabled(true); }
    } resume{ui_->progressBar};

    for (const std::string& folder : folders) {
        for (std::size_t file = 0; file < fileCount; ++file) {
            // With updates off, the setValue on each step does not paint the bar; repaintNow
            // paints it once the interval has passed.
            ui_->progressBar->setUpdatesEnabled(false);
            ui_->progressBar->setValue(ui_->progressBar->value() + 1);
            if (sinceRepaint.elapsed() >= kRepaintIntervalMs) repaintNow();
            const std::string& source = sources[file];
            // No separator is added: the target is the folder text followed directly by the file
            // name.
            const std::string target = folder + core::SupportFileNames[file];
            for (;;) {
                // A result of 0 means success. Any other value is passed to SystemErrorText, which
                // turns it into the text shown in the question.
                const int error = core::CopyFileRetry(source, target, false, true);
                if (error == 0) break;
                const std::string errorText = platform::SystemErrorText(error);
                repaintNow();  // the state behind the question is current
                const int answer = seam::MessageBoxFromResource(
                    seam::MbAbortRetryIgnore | seam::MbIconError, 207, QString::fromStdString(source),
                    QString::fromStdString(target), QString::fromStdString(errorText));
                // Retry copies the same file again. Abort stops all copying and leaves the later
                // files uncopied, yet the page still finishes. Any other answer goes on to the
                // next file.
                if (answer == seam::IdRetry) continue;
                if (answer == seam::IdAbort) {
                    repaintNow();
                    return;
                }
                break;  // Ignore: on with the next file
            }
        }
    }
    // The bar is painted once more after the last copy, so it shows the final count.
    repaintNow();
}
