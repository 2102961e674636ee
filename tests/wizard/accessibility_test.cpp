// The wizard as a screen reader meets it, through Qt's accessibility
// interfaces: every control a user can reach has a name and the role of
// what it does, on every page and in every dialog, in both languages; Tab
// goes in reading order; a list entered from the keyboard has a selected
// row; the run does not move the focus once per file and its end is said.
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <set>

#include "support/fixture_site.h"
#include "support/lockstep.h"
#include "support/lookup.h"
#include "support/wizard_driver.h"
#include "wizard/app_setup.h"
#include "wizard/dialogs/dlg_browse_folder.h"
#include "wizard/dialogs/dlg_file_filter.h"
#include "wizard/dialogs/dlg_file_list.h"
#include "wizard/dialogs/dlg_preview.h"
#include "wizard/dialogs/dlg_runs.h"
#include "wizard/modal_seam.h"
#include "wizard/pages/page_add_files.h"
#include "wizard/pages/page_convert.h"
#include "wizard/pages/page_copy_support_files.h"
#include "wizard/pages/page_finished.h"
#include "wizard/widgets/accessible.h"
#include "wizard/widgets/file_list_model.h"
#include "wizard/widgets/list_ctrl_main.h"
#include "wizard/widgets/static_label.h"

namespace {

using driver::ClickNext;

QString Who(const QWidget* widget)
{
    return QString::fromUtf8(widget->metaObject()->className()) + QLatin1Char(' ') + widget->objectName();
}

// The roles a control may be announced in, by what it does; empty: any
// role that is not plain text or a bare pane.
std::set<QAccessible::Role> RolesFor(const QWidget* widget)
{
    using R = QAccessible::Role;
    if (qobject_cast<const QRadioButton*>(widget)) return {R::RadioButton};
    if (qobject_cast<const QCheckBox*>(widget)) return {R::CheckBox};
    if (qobject_cast<const QPushButton*>(widget)) return {R::Button, R::ButtonMenu};
    if (qobject_cast<const CStaticLink*>(widget)) return {R::Link, R::Button};
    if (qobject_cast<const QAbstractItemView*>(widget)) return {R::List, R::Tree, R::Table};
    if (qobject_cast<const QComboBox*>(widget)) return {R::ComboBox};
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget))
        return {R::EditableText};
    if (qobject_cast<const QProgressBar*>(widget)) return {R::ProgressBar};
    return {};
}

bool Interactive(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QProgressBar*>(widget);
}

void CheckControl(QWidget* widget, QAccessibleInterface* iface, QStringList& faults)
{
    const QString name = iface->text(QAccessible::Name).trimmed();
    if (name.isEmpty()) faults << Who(widget) + QStringLiteral(": no name");
    if (name.contains(QLatin1Char('&'))) faults << Who(widget) + QStringLiteral(": its access key in its name");
    const std::set<QAccessible::Role> roles = RolesFor(widget);
    const QAccessible::Role role = iface->role();
    const bool wrong = roles.empty() ? (role == QAccessible::StaticText || role == QAccessible::Client ||
                                        role == QAccessible::Pane || role == QAccessible::NoRole)
                                     : !roles.count(role);
    if (wrong) faults << Who(widget) + QStringLiteral(": role %1").arg(static_cast<int>(role));
    if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
        QAccessibleValueInterface* value = iface->valueInterface();
        if (!value || value->currentValue().toInt() != bar->value())
            faults << Who(widget) + QStringLiteral(": no value");
    }
    if (role == QAccessible::Link && !iface->actionInterface()->actionNames().contains(
                                         QAccessibleActionInterface::pressAction()))
        faults << Who(widget) + QStringLiteral(": a link that cannot be pressed");
}

// Walks the accessible tree from a window: every shown control a user
// reaches is checked; the rows of lists are the view's own business.
void Walk(QAccessibleInterface* iface, QStringList& faults, std::set<QWidget*>& seen)
{
    if (!iface || !iface->isValid() || iface->state().invisible) return;
    auto* widget = qobject_cast<QWidget*>(iface->object());
    if (widget && !widget->isVisible()) return;
    if (widget && Interactive(widget) && widget->isEnabled()) {
        CheckControl(widget, iface, faults);
        seen.insert(widget);
    }
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit()) {
        CheckControl(combo->lineEdit(), QAccessible::queryAccessibleInterface(combo->lineEdit()), faults);
        seen.insert(combo->lineEdit());
    }
    const QAccessible::Role role = iface->role();
    if (role == QAccessible::List || role == QAccessible::Tree || role == QAccessible::Table ||
        role == QAccessible::ComboBox)
        return;
    for (int i = 0; i < iface->childCount(); ++i) Walk(iface->child(i), faults, seen);
}

// The faults of a shown window, and every reachable control the walk missed.
QStringList Faults(QWidget* window)
{
    QStringList faults;
    std::set<QWidget*> seen;
    Walk(QAccessible::queryAccessibleInterface(window), faults, seen);
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
            !RolesFor(widget).empty() && !seen.count(widget) &&
            !qobject_cast<QComboBox*>(widget->parentWidget()) && !widget->inherits("QComboBoxListView"))
            faults << Who(widget) + QStringLiteral(": not in the accessible tree");
    return faults;
}

// The shown controls the page's Tab chain visits, in Tab order.
std::vector<QWidget*> TabChain(QWidget* page)
{
    std::vector<QWidget*> chain;
    QWidget* start = page;
    for (QWidget* w = start->nextInFocusChain(); w && w != start; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w) || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (qobject_cast<QRadioButton*>(w) && !static_cast<QRadioButton*>(w)->isChecked()) continue;
        chain.push_back(w);
    }
    return chain;
}

// Out of reading order: a control Tab reaches after one that stands below it
// (or on the same line, to its right).
QStringList OutOfReadingOrder(QWidget* page)
{
    QStringList faults;
    const std::vector<QWidget*> chain = TabChain(page);
    for (std::size_t i = 1; i < chain.size(); ++i) {
        const QRect before(chain[i - 1]->mapTo(page, QPoint(0, 0)), chain[i - 1]->size());
        const QRect after(chain[i]->mapTo(page, QPoint(0, 0)), chain[i]->size());
        const bool sameLine = after.top() < before.bottom() && before.top() < after.bottom();
        const bool backwards = sameLine ? after.left() < before.left() : after.top() < before.top();
        if (backwards) faults << Who(chain[i - 1]) + QStringLiteral(" -> ") + Who(chain[i]);
    }
    return faults;
}

class AccessibilityTest : public driver::WizardTest {
protected:
    void TearDown() override
    {
        CloseWizard();
        wizard::ApplyLanguage(texts::Language::Chinese);
        WizardTest::TearDown();
    }

    // Checks the page shown now.
    void CheckPage(CSheet* sheet)
    {
        SCOPED_TRACE(sheet->currentId());
        QApplication::processEvents();
        const QStringList faults = Faults(sheet);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        const QStringList order = OutOfReadingOrder(sheet->currentPage());
        EXPECT_TRUE(order.isEmpty()) << order.join(QLatin1Char('\n')).toStdString();
    }
};

TEST_F(AccessibilityTest, EveryPageAndDialogNamesEveryControlInItsRoleInBothLanguages)
{
    for (const texts::Language language : {texts::Language::Chinese, texts::Language::English}) {
        SCOPED_TRACE(language == texts::Language::English ? "English" : "Chinese");
        wizard::ApplyLanguage(language);
        fixture::Site site;
        CSheet* sheet = StartWizard(site);
        CheckPage(sheet);
        ClickNext(sheet);
        CheckPage(sheet);
        seam::test::PushFileNames({site.Path("site/index.htm"), site.Path("site/news/today.htm")});
        lookup::Child<QCheckBox>(sheet->currentPage(), "acknowledgeBox")->setChecked(true);
        ClickNext(sheet);
        lookup::Child<QAction>(sheet->PageAddFiles(), "addFilesAction")->trigger();
        sheet->PageAddFiles()->FileList()->SelectOnly(0);
        CheckPage(sheet);
        ClickNext(sheet);
        CheckPage(sheet);
        ClickNext(sheet);
        ASSERT_TRUE(WaitForRun());
        CheckPage(sheet);
        ClickNext(sheet);
        ASSERT_EQ(sheet->currentId(), CSheet::kPageCopySupportFiles);
        CheckPage(sheet);
        lookup::Child<QRadioButton>(sheet->currentPage(), "copyLaterRadio")->setChecked(true);
        ClickNext(sheet);
        ASSERT_EQ(sheet->currentId(), CSheet::kPageFinished);
        CheckPage(sheet);

        // Six links, six names.
        QStringList linkNames;
        for (int row = 0; row < CPageFinished::kRowCount; ++row)
            linkNames << QAccessible::queryAccessibleInterface(
                             lookup::Page<CPageFinished>(sheet)->Link(static_cast<CPageFinished::Row>(row)))
                             ->text(QAccessible::Name);
        linkNames.removeDuplicates();
        EXPECT_EQ(linkNames.size(), CPageFinished::kRowCount) << linkNames.join(QLatin1Char('|')).toStdString();

        {
        CDlgFileFilter filter(sheet);
        CDlgFileList list(sheet);
        list.paths() = {site.Bytes("site/index.htm")};
        list.EnableBackupPreview(0);
        seam::test::PushDialogHandler([](QDialog&) { return QDialog::Rejected; });
        list.Run();
        CDlgPreview preview(sheet);
        preview.ShowConversion(site.Bytes("site/index.htm"), sheet->State().EngineOptions(), 0);
        CDlgBrowseFolder browse(site.root(), sheet);
        CDlgRuns runs(sheet);
        for (QDialog* dialog : std::initializer_list<QDialog*>{&filter, &list, &preview, &browse, &runs}) {
            SCOPED_TRACE(dialog->metaObject()->className());
            dialog->show();
            QApplication::processEvents();
            const QStringList faults = Faults(dialog);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
            dialog->hide();
        }
        }  // the dialogs go before their wizard
        CloseWizard();
    }
}

TEST_F(AccessibilityTest, LabelsNameTheirControlsWithoutTheirAccessKeys)
{
    struct Case {
        const char* text;
        const char* name;
    };
    for (const Case& c : {Case{"点击“添加”按钮选择要转换的 HTML 页面(&H):", "点击“添加”按钮选择要转换的 HTML 页面"},
                          Case{"&Pages to convert:", "Pages to convert"},
                          Case{"页面编码(&E)：", "页面编码"}, Case{"Save && &quit", "Save & quit"},
                          Case{"查看文件(&V)", "查看文件"}})
        EXPECT_EQ(a11y::NameOfLabel(QString::fromUtf8(c.text)), QString::fromUtf8(c.name)) << c.text;
}

// Tab into a list, or its access key, leaves a current row that is selected:
// Delete, Remove and Preview act at once.
TEST_F(AccessibilityTest, AListEnteredFromTheKeyboardHasASelectedRow)
{
    CSheet* sheet = StartAt(CSheet::kPageAddFiles);
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    seam::test::PushFileNames({QStringLiteral("/tmp/a.htm"), QStringLiteral("/tmp/b.htm")});
    lookup::Child<QAction>(sheet->PageAddFiles(), "addFilesAction")->trigger();
    CListCtrlMain* list = sheet->PageAddFiles()->FileList();
    list->clearSelection();
    lookup::Child<QPushButton>(sheet->PageAddFiles(), "addButton")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_H, Qt::AltModifier);  // the label's access key
    ASSERT_TRUE(list->hasFocus());
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{0});
    EXPECT_TRUE(lookup::Child<QPushButton>(sheet->PageAddFiles(), "removeButton")->isEnabled());
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(sheet->State().Files().Count(), 1);
}

// The finished page's folders take the focus and scroll from the keyboard.
TEST_F(AccessibilityTest, TheFoldersLeftCanBeReadToTheEndByKeyboard)
{
    fixture::Site site;
    CSheet* sheet = RunWizard(site, {site.Path("site/index.htm"), site.Path("site/news/today.htm")});
    ClickNext(sheet);
    lookup::Child<QRadioButton>(sheet->currentPage(), "copyLaterRadio")->setChecked(true);
    sheet->State().supportFolders.resize(12, "/tmp/more/");  // more than the list shows at once
    ClickNext(sheet);
    ASSERT_EQ(sheet->currentId(), CSheet::kPageFinished);
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    QListWidget* folders = lookup::Child<QListWidget>(sheet->currentPage(), "foldersLeft");
    ASSERT_EQ(folders->count(), 12);
    QWidget* focus = QApplication::focusWidget();
    for (int i = 0; i < 20 && focus != folders; ++i) {
        QTest::keyClick(focus, Qt::Key_Tab);
        focus = QApplication::focusWidget();
    }
    ASSERT_EQ(focus, folders) << "Tab reaches the list";
    EXPECT_EQ(folders->currentRow(), 0);
    for (int i = 0; i < 11; ++i) QTest::keyClick(folders, Qt::Key_Down);
    EXPECT_EQ(folders->currentRow(), 11);
    EXPECT_TRUE(folders->viewport()->rect().intersects(folders->visualItemRect(folders->item(11))));
}

// During the run the list follows the file at hand without making it the
// current entry (Qt tells a screen reader of every current entry of a
// focused list: it would read every name); the end is said by Next, which
// takes the focus.
TEST_F(AccessibilityTest, TheRunMovesNoFocusPerFileAndItsEndIsSaid)
{
    fixture::Site site;
    const QStringList pages = site.WritePages("p", 30, fixture::PlainPage());
    CSheet* sheet = StartWizard(site);
    sheet->State().jobs = 1;
    lockstep::Pace(lookup::Page<CPageConvert>(sheet));  // a file at a time, each one shown
    AddFilesThroughDialog(pages);
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
    CListCtrlMain* list = lookup::Page<CPageConvert>(sheet)->FileList();
    std::set<int> currents;
    std::set<int> followed;
    QStringList duringRun;
    QObject::connect(lookup::Page<CPageConvert>(sheet), &CPageConvert::FileStarted, sheet, [&](int row) {
        if (row == 0) list->setFocus(Qt::TabFocusReason);  // the user looks at it
        // While the bar is shown: it is named and carries its value.
        if (row == 3) duringRun = Faults(sheet);
        currents.insert(list->currentIndex().row());
        const std::vector<int> selected = list->SelectedRows();
        if (selected.size() == 1) followed.insert(selected.front());
    });
    GoToConvertPage();
    ASSERT_TRUE(WaitForRun());
    EXPECT_TRUE(duringRun.isEmpty()) << duringRun.join(QLatin1Char('\n')).toStdString();
    EXPECT_LE(currents.size(), 1U) << "the current entry moved with the files";
    EXPECT_GT(followed.size(), 5U) << "the list follows the run for the eye";
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{29});
    EXPECT_EQ(list->currentIndex().row(), 29) << "once the run is over, the last entry is current";

    QAbstractButton* next = sheet->button(QWizard::NextButton);
    const QString note = lookup::Child<QLabel>(sheet->currentPage(), "doneNote")->text();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(next)->text(QAccessible::Description), note);
    EXPECT_EQ(QApplication::focusWidget(), next) << "the focus left the list for Next, which says the end";
    ClickNext(sheet);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(next)->text(QAccessible::Description).isEmpty());
}

}  // namespace
