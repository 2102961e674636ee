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
#include "resources/strings.h"
#include "selection/dlg_browse_folder.h"

namespace seam {
namespace {

struct Script {
    bool forced = false;
    std::deque<int> answers;
    std::deque<QStringList> fileNames;
    std::deque<QString> folders;
    std::deque<std::function<int(QDialog&)>> dialogHandlers;
    std::deque<DesktopResult> desktopResults;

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
    return QString::fromUtf8(strings::Load(57344));
}

// All buttons share one role so that every desktop shows them in this
// order, the order the texts were written for.
struct ButtonSpec {
    Answer answer;
    const char* text;
    QMessageBox::ButtonRole role;
};

std::vector<ButtonSpec> ButtonsFor(unsigned style)
{
    switch (style & MbButtonMask) {
        case MbOkCancel:
            return {{IdOk, "确定", QMessageBox::ActionRole}, {IdCancel, "取消", QMessageBox::ActionRole}};
        case MbAbortRetryIgnore:
            return {{IdAbort, "中止(&A)", QMessageBox::ActionRole},
                    {IdRetry, "重试(&R)", QMessageBox::ActionRole},
                    {IdIgnore, "忽略(&I)", QMessageBox::ActionRole}};
        case MbYesNoCancel:
            return {{IdYes, "是(&Y)", QMessageBox::ActionRole},
                    {IdNo, "否(&N)", QMessageBox::ActionRole},
                    {IdCancel, "取消", QMessageBox::ActionRole}};
        case MbYesNo:
            return {{IdYes, "是(&Y)", QMessageBox::ActionRole}, {IdNo, "否(&N)", QMessageBox::ActionRole}};
        case MbRetryCancel:
            return {{IdRetry, "重试(&R)", QMessageBox::ActionRole},
                    {IdCancel, "取消", QMessageBox::ActionRole}};
        default:
            return {{IdOk, "确定", QMessageBox::AcceptRole}};
    }
}

QMessageBox::Icon IconFor(unsigned style)
{
    switch (style & MbIconMask) {
        case MbIconError:
            return QMessageBox::Critical;
        case MbIconQuestion:
            return QMessageBox::Question;
        case MbIconWarning:
            return QMessageBox::Warning;
        case MbIconInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The button a box answers with when closed by Escape or its close box;
// none for Yes/No and Abort/Retry/Ignore, which must be answered.
int EscapeAnswer(unsigned style)
{
    switch (style & MbButtonMask) {
        case MbOk:
            return IdOk;
        case MbOkCancel:
        case MbYesNoCancel:
        case MbRetryCancel:
            return IdCancel;
        default:
            return 0;
    }
}

int ShowMessageBox(const QString& text, unsigned style)
{
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QMessageBox box(IconFor(style), Caption(), shown, QMessageBox::NoButton, DefaultParent());
    box.setTextFormat(Qt::PlainText);
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    const int escape = EscapeAnswer(style);
    for (const ButtonSpec& entry : ButtonsFor(style)) {
        QPushButton* button = box.addButton(QString::fromUtf8(entry.text), entry.role);
        buttons.emplace_back(button, entry.answer);
        if (buttons.size() == 1) box.setDefaultButton(button);
        if (entry.answer == escape) box.setEscapeButton(button);
    }
    box.exec();
    for (const auto& [button, answer] : buttons) {
        if (box.clickedButton() == button) return answer;
    }
    return escape ? escape : buttons.front().second;
}

// Left-justified text is padded with spaces on the right, whatever the fill.
QString Padded(const QString& text, int width, bool left, QChar fill)
{
    if (width <= text.size()) return text;
    const qsizetype missing = width - text.size();
    return left ? text + QString(missing, QLatin1Char(' ')) : QString(missing, fill) + text;
}

QString NotAssociatedText()
{
    return QString::fromUtf8("没有应用程序与此操作的指定文件有关联。");
}

}  // namespace

QString FormatArg::Text() const
{
    if (const QString* text = std::get_if<QString>(&value_)) return *text;
    return QString::number(std::get<long long>(value_));
}

long long FormatArg::Number() const
{
    if (const long long* number = std::get_if<long long>(&value_)) return *number;
    return std::get<QString>(value_).toLongLong();
}

QString FormatMessage(const QString& format, const std::vector<FormatArg>& args)
{
    QString out;
    out.reserve(format.size() + 64);
    std::size_t nextArg = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format.at(i);
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            continue;
        }
        if (format.at(i + 1) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        // printf conversion: flags, width, precision, length, conversion.
        qsizetype j = i + 1;
        bool left = false;
        QChar fill = QLatin1Char(' ');
        while (j < n && QStringView(u"-+ #0").contains(format.at(j))) {
            if (format.at(j) == QLatin1Char('-')) left = true;
            if (format.at(j) == QLatin1Char('0')) fill = QLatin1Char('0');
            ++j;
        }
        int width = 0;
        while (j < n && format.at(j).isDigit()) width = width * 10 + format.at(j++).digitValue();
        int precision = -1;
        if (j < n && format.at(j) == QLatin1Char('.')) {
            precision = 0;
            ++j;
            while (j < n && format.at(j).isDigit()) precision = precision * 10 + format.at(j++).digitValue();
        }
        while (j < n && QStringView(u"hlLqjzt").contains(format.at(j))) ++j;
        const QChar conv = j < n ? format.at(j) : QChar();
        if (!conv.isNull() && QStringView(u"sdiuxXc").contains(conv)) {
            const FormatArg* arg = nextArg < args.size() ? &args[nextArg] : nullptr;
            ++nextArg;
            QString piece;
            if (arg) {
                switch (conv.unicode()) {
                    case 's':
                        piece = arg->Text();
                        if (precision >= 0) piece.truncate(precision);
                        break;
                    case 'x':
                        piece = QString::number(static_cast<qulonglong>(arg->Number()) & 0xFFFFFFFFu, 16);
                        break;
                    case 'X':
                        piece = QString::number(static_cast<qulonglong>(arg->Number()) & 0xFFFFFFFFu, 16)
                                    .toUpper();
                        break;
                    case 'u':
                        piece = QString::number(static_cast<quint32>(arg->Number()));
                        break;
                    case 'c':
                        piece = QChar(static_cast<char16_t>(arg->Number()));
                        break;
                    default:
                        piece = QString::number(arg->Number());
                        break;
                }
            }
            out += Padded(piece, width, left, conv == QLatin1Char('s') ? QLatin1Char(' ') : fill);
            i = j;
            continue;
        }
        // Positional %1..%9.
        const QChar digit = format.at(i + 1);
        if (digit >= QLatin1Char('1') && digit <= QLatin1Char('9')) {
            const std::size_t index = static_cast<std::size_t>(digit.digitValue() - 1);
            if (index < args.size()) out += args[index].Text();
            ++i;
            continue;
        }
        out += c;  // not a conversion: shown as it is
    }
    return out;
}

int MessageBoxText(const QString& text, unsigned style, int stringId)
{
    if (Scripted()) {
        Script& s = TheScript();
        int answer = ButtonsFor(style).front().answer;
        if (!s.answers.empty()) {
            answer = s.answers.front();
            s.answers.pop_front();
        }
        s.messages.push_back({stringId, text, style, answer});
        return answer;
    }
    return ShowMessageBox(text, style);
}

int MessageBoxFromResourceV(unsigned style, int id, const std::vector<FormatArg>& args)
{
    return MessageBoxText(FormatMessage(QString::fromUtf8(strings::Load(id)), args), style, id);
}

QString LastErrorText(int errorCode)
{
    QString text = QString::fromStdString(platform::SystemErrorText(errorCode));
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
    return text;
}

void ReportLastError(int errorCode)
{
    MessageBoxText(LastErrorText(errorCode), MbOk | MbIconError);
}

QStringList GetOpenFileNames(QWidget* parent, const QString& caption, const QStringList& filters)
{
    if (Scripted()) {
        Script& s = TheScript();
        s.fileDialogs.push_back({caption, filters});
        if (s.fileNames.empty()) return {};
        QStringList names = s.fileNames.front();
        s.fileNames.pop_front();
        return names;
    }
    QFileDialog dialog(parent ? parent : DefaultParent(), caption);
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
    selection::BrowseFolderDialog dialog(initialFolder, parent ? parent : DefaultParent());
    if (dialog.exec() != QDialog::Accepted || dialog.SelectedFolder().isEmpty()) return false;
    if (folder) *folder = dialog.SelectedFolder();
    return true;
}

int RunModal(QDialog& dialog)
{
    if (Scripted()) {
        Script& s = TheScript();
        s.modalDialogs.push_back(dialog.windowTitle());
        if (s.dialogHandlers.empty()) return QDialog::Rejected;
        auto handler = std::move(s.dialogHandlers.front());
        s.dialogHandlers.pop_front();
        return handler(dialog);
    }
    return dialog.exec();
}

namespace {

bool TakeDesktopResult(test::DesktopCall call, const QString& path, DesktopResult* result)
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

DesktopResult MissingFile(const QString& path)
{
    DesktopResult result;
    if (QFileInfo::exists(path)) return result;
    result.ok = false;
    result.errorText = QString::fromStdString(platform::SystemErrorText(ENOENT));
    return result;
}

}  // namespace

DesktopResult OpenWithDefaultApplication(const QString& path)
{
    DesktopResult result;
    if (TakeDesktopResult(test::DesktopCall::OpenDefault, path, &result)) return result;
    result = MissingFile(path);
    if (!result.ok) return result;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        result.ok = false;
        result.noApplication = true;
        result.errorText = NotAssociatedText();
    }
    return result;
}

DesktopResult OpenWithChooser(const QString& path)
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
        QDBusReply<QDBusObjectPath> reply =
            portal.call(QStringLiteral("OpenURI"), QString(), QUrl::fromLocalFile(path).toString(), options);
        if (reply.isValid()) return result;
    }
    result.ok = false;
    result.noApplication = true;
    result.errorText = NotAssociatedText();
    return result;
}

DesktopResult ShowInFileManager(const QString& path)
{
    DesktopResult result;
    if (TakeDesktopResult(test::DesktopCall::ShowInFileManager, path, &result)) return result;
    QDBusInterface manager(QStringLiteral("org.freedesktop.FileManager1"),
                           QStringLiteral("/org/freedesktop/FileManager1"),
                           QStringLiteral("org.freedesktop.FileManager1"), QDBusConnection::sessionBus());
    if (manager.isValid()) {
        QDBusReply<void> reply = manager.call(QStringLiteral("ShowItems"),
                                              QStringList{QUrl::fromLocalFile(path).toString()}, QString());
        if (reply.isValid()) return result;
    }
    // No file manager service: open the folder instead.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) {
        result.ok = false;
        result.errorText = NotAssociatedText();
    }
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

void PushAnswer(int answer)
{
    TheScript().answers.push_back(answer);
}

void PushAnswers(std::initializer_list<int> answers)
{
    for (int a : answers) PushAnswer(a);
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
