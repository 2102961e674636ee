#include "wizard/sheet.h"

#include <QCloseEvent>
#include <QPixmap>
#include <QPushButton>

#include "resources/texts.h"
#include "wizard/pages/page_add_files.h"
#include "wizard/pages/page_convert.h"
#include "wizard/pages/page_copy_support_files.h"
#include "wizard/pages/page_finished.h"
#include "wizard/pages/page_import_info.h"
#include "wizard/pages/page_settings.h"
#include "wizard/pages/page_welcome.h"
#include "wizard/modal_seam.h"
#include "wizard/widgets/accessible.h"
#include "wizard/widgets/list_ctrl_main.h"
#include "wizard/widgets/static_label.h"

CSheet::CSheet(QWidget* parent) : QWizard(parent)
{
    setWindowTitle(QString::fromUtf8(texts::Text(texts::TextId::AppTitle)));
    // Also on Windows: the native (Aero) look does not fit the fixed size
    // (its button row falls outside the window, its header is drawn black
    // without desktop composition).
    setWizardStyle(QWizard::ModernStyle);
    setPixmap(QWizard::BannerPixmap, QPixmap(QStringLiteral(":/pictures/header.png")));
    // Back stays off on the last page, which offers Finish alone.
    setOptions(QWizard::NoCancelButtonOnLastPage | QWizard::DisabledBackButtonOnLastPage);
    const QString next = tr("下一步(&N) >");
    setButtonText(QWizard::BackButton, tr("< 上一步(&B)"));
    setButtonText(QWizard::NextButton, next);
    // The welcome and settings pages are commit pages (no way back to them);
    // their forward button reads like every other Next.
    setButtonText(QWizard::CommitButton, next);
    setButtonText(QWizard::FinishButton, tr("完成(&F)"));
    setButtonText(QWizard::CancelButton, tr("取消"));

    pageWelcome_ = new CPageWelcome(state_);
    pageImportInfo_ = new CPageImportInfo(state_);
    pageAddFiles_ = new CPageAddFiles(state_);
    pageSettings_ = new CPageSettings(state_);
    pageConvert_ = new CPageConvert(state_);
    pageCopySupportFiles_ = new CPageCopySupportFiles(state_);
    pageFinished_ = new CPageFinished(state_);
    setPage(kPageWelcome, pageWelcome_);
    setPage(kPageImportInfo, pageImportInfo_);
    setPage(kPageAddFiles, pageAddFiles_);
    setPage(kPageSettings, pageSettings_);
    setPage(kPageConvert, pageConvert_);
    setPage(kPageCopySupportFiles, pageCopySupportFiles_);
    setPage(kPageFinished, pageFinished_);
    setStartId(kPageWelcome);
    // Lists and panes are named by the labels that lead to them.
    a11y::NameFromBuddies(this);

    // One size on every page: the window does not jump between the welcome
    // page and the rest, and it is not stretched or maximized. The width is
    // the header picture's, so that the band is filled.
    setFixedSize(kSize);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    // A long run may be put out of the way.
    setWindowFlag(Qt::WindowMinimizeButtonHint, true);

    // QWizard has just put the focus on the page's first control.
    connect(this, &QWizard::currentIdChanged, this, &CSheet::SettleFocus);
}

void CSheet::SettleFocus()
{
    // Enter must go on, not open a dialog: a first control that is a push
    // button or a link ("查看文件", "添加 >>", "查看详细信息") leaves the focus
    // to the page's forward button.
    QWizardPage* const current = currentPage();
    if (!current) return;
    QWidget* const focused = focusWidget();
    const bool opensSomething = focused && current->isAncestorOf(focused) &&
                                (qobject_cast<QPushButton*>(focused) || qobject_cast<CStaticLink*>(focused));
    const bool lost = !focused || !focused->isVisibleTo(this) || !focused->isEnabled();
    if (!opensSomething && !lost) return;
    const WizardButton forward = nextId() == -1            ? FinishButton
                                 : current->isCommitPage() ? CommitButton
                                                           : NextButton;
    if (QAbstractButton* target = button(forward); target && target->isVisibleTo(this) && target->isEnabled())
        target->setFocus(Qt::OtherFocusReason);
}

bool CSheet::ConfirmLeavingBeforeCopy()
{
    // Pages were converted and the copy page has not copied yet: a site left
    // like this has menus that do not work.
    const int id = currentId();
    const bool runOver = id == kPageConvert ? pageConvert_->isComplete() : id == kPageCopySupportFiles;
    if (!runOver || state_.supportFolders.empty()) return true;
    return seam::AskNoByDefault(texts::TextId::ConfirmQuitBeforeCopy,
                                static_cast<long long>(state_.supportFolders.size())) == QMessageBox::Yes;
}

CSheet::~CSheet()
{
    // Work still under way ends before the state it reads goes (the pages
    // themselves go after it, with the window).
    pageConvert_->AbandonRun();
    pageCopySupportFiles_->AbandonCopy();
    if (exitCode_ != 0) {
        // Ended by a request to quit the program: nothing is stored, as
        // when the program ends there.
        pageAddFiles_->FileList()->ForgetColumnWidths();
        pageConvert_->FileList()->ForgetColumnWidths();
        return;
    }
    for (int id : pageIds()) {
        if (CPropertyPageFixed* p = Page(id)) p->StorePreferences();
    }
    state_.StoreOptions();
}

void CSheet::AddStartingPaths(const std::vector<std::string>& paths)
{
    if (paths.empty()) return;
    // From the event loop: a folder's filter dialog opens over the wizard.
    QMetaObject::invokeMethod(
        this, [this, paths] { pageAddFiles_->AddPaths(paths); }, Qt::QueuedConnection);
}

CPropertyPageFixed* CSheet::Page(int id) const
{
    return qobject_cast<CPropertyPageFixed*>(page(id));
}

void CSheet::EndWithExitCode(int exitCode)
{
    exitCode_ = exitCode;
    QWizard::done(QDialog::Rejected);
}

void CSheet::reject()
{
    CPropertyPageFixed* current = Page(currentId());
    if (current && current->isFinalPage()) return;  // no Cancel here: Finish is the way out
    // Asked before the page's own question: a copy under way is stopped
    // only once the user agreed to leave without the runtime files.
    if (!ConfirmLeavingBeforeCopy()) return;
    if (current && !current->ConfirmCancel()) return;
    QWizard::reject();
}

void CSheet::showEvent(QShowEvent* event)
{
    QWizard::showEvent(event);
    // After QWizard gave the first control the focus ("撤销以前的转换" on the
    // welcome page, while runs can be undone).
    QMetaObject::invokeMethod(this, &CSheet::SettleFocus, Qt::QueuedConnection);
}

void CSheet::closeEvent(QCloseEvent* event)
{
    CPropertyPageFixed* current = Page(currentId());
    if (isVisible() && current && current->isFinalPage()) {
        accept();
        event->accept();
        return;
    }
    QWizard::closeEvent(event);
}
