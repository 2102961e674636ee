// Adding whole folders: the filter dialog (validation, trimming, what it
// remembers) and the scan into the file list (extension list, all files,
// sub-folders, a symbolic link loop, files already listed).
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <set>

#include "selection/dlg_file_filter.h"
#include "selection/page_add_files.h"
#include "support/wizard_fixture.h"

namespace {

// Mode 0 picks the extension list and 1 all files; the text is typed into the combo in either
// mode, and recursive sets the sub-folder box.
struct FilterChoice {
    int mode = 0;  // 0 extension list, 1 all files
    QString text;
    bool recursive = true;
};

// Answers the next filter dialog as a user filling it in and pressing OK.
void AnswerFilter(const FilterChoice& choice)
{
    // The handler answers the next modal dialog; the reference dynamic_cast throws std::bad_cast
    // if that dialog is not a filter dialog. The radio is clicked before the text is set, so the
    // text lands even when all files disables the combo. Returning d.result() after OK reports
    // Accepted only if the dialog took the input, and a refused list leaves it Rejected.
    seam::test::PushDialogHandler([choice](QDialog& d) {
        auto& filter = dynamic_cast<CDlgFileFilter&>(d);
        (choice.mode == 0 ? filter.ExtensionRadio() : filter.AllFilesRadio())->click();
        filter.FilterCombo()->setEditText(choice.text);
        filter.RecursiveBox()->setChecked(choice.recursive);
        filter.OkButton()->click();
        return d.result();
    });
}

class FilterDialogTest : public WizardTest {};

TEST_F(FilterDialogTest, FirstOpenShowsTheDefaults)
{
    // Built with no stored settings, so it shows the built-in defaults.
    CDlgFileFilter dialog;
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("过滤"));
    EXPECT_TRUE(dialog.ExtensionRadio()->isChecked());
    EXPECT_FALSE(dialog.AllFilesRadio()->isChecked());
    EXPECT_TRUE(dialog.RecursiveBox()->isChecked());
    EXPECT_EQ(dialog.FilterCombo()->currentText(), QStringLiteral("htm;html"));
    EXPECT_TRUE(dialog.FilterCombo()->isEnabled());
    ASSERT_EQ(dialog.FilterCombo()->count(), 2);
    EXPECT_EQ(dialog.FilterCombo()->itemText(0), QStringLiteral("htm;html"));
    EXPECT_EQ(dialog.FilterCombo()->itemText(1), QStringLiteral("htm;html;asp;php;jsp"));

    dialog.AllFilesRadio()->click();
    EXPECT_FALSE(dialog.FilterCombo()->isEnabled());
    // Switching to all files disables the combo but keeps its text, so switching back restores it.
    EXPECT_EQ(dialog.FilterCombo()->currentText(), QStringLiteral("htm;html"));  // kept while disabled
    dialog.ExtensionRadio()->click();
    EXPECT_TRUE(dialog.FilterCombo()->isEnabled());
}

TEST_F(FilterDialogTest, AnExtensionListWithoutAnyExtensionIsRefused)
{
    // None of these texts has a non-blank part between semicolons: empty, only spaces, and only
    // spaces and semicolons.
    for (const char* text : {"", "   ", " ; ;; ", ";"}) {
        SCOPED_TRACE(text);
        // Reset per case so MessageIds holds just this case's warning.
        seam::test::Reset();
        CDlgFileFilter dialog;
        dialog.FilterCombo()->setEditText(QString::fromUtf8(text));
        dialog.OkButton()->click();
        // OK does not close the dialog, so the result stays Rejected, and focus goes back to the
        // combo or its line edit for correction.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);  // still open
        ASSERT_EQ(MessageIds(), std::vector<int>{210});
        EXPECT_EQ(seam::test::Messages()[0].style, seam::MbOk | seam::MbIconWarning);
        const QWidget* focus = dialog.focusWidget();
        EXPECT_TRUE(focus == dialog.FilterCombo() || focus == dialog.FilterCombo()->lineEdit());
        // A refused list stores nothing.
        EXPECT_FALSE(prefs::Contains(prefs::Key::FilterText));
    }
}

TEST_F(FilterDialogTest, OkTrimsTheListAndStoresTheThreeSettings)
{
    // Trimming only touches the ends: "  htm ; php ;  " is stored as "htm ; php ;", keeping the
    // inner spaces and the trailing semicolon. In all-files mode the text is stored untrimmed, and
    // a comma does not split extensions.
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
        AnswerFilter(c.choice);
        // RunModal runs the handler queued by AnswerFilter, which fills in the dialog and presses
        // OK.
        EXPECT_EQ(seam::RunModal(dialog), QDialog::Accepted);
        EXPECT_EQ(dialog.FilterMode(), c.choice.mode);
        EXPECT_EQ(dialog.FilterText(), QString::fromUtf8(c.stored));
        EXPECT_EQ(prefs::ReadInt(prefs::Key::FilterMode), c.choice.mode);
        EXPECT_EQ(prefs::ReadString(prefs::Key::FilterText), QString::fromUtf8(c.stored));
        EXPECT_EQ(prefs::ReadInt(prefs::Key::FilterRecursive), c.choice.recursive ? 1 : 0);
    }
}

// The first dialog confirms all files, "asp;php" and no sub-folders; the second changes mode and
// text and is cancelled; the third must show the first one's settings.
TEST_F(FilterDialogTest, ReopeningShowsTheLastConfirmedSettingsNotCancelledOnes)
{
    {
        CDlgFileFilter dialog;
        AnswerFilter({1, QStringLiteral("asp;php"), false});
        seam::RunModal(dialog);
    }
    {
        CDlgFileFilter dialog;  // changed, then cancelled
        dialog.ExtensionRadio()->click();
        dialog.FilterCombo()->setEditText(QStringLiteral("jsp"));
        dialog.CancelButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    CDlgFileFilter dialog;
    EXPECT_TRUE(dialog.AllFilesRadio()->isChecked());
    EXPECT_FALSE(dialog.RecursiveBox()->isChecked());
    EXPECT_EQ(dialog.FilterCombo()->currentText(), QStringLiteral("asp;php"));
    EXPECT_FALSE(dialog.FilterCombo()->isEnabled());
    QStringList items;
    for (int i = 0; i < dialog.FilterCombo()->count(); ++i) items << dialog.FilterCombo()->itemText(i);
    // The stored text comes first in the combo, followed by the two fixed items.
    EXPECT_EQ(items, (QStringList{QStringLiteral("asp;php"), QStringLiteral("htm;html"),
                                  QStringLiteral("htm;html;asp;php;jsp")}));
}

// A stored text equal to a fixed item ignoring case adds no extra item, yet the current text keeps
// the stored case.
TEST_F(FilterDialogTest, AStoredListEqualToAFixedItemInAnotherCaseIsNotListedTwice)
{
    prefs::WriteString(prefs::Key::FilterText, QStringLiteral("HTM;HTML"));
    CDlgFileFilter dialog;
    EXPECT_EQ(dialog.FilterCombo()->count(), 2);
    EXPECT_EQ(dialog.FilterCombo()->currentText(), QStringLiteral("HTM;HTML"));
}

TEST_F(FilterDialogTest, AnUnknownStoredModeFallsBackToTheExtensionList)
{
    // A stored mode of 5 is neither 0 nor 1, so the dialog opens on the extension list with the
    // combo enabled.
    prefs::WriteInt(prefs::Key::FilterMode, 5);
    CDlgFileFilter dialog;
    EXPECT_TRUE(dialog.ExtensionRadio()->isChecked());
    EXPECT_TRUE(dialog.FilterCombo()->isEnabled());
}

// A small site: files at the top, in a sub-folder, in a sub-sub-folder, and
// a symbolic link back to the top (a loop).
class AddFolderTest : public WizardTest {
protected:
    QTemporaryDir dir;
    CSheet* sheet = nullptr;

    void SetUp() override
    {
        WizardTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // The names probe the matching: notes_htm has no dot, x.shtml and y.xhtml end in html,
        // *.htm holds a literal asterisk, b.HTML is upper case, and .hidden is a dot folder.
        for (const char* name : {"a.htm", "b.HTML", "c.txt", "notes_htm", "x.shtml", "y.xhtml", "z.php",
                                 "*.htm", "sub/d.htm", "sub/e.txt", "sub/deep/f.html", ".hidden/g.htm"}) {
            Touch(name);
        }
        // sub/loop points back at the top folder, so a scan that followed links would never end or
        // would list files twice; a failed symlink stops the test.
        ASSERT_EQ(::symlink(dir.path().toLocal8Bit().constData(), Path("sub/loop").toLocal8Bit().constData()),
                  0);
        sheet = StartAt(CSheet::kPageAddFiles);
    }

    QString Path(const QString& relative) const { return dir.path() + QLatin1Char('/') + relative; }

    void Touch(const QString& relative) const
    {
        // Parent folders are made first so nested names such as sub/deep/f.html can be created;
        // opening WriteOnly creates an empty file.
        QDir().mkpath(QFileInfo(Path(relative)).path());
        QFile f(Path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // Returns the listed paths relative to the temporary folder as a set, so scan order does not
    // matter, and flags any path outside that folder.
    std::set<QString> Listed() const
    {
        std::set<QString> listed;
        for (int i = 0; i < sheet->Files().Count(); ++i) {
            QString p = sheet->Files().Path(i);
            EXPECT_TRUE(p.startsWith(dir.path() + QLatin1Char('/'))) << p.toStdString();
            listed.insert(p.mid(dir.path().size() + 1));
        }
        return listed;
    }

    void AddFolder(const QString& folder, const FilterChoice& choice)
    {
        // The folder for the browser and the filter answer are both queued before the action runs,
        // since it asks for the folder first and the filter second.
        seam::test::PushFolder(folder);
        AnswerFilter(choice);
        sheet->PageAddFiles()->AddFolderAction()->trigger();
    }
};

TEST_F(AddFolderTest, ScansAddTheMatchingFiles)
{
    using Set = std::set<QString>;
    // The expected sets show that matching is a case-insensitive suffix test on the file name: htm
    // takes a.htm, b.HTML's neighbour notes_htm and *.htm, while html alone misses a.htm but takes
    // x.shtml and y.xhtml. In " htm ; ;php " the blanks and the empty part are dropped, the
    // .hidden folder is scanned, sub/deep/f.html does not end in htm or php, and nothing comes in
    // twice through sub/loop. In all-files mode the text is ignored.
    const struct {
        const char* name;
        FilterChoice choice;
        Set expected;
    } cases[] = {
        {"htm;html, top folder only",
         {0, QStringLiteral("htm;html"), false},
         {"a.htm", "b.HTML", "notes_htm", "x.shtml", "y.xhtml", "*.htm"}},
        {"html alone takes no .htm", {0, QStringLiteral("html"), false}, {"b.HTML", "x.shtml", "y.xhtml"}},
        {"wildcards mean nothing", {0, QStringLiteral("*.htm"), false}, {"*.htm"}},
        {"all files, top folder only",
         {1, QStringLiteral("ignored"), false},
         {"a.htm", "b.HTML", "c.txt", "notes_htm", "x.shtml", "y.xhtml", "z.php", "*.htm"}},
        {"sub-folders too, never through the link",
         {0, QStringLiteral(" htm ; ;php "), true},
         {"a.htm", "notes_htm", "z.php", "*.htm", "sub/d.htm", ".hidden/g.htm"}},
        {"all files everywhere",
         {1, QString(), true},
         {"a.htm", "b.HTML", "c.txt", "notes_htm", "x.shtml", "y.xhtml", "z.php", "*.htm", "sub/d.htm",
          "sub/e.txt", "sub/deep/f.html", ".hidden/g.htm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, otherwise files listed by an earlier case would be skipped as already
        // listed.
        sheet->Files().Clear();
        AddFolder(dir.path(), c.choice);
        EXPECT_EQ(Listed(), c.expected);
        // The model's row count must equal the file count, showing the view was updated after the
        // scan.
        EXPECT_EQ(sheet->Files().rowCount(), sheet->Files().Count());  // the view caught up
        EXPECT_TRUE(seam::test::Messages().empty());
    }
}

TEST_F(AddFolderTest, EachSubFoldersFilesComeWhereTheSubFolderIsMet)
{
    AddFolder(dir.path(), {1, QString(), true});
    // sub/d.htm and sub/e.txt are neighbours, with sub/deep/f.html right
    // before or after them, whatever order the folder yields.
    std::vector<QString> order;
    for (int i = 0; i < sheet->Files().Count(); ++i)
        order.push_back(sheet->Files().Path(i).mid(dir.path().size() + 1));
    std::vector<int> inSub;
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        if (order[static_cast<std::size_t>(i)].startsWith(QStringLiteral("sub/"))) inSub.push_back(i);
    }
    ASSERT_EQ(inSub.size(), 3u);
    // Three sub/ entries spanning exactly two positions, such as 4, 5 and 6, means no top-level
    // file lies between them.
    EXPECT_EQ(inSub.back() - inSub.front(), 2);
}

TEST_F(AddFolderTest, AFolderWithATrailingSlashGivesTheSamePaths)
{
    // A trailing slash on the folder gives the same paths, with no doubled slash.
    AddFolder(dir.path() + QLatin1Char('/'), {0, QStringLiteral("php"), false});
    ASSERT_EQ(sheet->Files().Count(), 1);
    EXPECT_EQ(sheet->Files().Path(0), Path(QStringLiteral("z.php")));
}

TEST_F(AddFolderTest, FilesAlreadyListedAreSkippedWithoutAMessage)
{
    // The already listed a.htm keeps row 0, is not added again, and, unlike duplicates from the
    // open-file dialog, raises no message 201.
    sheet->Files().AddUnique(Path(QStringLiteral("a.htm")));
    AddFolder(dir.path(), {0, QStringLiteral("htm"), false});
    EXPECT_EQ(Listed(), (std::set<QString>{"a.htm", "notes_htm", "*.htm"}));
    EXPECT_EQ(sheet->Files().Path(0), Path(QStringLiteral("a.htm")));
    EXPECT_TRUE(seam::test::Messages().empty());
}

TEST_F(AddFolderTest, CancellingTheBrowserOrTheFilterAddsNothing)
{
    // An empty folder stands for a cancelled browser, and then no filter dialog is opened.
    seam::test::PushFolder(QString());  // browser cancelled
    sheet->PageAddFiles()->AddFolderAction()->trigger();
    EXPECT_TRUE(seam::test::ModalDialogs().empty());  // no filter dialog then

    seam::test::PushFolder(dir.path());  // filter dialog cancelled (no answer queued)
    sheet->PageAddFiles()->AddFolderAction()->trigger();
    // The filter dialog was shown once; with no handler it ends cancelled, adds no files and
    // stores no filter text.
    EXPECT_EQ(seam::test::ModalDialogs().size(), 1u);
    EXPECT_EQ(sheet->Files().Count(), 0);
    EXPECT_FALSE(prefs::Contains(prefs::Key::FilterText));
}

TEST_F(AddFolderTest, AFolderThatCannotBeReadAddsNothingAndSaysNothing)
{
    // A folder that does not exist yields no files and no warning.
    AddFolder(Path(QStringLiteral("missing")), {1, QString(), true});
    EXPECT_EQ(sheet->Files().Count(), 0);
    EXPECT_TRUE(seam::test::Messages().empty());
}

}  // namespace
