#include "wizard/sheet.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPixmap>
#include <QPushButton>

#include "resources/strings.h"
#include "run/page_convert.h"
#include "run/page_finished.h"
#include "core/support_files.h"
#include "selection/file_list_model.h"
#include "selection/list_ctrl_main.h"
#include "selection/page_add_files.h"
#include "support/page_copy_support_files.h"
#include "wizard/page_import_info.h"
#include "wizard/page_settings.h"
#include "wizard/page_welcome.h"
#include "wizard/preferences.h"

namespace {

CSheet* g_sheet = nullptr;

// QWizard recomputes its own Back/Next/Finish on every page change and every
// completeChanged(), re-enabling what a page disabled. The sheet therefore
// hides them and shows three buttons of its own that only the pages control.
constexpr QWizard::WizardButton kBack = QWizard::CustomButton1;
constexpr QWizard::WizardButton kNext = QWizard::CustomButton2;
constexpr QWizard::WizardButton kFinish = QWizard::CustomButton3;

}  // namespace

CSheet::CSheet() : QWizard(nullptr)
{
    // Pages built below may already ask for the sheet.
    g_sheet = this;

    setWindowTitle(QString::fromUtf8(strings::Load(57344)));
    files_ = std::make_unique<selection::FileListModel>();
    fileList_ = std::make_unique<CListCtrlMain>(files_.get());

    pageWelcome_ = new CPageWelcome;
    pageImportInfo_ = new CPageImportInfo;
    pageAddFiles_ = new CPageAddFiles;
    pageSettings_ = new CPageSettings;
    pageConvert_ = new CPageConvert;
    pageCopySupportFiles_ = new CPageCopySupportFiles;
    pageFinished_ = new CPageFinished;

    supportFilePaths = core::SupportFilePaths();

    setWizardStyle(QWizard::ModernStyle);
    setPixmap(QWizard::BannerPixmap, QPixmap(QStringLiteral(":/pictures/header.png")));
    setOptions(QWizard::NoDefaultButton | QWizard::HaveCustomButton1 | QWizard::HaveCustomButton2 |
               QWizard::HaveCustomButton3);
    setButtonText(kBack, QString::fromUtf8("< 上一步(&B)"));
    setButtonText(kNext, QString::fromUtf8("下一步(&N) >"));
    setButtonText(kFinish, QString::fromUtf8("完成"));
    setButtonText(QWizard::CancelButton, QString::fromUtf8("取消"));
    setButtonLayout({QWizard::Stretch, kBack, kNext, kFinish, QWizard::CancelButton});
    connect(button(kBack), &QAbstractButton::clicked, this, &CSheet::OnBack);
    connect(button(kNext), &QAbstractButton::clicked, this, &CSheet::OnNext);
    connect(button(kFinish), &QAbstractButton::clicked, this, &CSheet::OnFinish);
    connect(this, &QWizard::currentIdChanged, this, &CSheet::OnCurrentIdChanged);

    options.backup = prefs::ReadInt(prefs::Key::Backup);
    options.keepFileTime = prefs::ReadInt(prefs::Key::NoChangeFileTime);
    options.skipReadOnly = prefs::ReadInt(prefs::Key::SkipReadOnly);

    setPage(kPageWelcome, pageWelcome_);
    setPage(kPageImportInfo, pageImportInfo_);
    setPage(kPageAddFiles, pageAddFiles_);
    setPage(kPageSettings, pageSettings_);
    setPage(kPageConvert, pageConvert_);
    setPage(kPageCopySupportFiles, pageCopySupportFiles_);
    setPage(kPageFinished, pageFinished_);
    setStartId(kPageWelcome);
    // QWizard fits itself to each page as it is shown; one size for all
    // pages keeps the window from jumping between the welcome page and the
    // rest. The width is the header picture's, so that the band is filled.
    setMinimumSize(499, 440);
    resize(499, 440);
    ApplyButtons();
}

CSheet::~CSheet()
{
    disconnect(this, &QWizard::currentIdChanged, this, &CSheet::OnCurrentIdChanged);
    for (int id = kPageFinished; id >= kPageWelcome; --id) {
        CPropertyPageFixed* p = Page(id);
        if (p && p->IsCreated()) p->OnDestroyPage();
    }
    // The list view may sit on a page; it goes before the pages so that no
    // page deletes it, and it stores its column widths on the way.
    fileList_.reset();
    prefs::WriteInt(prefs::Key::Backup, options.backup);
    prefs::WriteInt(prefs::Key::NoChangeFileTime, options.keepFileTime);
    prefs::WriteInt(prefs::Key::SkipReadOnly, options.skipReadOnly);
    if (g_sheet == this) g_sheet = nullptr;
}

CPropertyPageFixed* CSheet::Page(int id) const
{
    return qobject_cast<CPropertyPageFixed*>(page(id));
}

void CSheet::SetWizardButtons(unsigned flags)
{
    buttons_ = flags;
    ApplyButtons();
}

void CSheet::ApplyButtons()
{
    const bool finish = buttons_ & (kWizFinish | kWizDisabledFinish);
    QAbstractButton* back = button(kBack);
    QAbstractButton* next = button(kNext);
    QAbstractButton* fin = button(kFinish);
    back->setEnabled(buttons_ & kWizBack);
    next->setVisible(!finish);
    next->setEnabled(!finish && (buttons_ & kWizNext));
    fin->setVisible(finish);
    fin->setEnabled(buttons_ & kWizFinish);
    if (auto* push = qobject_cast<QPushButton*>(finish ? fin : next)) push->setDefault(true);
    QAbstractButton* cancel = button(QWizard::CancelButton);
    cancel->setEnabled(cancelEnabled_);
}

void CSheet::SetActivePage(int id)
{
    if (!page(id) || id == currentId()) return;
    const QList<int> history = visitedIds();
    if (history.contains(id)) {
        while (currentId() != id && visitedIds().size() > 1) back();
        return;
    }
    if (CPropertyPageFixed* current = Page(currentId())) {
        current->SetJumpTarget(id);
        next();
    }
}

void CSheet::CancelToClose()
{
    cancelEnabled_ = false;
    ApplyButtons();
}

int CSheet::CodePagePreference() const
{
    return prefs::ReadInt(prefs::Key::CodePage);
}

QAbstractButton* CSheet::BackButton() const
{
    return button(kBack);
}

QAbstractButton* CSheet::NextButton() const
{
    return button(kNext);
}

QAbstractButton* CSheet::FinishButton() const
{
    return button(kFinish);
}

QAbstractButton* CSheet::CancelButton() const
{
    return button(QWizard::CancelButton);
}

void CSheet::OnBack()
{
    if (!(buttons_ & kWizBack)) return;
    back();
}

void CSheet::OnNext()
{
    if (!(buttons_ & kWizNext) || (buttons_ & (kWizFinish | kWizDisabledFinish))) return;
    CPropertyPageFixed* current = Page(currentId());
    if (!current || !current->RunWizardNext()) return;
    next();
}

void CSheet::OnFinish()
{
    if (!(buttons_ & kWizFinish)) return;
    CPropertyPageFixed* current = Page(currentId());
    if (current && !current->RunWizardFinish()) return;
    accept();
}

void CSheet::OnCurrentIdChanged(int id)
{
    if (CPropertyPageFixed* current = Page(id)) current->Activate();
    ApplyButtons();
}

void CSheet::reject()
{
    // Cancel, Escape and the close box all end here.
    CPropertyPageFixed* current = Page(currentId());
    if (current && !current->OnQueryCancel()) return;
    QWizard::reject();
}

void CSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !cancelEnabled_) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_F1) {  // no help
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Enter presses the focused push button, else Next (or Finish):
        // QDialog's own default-button bookkeeping loses track of buttons
        // that QWizard does not manage.
        event->accept();
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused && focused->isVisible()) {
            if (focused->isEnabled()) focused->click();
            return;
        }
        QAbstractButton* forward = button(kFinish)->isVisible() ? button(kFinish) : button(kNext);
        if (forward->isEnabled()) forward->click();
        return;
    }
    QWizard::keyPressEvent(event);
}

CSheet* GetSheet()
{
    if (!g_sheet) new CSheet;  // the constructor registers itself
    return g_sheet;
}

void DestroySheet()
{
    delete g_sheet;
    g_sheet = nullptr;
}

bool SheetExists()
{
    return g_sheet != nullptr;
}
