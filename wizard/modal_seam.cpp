/*
 * Routes the program's modal questions and its hand-offs of files to the desktop through one set
 * of functions. Each one first checks installedAnswerer; when one is set, its answer is returned
 * and nothing is shown or opened. Otherwise message boxes get the application title, plain text,
 * translated button texts and a default taken from kButtonTexts order. The desktop calls try the
 * platform's own shell first and, only when it reports there is none, fall back to Qt and the
 * freedesktop D-Bus services, reporting the outcome as a DesktopResult. SetAnswerer swaps the
 * pointer and returns the previous one.
 */
#include "wizard/modal_seam.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <cerrno>

#include "engine/platform/desktop.h"
#include "engine/platform/error_text.h"
#include "engine/platform/file_attributes.h"
#include "wizard/dialogs/dlg_browse_folder.h"

namespace seam {
namespace {

// Null means the user answers.
Answerer* installedAnswerer = nullptr;

QWidget* DefaultParent()
{
    // A box opened while a dialog is up is parented to that dialog; otherwise to the active
    // window, which may be null.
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
    // The first entry present wins: Yes|No gives Yes, Retry|Cancel gives Retry, Cancel alone gives
    // Cancel.
    for (const ButtonText& entry : kButtonTexts) {
        if (buttons.testFlag(entry.button)) return entry.button;
    }
    // A set with none of the table's buttons, such as an empty one, gives Ok, matching
    // ShowMessageBox turning an empty set into Ok.
    return QMessageBox::Ok;
}

Button ShowMessageBox(const QString& text, Buttons buttons, QMessageBox::Icon icon, Button defaultButton)
{
    QString shown = text;
    // Table texts break lines with "\r\n"; they become single line breaks.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // An empty button set would leave no way to answer the box, so Ok is shown.
    if (!buttons) buttons = QMessageBox::Ok;
    QMessageBox box(icon, Caption(), shown, buttons, DefaultParent());
    // Plain text shows characters such as '<' in a path as they are instead of reading them as
    // markup.
    box.setTextFormat(Qt::PlainText);
    for (const ButtonText& entry : kButtonTexts) {
        // Only buttons the box has are relabelled, through the "seam" context the
        // QT_TRANSLATE_NOOP entries were marked in.
        if (QAbstractButton* button = box.button(entry.button))
            button->setText(QCoreApplication::translate("seam", entry.text));
    }
    box.setDefaultButton(defaultButton);
    // exec returns the standard button that was pressed.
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
    // A default that is missing or not among the buttons is replaced by the first present in table
    // order before either the box or an answerer sees it.
    if (defaultButton == QMessageBox::NoButton || !buttons.testFlag(defaultButton))
        defaultButton = DefaultButton(buttons);
    if (installedAnswerer)
        return installedAnswerer->AnswerMessage(text, buttons, icon, textId, defaultButton);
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
    if (installedAnswerer) return installedAnswerer->AnswerOpenFileNames(caption, filters, folder);
    QFileDialog dialog(parent ? parent : DefaultParent(), caption, folder);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(filters);
    // With filters given, the first one is preselected.
    if (!filters.isEmpty()) dialog.selectNameFilter(filters.front());
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

bool BrowseForFolder(QWidget* parent, const QString& initialFolder, QString* folder)
{
    if (installedAnswerer) {
        const QString chosen = installedAnswerer->AnswerFolder(initialFolder);
        // An empty answer counts as cancelled and leaves *folder untouched.
        if (chosen.isEmpty()) return false;
        if (folder) *folder = chosen;
        return true;
    }
    CDlgBrowseFolder dialog(initialFolder, parent ? parent : DefaultParent());
    // A confirmed dialog with no folder selected also counts as cancelled.
    if (dialog.exec() != QDialog::Accepted || dialog.SelectedFolder().isEmpty()) return false;
    if (folder) *folder = dialog.SelectedFolder();
    return true;
}

QDialog::DialogCode RunModal(QDialog& dialog)
{
    if (installedAnswerer) return installedAnswerer->AnswerModal(dialog);
    // Any result other than Accepted, including custom done() codes, is reported as Rejected.
    return dialog.exec() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
}

namespace {

bool TakeDesktopResult(DesktopCall call, const std::string& path, DesktopResult* result)
{
    // True only when an answerer took the call; *result then holds its answer.
    if (!installedAnswerer) return false;
    *result = installedAnswerer->AnswerDesktop(call, path);
    return true;
}

DesktopResult MissingFile(const std::string& path)
{
    DesktopResult result;
    // An existing path gives the default ok result; only a missing one gets the ENOENT text.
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

// What the system's shell made of a call; nothing where there is no shell
// of the system's own to call (the desktop is reached through Qt then).
std::optional<DesktopResult> FromShell(int code)
{
    // kNoDesktopShell sends the caller on to the Qt and D-Bus route.
    if (code == platform::kNoDesktopShell) return std::nullopt;
    if (platform::IsNoAssociation(code)) return NoApplication();
    DesktopResult result;
    // Zero is success; any other code is reported with the system's text for it.
    if (code != 0) {
        result.ok = false;
        result.errorText = LastErrorText(code);
    }
    return result;
}

}  // namespace

QUrl FileUrl(const std::string& path)
{
#ifdef _WIN32
    // "C:\x" is file:///C:/x; the core's Windows paths are UTF-8.
    return QUrl::fromLocalFile(QString::fromStdString(path));
#else
    const QByteArray encoded = QByteArray::fromStdString(path).toPercentEncoding("/");
    return QUrl::fromEncoded(QByteArray("file://") + encoded, QUrl::StrictMode);
#endif
}

DesktopResult OpenWithDefaultApplication(const std::string& path)
{
    DesktopResult result;
    if (TakeDesktopResult(DesktopCall::OpenDefault, path, &result)) return result;
    if (const auto shell = FromShell(platform::OpenWithItsProgram(path))) return *shell;
    // A missing file is reported as missing, not as having no application.
    result = MissingFile(path);
    if (!result.ok) return result;
    // A failed openUrl is always reported as no application.
    if (!QDesktopServices::openUrl(FileUrl(path))) return NoApplication();
    return result;
}

DesktopResult OpenWithChooser(const std::string& path)
{
    DesktopResult result;
    if (TakeDesktopResult(DesktopCall::OpenChooser, path, &result)) return result;
    if (const auto shell = FromShell(platform::OpenWithChosenProgram(path))) return *shell;
    result = MissingFile(path);
    if (!result.ok) return result;
    // The desktop portal asks the user for an application when "ask" is set.
    QDBusInterface portal(QStringLiteral("org.freedesktop.portal.Desktop"),
                          QStringLiteral("/org/freedesktop/portal/desktop"),
                          QStringLiteral("org.freedesktop.portal.OpenURI"), QDBusConnection::sessionBus());
    if (portal.isValid()) {
        QVariantMap options;
        options.insert(QStringLiteral("ask"), true);
        // The empty first argument is the parent window handle; a valid reply means the portal
        // took the request.
        QDBusReply<QDBusObjectPath> reply = portal.call(
            QStringLiteral("OpenURI"), QString(), QString::fromLatin1(FileUrl(path).toEncoded()), options);
        if (reply.isValid()) return result;
    }
    // A portal that is absent or refused the call both end as no application.
    return NoApplication();
}

DesktopResult ShowInFileManager(const std::string& path)
{
    DesktopResult result;
    if (TakeDesktopResult(DesktopCall::ShowInFileManager, path, &result)) return result;
    if (const auto shell = FromShell(platform::ShowSelectedInFileManager(path))) return *shell;
    QDBusInterface manager(QStringLiteral("org.freedesktop.FileManager1"),
                           QStringLiteral("/org/freedesktop/FileManager1"),
                           QStringLiteral("org.freedesktop.FileManager1"), QDBusConnection::sessionBus());
    if (manager.isValid()) {
        // ShowItems takes a list of file URLs and a startup id, left empty here.
        QDBusReply<void> reply =
            manager.call(QStringLiteral("ShowItems"),
                         QStringList{QString::fromLatin1(FileUrl(path).toEncoded())}, QString());
        if (reply.isValid()) return result;
    }
    // No file manager service: open the folder instead.
    const std::size_t slash = path.rfind('/');
    // "/a/b/page.html" gives "/a/b/"; a path without a slash gives ".".
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    if (!QDesktopServices::openUrl(FileUrl(folder))) return NoApplication();
    return result;
}

Answerer* SetAnswerer(Answerer* answerer)
{
    // Returning the previous answerer lets a caller put it back afterwards.
    Answerer* previous = installedAnswerer;
    installedAnswerer = answerer;
    return previous;
}

}  // namespace seam
