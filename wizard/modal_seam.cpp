#include "wizard/modal_seam.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <cerrno>
#include <deque>

#include "engine/platform/error_text.h"
#include "engine/platform/file_attributes.h"
#include "wizard/dialogs/dlg_browse_folder.h"

namespace seam {
namespace {

struct Script {
    bool forced = false;
    std::deque<Button> answers;
    std::deque<QStringList> fileNames;
    std::deque<QString> folders;
    std::deque<std::function<int(QDialog&)>> dialogHandlers;
    std::deque<DesktopResult> desktopResults;
    std::function<void(const test::AskedMessage&)> messageHook;

    std::vector<test::AskedMessage> messages;
    std::vector<test::AskedFileDialog> fileDialogs;
    std::vector<QString> folderBrowsers;
    std::vector<QString> modalDialogs;
    std::vector<test::AskedDesktop> desktopCalls;
};

Script& TheScript()
{
    static Script script;
    return script;
}

bool Scripted()
{
    if (TheScript().forced) return true;
    // A modal window on a platform without a screen would wait for ever.
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

QWidget* DefaultParent()
{
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

QString Caption()
{
    return QString::fromUtf8(texts::Text(texts::TextId::AppTitle));
}

// The buttons a box may have, in the order their texts were written for;
// the first one present is the default.
struct ButtonText {
    Button button;
    const char* text;
};
constexpr ButtonText kButtonTexts[] = {
    {QMessageBox::Ok, QT_TRANSLATE_NOOP("seam", "确定")},
    {QMessageBox::Abort, QT_TRANSLATE_NOOP("seam", "中止(&A)")},
    {QMessageBox::Retry, QT_TRANSLATE_NOOP("seam", "重试(&R)")},
    {QMessageBox::Ignore, QT_TRANSLATE_NOOP("seam", "忽略(&I)")},
    {QMessageBox::Yes, QT_TRANSLATE_NOOP("seam", "是(&Y)")},
    {QMessageBox::No, QT_TRANSLATE_NOOP("seam", "否(&N)")},
    {QMessageBox::Cancel, QT_TRANSLATE_NOOP("seam", "取消")},
};

Button DefaultButton(Buttons buttons)
{
    for (const ButtonText& entry : kButtonTexts) {
        if (buttons.testFlag(entry.button)) return entry.button;
    }
    return QMessageBox::Ok;
}

Button ShowMessageBox(const QString& text, Buttons buttons, QMessageBox::Icon icon, Button defaultButton)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (!buttons) buttons = QMessageBox::Ok;
    QMessageBox box(icon, Caption(), shown, buttons, DefaultParent());
    box.setTextFormat(Qt::PlainText);
    for (const ButtonText& entry : kButtonTexts) {
        if (QAbstractButton* button = box.button(entry.button))
            button->setText(QCoreApplication::translate("seam", entry.text));
    }
    box.setDefaultButton(defaultButton);
    return static_cast<Button>(box.exec());
}

QString NotAssociatedText()
{
    return QString::fromUtf8(texts::Text(texts::TextId::NoAssociatedApplication));
}

}  // namespace

Button MessageBoxText(const QString& text, Buttons buttons, QMessageBox::Icon icon,
                      std::optional<texts::TextId> textId, Button defaultButton)
{
    if (defaultButton == QMessageBox::NoButton || !buttons.testFlag(defaultButton))
        defaultButton = DefaultButton(buttons);
    if (Scripted()) {
        Script& s = TheScript();
        Button answer = defaultButton;
        if (!s.answers.empty()) {
            answer = s.answers.front();
            s.answers.pop_front();
        }
        s.messages.push_back({textId, text, buttons, icon, defaultButton, answer});
        if (s.messageHook) {
            // Copies: the hook may reset the script.
            const auto hook = s.messageHook;
            const test::AskedMessage asked = s.messages.back();
            hook(asked);
        }
        return answer;
    }
    return ShowMessageBox(text, buttons, icon, defaultButton);
}

QString LastErrorText(int errorCode)
{
    QString text = QString::fromStdString(platform::SystemErrorText(errorCode));
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    return text;
}

void ReportLastError(int errorCode)
{
    MessageBoxText(LastErrorText(errorCode), QMessageBox::Ok, QMessageBox::Critical);
}

QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QStringList& filters,
                             const QString& folder)
{
    if (Scripted()) {
        Script& s = TheScript();
        s.fileDialogs.push_back({caption, filters, folder});
        if (s.fileNames.empty()) return {};
        QStringList names = s.fileNames.front();
        s.fileNames.pop_front();
        return names;
    }
    QFileDialog dialog(parent ? parent : DefaultParent(), caption, folder);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) dialog.selectNameFilter(filters.front());
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

bool BrowseForFolder(QWidget* parent, const QString& initialFolder, QString* folder)
{
    if (Scripted()) {
        Script& s = TheScript();
        s.folderBrowsers.push_back(initialFolder);
        if (s.folders.empty()) return false;
        const QString chosen = s.folders.front();
        s.folders.pop_front();
        if (chosen.isEmpty()) return false;
        if (folder) *folder = chosen;
        return true;
    }
    CDlgBrowseFolder dialog(initialFolder, parent ? parent : DefaultParent());
    if (dialog.exec() != QDialog::Accepted || dialog.SelectedFolder().isEmpty()) return false;
    if (folder) *folder = dialog.SelectedFolder();
    return true;
}

QDialog::DialogCode RunModal(QDialog& dialog)
{
    if (Scripted()) {
        Script& s = TheScript();
        s.modalDialogs.push_back(dialog.windowTitle());
        if (s.dialogHandlers.empty()) return QDialog::Rejected;
        auto handler = std::move(s.dialogHandlers.front());
        s.dialogHandlers.pop_front();
        return handler(dialog) == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
    }
    return dialog.exec() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
}

namespace {

bool TakeDesktopResult(test::DesktopCall call, const std::string& path, DesktopResult* result)
{
    if (!Scripted()) return false;
    Script& s = TheScript();
    s.desktopCalls.push_back({call, path});
    *result = DesktopResult{};
    if (!s.desktopResults.empty()) {
        *result = s.desktopResults.front();
        s.desktopResults.pop_front();
    }
    return true;
}

DesktopResult MissingFile(const std::string& path)
{
    DesktopResult result;
    if (platform::PathExists(path)) return result;
    result.ok = false;
    result.errorText = QString::fromStdString(platform::SystemErrorText(ENOENT));
    return result;
}

DesktopResult NoApplication()
{
    DesktopResult result;
    result.ok = false;
    result.noApplication = true;
    result.errorText = NotAssociatedText();
    return result;
}

}  // namespace

QUrl FileUrl(const std::string& path)
{
    const QByteArray encoded = QByteArray::fromStdString(path).toPercentEncoding("/");
    return QUrl::fromEncoded(QByteArray("file://") + encoded, QUrl::StrictMode);
}

DesktopResult OpenWithDefaultApplication(const std::string& path)
{
    DesktopResult result;
    if (TakeDesktopResult(test::DesktopCall::OpenDefault, path, &result)) return result;
    result = MissingFile(path);
    if (!result.ok) return result;
    if (!QDesktopServices::openUrl(FileUrl(path))) return NoApplication();
    return result;
}

DesktopResult OpenWithChooser(const std::string& path)
{
    DesktopResult result;
    if (TakeDesktopResult(test::DesktopCall::OpenChooser, path, &result)) return result;
    result = MissingFile(path);
    if (!result.ok) return result;
    // The desktop portal asks the user for an application when "ask" is set.
    QDBusInterface portal(QStringLiteral("org.freedesktop.portal.Desktop"),
                          QStringLiteral("/org/freedesktop/portal/desktop"),
                          QStringLiteral("org.freedesktop.portal.OpenURI"), QDBusConnection::sessionBus());
    if (portal.isValid()) {
        QVariantMap options;
        options.insert(QStringLiteral("ask"), true);
        QDBusReply<QDBusObjectPath> reply = portal.call(
            QStringLiteral("OpenURI"), QString(), QString::fromLatin1(FileUrl(path).toEncoded()), options);
        if (reply.isValid()) return result;
    }
    return NoApplication();
}

DesktopResult ShowInFileManager(const std::string& path)
{
    DesktopResult result;
    if (TakeDesktopResult(test::DesktopCall::ShowInFileManager, path, &result)) return result;
    QDBusInterface manager(QStringLiteral("org.freedesktop.FileManager1"),
                           QStringLiteral("/org/freedesktop/FileManager1"),
                           QStringLiteral("org.freedesktop.FileManager1"), QDBusConnection::sessionBus());
    if (manager.isValid()) {
        QDBusReply<void> reply =
            manager.call(QStringLiteral("ShowItems"),
                         QStringList{QString::fromLatin1(FileUrl(path).toEncoded())}, QString());
        if (reply.isValid()) return result;
    }
    // No file manager service: open the folder instead.
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    if (!QDesktopServices::openUrl(FileUrl(folder))) return NoApplication();
    return result;
}

namespace test {

void SetScripted(bool on)
{
    TheScript().forced = on;
}

bool IsScripted()
{
    return Scripted();
}

void Reset()
{
    Script& s = TheScript();
    const bool forced = s.forced;
    s = Script{};
    s.forced = forced;
}

void PushAnswer(Button answer)
{
    TheScript().answers.push_back(answer);
}

void PushAnswers(std::initializer_list<Button> answers)
{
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

}  // namespace test
}  // namespace seam
