// The filter dialog of the add-folder command: defaults, validation,
// trimming, what it remembers and what it never stores.
#include "wizard/dialogs/dlg_file_filter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "support/lookup.h"
#include "support/wizard_driver.h"
#include "wizard/modal_seam.h"
#include "wizard/preferences.h"

namespace {

// Fetches the extension combo by its object name on each call, so no pointer outlives the dialog
// it came from; every test builds fresh dialogs.
QComboBox* FilterCombo(const CDlgFileFilter& dialog)
{
    return lookup::Child<QComboBox>(dialog, "filterCombo");
}

using driver::AnswerFilter;
using driver::AskedIds;
using driver::FilterChoice;
using texts::TextId;

// Adds nothing to driver::WizardTest. The first test and the Contains check below rely on starting
// with no filter settings stored.
class FilterDialogTest : public driver::WizardTest {};

// With nothing stored, the dialog opens in extension mode with recursion on and the first of its
// two fixed lists chosen.
TEST_F(FilterDialogTest, FirstOpenShowsTheDefaults)
{
    CDlgFileFilter dialog;
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("过滤"));
    EXPECT_TRUE(lookup::Child<QRadioButton>(dialog, "extensionRadio")->isChecked());
    EXPECT_FALSE(lookup::Child<QRadioButton>(dialog, "allFilesRadio")->isChecked());
    EXPECT_TRUE(lookup::Child<QCheckBox>(dialog, "recursiveBox")->isChecked());
    EXPECT_EQ(FilterCombo(dialog)->currentText(), QStringLiteral("htm;html"));
    EXPECT_TRUE(FilterCombo(dialog)->isEnabled());
    ASSERT_EQ(FilterCombo(dialog)->count(), 2);
    EXPECT_EQ(FilterCombo(dialog)->itemText(0), QStringLiteral("htm;html"));
    EXPECT_EQ(FilterCombo(dialog)->itemText(1), QStringLiteral("htm;html;asp;php;jsp"));

    // Choosing all files only disables the combo and leaves its text alone, so switching back
    // brings back the same list.
    lookup::Child<QRadioButton>(dialog, "allFilesRadio")->click();
    EXPECT_FALSE(FilterCombo(dialog)->isEnabled());
    EXPECT_EQ(FilterCombo(dialog)->currentText(), QStringLiteral("htm;html"));  // kept while disabled
    lookup::Child<QRadioButton>(dialog, "extensionRadio")->click();
    EXPECT_TRUE(FilterCombo(dialog)->isEnabled());
}

TEST_F(FilterDialogTest, AnExtensionListWithoutAnyExtensionIsRefused)
{
    // Once blanks and the empty pieces between semicolons are dropped, none of these leaves an
    // extension: an empty text, blanks only, separators with blanks, and a lone semicolon.
    for (const char* text : {"", "   ", " ; ;; ", ";"}) {
        SCOPED_TRACE(text);
        // Reset for each case, so that AskedIds and Messages hold only this iteration's warning.
        seam::test::Reset();
        CDlgFileFilter dialog;
        FilterCombo(dialog)->setEditText(QString::fromUtf8(text));
        lookup::Child<QPushButton>(dialog, "okButton")->click();
        // A dialog that was never accepted reports Rejected, so this shows that OK did not close
        // it.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);  // still open
        ASSERT_EQ(AskedIds(), std::vector<TextId>{TextId::InvalidFilter});
        EXPECT_EQ(seam::test::Messages()[0].buttons, QMessageBox::Ok);
        EXPECT_EQ(seam::test::Messages()[0].icon, QMessageBox::Warning);
        const QWidget* focus = dialog.focusWidget();
        // An editable combo may hand focus to its inner line edit, so either widget counts as
        // focus being back on the list.
        EXPECT_TRUE(focus == FilterCombo(dialog) || focus == FilterCombo(dialog)->lineEdit());
        // A refused list writes nothing, not even the key.
        EXPECT_FALSE(prefs::Contains(prefs::Key::FilterText));
    }
}

// A list refused in the extension mode does not slip into the store by
// switching to all files: the last good list stays the next default.
TEST_F(FilterDialogTest, ARefusedListIsNeverStored)
{
    prefs::WriteString(prefs::Key::FilterText, QStringLiteral("asp"));
    CDlgFileFilter dialog;
    FilterCombo(dialog)->setEditText(QStringLiteral(" ; ; "));
    lookup::Child<QPushButton>(dialog, "okButton")->click();
    ASSERT_EQ(AskedIds(), std::vector<TextId>{TextId::InvalidFilter});
    // All-files mode skips the list check, so this second OK is accepted while the combo still
    // holds the refused text.
    lookup::Child<QRadioButton>(dialog, "allFilesRadio")->click();
    lookup::Child<QPushButton>(dialog, "okButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialog.AllFiles());
    EXPECT_EQ(prefs::ReadInt(prefs::Key::FilterMode), 1);
    EXPECT_EQ(prefs::ReadString(prefs::Key::FilterText), QStringLiteral("asp"));

    CDlgFileFilter again;
    EXPECT_EQ(FilterCombo(again)->currentText(), QStringLiteral("asp"));
}

TEST_F(FilterDialogTest, OkTrimsTheListAndStoresTheThreeSettings)
{
    const struct {
        const char* name;
        FilterChoice choice;
        const char* stored;
    } cases[] = {
        {"list trimmed at both ends", {0, QStringLiteral("  htm ; php ;  "), false}, "htm ; php ;"},
        {"all files keep the text as typed", {1, QStringLiteral("  htm ; "), true}, "  htm ; "},
        {"a comma is part of one extension", {0, QStringLiteral("htm,html"), true}, "htm,html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDlgFileFilter dialog;
        // Queues the choice for the next modal run, so RunModal below fills in and confirms this
        // dialog without a user.
        AnswerFilter(c.choice);
        EXPECT_EQ(seam::RunModal(dialog), QDialog::Accepted);
        EXPECT_EQ(dialog.AllFiles(), c.choice.mode == 1);
        // The stored text is checked here and in the store. In extension mode, "  htm ; php ;  "
        // trims only at its ends, to "htm ; php ;". In all-files mode the text is kept as typed. A
        // comma is no separator, so "htm,html" passes as a single entry.
        EXPECT_EQ(dialog.FilterText(), QString::fromUtf8(c.stored));
        EXPECT_EQ(prefs::ReadInt(prefs::Key::FilterMode), c.choice.mode);
        EXPECT_EQ(prefs::ReadString(prefs::Key::FilterText), QString::fromUtf8(c.stored));
        EXPECT_EQ(prefs::ReadBool(prefs::Key::FilterRecursive), c.choice.recursive);
    }
}

TEST_F(FilterDialogTest, ReopeningShowsTheLastConfirmedSettingsNotCancelledOnes)
{
    {
        CDlgFileFilter dialog;
        AnswerFilter({1, QStringLiteral("asp;php"), false});
        // Confirms all files, "asp;php" and no recursion, which become the stored settings.
        seam::RunModal(dialog);
    }
    {
        CDlgFileFilter dialog;  // changed, then cancelled
        lookup::Child<QRadioButton>(dialog, "extensionRadio")->click();
        FilterCombo(dialog)->setEditText(QStringLiteral("jsp"));
        // Cancel drops both the extension mode and "jsp", so the store still holds the first
        // dialog's choice.
        lookup::Child<QPushButton>(dialog, "cancelButton")->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    CDlgFileFilter dialog;
    EXPECT_TRUE(lookup::Child<QRadioButton>(dialog, "allFilesRadio")->isChecked());
    EXPECT_FALSE(lookup::Child<QCheckBox>(dialog, "recursiveBox")->isChecked());
    EXPECT_EQ(FilterCombo(dialog)->currentText(), QStringLiteral("asp;php"));
    EXPECT_FALSE(FilterCombo(dialog)->isEnabled());
    QStringList items;
    for (int i = 0; i < FilterCombo(dialog)->count(); ++i) items << FilterCombo(dialog)->itemText(i);
    // The stored list goes first, ahead of the two fixed lists, because it matches neither of
    // them.
    EXPECT_EQ(items, (QStringList{QStringLiteral("asp;php"), QStringLiteral("htm;html"),
                                  QStringLiteral("htm;html;asp;php;jsp")}));
}

TEST_F(FilterDialogTest, AStoredListEqualToAFixedItemInAnotherCaseIsNotListedTwice)
{
    // The upper-case list matches the first fixed item without regard to case. The combo keeps two
    // items but shows the stored spelling.
    prefs::WriteString(prefs::Key::FilterText, QStringLiteral("HTM;HTML"));
    CDlgFileFilter dialog;
    EXPECT_EQ(FilterCombo(dialog)->count(), 2);
    EXPECT_EQ(FilterCombo(dialog)->currentText(), QStringLiteral("HTM;HTML"));
}

TEST_F(FilterDialogTest, AnUnknownStoredModeFallsBackToTheExtensionList)
{
    // The dialog only knows modes 0 and 1, so a stored 5 opens it in extension mode.
    prefs::WriteInt(prefs::Key::FilterMode, 5);
    CDlgFileFilter dialog;
    EXPECT_TRUE(lookup::Child<QRadioButton>(dialog, "extensionRadio")->isChecked());
    EXPECT_TRUE(FilterCombo(dialog)->isEnabled());
}

}  // namespace
