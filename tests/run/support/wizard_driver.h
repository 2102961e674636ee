#pragma once
// Walks the wizard as a user would, with every modal question answered
// through the seam.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <vector>

#include "support/fixture_site.h"

class CSheet;

namespace driver {

// Every test starts from empty preferences and an empty answer script.
class WizardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

// Builds the sheet, points its support files at the site's program folder
// and shows it.
CSheet* StartWizard(const fixture::Site& site);

// Welcome and notice pages, then the files through the open-file dialog.
void AddFilesThroughDialog(CSheet* sheet, const QStringList& paths);

// From the add-files page to the convert page (through the settings page).
void GoToConvertPage(CSheet* sheet);

// Lets the run go until it finished (or the wizard closed).
bool WaitForRun(CSheet* sheet, int timeoutMs = 60000);

// Start, add, run: the usual way to the end of the run.
CSheet* RunWizard(const fixture::Site& site, const QStringList& paths);

// Message ids asked so far, in order.
std::vector<int> AskedIds();

// The paths a file list dialog would list, captured when the next one runs.
struct CapturedList {
    QStringList paths;
    bool shown = false;
};
void CaptureNextFileList(CapturedList* captured);

}  // namespace driver
