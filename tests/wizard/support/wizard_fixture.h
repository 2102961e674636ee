#pragma once
// Common ground of the wizard tests: empty preferences, every modal question
// answered by the test, and a sheet that is destroyed after each test.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QSettings>
#include <QString>

#include "selection/file_list_model.h"
#include "wizard/app_setup.h"
#include "wizard/modal_seam.h"
#include "wizard/page_import_info.h"
#include "wizard/preferences.h"
#include "wizard/sheet.h"

inline QSettings TestStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, prefs::kOrganization,
                     prefs::kApplication);
}

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wizard::InitResources();
        QSettings store = TestStore();
        store.clear();
        store.sync();
        seam::test::SetScripted(true);
        seam::test::Reset();
    }

    void TearDown() override
    {
        if (SheetExists()) DestroySheet();
        seam::test::Reset();
    }

    // Shows the wizard on its first page.
    static CSheet* Start()
    {
        CSheet* sheet = GetSheet();
        sheet->show();
        return sheet;
    }

    // Walks as a user would from the welcome page to page id (up to the
    // settings page); the file list gets one entry when it is empty.
    static CSheet* StartAt(int id, const QString& fileForTheList = QStringLiteral("/tmp/page.htm"))
    {
        CSheet* sheet = Start();
        if (id >= CSheet::kPageImportInfo) sheet->NextButton()->click();
        if (id >= CSheet::kPageAddFiles) {
            sheet->PageImportInfo()->AcknowledgeBox()->setChecked(true);
            sheet->NextButton()->click();
        }
        if (id >= CSheet::kPageSettings) {
            if (sheet->Files().Count() == 0) sheet->Files().AddUnique(fileForTheList);
            sheet->NextButton()->click();
        }
        EXPECT_EQ(sheet->currentId(), id);
        return sheet;
    }

    static std::vector<int> MessageIds()
    {
        std::vector<int> ids;
        for (const auto& m : seam::test::Messages()) ids.push_back(m.stringId);
        return ids;
    }
};
