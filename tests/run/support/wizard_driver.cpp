/*
 * Helpers that walk the wizard sheet page by page, each step checking that it reached the expected
 * page. Every test begins with cleared preferences and a reset seam and ends with the sheet
 * destroyed, so the sheet from GetSheet never carries over between tests. The steps must run in
 * page order: start, add files, reach the convert page, wait for the run. RunWizard chains them.
 * Answers and file names are queued on the seam before the action that uses them.
 */
#include "support/wizard_driver.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QSettings>
#include <QTest>
#include <QTreeWidget>

#include "run/dlg_file_list.h"
#include "run/page_convert.h"
#include "selection/page_add_files.h"
#include "wizard/app_setup.h"
#include "wizard/modal_seam.h"
#include "wizard/page_import_info.h"
#include "wizard/preferences.h"
#include "wizard/sheet.h"

namespace driver {

void WizardTest::SetUp()
{
    wizard::InitResources();
    QSettings(QSettings::NativeFormat, QSettings::UserScope, prefs::kOrganization, prefs::kApplication)
        .clear();
    seam::test::SetScripted(true);
    seam::test::Reset();
}

void WizardTest::TearDown()
{
    // Some tests destroy the sheet themselves, so DestroySheet runs only when a sheet still
    // exists.
    if (SheetExists()) DestroySheet();
    seam::test::Reset();
}

CSheet* StartWizard(const fixture::Site& site)
{
    CSheet* sheet = GetSheet();
    sheet->supportFilePaths = site.SupportPaths();
    sheet->show();
    return sheet;
}

void AddFilesThroughDialog(CSheet* sheet, const QStringList& paths)
{
    sheet->NextButton()->click();
    sheet->PageImportInfo()->AcknowledgeBox()->setChecked(true);
    sheet->NextButton()->click();
    EXPECT_EQ(sheet->currentId(), CSheet::kPageAddFiles);
    // The names are queued before the action fires, so its open-file dialog receives them.
    seam::test::PushFileNames(paths);
    sheet->PageAddFiles()->AddFilesAction()->trigger();
}

void GoToConvertPage(CSheet* sheet)
{
    sheet->NextButton()->click();
    EXPECT_EQ(sheet->currentId(), CSheet::kPageSettings);
    sheet->NextButton()->click();
    EXPECT_EQ(sheet->currentId(), CSheet::kPageConvert);
}

bool WaitForRun(CSheet* sheet, int timeoutMs)
{
    CPageConvert* page = sheet->PageConvert();
    return QTest::qWaitFor([page] { return page->RunDone(); }, timeoutMs);
}

CSheet* RunWizard(const fixture::Site& site, const QStringList& paths)
{
    CSheet* sheet = StartWizard(site);
    AddFilesThroughDialog(sheet, paths);
    GoToConvertPage(sheet);
    EXPECT_TRUE(WaitForRun(sheet));
    return sheet;
}

std::vector<int> AskedIds()
{
    std::vector<int> ids;
    for (const seam::test::AskedMessage& message : seam::test::Messages()) ids.push_back(message.stringId);
    return ids;
}

void CaptureNextFileList(CapturedList* captured)
{
    seam::test::PushDialogHandler([captured](QDialog& dialog) {
        auto* fileList = dynamic_cast<CDlgFileList*>(&dialog);
        // Any other dialog is rejected without being recorded, which leaves shown false.
        if (!fileList) return static_cast<int>(QDialog::Rejected);
        captured->shown = true;
        for (int i = 0; i < fileList->list()->topLevelItemCount(); ++i)
            captured->paths.append(fileList->list()->topLevelItem(i)->text(0));
        fileList->accept();
        return static_cast<int>(QDialog::Accepted);
    });
}

}  // namespace driver
