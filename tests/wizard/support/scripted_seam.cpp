/*
 * Backs the seam::test functions with one Script, held in a function-local static, that answers
 * the seam's questions from FIFO queues and records every question. Each Answer method records the
 * question, then takes the oldest queued answer of its kind. With an empty queue it falls back to
 * the default button, an empty list or folder, Rejected, or a default DesktopResult. The free
 * functions fill the queues and read the records. They also install or query the Script as the
 * seam's answerer through SetAnswerer, which returns the answerer it replaces.
 */
#include "support/scripted_seam.h"

#include <deque>

namespace seam::test {
namespace {

class Script final : public Answerer {
public:
    Button AnswerMessage(const QString& text, Buttons buttons, QMessageBox::Icon icon,
                         std::optional<texts::TextId> textId, Button defaultButton) override
    {
        // With nothing queued, the answer is the default button, as pressing Enter would give.
        Button answer = defaultButton;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        // The record holds the answer actually given, queued or default.
        messages.push_back({textId, text, buttons, icon, defaultButton, answer});
        if (messageHook) {
            // Copies: the hook may reset the script.
            const auto hook = messageHook;
            const AskedMessage asked = messages.back();
            hook(asked);
        }
        return answer;
    }

    QStringList AnswerOpenFileNames(const QString& caption, const QStringList& filters,
                                    const QString& folder) override
    {
        fileDialogs.push_back({caption, filters, folder});
        // An empty queue and a queued empty list both read as a cancelled dialog.
        if (fileNames.empty()) return {};
        QStringList names = fileNames.front();
        fileNames.pop_front();
        return names;
    }

    QString AnswerFolder(const QString& initialFolder) override
    {
        folderBrowsers.push_back(initialFolder);
        if (folders.empty()) return {};
        QString chosen = folders.front();
        folders.pop_front();
        return chosen;
    }

    QDialog::DialogCode AnswerModal(QDialog& dialog) override
    {
        modalDialogs.push_back(dialog.windowTitle());
        // With no handler, the dialog is never run and counts as rejected.
        if (dialogHandlers.empty()) return QDialog::Rejected;
        const auto handler = std::move(dialogHandlers.front());
        dialogHandlers.pop_front();
        // Only Accepted counts as accepted: a handler that returns any other value, 2 for
        // instance, yields Rejected.
        return handler(dialog) == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
    }

    DesktopResult AnswerDesktop(DesktopCall call, const std::string& path) override
    {
        desktopCalls.push_back({call, path});
        // With nothing queued, the answer is a value-initialised DesktopResult.
        if (desktopResults.empty()) return {};
        DesktopResult result = desktopResults.front();
        desktopResults.pop_front();
        return result;
    }

    // Empties every queue and record and drops the hook, but leaves the seam's answerer as it is.
    void Clear()
    {
        answers.clear();
        fileNames.clear();
        folders.clear();
        dialogHandlers.clear();
        desktopResults.clear();
        messageHook = nullptr;
        messages.clear();
        fileDialogs.clear();
        folderBrowsers.clear();
        modalDialogs.clear();
        desktopCalls.clear();
    }

    std::deque<Button> answers;
    std::deque<QStringList> fileNames;
    std::deque<QString> folders;
    std::deque<std::function<int(QDialog&)>> dialogHandlers;
    std::deque<DesktopResult> desktopResults;
    std::function<void(const AskedMessage&)> messageHook;

    std::vector<AskedMessage> messages;
    std::vector<AskedFileDialog> fileDialogs;
    std::vector<QString> folderBrowsers;
    std::vector<QString> modalDialogs;
    std::vector<AskedDesktop> desktopCalls;
};

Script& TheScript()
{
    // A single script serves the whole program, so queues and records persist from test to test
    // until Reset.
    static Script script;
    return script;
}

}  // namespace

void SetScripted(bool on)
{
    Answerer* const mine = &TheScript();
    // Turning scripting off installs no answerer at all.
    Answerer* const previous = SetAnswerer(on ? mine : nullptr);
    // Another answerer a test installed stays in charge when ours goes off.
    if (!on && previous != mine) SetAnswerer(previous);
}

bool IsScripted()
{
    // SetAnswerer is the only way to read the current answerer, so it is swapped out and put
    // straight back.
    Answerer* const current = SetAnswerer(nullptr);
    SetAnswerer(current);
    return current == &TheScript();
}

void Reset()
{
    TheScript().Clear();
}

void PushAnswer(Button answer)
{
    TheScript().answers.push_back(answer);
}

void PushAnswers(std::initializer_list<Button> answers)
{
    // Order is kept: the first button in the list answers the first message asked.
    for (Button a : answers) PushAnswer(a);
}

void PushFileNames(const QStringList& paths)
{
    TheScript().fileNames.push_back(paths);
}

void PushFolder(const QString& folder)
{
    TheScript().folders.push_back(folder);
}

void PushDialogHandler(std::function<int(QDialog&)> handler)
{
    TheScript().dialogHandlers.push_back(std::move(handler));
}

void PushDesktopResult(const DesktopResult& result)
{
    TheScript().desktopResults.push_back(result);
}

void SetMessageHook(std::function<void(const AskedMessage&)> hook)
{
    TheScript().messageHook = std::move(hook);
}

const std::vector<AskedMessage>& Messages()
{
    return TheScript().messages;
}

const std::vector<AskedFileDialog>& FileDialogs()
{
    return TheScript().fileDialogs;
}

const std::vector<QString>& FolderBrowsers()
{
    return TheScript().folderBrowsers;
}

const std::vector<QString>& ModalDialogs()
{
    return TheScript().modalDialogs;
}

const std::vector<AskedDesktop>& DesktopCalls()
{
    return TheScript().desktopCalls;
}

}  // namespace seam::test
