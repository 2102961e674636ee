#pragma once
// The one place where the program asks the user something modally or hands
// a file to the desktop. An answerer installed in the user's stead (tests
// install one) gets every question instead, so that nothing waits for a
// person; the program itself installs none.
#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <string>

#include "resources/texts.h"

class QWidget;

namespace seam {

using Buttons = QMessageBox::StandardButtons;
using Button = QMessageBox::StandardButton;

// What became of handing a file to the desktop.
struct DesktopResult {
    bool ok = true;
    bool noApplication = false;  // nothing on this desktop can take the request
    QString errorText;           // the system's text when !ok
};

// Shows text in a message box owned by the wizard (or the active window)
// with the given buttons (Chinese texts; the first of Ok, Abort, Retry, Yes
// is the default) and returns the button pressed. textId names the text
// for an answerer (none for a text that is not from the texts table).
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
DesktopResult OpenWithDefaultApplication(const std::string& path);
// The desktop's choose-an-application offer; !ok when the desktop has none.
DesktopResult OpenWithChooser(const std::string& path);
// Shows the file selected in the file manager (its folder at least).
DesktopResult ShowInFileManager(const std::string& path);

// The file: URL of a path given as bytes; bytes that are not UTF-8 stay
// percent-encoded, so the desktop reaches the very same file.
QUrl FileUrl(const std::string& path);

// Who answers in the user's stead. While an answerer is installed every
// question above goes to it, nothing is shown and nothing reaches the
// desktop.
enum class DesktopCall { OpenDefault, OpenChooser, ShowInFileManager };

class Answerer {
public:
    Answerer() = default;
    Answerer(const Answerer&) = delete;
    Answerer& operator=(const Answerer&) = delete;
    virtual ~Answerer() = default;

    // defaultButton is one of buttons: what Enter would answer.
    virtual Button AnswerMessage(const QString& text, Buttons buttons, QMessageBox::Icon icon,
                                 std::optional<texts::TextId> textId, Button defaultButton) = 0;
    // Empty: cancelled.
    virtual QStringList AnswerOpenFileNames(const QString& caption, const QStringList& filters,
                                            const QString& folder) = 0;
    // Empty: cancelled.
    virtual QString AnswerFolder(const QString& initialFolder) = 0;
    virtual QDialog::DialogCode AnswerModal(QDialog& dialog) = 0;
    virtual DesktopResult AnswerDesktop(DesktopCall call, const std::string& path) = 0;
};

// Installs answerer (nullptr: the user answers again) and returns the one it
// replaces. The answerer must outlive its installation.
Answerer* SetAnswerer(Answerer* answerer);

}  // namespace seam
