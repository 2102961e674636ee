// Adding whole folders: the scan into the file list (extension list, all
// files, sub-folders, a symbolic link loop, files already listed), what is
// said when nothing matches, and where the folder browser opens.
#include <fcntl.h>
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
#include <cstdlib>
#include <set>

#include "support/lookup.h"
#include "support/wizard_driver.h"
#include "wizard/dialogs/dlg_file_filter.h"
#include "wizard/modal_seam.h"
#include "wizard/pages/page_add_files.h"
#include "wizard/preferences.h"
#include "wizard/widgets/file_list_model.h"

namespace {

using driver::AnswerFilter;
using driver::AskedIds;
using driver::FilterChoice;
using texts::TextId;

// A small site: files at the top, in a sub-folder, in a sub-sub-folder, and
// a symbolic link back to the top (a loop).
class AddFolderTest : public driver::WizardTest {
protected:
    QTemporaryDir dir;
    CSheet* sheet = nullptr;
    FileListModel* files = nullptr;

    void SetUp() override
    {
        WizardTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"a.htm", "b.HTML", "c.txt", "notes_htm", "x.shtml", "y.xhtml", "z.php",
                                 "*.htm", "sub/d.htm", "sub/e.txt", "sub/deep/f.html", ".hidden/g.htm"}) {
            Touch(name);
        }
        ASSERT_EQ(::symlink(dir.path().toLocal8Bit().constData(), Path("sub/loop").toLocal8Bit().constData()),
                  0);
        sheet = StartAt(CSheet::kPageAddFiles);
        files = &sheet->State().Files();
    }

    QString Path(const QString& relative) const { return dir.path() + QLatin1Char('/') + relative; }

    void Touch(const QString& relative) const
    {
        QDir().mkpath(QFileInfo(Path(relative)).path());
        QFile f(Path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    std::set<QString> Listed() const
    {
        std::set<QString> listed;
        for (int i = 0; i < files->Count(); ++i) {
            QString p = QString::fromStdString(files->Path(i));
            EXPECT_TRUE(p.startsWith(dir.path() + QLatin1Char('/'))) << p.toStdString();
            listed.insert(p.mid(dir.path().size() + 1));
        }
        return listed;
    }

    void AddFolder(const QString& folder, const FilterChoice& choice)
    {
        seam::test::PushFolder(folder);
        AnswerFilter(choice);
        lookup::Child<QAction>(sheet->PageAddFiles(), "addFolderAction")->trigger();
    }
};

TEST_F(AddFolderTest, ScansAddTheMatchingFiles)
{
    using Set = std::set<QString>;
    const struct {
        const char* name;
        FilterChoice choice;
        Set expected;
    } cases[] = {
        {"htm;html, top folder only",
         {0, QStringLiteral("htm;html"), false},
         {"a.htm", "b.HTML", "notes_htm", "x.shtml", "y.xhtml", "*.htm"}},
        {"html alone takes no .htm", {0, QStringLiteral("html"), false}, {"b.HTML", "x.shtml", "y.xhtml"}},
        {"a file dialog's pattern as an extension", {0, QStringLiteral("*.htm"), false}, {"*.htm", "a.htm"}},
        {"*.htm;*.html: the names ending in .htm or .html",
         {0, QStringLiteral("*.htm;*.html"), false},
         {"a.htm", "b.HTML", "*.htm"}},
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
        files->Clear();
        AddFolder(dir.path(), c.choice);
        EXPECT_EQ(Listed(), c.expected);
        EXPECT_EQ(files->rowCount(), files->Count());  // the view caught up
        EXPECT_TRUE(seam::test::Messages().empty());
    }
}

TEST_F(AddFolderTest, EachSubFoldersFilesComeWhereTheSubFolderIsMet)
{
    AddFolder(dir.path(), {1, QString(), true});
    // sub/d.htm and sub/e.txt are neighbours, with sub/deep/f.html right
    // before or after them, whatever order the folder yields.
    std::vector<QString> order;
    for (int i = 0; i < files->Count(); ++i)
        order.push_back(QString::fromStdString(files->Path(i)).mid(dir.path().size() + 1));
    std::vector<int> inSub;
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        if (order[static_cast<std::size_t>(i)].startsWith(QStringLiteral("sub/"))) inSub.push_back(i);
    }
    ASSERT_EQ(inSub.size(), 3u);
    EXPECT_EQ(inSub.back() - inSub.front(), 2);
}

TEST_F(AddFolderTest, AFolderWithATrailingSlashGivesTheSamePaths)
{
    AddFolder(dir.path() + QLatin1Char('/'), {0, QStringLiteral("php"), false});
    ASSERT_EQ(files->Count(), 1);
    EXPECT_EQ(files->Path(0), Path(QStringLiteral("z.php")).toStdString());
}

TEST_F(AddFolderTest, FilesAlreadyListedAreSkippedWithoutAMessage)
{
    files->Add(Path(QStringLiteral("a.htm")).toStdString());
    AddFolder(dir.path(), {0, QStringLiteral("htm"), false});
    EXPECT_EQ(Listed(), (std::set<QString>{"a.htm", "notes_htm", "*.htm"}));
    EXPECT_EQ(files->Path(0), Path(QStringLiteral("a.htm")).toStdString());
    // Every match was listed already: the filter did match, nothing to say.
    AddFolder(dir.path(), {0, QStringLiteral("htm"), false});
    EXPECT_TRUE(seam::test::Messages().empty());
}

TEST_F(AddFolderTest, CancellingTheBrowserOrTheFilterAddsNothing)
{
    seam::test::PushFolder(QString());  // browser cancelled
    lookup::Child<QAction>(sheet->PageAddFiles(), "addFolderAction")->trigger();
    EXPECT_TRUE(seam::test::ModalDialogs().empty());  // no filter dialog then

    seam::test::PushFolder(dir.path());  // filter dialog cancelled (no answer queued)
    lookup::Child<QAction>(sheet->PageAddFiles(), "addFolderAction")->trigger();
    EXPECT_EQ(seam::test::ModalDialogs().size(), 1u);
    EXPECT_EQ(files->Count(), 0);
    EXPECT_FALSE(prefs::Contains(prefs::Key::FilterText));
}

// A filter that matches nothing says so, naming the folder and the filter,
// instead of leaving the list silently as it was.
TEST_F(AddFolderTest, AFilterThatMatchesNoFileSaysSo)
{
    const struct {
        const char* name;
        QString folder;
        FilterChoice choice;
        TextId textId;
        QString text;
    } cases[] = {
        {"no such extension",
         dir.path(),
         {0, QStringLiteral("asp;jsp"), true},
         TextId::NoFileMatchesFilter,
         QString::fromUtf8("文件夹“%1”中没有与过滤“asp;jsp”相匹配的文件。").arg(dir.path())},
        {"an empty folder, all files",
         Path(QStringLiteral("empty")),
         {1, QString(), true},
         TextId::NoFileInFolder,
         QString::fromUtf8("文件夹“%1”中没有任何文件。").arg(Path(QStringLiteral("empty")))},
    };
    QDir().mkpath(Path(QStringLiteral("empty")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seam::test::Reset();
        AddFolder(c.folder, c.choice);
        EXPECT_EQ(files->Count(), 0);
        ASSERT_EQ(AskedIds(), std::vector<TextId>{c.textId});
        EXPECT_EQ(seam::test::Messages()[0].text, c.text);
        EXPECT_EQ(seam::test::Messages()[0].buttons, QMessageBox::Ok);
        EXPECT_EQ(seam::test::Messages()[0].icon, QMessageBox::Information);
    }
}

// A folder that cannot be read, and a file whose path is longer than the
// system takes, are named in a warning: the list never lacks a page unsaid.
TEST_F(AddFolderTest, WhatTheScanCannotReadIsNamed)
{
    const QString missing = Path(QStringLiteral("missing"));
    AddFolder(missing, {1, QString(), true});
    EXPECT_EQ(files->Count(), 0);
    ASSERT_EQ(AskedIds(), std::vector<TextId>{TextId::FolderScanGaps});
    EXPECT_EQ(seam::test::Messages()[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(seam::test::Messages()[0].text.contains(QLatin1String("\n  ") + missing + QLatin1String(" (")))
        << seam::test::Messages()[0].text.toStdString();

    // Levels made one by one, relative to the one above, until a page's
    // own path is longer than the system takes while its folder's is not.
    seam::test::Reset();
    QDir level(Path(QStringLiteral("deep")));
    QDir().mkpath(level.path());
    const QString name(200, QLatin1Char('d'));
    std::string folder = level.path().toStdString();
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    while (folder.size() + 201 < 4095) {
        ::mkdirat(fd, name.toLatin1().constData(), 0755);
        const int next = ::openat(fd, name.toLatin1().constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        folder += "/" + name.toStdString();
    }
    const std::string page(240, 'p');
    ::close(::openat(fd, (page + ".htm").c_str(), O_WRONLY | O_CREAT, 0644));
    ::close(fd);
    AddFolder(dir.path(), {0, QStringLiteral("htm;html"), true});
    EXPECT_GT(files->Count(), 0) << "what could be read is added";
    ASSERT_EQ(AskedIds(), std::vector<TextId>{TextId::FolderScanGaps});
    EXPECT_TRUE(seam::test::Messages()[0].text.contains(QString::fromStdString(folder + "/" + page + ".htm")));
    // QTemporaryDir cannot remove a path that long; rm walks it level by level.
    EXPECT_EQ(std::system(("rm -rf '" + Path(QStringLiteral("deep")).toStdString() + "'").c_str()), 0);
}

// The browser opens where the user last chose a folder, else at home.
TEST_F(AddFolderTest, TheBrowserOpensAtTheFolderChosenLastTime)
{
    AddFolder(Path(QStringLiteral("sub")), {0, QStringLiteral("htm"), false});
    seam::test::PushFolder(QString());  // the user cancels this time
    lookup::Child<QAction>(sheet->PageAddFiles(), "addFolderAction")->trigger();
    ASSERT_EQ(seam::test::FolderBrowsers().size(), 2u);
    EXPECT_EQ(seam::test::FolderBrowsers()[0], QDir::homePath());
    EXPECT_EQ(seam::test::FolderBrowsers()[1], Path(QStringLiteral("sub")));
    EXPECT_EQ(prefs::ReadString(prefs::Key::LastFolder), Path(QStringLiteral("sub")));

    // A folder that is gone by now: home again.
    QDir(Path(QStringLiteral("sub"))).removeRecursively();
    EXPECT_EQ(CPageAddFiles::InitialBrowseFolder(), QDir::homePath());
}

}  // namespace
