/*
 * Drives the wizard from tests the way a user would, with modal dialogs answered through the
 * seam's test script. The free helpers click the forward button, collect the ids of asked
 * messages, and push one-shot dialog handlers that must be pushed before the action that opens the
 * dialog. WizardTest empties the stored preferences and the seam before each test. It owns the
 * sheet in sheet_ and destroys it before the seam is reset at the end. RunWizard chains
 * StartWizard, AddFilesThroughDialog, GoToConvertPage and WaitForRun in that order.
 */
#include "support/wizard_driver.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include "support/lookup.h"
#include "wizard/app_setup.h"
#include "wizard/dialogs/dlg_file_filter.h"
#include "wizard/dialogs/dlg_file_list.h"
#include "wizard/modal_seam.h"
#include "wizard/pages/page_add_files.h"
#include "wizard/pages/page_convert.h"
#include "wizard/pages/page_copy_support_files.h"
#include "wizard/pages/page_import_info.h"
#include "wizard/preferences.h"
#include "wizard/widgets/file_list_model.h"

namespace driver {

QSettings TestStore()
{
    // Built from the same prefs names that SetUpApplication gives QApplication, so tests clear and
    // read the store the wizard writes.
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, prefs::kOrganization,
                     prefs::kApplication);
}

QAbstractButton* ForwardButton(CSheet* sheet)
{
    // On a commit page QWizard shows the Commit button instead of Next, so this picks the button
    // actually on screen; with no current page it takes Next.
    const bool commit = sheet->currentPage() && sheet->currentPage()->isCommitPage();
    return sheet->button(commit ? QWizard::CommitButton : QWizard::NextButton);
}

void ClickNext(CSheet* sheet)
{
    ForwardButton(sheet)->click();
    // The copy page copies on a thread of its own (not complete meanwhile)
    // and then goes on by itself: the user waits for it as for any Next.
    const CPageCopySupportFiles* copy = lookup::Page<CPageCopySupportFiles>(sheet);
    (void)QTest::qWaitFor([copy] { return copy->isComplete(); }, 60000);
}

std::vector<texts::TextId> AskedIds()
{
    std::vector<texts::TextId> ids;
    for (const seam::test::AskedMessage& message : seam::test::Messages())
        if (message.textId) ids.push_back(*message.textId);
    return ids;
}

void CaptureNextFileList(CapturedList* captured)
{
    // The next dialog the seam runs consumes this handler; if that dialog is not a CDlgFileList it
    // is rejected and captured keeps ran false.
    seam::test::PushDialogHandler([captured](QDialog& dialog) {
        auto* fileList = dynamic_cast<CDlgFileList*>(&dialog);
        if (!fileList) return static_cast<int>(QDialog::Rejected);
        captured->ran = true;
        captured->paths = fileList->paths();
        const QTreeWidget* list = lookup::Child<QTreeWidget>(fileList, "fileList");
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            captured->shown.append(list->topLevelItem(i)->text(0));
            // Notes fill only when the tree has a second column, so a one-column dialog leaves
            // notes empty while shown still gets every row.
            if (list->columnCount() > 1) captured->notes.append(list->topLevelItem(i)->text(1));
        }
        fileList->accept();
        return static_cast<int>(QDialog::Accepted);
    });
}

void AnswerFilter(const FilterChoice& choice)
{
    seam::test::PushDialogHandler([choice](QDialog& d) {
        // The reference cast throws std::bad_cast when the next dialog is not the filter dialog,
        // so the test fails instead of answering the wrong dialog.
        auto& filter = dynamic_cast<CDlgFileFilter&>(d);
        lookup::Child<QRadioButton>(filter, choice.mode == 0 ? "extensionRadio" : "allFilesRadio")->click();
        lookup::Child<QComboBox>(filter, "filterCombo")->setEditText(choice.text);
        lookup::Child<QCheckBox>(filter, "recursiveBox")->setChecked(choice.recursive);
        lookup::Child<QPushButton>(filter, "okButton")->click();
        return d.result();
    });
}

void WizardTest::SetUp()
{
    wizard::InitResources();
    QSettings store = TestStore();
    store.clear();
    store.sync();
    seam::test::SetScripted(true);
    seam::test::Reset();
}

void WizardTest::TearDown()
{
    // The sheet goes first, while this test's script is still in place, so anything the wizard
    // stores or asks on closing is handled before Reset.
    sheet_.reset();
    seam::test::Reset();
}

CSheet* WizardTest::Start()
{
    sheet_ = std::make_unique<CSheet>();
    sheet_->show();
    return sheet_.get();
}

CSheet* WizardTest::StartAt(int id, const std::string& fileForTheList)
{
    CSheet* sheet = Start();
    // This relies on page ids rising along the walk. For example, StartAt(kPageAddFiles) clicks
    // Next on the welcome page, ticks the acknowledge box, clicks again and stops.
    if (id >= CSheet::kPageImportInfo) ClickNext(sheet);
    if (id >= CSheet::kPageAddFiles) {
        lookup::Child<QCheckBox>(lookup::Page<CPageImportInfo>(sheet), "acknowledgeBox")->setChecked(true);
        ClickNext(sheet);
    }
    if (id >= CSheet::kPageSettings) {
        // Only an empty list gets fileForTheList, so the add-files page has a file before its
        // Next; an existing list is left alone.
        if (sheet->State().Files().Count() == 0) sheet->State().Files().Add(fileForTheList);
        ClickNext(sheet);
    }
    EXPECT_EQ(sheet->currentId(), id);
    return sheet;
}

CSheet* WizardTest::StartWizard(const fixture::Site& site)
{
    sheet_ = std::make_unique<CSheet>();
    sheet_->State().supportFilePaths = site.SupportPaths();
    sheet_->show();
    return sheet_.get();
}

void WizardTest::AddFilesThroughDialog(const QStringList& paths)
{
    CSheet* sheet = sheet_.get();
    ClickNext(sheet);
    lookup::Child<QCheckBox>(lookup::Page<CPageImportInfo>(sheet), "acknowledgeBox")->setChecked(true);
    ClickNext(sheet);
    EXPECT_EQ(sheet->currentId(), CSheet::kPageAddFiles);
    // The names are queued before the action fires, because the open-file dialog it runs takes its
    // answer from the seam.
    seam::test::PushFileNames(paths);
    lookup::Child<QAction>(sheet->PageAddFiles(), "addFilesAction")->trigger();
}

void WizardTest::GoToConvertPage()
{
    CSheet* sheet = sheet_.get();
    ClickNext(sheet);
    EXPECT_EQ(sheet->currentId(), CSheet::kPageSettings);
    ClickNext(sheet);
    EXPECT_EQ(sheet->currentId(), CSheet::kPageConvert);
}

bool WizardTest::WaitForRun(int timeoutMs)
{
    CPageConvert* page = lookup::Page<CPageConvert>(sheet_.get());
    return QTest::qWaitFor([page] { return page->isComplete(); }, timeoutMs);
}

bool WizardTest::WaitForPage(int id, int timeoutMs)
{
    CSheet* sheet = sheet_.get();
    return QTest::qWaitFor([sheet, id] { return sheet->currentId() == id; }, timeoutMs);
}

CSheet* WizardTest::RunWizard(const fixture::Site& site, const QStringList& paths)
{
    CSheet* sheet = StartWizard(site);
    AddFilesThroughDialog(paths);
    GoToConvertPage();
    EXPECT_TRUE(WaitForRun());
    return sheet;
}

}  // namespace driver
