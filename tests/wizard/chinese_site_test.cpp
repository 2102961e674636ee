// A site where most of the wizard's users keep theirs: below folders with
// Chinese names, pages with Chinese names in GBK, Big5 and UTF-8. The folder
// scan, a file added again through the open-file dialog, the preview of each
// encoding, a run, and the preview against the run's backup. Built for Linux
// and for Windows, where scripts/test-windows.sh runs it under Wine.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>

#include "engine/engine.h"
#include "support/fixture_site.h"
#include "support/lookup.h"
#include "support/wizard_driver.h"
#include "wizard/dialogs/dlg_preview.h"
#include "wizard/modal_seam.h"
#include "wizard/pages/page_add_files.h"
#include "wizard/path_bytes.h"
#include "wizard/sheet.h"
#include "wizard/widgets/file_list_model.h"

namespace {

using driver::AnswerFilter;

const char* const kFolder = "站点/示例网站";  // "site/sample site"

// One page per encoding; its caption "... &amp; Events" starts with text
// in the page's own bytes.
struct ChinesePage {
    const char* name;
    const char* charset;
    std::string caption;
    const char* text;
};
const ChinesePage kPages[] = {
    {"首页.htm", "gb2312", "\xCA\xD7\xD2\xB3", "首页"},         // GBK
    {"新闻.htm", "big5", "\xB7\x73\xBB\x44", "新聞"},           // Big5
    {"关于.htm", "utf-8", "\xE5\x85\xB3\xE4\xBA\x8E", "关于"},  // UTF-8
};

std::string PageBytes(const ChinesePage& page)
{
    std::string bytes = fixture::ConvertiblePage();
    bytes.replace(bytes.find("<title>"), 0, std::string("<meta charset=\"") + page.charset + "\">\r\n");
    bytes.replace(bytes.find("News &amp;"), 4, page.caption);
    return bytes;
}

class ChineseSiteTest : public driver::WizardTest {
protected:
    fixture::Site site;

    void SetUp() override
    {
        WizardTest::SetUp();
        ASSERT_TRUE(site.ok());
        for (const ChinesePage& page : kPages) fixture::WriteFile(Page(page), PageBytes(page));
    }

    QString Folder() const { return site.Path(QString::fromUtf8(kFolder)); }
    QString Page(const ChinesePage& page) const
    {
        return Folder() + QLatin1Char('/') + QString::fromUtf8(page.name);
    }
    // A page as the file list shows it: the system's separators.
    QString Shown(const ChinesePage& page) const { return QDir::toNativeSeparators(Page(page)); }
};

TEST_F(ChineseSiteTest, AFolderScanListsThePagesAndAFileAddedAgainIsADuplicate)
{
    CSheet* sheet = StartAt(CSheet::kPageAddFiles);
    FileListModel& files = sheet->State().Files();
    files.Clear();
    seam::test::PushFolder(Folder());
    AnswerFilter({0, QStringLiteral("htm;html"), true});
    lookup::Child<QAction>(lookup::Page<CPageAddFiles>(sheet), "addFolderAction")->trigger();
    ASSERT_EQ(files.Count(), 3) << "the scan found nothing under the Chinese folder";
    QStringList shown;
    for (int row = 0; row < files.Count(); ++row) shown << files.DisplayPath(row);
    for (const ChinesePage& page : kPages) EXPECT_TRUE(shown.contains(Shown(page))) << page.name;
    EXPECT_TRUE(seam::test::Messages().empty());

    // The same page through the open-file dialog is the one already listed.
    seam::test::PushFileNames({Page(kPages[0])});
    lookup::Child<QAction>(lookup::Page<CPageAddFiles>(sheet), "addFilesAction")->trigger();
    EXPECT_EQ(files.Count(), 3);
    ASSERT_EQ(seam::test::Messages().size(), 1u);
    EXPECT_EQ(seam::test::Messages()[0].textId, texts::TextId::FilesAlreadyListed);
    EXPECT_TRUE(seam::test::Messages()[0].text.contains(Shown(kPages[0])));
}

TEST_F(ChineseSiteTest, ThePreviewShowsEachPageInItsOwnEncoding)
{
    for (const ChinesePage& page : kPages) {
        SCOPED_TRACE(page.name);
        CDlgPreview dialog;
        dialog.ShowConversion(wizard::PathBytes(Page(page)), engine::ConvertOptions{}, 0);
        ASSERT_GT(dialog.ChangeCount(), 0) << "the page could not be read";
        const QString text = QString::fromUtf8(page.text);
        EXPECT_TRUE(
            lookup::Child<QPlainTextEdit>(dialog, "oldView")->toPlainText().contains(text + " &amp; Events"));
        EXPECT_TRUE(
            lookup::Child<QPlainTextEdit>(dialog, "newView")->toPlainText().contains(text + " & Events"));
    }
}

TEST_F(ChineseSiteTest, ARunConvertsEveryPageAndItsBackupPreviewsAsUnchangedSince)
{
    QStringList paths;
    for (const ChinesePage& page : kPages) paths << Page(page);
    CSheet* sheet = RunWizard(site, paths);
    const FileListModel& files = sheet->State().Files();
    ASSERT_EQ(files.Count(), 3);
    for (int row = 0; row < files.Count(); ++row) {
        const ChinesePage& page = kPages[row];
        SCOPED_TRACE(page.name);
        EXPECT_EQ(files.Result(row), static_cast<int>(engine::ConvertResult::Converted))
            << files.Status(row).toStdString();
        EXPECT_EQ(fixture::ReadFileAt(wizard::PathBytes(Page(page) + ".bak")), PageBytes(page));
        EXPECT_NE(fixture::ReadFileAt(files.Path(row)).find("vqmenu.js"), std::string::npos);

        // Against its backup: the page is what the run wrote.
        CDlgPreview dialog;
        dialog.ShowAgainstBackup(files.Path(row), 0);
        EXPECT_GT(dialog.ChangeCount(), 0);
        EXPECT_TRUE(lookup::Child<QLabel>(dialog, "noteLabel")->isHidden());
        EXPECT_TRUE(lookup::Child<QPlainTextEdit>(dialog, "oldView")
                        ->toPlainText()
                        .contains(QString::fromUtf8(page.text)));
    }
}

}  // namespace
