#pragma once
// Walks the wizard as a user would, with every modal question answered
// through the seam. Every test starts from empty preferences and an empty
// answer script, and the wizard is closed (storing what it stores) at the
// end of the test at the latest.
#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "resources/texts.h"
#include "support/fixture_site.h"
#include "support/scripted_seam.h"
#include "wizard/sheet.h"

class QAbstractButton;

namespace driver {

QSettings TestStore();

// The forward button the user sees: Next, or its commit form on the welcome
// and settings pages (same text).
QAbstractButton* ForwardButton(CSheet* sheet);
// Clicks it; on the copy page, waits until the copy it starts has ended.
void ClickNext(CSheet* sheet);

// Message ids asked so far, in order.
std::vector<texts::TextId> AskedIds();  // of the questions from the texts table

// The paths a file list dialog would list, captured when the next one runs.
struct CapturedList {
    std::vector<std::string> paths;
    QStringList shown;
    QStringList notes;  // the status column, when the dialog shows one
    bool ran = false;
};
void CaptureNextFileList(CapturedList* captured);

// What a user fills in in the filter dialog before pressing OK.
struct FilterChoice {
    int mode = 0;  // 0 extension list, 1 all files
    QString text;
    bool recursive = true;
};
// Answers the next filter dialog that way.
void AnswerFilter(const FilterChoice& choice);

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Builds the wizard and shows it on its first page.
    CSheet* Start();
    // Walks from the welcome page to page id (up to the settings page); the
    // file list gets one entry when it is empty.
    CSheet* StartAt(int id, const std::string& fileForTheList = "/tmp/page.htm");
    // Closes the wizard: it stores the options and what its pages keep.
    void CloseWizard() { sheet_.reset(); }
    CSheet* sheet() const { return sheet_.get(); }

    // Builds the wizard with its runtime files in the site's program folder.
    CSheet* StartWizard(const fixture::Site& site);
    // Welcome and notice pages, then the files through the open-file dialog.
    void AddFilesThroughDialog(const QStringList& paths);
    // From the add-files page to the convert page (through the settings page).
    void GoToConvertPage();
    // Lets the run go until Next is offered (or the wizard closed).
    bool WaitForRun(int timeoutMs = 60000);
    // Lets the wizard go until it shows page id (the copy page moves on by
    // itself once its copy ended).
    bool WaitForPage(int id, int timeoutMs = 60000);
    // Start, add, run: the usual way to the end of the run.
    CSheet* RunWizard(const fixture::Site& site, const QStringList& paths);

private:
    std::unique_ptr<CSheet> sheet_;
};

}  // namespace driver
