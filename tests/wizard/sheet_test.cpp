// The wizard as QWizard runs it: page order and titles, the buttons each page
// gets (Back never on the notice page), Enter and Escape, one fixed size,
// cancelling, and the options read at start and stored at the end.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTest>
#include <QWizardPage>
#include <functional>

#include "core/support_files.h"
#include "support/lookup.h"
#include "support/wizard_driver.h"
#include "wizard/modal_seam.h"
#include "wizard/pages/page_add_files.h"
#include "wizard/pages/page_import_info.h"
#include "wizard/pages/page_settings.h"
#include "wizard/pages/page_welcome.h"
#include "wizard/preferences.h"
#include "wizard/widgets/file_list_model.h"
#include "wizard/widgets/list_ctrl_main.h"
#include "wizard/widgets/static_label.h"

namespace {

using driver::ClickNext;
using driver::ForwardButton;

// Each member is true only when the button is both shown and enabled, which is what a user can
// press.
struct ButtonState {
    bool back;
    bool next;
};

// Next is read from the driver's ForwardButton rather than from QWizard::NextButton.
ButtonState Buttons(CSheet* sheet)
{
    QAbstractButton* back = sheet->button(QWizard::BackButton);
    QAbstractButton* next = ForwardButton(sheet);
    return {back->isVisible() && back->isEnabled(), next->isVisible() && next->isEnabled()};
}

// Adds nothing to the wizard driver's fixture; tests open the sheet with Start or StartAt.
class SheetTest : public driver::WizardTest {};

// The seven pages take ids 0 to 6 in wizard order; the welcome page alone has an empty title and
// no subtitle.
TEST_F(SheetTest, PagesComeInWizardOrderWithTheirHeaderTitles)
{
    CSheet* sheet = Start();
    const struct {
        int id;
        const char* title;
    } pages[] = {
        {CSheet::kPageWelcome, ""},
        {CSheet::kPageImportInfo, "通知信息"},
        {CSheet::kPageAddFiles, "选择要转换的 HTML 页面"},
        {CSheet::kPageSettings, "查看/更改设置"},
        {CSheet::kPageConvert, "转换文件"},
        {CSheet::kPageCopySupportFiles, "复制支持文件"},
        {CSheet::kPageFinished, "已完成"},
    };
    EXPECT_EQ(sheet->pageIds(), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    for (const auto& p : pages) {
        SCOPED_TRACE(p.id);
        ASSERT_NE(sheet->Page(p.id), nullptr);
        EXPECT_EQ(sheet->Page(p.id)->title(), QString::fromUtf8(p.title));
        // The header band: drawn for a page with a subtitle.
        EXPECT_EQ(!sheet->Page(p.id)->subTitle().isEmpty(), p.id != CSheet::kPageWelcome);
    }
    EXPECT_EQ(sheet->windowTitle(), QString::fromUtf8("Veltrix 转换向导"));
    EXPECT_EQ(sheet->currentId(), CSheet::kPageWelcome);
    // The finished page is the one that ends the wizard.
    EXPECT_TRUE(sheet->Page(CSheet::kPageFinished)->isFinalPage());
}

TEST_F(SheetTest, ButtonsReadInChineseAndThereIsNoHelp)
{
    CSheet* sheet = Start();
    const QString next = QString::fromUtf8("下一步(&N) >");
    EXPECT_EQ(sheet->buttonText(QWizard::BackButton), QString::fromUtf8("< 上一步(&B)"));
    EXPECT_EQ(sheet->buttonText(QWizard::NextButton), next);
    // The commit button carries Next's text, so a commit page's forward button reads the same.
    EXPECT_EQ(sheet->buttonText(QWizard::CommitButton), next);
    EXPECT_EQ(sheet->buttonText(QWizard::FinishButton), QString::fromUtf8("完成(&F)"));
    EXPECT_EQ(sheet->buttonText(QWizard::CancelButton), QString::fromUtf8("取消"));
    EXPECT_EQ(ForwardButton(sheet)->text(), next);
    EXPECT_FALSE(sheet->testOption(QWizard::HaveHelpButton));
    // With no help button F1 does nothing: the wizard stays open on the welcome page.
    QTest::keyClick(sheet, Qt::Key_F1);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->currentId(), CSheet::kPageWelcome);
}

// On the notice page Back is never offered and Next waits for the acknowledgement box; leaving and
// coming back keeps the tick.
TEST_F(SheetTest, NoticeMustBeAcknowledgedAndNeverOffersBack)
{
    CSheet* sheet = Start();
    EXPECT_FALSE(Buttons(sheet).back);
    EXPECT_TRUE(Buttons(sheet).next);
    EXPECT_FALSE(sheet->button(QWizard::FinishButton)->isVisible());

    ClickNext(sheet);
    ASSERT_EQ(sheet->currentId(), CSheet::kPageImportInfo);
    QCheckBox* box = lookup::Child<QCheckBox>(lookup::Page<CPageImportInfo>(sheet), "acknowledgeBox");
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(Buttons(sheet).back);
    EXPECT_FALSE(Buttons(sheet).next);
    ClickNext(sheet);  // disabled: nothing happens
    EXPECT_EQ(sheet->currentId(), CSheet::kPageImportInfo);

    // A real mouse click, 6 pixels in from the left at half height, ticks the box.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(Buttons(sheet).next);
    EXPECT_FALSE(Buttons(sheet).back);
    // Unticking turns Next off again; the second click ticks it back so the wizard can go on.
    box->click();
    EXPECT_FALSE(Buttons(sheet).next);
    box->click();

    ClickNext(sheet);
    ASSERT_EQ(sheet->currentId(), CSheet::kPageAddFiles);
    EXPECT_TRUE(Buttons(sheet).back);
    EXPECT_TRUE(Buttons(sheet).next);

    // Back from the add-files page: the box is still ticked, Next enabled,
    // and Back stays off although the wizard has a page to go back to.
    sheet->button(QWizard::BackButton)->click();
    ASSERT_EQ(sheet->currentId(), CSheet::kPageImportInfo);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(Buttons(sheet).next);
    EXPECT_FALSE(Buttons(sheet).back);
    // The notice text starts with its first point.
    EXPECT_TRUE(lookup::Child<QPlainTextEdit>(lookup::Page<CPageImportInfo>(sheet), "noticeEdit")
                    ->toPlainText()
                    .startsWith(QString::fromUtf8("注意:\n   * 7.*")));
}

// completeChanged makes QWizard work out Back and Next afresh; Back must stay off both on first
// arrival and after coming back from the next page.
TEST_F(SheetTest, QWizardRecomputingItsButtonsKeepsBackOffOnTheNotice)
{
    CSheet* sheet = StartAt(CSheet::kPageImportInfo);
    QWizardPage* page = sheet->Page(CSheet::kPageImportInfo);
    emit page->completeChanged();  // QWizard recomputes Back/Next here
    EXPECT_FALSE(Buttons(sheet).next);
    EXPECT_FALSE(Buttons(sheet).back);

    lookup::Child<QCheckBox>(lookup::Page<CPageImportInfo>(sheet), "acknowledgeBox")->setChecked(true);
    ClickNext(sheet);
    sheet->button(QWizard::BackButton)->click();
    emit page->completeChanged();
    EXPECT_FALSE(Buttons(sheet).back);
    EXPECT_TRUE(Buttons(sheet).next);
}

// Return acts as Next: it leaves the welcome page, does nothing while the notice's Next is
// disabled, and goes on once the box is ticked.
TEST_F(SheetTest, EnterPressesNextOnlyWhileItIsEnabled)
{
    CSheet* sheet = Start();
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_EQ(sheet->currentId(), CSheet::kPageImportInfo);
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(sheet->currentId(), CSheet::kPageImportInfo);
    // Space on the focused box ticks it, Enter then goes on.
    QCheckBox* box = lookup::Child<QCheckBox>(lookup::Page<CPageImportInfo>(sheet), "acknowledgeBox");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    ASSERT_TRUE(box->isChecked());
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(sheet->currentId(), CSheet::kPageAddFiles);
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(SheetTest, AddFilesAndSettingsOfferBackAndNext)
{
    CSheet* sheet = StartAt(CSheet::kPageSettings);
    EXPECT_TRUE(Buttons(sheet).back);
    EXPECT_TRUE(Buttons(sheet).next);
    sheet->button(QWizard::BackButton)->click();
    EXPECT_EQ(sheet->currentId(), CSheet::kPageAddFiles);
    EXPECT_TRUE(Buttons(sheet).back);
    EXPECT_TRUE(Buttons(sheet).next);
}

// Walks from welcome to settings, checking that size, minimum and maximum are all kSize on each
// page.
TEST_F(SheetTest, OneFixedSizeOnEveryPage)
{
    CSheet* sheet = Start();
    for (int id = CSheet::kPageWelcome; id <= CSheet::kPageSettings; ++id) {
        SCOPED_TRACE(id);
        ASSERT_EQ(sheet->currentId(), id);
        EXPECT_EQ(sheet->size(), CSheet::kSize);
        EXPECT_EQ(sheet->minimumSize(), CSheet::kSize);
        EXPECT_EQ(sheet->maximumSize(), CSheet::kSize);
        // Ticks the notice box so Next can leave that page.
        if (id == CSheet::kPageImportInfo)
            lookup::Child<QCheckBox>(lookup::Page<CPageImportInfo>(sheet), "acknowledgeBox")
                ->setChecked(true);
        // Adds a path to the list before leaving the add-files page.
        if (id == CSheet::kPageAddFiles) sheet->State().Files().Add("/tmp/page.htm");
        if (id < CSheet::kPageSettings) ClickNext(sheet);
    }
    EXPECT_FALSE(sheet->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // A long run can be put out of the way.
    EXPECT_TRUE(sheet->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    // Asking for a bigger size leaves the sheet at kSize.
    sheet->resize(CSheet::kSize + QSize(100, 200));
    EXPECT_EQ(sheet->size(), CSheet::kSize);
}

// Three ways to leave, each ending hidden with Rejected; each starts a fresh sheet on the
// add-files page and closes it before the next way.
TEST_F(SheetTest, CancelEscapeAndTheCloseBoxEndTheWizard)
{
    const struct {
        const char* name;
        std::function<void(CSheet*)> cancel;
    } ways[] = {
        {"Cancel button", [](CSheet* s) { s->button(QWizard::CancelButton)->click(); }},
        {"Escape", [](CSheet* s) { QTest::keyClick(s, Qt::Key_Escape); }},
        {"close box", [](CSheet* s) { s->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        CSheet* sheet = StartAt(CSheet::kPageAddFiles);
        way.cancel(sheet);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(sheet->result(), QDialog::Rejected);
        CloseWizard();
    }
}

// The store has no values yet, but all three boxes show ticked; closing writes each of them as 1.
TEST_F(SheetTest, FirstRunShowsEveryOptionTickedAndStoresThemAtTheEnd)
{
    CSheet* sheet = StartAt(CSheet::kPageSettings);
    const CPageSettings* page = lookup::Page<CPageSettings>(sheet);
    EXPECT_TRUE(lookup::Child<QCheckBox>(page, "backupBox")->isChecked());
    EXPECT_TRUE(lookup::Child<QCheckBox>(page, "keepFileTimeBox")->isChecked());
    EXPECT_TRUE(lookup::Child<QCheckBox>(page, "skipReadOnlyBox")->isChecked());
    EXPECT_FALSE(prefs::Contains(prefs::Key::Backup));
    CloseWizard();
    for (prefs::Key key : {prefs::Key::Backup, prefs::Key::NoChangeFileTime, prefs::Key::SkipReadOnly}) {
        EXPECT_TRUE(prefs::Contains(key));
        EXPECT_TRUE(prefs::ReadBool(key));
        EXPECT_EQ(prefs::ReadInt(key), 1);  // stored as the integer 1
    }
}

// Cancel straight away still writes the options: the stored false backup stays 0 and the two flags
// not stored before are written.
TEST_F(SheetTest, CancelOnTheWelcomePageStoresTheOptionsUnchanged)
{
    prefs::WriteBool(prefs::Key::Backup, false);
    CSheet* sheet = Start();
    sheet->button(QWizard::CancelButton)->click();
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    CloseWizard();
    EXPECT_EQ(prefs::ReadInt(prefs::Key::Backup), 0);
    EXPECT_TRUE(prefs::Contains(prefs::Key::NoChangeFileTime));
    EXPECT_TRUE(prefs::Contains(prefs::Key::SkipReadOnly));
}

// Next takes the boxes and the language into the state; a later Cancel keeps them stored, and the
// next start shows them.
TEST_F(SheetTest, SettingsAreTakenOnNextAndShownAgainNextTime)
{
    CSheet* sheet = StartAt(CSheet::kPageSettings);
    CPageSettings* page = lookup::Page<CPageSettings>(sheet);
    lookup::Child<QCheckBox>(page, "backupBox")->click();
    lookup::Child<QCheckBox>(page, "skipReadOnlyBox")->click();
    EXPECT_EQ(lookup::Child<QComboBox>(page, "languageBox")->currentIndex(), 0);  // automatic
    lookup::Child<QComboBox>(page, "languageBox")->setCurrentIndex(2);  // English, from the next start on
    ClickNext(sheet);
    EXPECT_EQ(sheet->State().options.language, 2);
    EXPECT_FALSE(sheet->State().options.backup);
    EXPECT_TRUE(sheet->State().options.keepFileTime);
    EXPECT_FALSE(sheet->State().options.skipReadOnly);
    sheet->button(QWizard::CancelButton)->click();  // before the run starts: no question
    CloseWizard();

    EXPECT_FALSE(prefs::ReadBool(prefs::Key::Backup));
    EXPECT_FALSE(prefs::ReadBool(prefs::Key::SkipReadOnly));
    sheet = StartAt(CSheet::kPageSettings);
    EXPECT_FALSE(lookup::Child<QCheckBox>(lookup::Page<CPageSettings>(sheet), "backupBox")->isChecked());
    EXPECT_TRUE(lookup::Child<QCheckBox>(lookup::Page<CPageSettings>(sheet), "keepFileTimeBox")->isChecked());
    EXPECT_FALSE(
        lookup::Child<QCheckBox>(lookup::Page<CPageSettings>(sheet), "skipReadOnlyBox")->isChecked());
    // Index 2 is stored and shows as English at the next start.
    EXPECT_EQ(prefs::ReadInt(prefs::Key::Language), 2);
    EXPECT_EQ(lookup::Child<QComboBox>(lookup::Page<CPageSettings>(sheet), "languageBox")->currentText(),
              QStringLiteral("English"));
}

// A choice is kept as soon as it is made, whatever follows: Back, Escape,
// or a request to quit the program that stores nothing else.
struct LeaveCase {
    // Becomes the instance's name suffix.
    const char* name;
    // How the wizard is left once the choices are made.
    std::function<void(CSheet*)> leave;
};

class ChoicesKeptTest : public driver::WizardTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(ChoicesKeptTest, WhenMadeWhateverFollows)
{
    CSheet* sheet = StartAt(CSheet::kPageSettings);
    CPageSettings* page = lookup::Page<CPageSettings>(sheet);
    lookup::Child<QCheckBox>(page, "keepFileTimeBox")->click();
    lookup::Child<QComboBox>(page, "languageBox")->setCurrentIndex(2);  // English
    lookup::Child<QComboBox>(page, "codePageBox")->setCurrentIndex(1);
    // The code page value is read from the chosen item's data, so the test does not rest on the
    // list's contents.
    const int codePage = lookup::Child<QComboBox>(page, "codePageBox")->currentData().toInt();
    // Before leaving the page the state already has the unticked box, and the language is already
    // in the store.
    EXPECT_FALSE(sheet->State().options.keepFileTime);
    EXPECT_EQ(prefs::ReadInt(prefs::Key::Language), 2) << "stored at once";
    GetParam().leave(sheet);
    CloseWizard();
    // All three choices are in the store after the wizard closes, however it was left.
    EXPECT_FALSE(prefs::ReadBool(prefs::Key::NoChangeFileTime));
    EXPECT_EQ(prefs::ReadInt(prefs::Key::Language), 2);
    EXPECT_EQ(prefs::ReadInt(prefs::Key::CodePage), codePage);
    sheet = StartAt(CSheet::kPageSettings);
    EXPECT_FALSE(lookup::Child<QCheckBox>(lookup::Page<CPageSettings>(sheet), "keepFileTimeBox")->isChecked());
    EXPECT_EQ(lookup::Child<QComboBox>(lookup::Page<CPageSettings>(sheet), "languageBox")->currentIndex(), 2);
}

// Names the instances after LeaveCase::name; gtest allows only letters, digits and underscores
// there, hence Quit_request.
INSTANTIATE_TEST_SUITE_P(
    Ways, ChoicesKeptTest,
    ::testing::Values(LeaveCase{"Back", [](CSheet* s) { s->button(QWizard::BackButton)->click(); }},
                      LeaveCase{"Escape", [](CSheet* s) { QTest::keyClick(s, Qt::Key_Escape); }},
                      LeaveCase{"Quit_request", [](CSheet* s) { s->EndWithExitCode(1); }}),
    [](const ::testing::TestParamInfo<LeaveCase>& test) { return test.param.name; });

// 310 is the first column's width with nothing stored; a resize to 260 is stored on close and used
// next time; a wizard whose list was never shown writes no width.
TEST_F(SheetTest, TheListsColumnWidthsAreStoredWhenTheWizardCloses)
{
    CSheet* sheet = StartAt(CSheet::kPageAddFiles);
    EXPECT_EQ(sheet->PageAddFiles()->FileList()->header()->sectionSize(0), 310);
    sheet->PageAddFiles()->FileList()->header()->resizeSection(0, 260);
    sheet->button(QWizard::CancelButton)->click();
    CloseWizard();
    EXPECT_EQ(prefs::ReadInt(prefs::Key::MainListCol0), 260);
    EXPECT_GE(prefs::ReadInt(prefs::Key::MainListCol1), 118);  // at least the longest status

    sheet = StartAt(CSheet::kPageAddFiles);
    EXPECT_EQ(sheet->PageAddFiles()->FileList()->header()->sectionSize(0), 260);
    CloseWizard();

    // Empties the store so the last check starts from nothing.
    driver::TestStore().clear();
    Start()->button(QWizard::CancelButton)->click();  // the list was never shown
    CloseWizard();
    EXPECT_FALSE(prefs::Contains(prefs::Key::MainListCol0));
}

// The welcome title is 14 point and bold in the application's font family; the two pictures have
// fixed sizes and the banner is the header picture.
TEST_F(SheetTest, WelcomePageShowsTheWatermarkAndABigBoldTitle)
{
    CSheet* sheet = Start();
    const QFont normal = QApplication::font();
    const CStaticLabel* title = lookup::Child<CStaticLabel>(lookup::Page<CPageWelcome>(sheet), "titleLabel");
    EXPECT_EQ(title->font().pointSize(), 14);
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().family(), normal.family());
    EXPECT_EQ(QPixmap(QStringLiteral(":/pictures/watermark.png")).size(), QSize(648, 314));
    EXPECT_EQ(QPixmap(QStringLiteral(":/pictures/header.png")).size(), QSize(499, 59));
    EXPECT_EQ(sheet->pixmap(QWizard::BannerPixmap).size(), QSize(499, 59));
    EXPECT_FALSE(QPixmap(QStringLiteral(":/pictures/app_icon.png")).isNull());
}

// The state holds nine paths, each ending in /resource/js/ and the support file name at the same
// index, and equal to core::SupportFilePaths().
TEST_F(SheetTest, SupportFilePathsAreTheNineNamesBelowTheProgramFolder)
{
    const std::vector<std::string>& paths = Start()->State().supportFilePaths;
    ASSERT_EQ(paths.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        const std::string tail = std::string("/resource/js/") + core::SupportFileNames[i];
        ASSERT_GE(paths[i].size(), tail.size());
        EXPECT_EQ(paths[i].substr(paths[i].size() - tail.size()), tail);
    }
    EXPECT_EQ(paths, core::SupportFilePaths());
}

// With nothing stored the preference reads 0; a stored 936 is read back unchanged.
TEST_F(SheetTest, CodePagePreferenceDefaultsToTheLocale)
{
    EXPECT_EQ(WizardState::CodePagePreference(), 0);
    prefs::WriteInt(prefs::Key::CodePage, 936);
    EXPECT_EQ(WizardState::CodePagePreference(), 936);
}

}  // namespace
