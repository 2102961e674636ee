#pragma once
// The one place where the program asks the user something modally or hands
// a file to the desktop. Tests answer every question in advance ("scripted"
// mode), so that nothing ever waits for a person; under the offscreen and
// minimal platforms scripted mode is always on.
#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

class QWidget;

namespace seam {

using Buttons = QMessageBox::StandardButtons;
using Button = QMessageBox::StandardButton;

// One argument of a printf-style message. Its text is inserted as it is:
// a "%s" inside an argument is never read as a format.
class FormatArg {
public:
    FormatArg(const char* text) : value_(QString::fromUtf8(text ? text : "")) {}
    FormatArg(const std::string& text) : value_(QString::fromStdString(text)) {}
    FormatArg(const QString& text) : value_(text) {}
    FormatArg(int number) : value_(static_cast<long long>(number)) {}
    FormatArg(long number) : value_(static_cast<long long>(number)) {}
    FormatArg(long long number) : value_(number) {}
    FormatArg(unsigned number) : value_(static_cast<long long>(number)) {}
    FormatArg(unsigned long number) : value_(static_cast<long long>(number)) {}

    QString Text() const;      // numbers in decimal
    long long Number() const;  // texts read as decimal, 0 when not a number

private:
    std::variant<QString, long long> value_;
};

// Formats printf-style: %s, %d, %i, %u, %x, %c (flags, width and length
// modifiers are accepted), %% and the positional %1..%9. A conversion
// without an argument gives an empty text; unknown conversions stay as they
// are.
QString FormatMessage(const QString& format, const std::vector<FormatArg>& args);

// Shows text in a message box owned by the wizard (or the active window)
// with the given buttons (Chinese texts; the first of Ok, Abort, Retry, Yes
// is the default) and returns the button pressed. stringId is recorded for
// tests (0 when none).
Button MessageBoxText(const QString& text, Buttons buttons, QMessageBox::Icon icon, int stringId = 0);

// Loads string id, formats it with args and shows it.
Button MessageBoxFromResourceV(Buttons buttons, QMessageBox::Icon icon, int id,
                               const std::vector<FormatArg>& args);

template <typename... Args>
Button MessageBoxFromResource(Buttons buttons, QMessageBox::Icon icon, int id, const Args&... args)
{
    return MessageBoxFromResourceV(buttons, icon, id, std::vector<FormatArg>{FormatArg(args)...});
}

// The system's text for an error code (errno), "(%d)" when it has none.
QString LastErrorText(int errorCode);

// Shows LastErrorText(errorCode) with an error icon and OK.
void ReportLastError(int errorCode);

// The open-file dialog with multiple selection; empty when cancelled. The
// names are Qt's decoding of the files' names (see wizard/path_bytes.h).
QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QStringList& filters);

// The folder browser, opened at initialFolder: true with *folder set when a
// folder was confirmed.
bool BrowseForFolder(QWidget* parent, const QString& initialFolder, QString* folder);

// Runs dialog modally and returns its result.
QDialog::DialogCode RunModal(QDialog& dialog);

// Handing a file, named by its bytes, to the desktop.
struct DesktopResult {
    bool ok = true;
    bool noApplication = false;  // nothing on this desktop can take the request
    QString errorText;           // the system's text when !ok
};
DesktopResult OpenWithDefaultApplication(const std::string& path);
// The desktop's choose-an-application offer; !ok when the desktop has none.
DesktopResult OpenWithChooser(const std::string& path);
// Shows the file selected in the file manager (its folder at least).
DesktopResult ShowInFileManager(const std::string& path);

// The file: URL of a path given as bytes; bytes that are not UTF-8 stay
// percent-encoded, so the desktop reaches the very same file.
QUrl FileUrl(const std::string& path);

// ---------------------------------------------------------------------------
// Scripted answers, for tests. Answers are queues: each question takes the
// oldest answer of its kind. A question without a queued answer is recorded
// and answered as a user pressing Enter would: the default button of a
// message box, Cancel for the dialogs.
namespace test {

struct AskedMessage {
    int stringId;  // 0 when not from the string table
    QString text;  // as shown
    Buttons buttons;
    QMessageBox::Icon icon;
    Button answer;
};

struct AskedFileDialog {
    QString caption;
    QStringList filters;
};

enum class DesktopCall { OpenDefault, OpenChooser, ShowInFileManager };

struct AskedDesktop {
    DesktopCall call;
    std::string path;
};

// On: every question is answered from the queues below (never blocks).
void SetScripted(bool on);
bool IsScripted();

// Clears every queue and every record (scripted mode stays as it is).
void Reset();

void PushAnswer(Button answer);
void PushAnswers(std::initializer_list<Button> answers);
void PushFileNames(const QStringList& paths);  // empty list: the user cancels
void PushFolder(const QString& folder);        // empty: the user cancels
// Called with the dialog instead of running it; returns the dialog's result.
void PushDialogHandler(std::function<int(QDialog&)> handler);
void PushDesktopResult(const DesktopResult& result);
// Called with every message box question before it is answered, to look at
// what the user would see behind it (empty function: none).
void SetMessageHook(std::function<void(const AskedMessage&)> hook);

const std::vector<AskedMessage>& Messages();
const std::vector<AskedFileDialog>& FileDialogs();
const std::vector<QString>& FolderBrowsers();  // the initial folder of each
const std::vector<QString>& ModalDialogs();    // the window title of each
const std::vector<AskedDesktop>& DesktopCalls();

}  // namespace test
}  // namespace seam
