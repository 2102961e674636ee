// The sheet: page order, the wizard buttons each page asks for (and that
// QWizard must not change behind the page's back), cancelling, and the
// options read at start and stored at the end.
#include <QHeaderView>
#include <QKeyEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWizardPage>

#include "core/support_files.h"
#include "selection/list_ctrl_main.h"
#include "support/wizard_fixture.h"
#include "wizard/page_settings.h"
#include "wizard/page_welcome.h"
#include "wizard/static_label.h"

namespace {

struct ButtonState {
    bool back;
    bool next;
};

ButtonState Buttons(CSheet* sheet)
{
    return {sheet->BackButton()->isEnabled(), sheet->NextButton()->isEnabled()};
}

using SheetTest = WizardTest;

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
        EXPECT_EQ(sheet->Page(p.id)->HasHeader(), p.id != CSheet::kPageWelcome);
    }
    EXPECT_EQ(sheet->windowTitle(), QString::fromUtf8("Veltrix 转换向导"));
    EXPECT_EQ(sheet->currentId(), CSheet::kPageWelcome);
}

TEST_F(SheetTest, ButtonsReadInChineseAndThereIsNoHelp)
{
    CSheet* sheet = Start();
    EXPECT_EQ(sheet->BackButton()->text(), QString::fromUtf8("< 上一步(&B)"));
    EXPECT_EQ(sheet->NextButton()->text(), QString::fromUtf8("下一步(&N) >"));
    EXPECT_EQ(sheet->FinishButton()->text(), QString::fromUtf8("完成"));
    EXPECT_EQ(sheet->CancelButton()->text(), QString::fromUtf8("取消"));
    EXPECT_FALSE(sheet->testOption(QWizard::HaveHelpButton));
    EXPECT_TRUE(sheet->button(QWizard::HelpButton) == nullptr ||
                !sheet->button(QWizard::HelpButton)->isVisible());
    QTest::keyClick(sheet, Qt::Key_F1);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->currentId(), CSheet::kPageWelcome);
}

TEST_F(SheetTest, NoticeMustBeAcknowledgedAndNeverOffersBack)
{
    CSheet* sheet = Start();
    EXPECT_FALSE(Buttons(sheet).back);
    EXPECT_TRUE(Buttons(sheet).next);
    EXPECT_FALSE(sheet->FinishButton()->isVisible());

    sheet->NextButton()->click();
    ASSERT_EQ(sheet->currentId(), CSheet::kPageImportInfo);
    QCheckBox* box = sheet->PageImportInfo()->AcknowledgeBox();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(Buttons(sheet).back);
    EXPECT_FALSE(Buttons(sheet).next);
    sheet->NextButton()->click();  // disabled: nothing happens
    EXPECT_EQ(sheet->currentId(), CSheet::kPageImportInfo);

    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(Buttons(sheet).next);
    EXPECT_FALSE(Buttons(sheet).back);
    box->click();
    EXPECT_FALSE(Buttons(sheet).next);
    box->click();

    sheet->NextButton()->click();
    ASSERT_EQ(sheet->currentId(), CSheet::kPageAddFiles);
    EXPECT_TRUE(Buttons(sheet).back);
    EXPECT_TRUE(Buttons(sheet).next);

    // Back from the add-files page: the box is still ticked, Next enabled,
    // and Back stays off although the wizard has a page to go back to.
    sheet->BackButton()->click();
    ASSERT_EQ(sheet->currentId(), CSheet::kPageImportInfo);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(Buttons(sheet).next);
    EXPECT_FALSE(Buttons(sheet).back);
    EXPECT_TRUE(sheet->PageImportInfo()->NoticeEdit()->toPlainText().startsWith(
        QString::fromUtf8("注意:\n   * 7.*")));
}

TEST_F(SheetTest, QWizardRecomputingItsButtonsDoesNotUndoThePage)
{
    CSheet* sheet = StartAt(CSheet::kPageImportInfo);
    QWizardPage* page = sheet->Page(CSheet::kPageImportInfo);
    emit page->completeChanged();  // QWizard recomputes Back/Next here
    EXPECT_FALSE(Buttons(sheet).next);
    EXPECT_FALSE(Buttons(sheet).back);
    EXPECT_TRUE(sheet->NextButton()->isVisible());

    sheet->PageImportInfo()->AcknowledgeBox()->setChecked(true);
    sheet->NextButton()->click();
    sheet->BackButton()->click();
    emit page->completeChanged();
    EXPECT_FALSE(Buttons(sheet).back);
    EXPECT_TRUE(Buttons(sheet).next);
}

TEST_F(SheetTest, EnterPressesNextOnlyWhileItIsEnabled)
{
    CSheet* sheet = Start();
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_EQ(sheet->currentId(), CSheet::kPageImportInfo);
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(sheet->currentId(), CSheet::kPageImportInfo);
    sheet->PageImportInfo()->AcknowledgeBox()->setChecked(true);
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_EQ(sheet->currentId(), CSheet::kPageAddFiles);
}

TEST_F(SheetTest, AddFilesAndSettingsOfferBackAndNext)
{
    CSheet* sheet = StartAt(CSheet::kPageSettings);
    EXPECT_TRUE(Buttons(sheet).back);
    EXPECT_TRUE(Buttons(sheet).next);
    sheet->BackButton()->click();
    EXPECT_EQ(sheet->currentId(), CSheet::kPageAddFiles);
    EXPECT_TRUE(Buttons(sheet).back);
    EXPECT_TRUE(Buttons(sheet).next);
}

TEST_F(SheetTest, AButtonStateHoldsUntilThePageAsksAgain)
{
    CSheet* sheet = StartAt(CSheet::kPageAddFiles);
    sheet->SetWizardButtons(CSheet::kWizFinish);
    EXPECT_FALSE(sheet->NextButton()->isVisible());
    EXPECT_TRUE(sheet->FinishButton()->isVisible());
    EXPECT_TRUE(sheet->FinishButton()->isEnabled());
    EXPECT_FALSE(sheet->BackButton()->isEnabled());
    sheet->SetWizardButtons(CSheet::kWizDisabledFinish);
    EXPECT_TRUE(sheet->FinishButton()->isVisible());
    EXPECT_FALSE(sheet->FinishButton()->isEnabled());
    sheet->SetWizardButtons(0);
    EXPECT_TRUE(sheet->NextButton()->isVisible());
    EXPECT_FALSE(sheet->NextButton()->isEnabled());
    EXPECT_EQ(sheet->WizardButtons(), 0u);
}

TEST_F(SheetTest, SetActivePageJumpsForwardAndBackThroughTheHistory)
{
    CSheet* sheet = StartAt(CSheet::kPageSettings);
    sheet->SetActivePage(CSheet::kPageFinished);
    EXPECT_EQ(sheet->currentId(), CSheet::kPageFinished);
    EXPECT_TRUE(sheet->Page(CSheet::kPageFinished)->IsCreated());
    EXPECT_FALSE(sheet->Page(CSheet::kPageConvert)->IsCreated());
    sheet->SetActivePage(CSheet::kPageAddFiles);
    EXPECT_EQ(sheet->currentId(), CSheet::kPageAddFiles);
}

TEST_F(SheetTest, CancelToCloseDisablesCancelAndEscape)
{
    CSheet* sheet = StartAt(CSheet::kPageAddFiles);
    EXPECT_TRUE(sheet->CancelButton()->isEnabled());
    sheet->CancelToClose();
    EXPECT_FALSE(sheet->CanCancel());
    EXPECT_FALSE(sheet->CancelButton()->isEnabled());
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(SheetTest, CancelEscapeAndTheCloseBoxEndTheWizard)
{
    const struct {
        const char* name;
        std::function<void(CSheet*)> cancel;
    } ways[] = {
        {"Cancel button", [](CSheet* s) { s->CancelButton()->click(); }},
        {"Escape", [](CSheet* s) { QTest::keyClick(s, Qt::Key_Escape); }},
        {"close box", [](CSheet* s) { s->close(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        CSheet* sheet = StartAt(CSheet::kPageAddFiles);
        way.cancel(sheet);
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(sheet->result(), QDialog::Rejected);
        DestroySheet();
    }
}

TEST_F(SheetTest, FirstRunShowsEveryOptionTickedAndStoresThemAtTheEnd)
{
    CSheet* sheet = StartAt(CSheet::kPageSettings);
    const CPageSettings* page = sheet->PageSettings();
    EXPECT_TRUE(page->BackupBox()->isChecked());
    EXPECT_TRUE(page->KeepFileTimeBox()->isChecked());
    EXPECT_TRUE(page->SkipReadOnlyBox()->isChecked());
    EXPECT_FALSE(prefs::Contains(prefs::Key::Backup));
    DestroySheet();
    for (prefs::Key key : {prefs::Key::Backup, prefs::Key::NoChangeFileTime, prefs::Key::SkipReadOnly}) {
        EXPECT_TRUE(prefs::Contains(key));
        EXPECT_EQ(prefs::ReadInt(key), 1);
    }
}

TEST_F(SheetTest, CancelOnTheWelcomePageStoresTheOptionsUnchanged)
{
    prefs::WriteInt(prefs::Key::Backup, 0);
    CSheet* sheet = Start();
    sheet->CancelButton()->click();
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    DestroySheet();
    EXPECT_EQ(prefs::ReadInt(prefs::Key::Backup), 0);
    EXPECT_TRUE(prefs::Contains(prefs::Key::NoChangeFileTime));
    EXPECT_TRUE(prefs::Contains(prefs::Key::SkipReadOnly));
    EXPECT_FALSE(SheetExists());
}

TEST_F(SheetTest, SettingsAreTakenOnNextAndShownAgainNextTime)
{
    CSheet* sheet = StartAt(CSheet::kPageSettings);
    CPageSettings* page = sheet->PageSettings();
    page->BackupBox()->click();
    page->SkipReadOnlyBox()->click();
    sheet->NextButton()->click();
    EXPECT_EQ(sheet->options.backup, 0);
    EXPECT_EQ(sheet->options.keepFileTime, 1);
    EXPECT_EQ(sheet->options.skipReadOnly, 0);
    sheet->CancelButton()->click();
    DestroySheet();

    EXPECT_EQ(prefs::ReadInt(prefs::Key::Backup), 0);
    EXPECT_EQ(prefs::ReadInt(prefs::Key::SkipReadOnly), 0);
    sheet = StartAt(CSheet::kPageSettings);
    EXPECT_FALSE(sheet->PageSettings()->BackupBox()->isChecked());
    EXPECT_TRUE(sheet->PageSettings()->KeepFileTimeBox()->isChecked());
    EXPECT_FALSE(sheet->PageSettings()->SkipReadOnlyBox()->isChecked());
}

TEST_F(SheetTest, BoxesChangedButLeftWithBackAreNotTaken)
{
    CSheet* sheet = StartAt(CSheet::kPageSettings);
    sheet->PageSettings()->KeepFileTimeBox()->click();
    sheet->BackButton()->click();
    EXPECT_EQ(sheet->options.keepFileTime, 1);
    DestroySheet();
    EXPECT_EQ(prefs::ReadInt(prefs::Key::NoChangeFileTime), 1);
}

TEST_F(SheetTest, TheListsColumnWidthsAreStoredWhenTheSheetCloses)
{
    CSheet* sheet = StartAt(CSheet::kPageAddFiles);
    EXPECT_EQ(sheet->FileList().header()->sectionSize(0), 310);
    sheet->FileList().header()->resizeSection(0, 260);
    sheet->CancelButton()->click();
    DestroySheet();
    EXPECT_EQ(prefs::ReadInt(prefs::Key::MainListCol0), 260);
    EXPECT_EQ(prefs::ReadInt(prefs::Key::MainListCol1), 118);

    StartAt(CSheet::kPageAddFiles);
    EXPECT_EQ(GetSheet()->FileList().header()->sectionSize(0), 260);
    DestroySheet();

    TestStore().clear();
    Start()->CancelButton()->click();  // the list was never shown
    DestroySheet();
    EXPECT_FALSE(prefs::Contains(prefs::Key::MainListCol0));
}

TEST_F(SheetTest, WelcomePageShowsTheWatermarkAndABigBoldTitle)
{
    CSheet* sheet = Start();
    const QFont normal = QApplication::font();
    const CStaticLabel* title = sheet->PageWelcome()->TitleLabel();
    EXPECT_EQ(title->font().pointSize(), 14);
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(title->font().family(), normal.family());
    EXPECT_EQ(QPixmap(QStringLiteral(":/pictures/watermark.png")).size(), QSize(648, 314));
    EXPECT_EQ(QPixmap(QStringLiteral(":/pictures/header.png")).size(), QSize(499, 59));
    EXPECT_EQ(sheet->pixmap(QWizard::BannerPixmap).size(), QSize(499, 59));
    EXPECT_FALSE(QPixmap(QStringLiteral(":/pictures/app_icon.png")).isNull());
}

TEST_F(SheetTest, SupportFilePathsAreTheNineNamesBelowTheProgramFolder)
{
    CSheet* sheet = GetSheet();
    ASSERT_EQ(sheet->supportFilePaths.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        const std::string& path = sheet->supportFilePaths[i];
        const std::string tail = std::string("/resource/js/") + core::SupportFileNames[i];
        ASSERT_GE(path.size(), tail.size());
        EXPECT_EQ(path.substr(path.size() - tail.size()), tail);
    }
    EXPECT_EQ(sheet->supportFilePaths, core::SupportFilePaths());
}

TEST_F(SheetTest, CodePagePreferenceDefaultsToTheLocale)
{
    CSheet* sheet = GetSheet();
    EXPECT_EQ(sheet->CodePagePreference(), 0);
    prefs::WriteInt(prefs::Key::CodePage, 936);
    EXPECT_EQ(sheet->CodePagePreference(), 936);
}

TEST_F(SheetTest, GetSheetBuildsOneSheetUntilDestroyed)
{
    CSheet* first = GetSheet();
    EXPECT_EQ(GetSheet(), first);
    DestroySheet();
    EXPECT_FALSE(SheetExists());
    CSheet* second = GetSheet();
    EXPECT_TRUE(SheetExists());
    EXPECT_EQ(GetSheet(), second);
    EXPECT_EQ(second->runTally.totalFiles, 0);
    EXPECT_TRUE(second->supportFolders.folders().empty());
}

}  // namespace
