// The wizard from the keyboard: Enter goes on (never into a dialog the focus
// happened to land on), every control a user reaches has an access key and
// no two on a page share one, in both languages, over the real forms.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <map>

#include "core/support_files.h"
#include "support/fixture_site.h"
#include "support/lookup.h"
#include "support/wizard_driver.h"
#include "wizard/app_setup.h"
#include "wizard/dialogs/dlg_file_filter.h"
#include "wizard/dialogs/dlg_file_list.h"
#include "wizard/dialogs/dlg_preview.h"
#include "wizard/modal_seam.h"
#include "wizard/pages/page_add_files.h"
#include "wizard/pages/page_copy_support_files.h"
#include "wizard/pages/page_finished.h"
#include "wizard/pages/page_settings.h"
#include "wizard/preferences.h"
#include "wizard/widgets/file_list_model.h"
#include "wizard/widgets/list_ctrl_main.h"
#include "wizard/widgets/static_label.h"

namespace {

using driver::ClickNext;
using texts::TextId;

// The letter of a text's access key ("&B" in "< 上一步(&B)"); null for none.
QChar AccessKey(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

// The access keys of one window's part: who holds each letter, and the
// controls a user reaches that have none.
struct Keys {
    std::map<QChar, QStringList> holders;
    QStringList without;

    void Add(const QString& text, const QString& who, bool required = true)
    {
        const QChar key = AccessKey(text);
        if (!key.isNull())
            holders[key].append(who);
        else if (required)
            without.append(who);
    }
    QStringList Shared() const
    {
        QStringList shared;
        for (const auto& [key, who] : holders)
            if (who.size() > 1)
                shared.append(QString(key) + QStringLiteral(": ") + who.join(QStringLiteral(", ")));
        return shared;
    }
};

// Walks the controls below root: buttons, boxes, links and lists, each
// with its own key or a label's that names it as its buddy.
void CollectControls(QWidget* root, Keys& keys)
{
    std::map<QWidget*, QString> labelled;
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->buddy() && label->buddy() != label) labelled[label->buddy()] = label->text();
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (widget->focusPolicy() == Qt::NoFocus) continue;
        const QString who = widget->objectName().isEmpty()
                                ? QString::fromUtf8(widget->metaObject()->className())
                                : widget->objectName();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // OK and Cancel of a dialog have Enter and Escape.
            if (button->objectName() == QLatin1String("okButton") ||
                button->objectName() == QLatin1String("cancelButton"))
                continue;
            keys.Add(button->text(), who + QStringLiteral(" \"") + button->text() + QLatin1Char('"'));
        } else if (auto* link = qobject_cast<CStaticLink*>(widget)) {
            const QString text = labelled.count(link) ? labelled[link] : link->text();
            keys.Add(text, who + QStringLiteral(" \"") + text + QLatin1Char('"'));
        } else if (qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractItemView*>(widget)) {
            if (qobject_cast<QComboBox*>(widget->parentWidget())) continue;  // the combo's own list
            // A list that is only read, with no label (the run's, the notice's text), is no control.
            if (!labelled.count(widget)) {
                keys.without.append(who);
                continue;
            }
            keys.Add(labelled[widget], who + QStringLiteral(" \"") + labelled[widget] + QLatin1Char('"'));
        }
    }
}

class KeyboardTest : public driver::WizardTest {
protected:
    void TearDown() override
    {
        CloseWizard();
        wizard::ApplyLanguage(texts::Language::Chinese);
        WizardTest::TearDown();
    }
};

TEST_F(KeyboardTest, EveryPageHasOneAccessKeyPerControlInBothLanguages)
{
    for (const texts::Language language : {texts::Language::Chinese, texts::Language::English}) {
        SCOPED_TRACE(language == texts::Language::English ? "English" : "Chinese");
        wizard::ApplyLanguage(language);
        // Up to the settings page: the add-files page holds the file list by then.
        CSheet* sheet = StartAt(CSheet::kPageSettings);
        lookup::Child<QPushButton>(lookup::Page<CPageFinished>(sheet), "undoRunButton")->setVisible(true);
        for (int id : sheet->pageIds()) {
            SCOPED_TRACE(id);
            Keys keys;
            CollectControls(sheet->page(id), keys);
            keys.Add(sheet->buttonText(QWizard::BackButton), QStringLiteral("Back"));
            if (id == CSheet::kPageFinished)
                keys.Add(sheet->buttonText(QWizard::FinishButton), QStringLiteral("Finish"));
            else
                keys.Add(sheet->buttonText(QWizard::NextButton), QStringLiteral("Next"));
            EXPECT_TRUE(keys.Shared().isEmpty()) << keys.Shared().join(QLatin1Char('\n')).toStdString();
            // Only lists that are read, never acted on, go without: the run's list, the
            // notice and the folders left without their runtime files.
            QStringList without = keys.without;
            without.removeAll(QStringLiteral("noticeEdit"));
            without.removeAll(QStringLiteral("foldersLeft"));
            if (id == CSheet::kPageConvert) without.clear();
            EXPECT_TRUE(without.isEmpty()) << without.join(QLatin1Char('\n')).toStdString();
        }
        // The check box lets Back keep its B.
        EXPECT_EQ(
            AccessKey(lookup::Child<QCheckBox>(lookup::Page<CPageSettings>(sheet), "backupBox")->text()),
            QLatin1Char('K'));
        EXPECT_EQ(AccessKey(sheet->buttonText(QWizard::BackButton)), QLatin1Char('B'));

        CDlgFileFilter filter;
        CDlgFileList list;
        list.EnableBackupPreview(0);
        CDlgPreview preview;
        for (QWidget* dialog : std::initializer_list<QWidget*>{&filter, &list, &preview}) {
            SCOPED_TRACE(dialog->metaObject()->className());
            Keys keys;
            CollectControls(dialog, keys);
            EXPECT_TRUE(keys.Shared().isEmpty()) << keys.Shared().join(QLatin1Char('\n')).toStdString();
            QStringList buttonsWithout;
            for (const QString& who : keys.without)
                if (!who.contains(QLatin1String("List")) && !who.contains(QLatin1String("Combo")) &&
                    !who.contains(QLatin1String("View")))
                    buttonsWithout.append(who);
            EXPECT_TRUE(buttonsWithout.isEmpty()) << buttonsWithout.join(QLatin1Char('\n')).toStdString();
        }
        CloseWizard();
    }
}

TEST_F(KeyboardTest, TheAccessKeyOfTheCheckBoxTicksItAndBackStillGoesBack)
{
    CSheet* sheet = StartAt(CSheet::kPageSettings);
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet, 5000));
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet, key, Qt::AltModifier);
        QTest::qWait(300);  // the button's click is animated
    };
    QCheckBox* backup = lookup::Child<QCheckBox>(lookup::Page<CPageSettings>(sheet), "backupBox");
    ASSERT_TRUE(backup->isChecked());
    press(Qt::Key_K);
    EXPECT_FALSE(backup->isChecked());
    EXPECT_EQ(sheet->currentId(), CSheet::kPageSettings);
    press(Qt::Key_B);
    EXPECT_EQ(sheet->currentId(), CSheet::kPageAddFiles);
}

TEST_F(KeyboardTest, DeleteRemovesTheSelectedEntries)
{
    CSheet* sheet = StartAt(CSheet::kPageAddFiles);
    FileListModel& files = sheet->State().Files();
    for (const char* path : {"/site/a.htm", "/site/b.htm", "/site/c.htm"}) files.Add(path);
    CListCtrlMain& list = *sheet->PageAddFiles()->FileList();
    list.SelectOnly(1);
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Delete);
    ASSERT_EQ(files.Count(), 2);
    EXPECT_EQ(files.Path(0), "/site/a.htm");
    EXPECT_EQ(files.Path(1), "/site/c.htm");
    // Nothing selected: Delete does nothing.
    list.clearSelection();
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(files.Count(), 2);
}

// From the end of the run: Enter to the copy page, Enter copies, Enter finishes.
TEST_F(KeyboardTest, EnterEnterEnterFromTheRunToTheEndCopiesTheRuntimeFiles)
{
    fixture::Site site;
    CSheet* sheet = RunWizard(site, {site.Path("site/index.htm")});
    ASSERT_EQ(sheet->currentId(), CSheet::kPageConvert);
    const auto enter = [&] {
        QWidget* focused = sheet->focusWidget();
        QTest::keyClick(focused ? focused : sheet, Qt::Key_Return);
    };
    enter();
    ASSERT_EQ(sheet->currentId(), CSheet::kPageCopySupportFiles);
    EXPECT_EQ(qobject_cast<CStaticLink*>(sheet->focusWidget()), nullptr);
    enter();
    // The copy runs on a thread of its own; the page moves on when it ends.
    ASSERT_TRUE(QTest::qWaitFor([sheet] { return sheet->currentId() == CSheet::kPageFinished; }, 60000));
    EXPECT_TRUE(seam::test::ModalDialogs().empty());
    EXPECT_EQ(qobject_cast<CStaticLink*>(sheet->focusWidget()), nullptr);
    for (const char* name : core::SupportFileNames)
        EXPECT_TRUE(QFile::exists(site.Path("site/") + QLatin1String(name))) << name;
    enter();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_TRUE(seam::test::ModalDialogs().empty());
}

// Leaving after the run and before the copy asks first, naming the folders
// still without their runtime files; "否" keeps the wizard open.
TEST_F(KeyboardTest, LeavingBeforeTheCopyAsksFirst)
{
    const struct {
        const char* how;
        bool onCopyPage;
        std::function<void(CSheet*)> leave;
    } ways[] = {
        {"Cancel after the run", false, [](CSheet* s) { s->button(QWizard::CancelButton)->click(); }},
        {"Escape on the copy page", true, [](CSheet* s) { QTest::keyClick(s, Qt::Key_Escape); }},
        {"the close box on the copy page", true, [](CSheet* s) { s->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        seam::test::Reset();
        fixture::Site site;
        CSheet* sheet = RunWizard(site, {site.Path("site/index.htm"), site.Path("site/news/today.htm")});
        if (way.onCopyPage) ClickNext(sheet);
        seam::test::PushAnswer(QMessageBox::No);
        way.leave(sheet);
        ASSERT_EQ(driver::AskedIds(), std::vector<TextId>{TextId::ConfirmQuitBeforeCopy});
        const auto& asked = seam::test::Messages().back();
        EXPECT_TRUE(asked.text.contains(QStringLiteral(": 2 ")) || asked.text.contains(QStringLiteral(" 2 ")))
            << asked.text.toStdString();
        EXPECT_TRUE(sheet->isVisible());
        seam::test::PushAnswer(QMessageBox::Yes);
        way.leave(sheet);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(sheet->result(), QDialog::Rejected);
        for (const char* name : core::SupportFileNames)
            EXPECT_FALSE(QFile::exists(site.Path("site/") + QLatin1String(name))) << name;
        CloseWizard();
    }

    // Before any page was converted, and once the files are copied, nothing is asked.
    seam::test::Reset();
    StartAt(CSheet::kPageAddFiles)->button(QWizard::CancelButton)->click();
    EXPECT_TRUE(seam::test::Messages().empty());
}

TEST_F(KeyboardTest, AfterNoOnTheCopyPageTheFinishedPageListsTheFoldersLeft)
{
    fixture::Site site;
    CSheet* sheet = RunWizard(site, {site.Path("site/index.htm"), site.Path("site/news/today.htm")});
    ClickNext(sheet);
    ASSERT_EQ(sheet->currentId(), CSheet::kPageCopySupportFiles);
    lookup::Child<QRadioButton>(lookup::Page<CPageCopySupportFiles>(sheet), "copyLaterRadio")
        ->setChecked(true);
    ClickNext(sheet);
    ASSERT_EQ(sheet->currentId(), CSheet::kPageFinished);
    QListWidget* folders = lookup::Child<QListWidget>(lookup::Page<CPageFinished>(sheet), "foldersLeft");
    ASSERT_TRUE(folders->isVisible());
    ASSERT_EQ(folders->count(), 2);
    EXPECT_TRUE(folders->item(0)->text().startsWith(site.Path("site")));
    EXPECT_TRUE(folders->item(1)->text().contains(QLatin1String("menu")));
}

}  // namespace
