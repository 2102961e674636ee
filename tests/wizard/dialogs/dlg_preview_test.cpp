// The preview dialog: a page's changes side by side as a run would make
// them, the reason when it would make none, the walk from change to change,
// and a converted page against its backup.
#include "wizard/dialogs/dlg_preview.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <fstream>
#include <iterator>

#include "engine/engine.h"
#include "support/fixture_site.h"
#include "support/lookup.h"
#include "support/wizard_driver.h"
#include "wizard/preferences.h"

namespace {

QPlainTextEdit* OldView(const CDlgPreview& dialog)
{
    return lookup::Child<QPlainTextEdit>(dialog, "oldView");
}

QPlainTextEdit* NewView(const CDlgPreview& dialog)
{
    return lookup::Child<QPlainTextEdit>(dialog, "newView");
}

std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(HC_FIXTURES_DIR) + "/cli/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

QString Row(const QPlainTextEdit* view, int row)
{
    return view->document()->findBlockByNumber(row).text();
}

// The number the margin shows for the row the view's cursor is on.
int LineAtCursor(const CDlgPreview& dialog, bool newSide)
{
    const QPlainTextEdit* view = newSide ? NewView(dialog) : OldView(dialog);
    return dialog.LineNumberOfRow(newSide, view->textCursor().blockNumber());
}

QString Position(const CDlgPreview& dialog)
{
    return lookup::Child<QLabel>(dialog, "positionLabel")->text();
}

QString Reason(const CDlgPreview& dialog)
{
    return lookup::ShownText(dialog, "reasonLabel");
}

QString Note(const CDlgPreview& dialog)
{
    return lookup::ShownText(dialog, "noteLabel");
}

QLabel* Heading(const CDlgPreview& dialog)
{
    return lookup::Child<QLabel>(dialog, "headingLabel");
}

// The background colours laid over a row of the old side.
QList<QColor> RowColours(const CDlgPreview& dialog, int row)
{
    QList<QColor> colours;
    for (const QTextEdit::ExtraSelection& mark : OldView(dialog)->extraSelections())
        if (mark.cursor.blockNumber() == row && mark.format.hasProperty(QTextFormat::FullWidthSelection))
            colours.append(mark.format.background().color());
    return colours;
}

class PreviewDialogTest : public driver::WizardTest {
protected:
    std::string Page(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.path().toStdString() + "/" + name;
        Write(path, bytes);
        return path;
    }
    QTemporaryDir dir;
};

struct PageCase {
    const char* what;
    std::string bytes;
    int changes;
    int firstOldLine, firstNewLine;  // of the first change
    const char* reason;              // with no change: what the dialog says
};

TEST_F(PreviewDialogTest, ShowsEachPagesChangesOrWhyThereAreNone)
{
    const PageCase cases[] = {
        {"a release-5 page: include, definition and items, the scroll call moved",
         Fixture("release5_menu.htm"), 3, 4, 4, nullptr},
        {"a release-6 page, handed to the second converter", Fixture("release6_menu.htm"), 1, 7, 7, nullptr},
        {"a page without menus", Fixture("plain_page.htm"), 0, 0, 0,
         "这个页面不会被改动: 没有需要转换的文件"},
        {"a menu older than 4.0", Fixture("older_than_40.htm"), 0, 0, 0,
         "这个页面不会被改动: 早于 4.0 版本的菜单:"},
        {"a page whose script the conversion would break",
         "<script src=\"vqm31.js\"></script>\r\n<script>\r\n"
         "vqm_bm([\"m\",500,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17]);\r\n"
         "with(vq_ms[vq_cm-1]){mcff=\"a}b\";mcfn=1;}\r\nvqm_em();\r\n</script>\r\n",
         0, 0, 0,
         "这个页面不会被改动: 转换会破坏页面脚本，未转换\n"
         "转换后，这个页面中的一段脚本将不再是有效的 JavaScript，浏览器会停止运行它(页面的菜单也会失效)。"
         "页面保持原样；请用新版本的 Veltrix 程序重新生成该菜单。"},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Page("page.htm", c.bytes);
        CDlgPreview dialog;
        dialog.ShowConversion(path, engine::ConvertOptions{}, 0);
        ASSERT_EQ(dialog.ChangeCount(), c.changes);
        if (c.changes == 0) {
            EXPECT_EQ(Reason(dialog), QString::fromUtf8(c.reason));
            // The page is shown as it is, under the reason, on both sides.
            EXPECT_FALSE(OldView(dialog)->isHidden());
            EXPECT_EQ(OldView(dialog)->toPlainText(), NewView(dialog)->toPlainText());
            EXPECT_TRUE(OldView(dialog)->toPlainText().startsWith(
                QString::fromUtf8(c.bytes.substr(0, c.bytes.find_first_of("\r\n")))));
            EXPECT_EQ(dialog.LineNumberOfRow(false, 0), 1);
            EXPECT_FALSE(lookup::Child<QPushButton>(dialog, "nextButton")->isEnabled());
            EXPECT_TRUE(Position(dialog).isEmpty());
            continue;
        }
        EXPECT_TRUE(Reason(dialog).isEmpty());
        EXPECT_EQ(Position(dialog), QString::fromUtf8("第 1 处改动，共 %1 处").arg(c.changes));
        // Both sides hold one row per line, lined up; the cursor is on the
        // first change, on the same row of both sides.
        EXPECT_EQ(OldView(dialog)->blockCount(), NewView(dialog)->blockCount());
        EXPECT_EQ(OldView(dialog)->textCursor().blockNumber(), NewView(dialog)->textCursor().blockNumber());
        EXPECT_EQ(LineAtCursor(dialog, false), c.firstOldLine);
        EXPECT_EQ(LineAtCursor(dialog, true), c.firstNewLine);
        EXPECT_EQ(std::remove(path.c_str()), 0);
    }
    // Nothing was written: a preview converts in memory.
    EXPECT_FALSE(QFile::exists(dir.path() + "/page.htm.bak"));
}

TEST_F(PreviewDialogTest, TheFirstChangeShowsTheOldAndTheNewInclude)
{
    const std::string path = Page("page.htm", Fixture("release5_menu.htm"));
    const std::string before = Fixture("release5_menu.htm");
    CDlgPreview dialog;
    dialog.ShowConversion(path, engine::ConvertOptions{}, 0);
    const int row = OldView(dialog)->textCursor().blockNumber();
    EXPECT_TRUE(Row(OldView(dialog), row)
                    .endsWith("<script language=\"JavaScript\" src=\"menu/vqm31.js\"></script>"));
    EXPECT_TRUE(Row(NewView(dialog), row)
                    .endsWith("<script language=\"JavaScript\" src=\"menu/vqmenu.js\"></script>"));
    // The changed bytes are marked on each side, the lines besides.
    EXPECT_FALSE(OldView(dialog)->extraSelections().isEmpty());
    EXPECT_FALSE(NewView(dialog)->extraSelections().isEmpty());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

TEST_F(PreviewDialogTest, NextAndPreviousWalkTheChangesAndBothSidesScrollTogether)
{
    // Many lines between two changes, so that the view has to scroll.
    std::string filler;
    for (int i = 0; i < 200; ++i) filler += "<p>line</p>\r\n";
    std::string page = Fixture("release5_menu.htm");
    page.insert(page.find("<p>Our products</p>"), filler);
    const std::string path = Page("long.htm", page);
    CDlgPreview dialog;
    dialog.resize(600, 300);
    dialog.show();
    dialog.ShowConversion(path, engine::ConvertOptions{}, 0);
    ASSERT_EQ(dialog.ChangeCount(), 3);
    EXPECT_EQ(Position(dialog), QString::fromUtf8("第 1 处改动，共 3 处"));
    EXPECT_FALSE(lookup::Child<QPushButton>(dialog, "previousButton")->isEnabled());
    EXPECT_TRUE(lookup::Child<QPushButton>(dialog, "nextButton")->isEnabled());

    lookup::Child<QPushButton>(dialog, "nextButton")->click();
    EXPECT_EQ(Position(dialog), QString::fromUtf8("第 2 处改动，共 3 处"));
    EXPECT_EQ(LineAtCursor(dialog, false), 209);
    EXPECT_GT(OldView(dialog)->verticalScrollBar()->value(), 0);
    EXPECT_EQ(NewView(dialog)->verticalScrollBar()->value(), OldView(dialog)->verticalScrollBar()->value());
    lookup::Child<QPushButton>(dialog, "nextButton")->click();
    EXPECT_EQ(Position(dialog), QString::fromUtf8("第 3 处改动，共 3 处"));
    EXPECT_FALSE(lookup::Child<QPushButton>(dialog, "nextButton")->isEnabled());
    lookup::Child<QPushButton>(dialog, "previousButton")->click();
    EXPECT_EQ(Position(dialog), QString::fromUtf8("第 2 处改动，共 3 处"));
    EXPECT_EQ(LineAtCursor(dialog, false), 209);

    NewView(dialog)->verticalScrollBar()->setValue(5);
    EXPECT_EQ(OldView(dialog)->verticalScrollBar()->value(), 5);
}

// The code page the run reads in decides the text shown, the Chinese ones
// first: decoded by the system, not by Qt's optional decoders.
TEST_F(PreviewDialogTest, TextIsDecodedWithTheRunsCodePage)
{
    const struct {
        int codePage;
        std::string bytes;
        const char* text;
    } cases[] = {
        {936, "\xD6\xD0\xCE\xC4", "中文"},           {950, "\xA4\xA4\xA4\xE5", "中文"},
        {65001, "\xE4\xB8\xAD\xE6\x96\x87", "中文"}, {932, "\x93\xFA", "日"},
        {949, "\xC7\xD1\xB1\xB9", "한국"},           {1252, "caf\xE9", "café"},
    };
    for (const auto& c : cases) {
        std::string page = Fixture("release5_menu.htm");
        page.replace(page.find("Tom &amp; Jerry"), 15, c.bytes + " &amp;");
        const std::string path = Page("coded.htm", page);
        CDlgPreview dialog;
        dialog.ShowConversion(path, engine::ConvertOptions{}, c.codePage);
        ASSERT_GT(dialog.ChangeCount(), 0) << c.codePage;
        EXPECT_TRUE(OldView(dialog)->toPlainText().contains(QString::fromUtf8(c.text) + " &amp;"))
            << c.codePage;
        EXPECT_TRUE(NewView(dialog)->toPlainText().contains(QString::fromUtf8(c.text) + " &\""))
            << c.codePage;
    }
}

TEST_F(PreviewDialogTest, AConvertedPageAgainstItsBackup)
{
    const std::string path = Page("done.htm", Fixture("release5_menu.htm"));
    ASSERT_TRUE(fixture::ConvertAsARun(path));
    {
        CDlgPreview dialog;
        dialog.ShowAgainstBackup(path, 0);
        EXPECT_EQ(dialog.ChangeCount(), 3);
        EXPECT_TRUE(Note(dialog).isEmpty());
    }
    // Changed by hand after the run: the view still shows what the run wrote, and says so.
    Write(path, "edited\n");
    {
        CDlgPreview dialog;
        dialog.ShowAgainstBackup(path, 0);
        EXPECT_EQ(dialog.ChangeCount(), 3);
        EXPECT_EQ(Note(dialog), QString::fromUtf8("注意: 页面在转换后又被改动过，右边是转换写下的内容。"));
    }
    // The backup is the one the page's last run recorded: a later run backs
    // up to "done.htm[1].bak".
    Write(path, Fixture("release5_menu.htm"));
    ASSERT_TRUE(fixture::ConvertAsARun(path));
    {
        CDlgPreview dialog;
        dialog.ShowAgainstBackup(path, 0);
        // The whole name is the heading's tooltip.
        EXPECT_TRUE(Heading(dialog)->toolTip().contains(QString::fromStdString(path + "[1].bak")))
            << Heading(dialog)->toolTip().toStdString();
    }

    // A ".bak" beside a page no run recorded is no known backup.
    const std::string alone = Page("alone.htm", Fixture("release5_menu.htm"));
    Write(alone + ".bak", Fixture("release5_menu.htm"));
    CDlgPreview dialog;
    dialog.ShowAgainstBackup(alone, 0);
    EXPECT_EQ(dialog.ChangeCount(), 0);
    EXPECT_TRUE(Reason(dialog).startsWith(QString::fromUtf8("没有找到 ")));
}

TEST_F(PreviewDialogTest, TheCurrentChangeIsMarkedAndTheLineNumbersStayWhenScrollingSideways)
{
    std::string filler;
    for (int i = 0; i < 200; ++i) filler += "<p>line</p>\r\n";
    std::string page = Fixture("release5_menu.htm");
    page.insert(page.find("<p>Our products</p>"), filler + "<p>" + std::string(400, 'x') + "</p>\r\n");
    const std::string path = Page("wide.htm", page);
    CDlgPreview dialog;
    dialog.resize(600, 300);
    dialog.show();
    dialog.ShowConversion(path, engine::ConvertOptions{}, 0);
    ASSERT_GE(dialog.ChangeCount(), 2);
    // The colour the first change loses when it is no longer the current
    // one is the one the second change gets.
    const int first = OldView(dialog)->textCursor().blockNumber();
    const QList<QColor> firstWhileCurrent = RowColours(dialog, first);
    lookup::Child<QPushButton>(dialog, "nextButton")->click();
    const int second = OldView(dialog)->textCursor().blockNumber();
    ASSERT_NE(second, first);
    const QList<QColor> firstAfter = RowColours(dialog, first);
    QList<QColor> lost;
    for (const QColor& colour : firstWhileCurrent)
        if (!firstAfter.contains(colour)) lost.append(colour);
    ASSERT_FALSE(lost.isEmpty()) << "the current change is marked apart";
    for (const QColor& colour : lost) EXPECT_TRUE(RowColours(dialog, second).contains(colour));

    // The numbers live in a margin of their own: scrolling the text sideways leaves them where they are.
    QWidget* margin = lookup::Child<QWidget>(OldView(dialog), "lineNumbers");
    ASSERT_NE(margin, nullptr);
    const QPoint before = margin->pos();
    QScrollBar* sideways = OldView(dialog)->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    sideways->setValue(sideways->maximum());
    EXPECT_EQ(margin->pos(), before);
    EXPECT_TRUE(margin->isVisible());
    EXPECT_EQ(NewView(dialog)->horizontalScrollBar()->value(), sideways->maximum());
}

TEST_F(PreviewDialogTest, ALongNameIsCutInTheMiddleAndTheBackupSidesAreNamed)
{
    const std::string name = std::string(60, 'a') + "/" + std::string(60, 'b') + "/page.htm";
    QDir(dir.path()).mkpath(QString::fromStdString(std::string(60, 'a') + "/" + std::string(60, 'b')));
    const std::string path = Page(name, Fixture("release5_menu.htm"));
    {
        CDlgPreview dialog;
        dialog.resize(500, 300);
        dialog.show();
        dialog.ShowConversion(path, engine::ConvertOptions{}, 0);
        EXPECT_EQ(Heading(dialog)->toolTip(), QString::fromStdString(path));
        EXPECT_TRUE(Heading(dialog)->text().contains(QChar(0x2026))) << Heading(dialog)->text().toStdString();
        EXPECT_TRUE(Heading(dialog)->text().endsWith(QStringLiteral("page.htm")));
        EXPECT_EQ(lookup::Child<QLabel>(dialog, "oldHeading")->text(), QString::fromUtf8("原来的页面"));
        EXPECT_EQ(lookup::Child<QLabel>(dialog, "newHeading")->text(), QString::fromUtf8("转换后的页面"));
    }
    ASSERT_TRUE(fixture::ConvertAsARun(path));
    CDlgPreview dialog;
    dialog.ShowAgainstBackup(path, 0);
    EXPECT_EQ(lookup::Child<QLabel>(dialog, "oldHeading")->text(), QString::fromUtf8("备份"));
    EXPECT_EQ(lookup::Child<QLabel>(dialog, "newHeading")->text(), QString::fromUtf8("现在的页面"));
}

// Each page in the code page it declares: a UTF-8 page and a GBK page side
// by side in one list, with the locale's code page whatever it is.
TEST_F(PreviewDialogTest, EachPageIsDecodedInTheCodePageItDeclares)
{
    std::string utf8 = Fixture("release5_menu.htm");
    utf8.replace(utf8.find("Tom &amp; Jerry"), 15, "\xE4\xB8\xAD\xE6\x96\x87 &amp;");
    utf8.insert(0, "<meta charset=\"utf-8\">\r\n");
    std::string gbk = Fixture("release5_menu.htm");
    gbk.replace(gbk.find("Tom &amp; Jerry"), 15, "\xD6\xD0\xCE\xC4 &amp;");
    gbk.insert(0, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">\r\n");
    for (const std::string& bytes : {utf8, gbk}) {
        const std::string path = Page("declared.htm", bytes);
        CDlgPreview dialog;
        dialog.ShowConversion(path, engine::ConvertOptions{}, 0);
        ASSERT_GT(dialog.ChangeCount(), 0);
        EXPECT_TRUE(OldView(dialog)->toPlainText().contains(QString::fromUtf8("中文 &amp;")));
        EXPECT_TRUE(NewView(dialog)->toPlainText().contains(QString::fromUtf8("中文 &\"")));
    }
}

TEST_F(PreviewDialogTest, ItsPlacementIsRemembered)
{
    EXPECT_FALSE(prefs::Contains(prefs::Key::PreviewPosition));
    {
        CDlgPreview dialog;
        EXPECT_TRUE(dialog.isSizeGripEnabled());
        dialog.resize(777, 444);
    }
    EXPECT_TRUE(prefs::Contains(prefs::Key::PreviewPosition));
    CDlgPreview again;
    EXPECT_EQ(again.size(), QSize(777, 444));
}

}  // namespace
