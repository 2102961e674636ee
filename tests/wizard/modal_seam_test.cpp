// The message boxes, dialogs and desktop calls of the seam: what the user is
// asked, and the scripted answers every other test relies on.
#include "wizard/modal_seam.h"

#include <QDialog>
#include <cerrno>

#include "support/wizard_driver.h"

namespace {

using SeamTest = driver::WizardTest;
using Box = QMessageBox;
using texts::TextId;

// Whatever answers in the user's stead gets every kind of question, and
// nothing is shown meanwhile; without one the seam would show real dialogs.
class CountingAnswerer final : public seam::Answerer {
public:
    // Hands back whatever default the caller passed, so each answer depends only on the call site;
    // the count goes up first, so every call adds exactly one.
    seam::Button AnswerMessage(const QString&, seam::Buttons, Box::Icon, std::optional<TextId>,
                               seam::Button defaultButton) override
    {
        ++questions;
        return defaultButton;
    }
    // Ignores the title, filters and folder it is given and always returns the single path
    // "/a.htm", which the test compares against.
    QStringList AnswerOpenFileNames(const QString&, const QStringList&, const QString&) override
    {
        ++questions;
        return {QStringLiteral("/a.htm")};
    }
    // Always reports "/srv". The test expects BrowseForFolder to return true for this non-empty
    // folder and to store it.
    QString AnswerFolder(const QString&) override
    {
        ++questions;
        return QStringLiteral("/srv");
    }
    // Never runs the dialog; the code returned here is what RunModal hands back.
    QDialog::DialogCode AnswerModal(QDialog&) override
    {
        ++questions;
        return QDialog::Accepted;
    }
    // A default-constructed result; the test expects its ok to be true for all three desktop
    // calls.
    seam::DesktopResult AnswerDesktop(seam::DesktopCall, const std::string&) override
    {
        ++questions;
        return {};
    }
    // Raised by every Answer method; one call of each seam function below gives 8.
    int questions = 0;
};

TEST_F(SeamTest, EveryQuestionGoesToTheAnswererInTheUsersStead)
{
    // Must hold before the swap, so the restore at the end can be checked against the same state.
    EXPECT_TRUE(seam::test::IsScripted()) << "the test program answers from the script";
    CountingAnswerer counting;
    // SetAnswerer returns the answerer it replaced. Keeping it lets the test put the script back;
    // otherwise the seam would keep pointing at `counting` after it goes out of scope.
    seam::Answerer* const script = seam::SetAnswerer(&counting);
    // AskNoByDefault supplies No as the default button, and CountingAnswerer echoes the default,
    // so No comes back.
    EXPECT_EQ(seam::AskNoByDefault(TextId::ConfirmQuitUnfinished), Box::No);
    // Goes through AnswerMessage as well; it returns nothing, so only the count shows the question
    // was asked.
    seam::ReportLastError(ENOENT);
    EXPECT_EQ(seam::GetOpenFileNames(nullptr, QString(), {}), QStringList{QStringLiteral("/a.htm")});
    QString folder;
    EXPECT_TRUE(seam::BrowseForFolder(nullptr, QString(), &folder));
    EXPECT_EQ(folder, QStringLiteral("/srv"));
    QDialog dialog;
    EXPECT_EQ(seam::RunModal(dialog), QDialog::Accepted);
    EXPECT_TRUE(seam::OpenWithDefaultApplication("/x/a.htm").ok);
    EXPECT_TRUE(seam::OpenWithChooser("/x/a.htm").ok);
    EXPECT_TRUE(seam::ShowInFileManager("/x/a.htm").ok);
    // Getting `counting` back proves nothing replaced it in between.
    EXPECT_EQ(seam::SetAnswerer(script), &counting);
    // Two message boxes, one file picker, one folder browser, one modal dialog and three desktop
    // calls: 8.
    EXPECT_EQ(counting.questions, 8);
    EXPECT_TRUE(seam::test::IsScripted());
    // Messages() records only what the script answers, so it stays empty while another answerer is
    // installed.
    EXPECT_TRUE(seam::test::Messages().empty()) << "the script heard none of them";
}

TEST_F(SeamTest, MessageBoxesTakeQueuedAnswersInOrderAndRecordWhatWasAsked)
{
    const Box::StandardButtons ari = Box::Abort | Box::Retry | Box::Ignore;
    const QString page = QString::fromUtf8("/网站/p.htm");
    // Answers are used front to back, one per message box; with two queued, the third box finds
    // the queue empty.
    seam::test::PushAnswers({Box::Retry, Box::Ignore});
    // The page's non-ASCII characters go into the text unchanged, as the first record shows; the
    // empty last argument adds nothing after the line break.
    EXPECT_EQ(seam::MessageBox(TextId::ErrorConvertingPage, ari, Box::Critical, page, ""), Box::Retry);
    // The second argument "%1" is placed after the line break as given and is not expanded again.
    EXPECT_EQ(seam::MessageBox(TextId::ErrorConvertingPage, ari, Box::Critical, "/p.htm", "%1"), Box::Ignore);
    // Nothing queued: answered with the default button, as Enter would.
    EXPECT_EQ(seam::MessageBox(TextId::ErrorConvertingPage, ari, Box::NoIcon, "/p.htm", ""), Box::Abort);
    // With nothing queued, each box falls back to the first of its buttons: Abort, Yes, Retry and
    // Ok in turn.
    EXPECT_EQ(seam::MessageBox(TextId::ConfirmQuitUnfinished, Box::Yes | Box::No, Box::Question), Box::Yes);
    EXPECT_EQ(seam::MessageBox(TextId::ConfirmQuitUnfinished, Box::Retry | Box::Cancel, Box::Warning),
              Box::Retry);
    EXPECT_EQ(seam::MessageBox(TextId::NoFilesChosen, Box::Ok, Box::Warning), Box::Ok);

    // One record per box in call order, including boxes answered by their default.
    const auto& asked = seam::test::Messages();
    ASSERT_EQ(asked.size(), 6u);
    EXPECT_EQ(asked[0].textId, TextId::ErrorConvertingPage);
    EXPECT_EQ(asked[0].text, QString::fromUtf8("转换“/网站/p.htm”时出现错误:\r\n"));
    EXPECT_EQ(asked[1].text, QString::fromUtf8("转换“/p.htm”时出现错误:\r\n%1"))
        << "an argument is never a pattern";
    EXPECT_EQ(asked[0].buttons, ari);
    EXPECT_EQ(asked[0].icon, Box::Critical);
    // `answer` records what the box returned, here the second queued answer.
    EXPECT_EQ(asked[1].answer, Box::Ignore);
    EXPECT_EQ(asked[3].textId, TextId::ConfirmQuitUnfinished);
    EXPECT_EQ(asked[5].text, QString::fromUtf8("你没有选择任何要转换的文件。请点击“添加”按钮选择文件。"));
}

TEST_F(SeamTest, DialogsAndFilePickersAreAnsweredFromTheirQueues)
{
    const QStringList filters = {QStringLiteral("All Files (*)")};
    // One queued list answers one picker call; the second call finds nothing queued and gets an
    // empty list, as a cancel gives.
    seam::test::PushFileNames({QStringLiteral("/a.htm"), QStringLiteral("/b.htm")});
    EXPECT_EQ(seam::GetOpenFileNames(nullptr, QStringLiteral("打开"), filters).size(), 2);
    EXPECT_TRUE(seam::GetOpenFileNames(nullptr, QStringLiteral("打开"), filters).isEmpty());
    // Both calls are recorded, the unanswered one too.
    ASSERT_EQ(seam::test::FileDialogs().size(), 2u);
    EXPECT_EQ(seam::test::FileDialogs()[0].filters, filters);

    QString folder;
    seam::test::PushFolder(QStringLiteral("/srv/site"));
    // An empty queued folder stands for a cancel. Together with the empty queue on the third call,
    // it makes the last two browses return false.
    seam::test::PushFolder(QString());
    EXPECT_TRUE(seam::BrowseForFolder(nullptr, QString(), &folder));
    EXPECT_EQ(folder, QStringLiteral("/srv/site"));
    EXPECT_FALSE(seam::BrowseForFolder(nullptr, QString(), &folder));
    EXPECT_FALSE(seam::BrowseForFolder(nullptr, QString(), &folder));

    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("过滤"));
    // The handler runs in place of the dialog and its return value becomes RunModal's result;
    // accept() has just set the result to Accepted.
    seam::test::PushDialogHandler([](QDialog& d) {
        d.accept();
        return d.result();
    });
    EXPECT_EQ(seam::RunModal(dialog), QDialog::Accepted);
    EXPECT_EQ(seam::RunModal(dialog), QDialog::Rejected);  // no answer queued: cancelled
    // Each RunModal records the dialog's window title, answered or not.
    EXPECT_EQ(seam::test::ModalDialogs(),
              (std::vector<QString>{QStringLiteral("过滤"), QStringLiteral("过滤")}));
}

TEST_F(SeamTest, DesktopCallsAreRecordedNotCarriedOut)
{
    seam::DesktopResult noApp;
    noApp.ok = false;
    noApp.noApplication = true;
    // Only the first desktop call takes the queued failure; the next two find the queue empty and
    // report success.
    seam::test::PushDesktopResult(noApp);
    EXPECT_FALSE(seam::OpenWithDefaultApplication("/x/a.htm").ok);
    EXPECT_TRUE(seam::OpenWithChooser("/x/a.htm").ok);
    EXPECT_TRUE(seam::ShowInFileManager("/x/m\xb2\xe2.htm").ok);
    const auto& calls = seam::test::DesktopCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].call, seam::test::DesktopCall::OpenDefault);
    EXPECT_EQ(calls[1].call, seam::test::DesktopCall::OpenChooser);
    EXPECT_EQ(calls[2].call, seam::test::DesktopCall::ShowInFileManager);
    // The path is recorded byte for byte, non-UTF-8 bytes included.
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
        // A space becomes %20 and '#' becomes %23. Multi-byte UTF-8 names and bytes that are not
        // valid UTF-8 both come out as the very same bytes, percent-encoded one by one.
        const QUrl url = seam::FileUrl(c.path);
        EXPECT_TRUE(url.isValid());
        EXPECT_TRUE(url.isLocalFile());
        EXPECT_EQ(url.toEncoded(), QByteArray(c.url));
    }
}

TEST_F(SeamTest, ErrorsAreReportedWithTheSystemsText)
{
    EXPECT_FALSE(seam::LastErrorText(ENOENT).isEmpty());
    // The system's text is used without its trailing newline.
    EXPECT_FALSE(seam::LastErrorText(ENOENT).endsWith(QLatin1Char('\n')));
    // For this large number the text is just the number in parentheses.
    EXPECT_EQ(seam::LastErrorText(987654), QStringLiteral("(987654)"));
    seam::ReportLastError(ENOENT);
    ASSERT_EQ(seam::test::Messages().size(), 1u);
    EXPECT_EQ(seam::test::Messages()[0].text, seam::LastErrorText(ENOENT));
    // A reported error carries no text id, only the system's text, with Ok and the Critical icon.
    EXPECT_FALSE(seam::test::Messages()[0].textId.has_value());
    EXPECT_EQ(seam::test::Messages()[0].buttons, Box::Ok);
    EXPECT_EQ(seam::test::Messages()[0].icon, Box::Critical);
}

TEST_F(SeamTest, ResetForgetsAnswersAndRecords)
{
    seam::test::PushAnswer(Box::No);
    // Takes the first queued No as its answer.
    seam::MessageBoxText(QStringLiteral("x"), Box::Ok, Box::NoIcon);
    seam::test::PushAnswer(Box::No);
    seam::test::Reset();
    EXPECT_TRUE(seam::test::Messages().empty());
    // Yes is the default here, so getting Yes rather than the queued No proves Reset dropped that
    // answer.
    EXPECT_EQ(seam::MessageBoxText(QStringLiteral("y"), Box::Yes | Box::No, Box::Question), Box::Yes);
}

}  // namespace
