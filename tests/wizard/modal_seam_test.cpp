// Message formatting and the scripted answers every other test relies on.
#include "wizard/modal_seam.h"

#include <QDialog>
#include <cerrno>

#include "support/wizard_driver.h"

namespace {

struct FormatCase {
    const char* name;
    const char* format;
    std::vector<seam::FormatArg> args;
    const char* expected;
};

class FormatMessageTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatMessageTest, FormatsLikePrintfWithoutReadingArgumentsAsFormats)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(seam::FormatMessage(QString::fromUtf8(c.format), c.args).toStdString(),
              std::string(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatMessageTest,
    ::testing::Values(
        FormatCase{"text",
                   "下列文件已位于该列表中并且无法被重新添加:%s",
                   {"\n  /a.htm"},
                   "下列文件已位于该列表中并且无法被重新添加:\n  /a.htm"},
        FormatCase{
            "twoTexts", "转换“%s”时出现错误:\r\n%s", {"/a b.htm", ""}, "转换“/a b.htm”时出现错误:\r\n"},
        FormatCase{"argumentHoldsFormats", "[%s] %d", {"%s%n%d%%", 7}, "[%s%n%d%%] 7"},
        FormatCase{"missingArguments", "%s|%d|%s", {"x"}, "x||"},
        FormatCase{"extraArgumentsIgnored", "%s", {"a", "b", 3}, "a"},
        FormatCase{"percent", "100%% %d%%", {5}, "100% 5%"},
        FormatCase{"numbers", "%d %u %x %X %i", {-3, 7u, 255, 255, 42}, "-3 7 ff FF 42"},
        FormatCase{"negativeAsUnsigned", "%u", {-1}, "4294967295"},
        FormatCase{
            "widthAndPadding", "[%5d][%-4s][%05d][%.2s]", {42, "ab", 42, "xyz"}, "[   42][ab  ][00042][xy]"},
        FormatCase{"lengthModifiers", "%ld %lld %hd %zu", {1L, 2LL, 3, 4u}, "1 2 3 4"},
        FormatCase{"positional", "没有找到 %1。", {"/x/y.htm"}, "没有找到 /x/y.htm。"},
        FormatCase{"positionalHoldsFormat", "%1 and %1", {"%1"}, "%1 and %1"},
        FormatCase{"unknownConversionStays", "50%! %q", {}, "50%! %q"},
        FormatCase{"trailingPercent", "abc%", {}, "abc%"}, FormatCase{"numberAsText", "%s", {12}, "12"},
        FormatCase{"textAsNumber", "%d", {"17"}, "17"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

using SeamTest = driver::WizardTest;
using Box = QMessageBox;

TEST_F(SeamTest, OffscreenIsAlwaysScripted)
{
    seam::test::SetScripted(false);
    EXPECT_TRUE(seam::test::IsScripted());  // the tests run on the offscreen platform
    seam::test::SetScripted(true);
}

TEST_F(SeamTest, MessageBoxesTakeQueuedAnswersInOrderAndRecordWhatWasAsked)
{
    const Box::StandardButtons ari = Box::Abort | Box::Retry | Box::Ignore;
    seam::test::PushAnswers({Box::Retry, Box::Ignore});
    EXPECT_EQ(seam::MessageBoxFromResource(ari, Box::Critical, 202, "/p.htm", ""), Box::Retry);
    EXPECT_EQ(seam::MessageBoxFromResource(ari, Box::Critical, 202, "/p.htm", ""), Box::Ignore);
    // Nothing queued: answered with the default button, as Enter would.
    EXPECT_EQ(seam::MessageBoxFromResource(ari, Box::NoIcon, 202, "/p.htm", ""), Box::Abort);
    EXPECT_EQ(seam::MessageBoxFromResource(Box::Yes | Box::No, Box::Question, 203), Box::Yes);
    EXPECT_EQ(seam::MessageBoxFromResource(Box::Retry | Box::Cancel, Box::Warning, 203), Box::Retry);
    EXPECT_EQ(seam::MessageBoxFromResource(Box::Ok, Box::Warning, 200), Box::Ok);

    const auto& asked = seam::test::Messages();
    ASSERT_EQ(asked.size(), 6u);
    EXPECT_EQ(asked[0].stringId, 202);
    EXPECT_EQ(asked[0].text, QString::fromUtf8("转换“/p.htm”时出现错误:\r\n"));
    EXPECT_EQ(asked[0].buttons, ari);
    EXPECT_EQ(asked[0].icon, Box::Critical);
    EXPECT_EQ(asked[1].answer, Box::Ignore);
    EXPECT_EQ(asked[3].stringId, 203);
    EXPECT_EQ(asked[5].text, QString::fromUtf8("你没有选择任何要转换的文件。请点击“添加”按钮选择文件。"));
}

TEST_F(SeamTest, DialogsAndFilePickersAreAnsweredFromTheirQueues)
{
    const QStringList filters = {QStringLiteral("All Files (*)")};
    seam::test::PushFileNames({QStringLiteral("/a.htm"), QStringLiteral("/b.htm")});
    EXPECT_EQ(seam::GetOpenFileNames(nullptr, QStringLiteral("打开"), filters).size(), 2);
    EXPECT_TRUE(seam::GetOpenFileNames(nullptr, QStringLiteral("打开"), filters).isEmpty());
    ASSERT_EQ(seam::test::FileDialogs().size(), 2u);
    EXPECT_EQ(seam::test::FileDialogs()[0].filters, filters);

    QString folder;
    seam::test::PushFolder(QStringLiteral("/srv/site"));
    seam::test::PushFolder(QString());
    EXPECT_TRUE(seam::BrowseForFolder(nullptr, QString(), &folder));
    EXPECT_EQ(folder, QStringLiteral("/srv/site"));
    EXPECT_FALSE(seam::BrowseForFolder(nullptr, QString(), &folder));
    EXPECT_FALSE(seam::BrowseForFolder(nullptr, QString(), &folder));

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("过滤"));
    seam::test::PushDialogHandler([](QDialog& d) {
        d.accept();
        return d.result();
    });
    EXPECT_EQ(seam::RunModal(dialog), QDialog::Accepted);
    EXPECT_EQ(seam::RunModal(dialog), QDialog::Rejected);  // no answer queued: cancelled
    EXPECT_EQ(seam::test::ModalDialogs(),
              (std::vector<QString>{QStringLiteral("过滤"), QStringLiteral("过滤")}));
}

TEST_F(SeamTest, DesktopCallsAreRecordedNotCarriedOut)
{
    seam::DesktopResult noApp;
    noApp.ok = false;
    noApp.noApplication = true;
    seam::test::PushDesktopResult(noApp);
    EXPECT_FALSE(seam::OpenWithDefaultApplication("/x/a.htm").ok);
    EXPECT_TRUE(seam::OpenWithChooser("/x/a.htm").ok);
    EXPECT_TRUE(seam::ShowInFileManager("/x/m\xb2\xe2.htm").ok);
    const auto& calls = seam::test::DesktopCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].call, seam::test::DesktopCall::OpenDefault);
    EXPECT_EQ(calls[1].call, seam::test::DesktopCall::OpenChooser);
    EXPECT_EQ(calls[2].call, seam::test::DesktopCall::ShowInFileManager);
    EXPECT_EQ(calls[2].path, "/x/m\xb2\xe2.htm");
}

// The desktop gets a file by URL: a name that is not UTF-8 must reach it as
// the very same bytes.
TEST_F(SeamTest, FileUrlsKeepTheBytesOfTheName)
{
    const struct {
        const char* path;
        const char* url;
    } cases[] = {
        {"/srv/site/index.htm", "file:///srv/site/index.htm"},
        {"/srv/a b/#1.htm", "file:///srv/a%20b/%231.htm"},
        {"/srv/\xe7\xbd\x91\xe7\xab\x99/a.htm", "file:///srv/%E7%BD%91%E7%AB%99/a.htm"},
        {"/srv/m\xb2\xe2.htm", "file:///srv/m%B2%E2.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const QUrl url = seam::FileUrl(c.path);
        EXPECT_TRUE(url.isValid());
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_EQ(url.toEncoded(), QByteArray(c.url));
    }
}

TEST_F(SeamTest, ErrorsAreReportedWithTheSystemsText)
{
    EXPECT_FALSE(seam::LastErrorText(ENOENT).isEmpty());
    EXPECT_FALSE(seam::LastErrorText(ENOENT).endsWith(QLatin1Char('\n')));
    EXPECT_EQ(seam::LastErrorText(987654), QStringLiteral("(987654)"));
    seam::ReportLastError(ENOENT);
    ASSERT_EQ(seam::test::Messages().size(), 1u);
    EXPECT_EQ(seam::test::Messages()[0].text, seam::LastErrorText(ENOENT));
    EXPECT_EQ(seam::test::Messages()[0].buttons, Box::Ok);
    EXPECT_EQ(seam::test::Messages()[0].icon, Box::Critical);
}

TEST_F(SeamTest, ResetForgetsAnswersAndRecords)
{
    seam::test::PushAnswer(Box::No);
    seam::MessageBoxText(QStringLiteral("x"), Box::Ok, Box::NoIcon);
    seam::test::PushAnswer(Box::No);
    seam::test::Reset();
    EXPECT_TRUE(seam::test::Messages().empty());
    EXPECT_EQ(seam::MessageBoxText(QStringLiteral("y"), Box::Yes | Box::No, Box::Question), Box::Yes);
}

}  // namespace
