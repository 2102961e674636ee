#pragma once
// Scripted answers for every question the wizard asks through the seam
// (wizard/modal_seam.h). The test programs switch them on before the first
// test (tests/gui_test_main.cpp), so that nothing ever waits for a person.
// Answers are queues: each question takes the oldest answer of its kind. A
// question without a queued answer is recorded and answered as a user
// pressing Enter would: the default button of a message box, Cancel for the
// dialogs.
#include <QDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "resources/texts.h"
#include "wizard/modal_seam.h"

namespace seam::test {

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

using DesktopCall = seam::DesktopCall;

struct AskedDesktop {
    DesktopCall call;
    std::string path;
};

// On: the scripted answers are the seam's answerer; off: none is.
void SetScripted(bool on);
bool IsScripted();

// Clears every queue and every record (scripted answers stay on or off).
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

}  // namespace seam::test
