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
#include <optional>
#include <string>
#include <vector>

#include "resources/texts.h"

class QWidget;

namespace seam {

using Buttons = QMessageBox::StandardButtons;
using Button = QMessageBox::StandardButton;

// Shows text in a message box owned by the wizard (or the active window)
// with the given buttons (Chinese texts; the first of Ok, Abort, Retry, Yes
// is the default) and returns the button pressed. textId is recorded for
// tests (none for a text that is not from the texts table).
Button MessageBoxText(const QString& text, Buttons buttons, QMessageBox::Icon icon,
                      std::optional<texts::TextId> textId = std::nullopt,
                      Button defaultButton = QMessageBox::NoButton);

// A text of the table's as the user reads it: placeholders filled in (UTF-8
// or QString arguments, numbers), "\r\n" as line breaks.
inline std::string ArgText(const QString& text)
{
    return text.toStdString();
}
template <typename T>
const T& ArgText(const T& value)
{
    return value;
}

// Formats text id with args (texts::Format) and shows it.
template <typename... Args>
Button MessageBox(texts::TextId id, Buttons buttons, QMessageBox::Icon icon, const Args&... args)
{
    return MessageBoxText(QString::fromStdString(texts::Format(id, ArgText(args)...)), buttons, icon, id);
}

// A Yes/No question whose "yes" is hard to take back: No is the default,
// so that Enter does no harm.
template <typename... Args>
Button AskNoByDefault(texts::TextId id, const Args&... args)
{
    return MessageBoxText(QString::fromStdString(texts::Format(id, ArgText(args)...)),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Question, id, QMessageBox::No);
}

// The system's text for an error code (errno), "(%d)" when it has none.
QString LastErrorText(int errorCode);

// Shows LastErrorText(errorCode) with an error icon and OK.
void ReportLastError(int errorCode);

// The open-file dialog with multiple selection, opened at folder (none: the
// system's choice); empty when cancelled. The names are Qt's decoding of the
// files' names (see wizard/path_bytes.h).
QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QStringList& filters,
                             const QString& folder = QString());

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
    std::optional<texts::TextId> textId;  // none when not from the texts table
    QString text;                         // as shown
    Buttons buttons;
    QMessageBox::Icon icon;
    Button defaultButton;  // what Enter answers
    Button answer;
};

struct AskedFileDialog {
    QString caption;
    QStringList filters;
    QString folder;  // where it opened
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
