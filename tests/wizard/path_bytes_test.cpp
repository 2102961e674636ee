// A name chosen in a Qt dialog comes back as text; the wizard gets the
// file's own bytes back from it, also when the name is not UTF-8.
#include "wizard/path_bytes.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "support/fixture_site.h"

namespace {

// The text a Qt dialog would hand back for a path: Qt's decoding of it.
QString AsDialogGivesIt(const std::string& path)
{
    // Bytes that are not UTF-8 come back as replacement characters, so the text no longer carries
    // them.
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Each test gets a fresh temporary folder; root is its path as bytes, and TearDown removes the
// tree by those bytes, names that are not UTF-8 included.
class PathBytesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string root;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = QFile::encodeName(dir.path()).toStdString();
    }
    void TearDown() override { fixture::RemoveTree(root); }

    // Writes a small page at root/relative and returns its path as bytes.
    std::string Make(const std::string& relative) const
    {
        const std::string path = root + "/" + relative;
        fixture::WriteFileAt(path, "<html></html>");
        return path;
    }
    std::string MakeFolder(const std::string& relative) const
    {
        const std::string path = root + "/" + relative;
        ::mkdir(path.c_str(), 0755);
        return path;
    }
};

TEST_F(PathBytesTest, NamesThatAreUtf8StayAsTheyAre)
{
    const std::string plain = Make("index.htm");
    const std::string chinese = Make("\xe7\xbd\x91\xe7\xab\x99.htm");  // "网站.htm"
    EXPECT_EQ(wizard::PathBytes(AsDialogGivesIt(plain)), plain);
    EXPECT_EQ(wizard::PathBytes(AsDialogGivesIt(chinese)), chinese);
    // An empty text gives an empty path.
    EXPECT_EQ(wizard::PathBytes(QString()), "");
}

TEST_F(PathBytesTest, AGbkNameIsFoundAgainInItsFolder)
{
    const std::string page = Make("m\xb2\xe2.htm");  // "m测.htm" in GBK
    const QString shown = AsDialogGivesIt(page);
    ASSERT_TRUE(shown.contains(QChar::ReplacementCharacter));
    // Guards that the test means something: plain encoding of the text cannot give back the GBK
    // bytes.
    ASSERT_NE(QFile::encodeName(shown).toStdString(), page) << "Qt's round trip loses the bytes";
    // PathBytes has to find the name in its folder to get the bytes back.
    EXPECT_EQ(wizard::PathBytes(shown), page);
}

TEST_F(PathBytesTest, AGbkFolderOnTheWayIsFoundToo)
{
    MakeFolder("\xd5\xbe\xb5\xe3");  // "站点" in GBK
    MakeFolder("\xd5\xbe\xb5\xe3/sub");
    const std::string page = Make("\xd5\xbe\xb5\xe3/sub/m\xb2\xe2.htm");
    EXPECT_EQ(wizard::PathBytes(AsDialogGivesIt(page)), page);
    const std::string folder = root + "/\xd5\xbe\xb5\xe3/sub";
    EXPECT_EQ(wizard::PathBytes(AsDialogGivesIt(folder)), folder);
    // A trailing slash stays on the result.
    EXPECT_EQ(wizard::PathBytes(AsDialogGivesIt(folder + "/")), folder + "/");
}

TEST_F(PathBytesTest, NoGuessWhenTwoNamesLookTheSame)
{
    const std::string first = Make("m\xb2.htm");
    Make("m\xb3.htm");  // decodes to the same text
    const QString shown = AsDialogGivesIt(first);
    // Two files decode to the same text, so PathBytes picks neither and gives the plain encoding
    // of the text.
    EXPECT_EQ(wizard::PathBytes(shown), QFile::encodeName(shown).toStdString());
}

TEST_F(PathBytesTest, AMissingFileKeepsItsEncodedName)
{
    const QString missing = dir.path() + QStringLiteral("/gone/\u6d4b.htm");
    // With no folder to search, the result is the plain encoding.
    EXPECT_EQ(wizard::PathBytes(missing), QFile::encodeName(missing).toStdString());
}

TEST_F(PathBytesTest, DisplayTextIsReadableForUtf8AndNeverEmptyForOthers)
{
    EXPECT_EQ(wizard::DisplayText("/srv/\xe7\xbd\x91\xe7\xab\x99.htm"), QString::fromUtf8("/srv/网站.htm"));
    // For a GBK name only the readable ends are checked; the middle is left open, but the text is
    // not empty.
    const QString gbk = wizard::DisplayText("/srv/m\xb2\xe2.htm");
    EXPECT_TRUE(gbk.startsWith(QStringLiteral("/srv/m")));
    EXPECT_TRUE(gbk.endsWith(QStringLiteral(".htm")));
}

}  // namespace
