#include "resources/texts.h"

#include <algorithm>
#include <iterator>

namespace texts {
namespace {

struct Entry {
    TextId id;
    const char* text;
};

// Kept sorted by id.
constexpr Entry kTable[] = {
    {TextId::PageAddFilesTitle, "选择要转换的 HTML 页面"},
    {TextId::PageSettingsTitle, "查看/更改设置"},
    {TextId::PageConvertTitle, "转换文件"},
    {TextId::PageFinishedTitle, "已完成"},
    {TextId::PageCopySupportFilesTitle, "复制支持文件"},
    {TextId::PageNoticeTitle, "通知信息"},
    {TextId::NoticeText,
     "注意:\r\n"
     "   * 7.* 版本的转换向导仅支持转换由 4.0 或更高版本的程序所创建的菜单。\r\n"
     "   * 它不可以转换跨框架菜单页面或者包含 JS 包含文件的页面。你必须使用新版本的 Veltrix "
     "程序打开 pgt 文件并重新生成文件。\r\n"
     "   * 当菜单内容类型为文本时，下列内容将必须被替换: "
     "替换“<br>”为“\\r\\n”、替换“&lt;”为“<”、替换“&gt;”为“>”、替换“&amp”为“&”。"},
    {TextId::StatusFailed, "失败"},
    {TextId::StatusDone, "完成"},
    {TextId::StatusProcessing, "正在处理..."},
    {TextId::StatusNothingToConvert, "没有需要转换的文件"},
    {TextId::StatusOlderThan40, "早于 4.0 版本的菜单:"},
    {TextId::StatusInvalidCode, "无效的代码"},
    {TextId::StatusReadOnlySkipped, "文件为只读，已跳过"},
    {TextId::FileListHeadings, "文件\n状态"},
    {TextId::NoFilesChosen, "你没有选择任何要转换的文件。请点击“添加”按钮选择文件。"},
    {TextId::FilesAlreadyListed, "下列文件已位于该列表中并且无法被重新添加:%1"},
    {TextId::ErrorConvertingPage, "转换“%1”时出现错误:\r\n%2"},
    {TextId::ConfirmQuitUnfinished, "不是所有的文件都已被转换。你确定你想要立即退出吗?"},
    {TextId::ErrorCopyingFile, "复制“%1”到“%2”时出现错误:\r\n%3"},
    {TextId::FileColumnHeading, "文件"},
    {TextId::FolderColumnHeading, "文件夹"},
    {TextId::InvalidFilter, "请输入一个有效的过滤"},
    {TextId::BackupNote, "页面原来的内容保存在 %1 中。"},
    {TextId::AppTitle, "Veltrix 转换向导"},
    {TextId::UnspecifiedFileError, "在对 %1 进行访问时发生了一个不明错误。"},
    {TextId::FileNotFound, "没有找到 %1。"},
    {TextId::BadPath, "%1 中包含无效的路径。"},
    {TextId::TooManyOpenFiles, "无法打开 %1 因为太多文件已被打开。"},
    {TextId::AccessDenied, "对 %1 的存取被拒绝。"},
    {TextId::InvalidHandle, "一个无效的文件柄与 %1 相关联。"},
    {TextId::RemoveCurrentDir, "无法删除 %1 因为它是当前目录。"},
    {TextId::DirectoryFull, "该目录已满，无法创建 %1。"},
    {TextId::BadSeek, "对 %1 进行查找失败。"},
    {TextId::HardwareIO, "在存取 %1 时一个硬件输入/输出错误被报告。"},
    {TextId::SharingViolation, "在存取 %1 时发生共享违例。"},
    {TextId::LockViolation, "在存取 %1 时发生锁违例。"},
    {TextId::DiskFull, "在存取 %1 时磁盘已满。"},
    {TextId::EndOfFile, "试图越过其尾端对 %1 进行读写。"},
};

static_assert(std::is_sorted(std::begin(kTable), std::end(kTable),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }));

const Entry* FindEntry(int n)
{
    auto it = std::lower_bound(std::begin(kTable), std::end(kTable), n,
                               [](const Entry& e, int value) { return ToInt(e.id) < value; });
    return (it != std::end(kTable) && ToInt(it->id) == n) ? it : nullptr;
}

}  // namespace

const char* Text(TextId id)
{
    const Entry* e = FindEntry(ToInt(id));
    return e ? e->text : "";
}

std::optional<TextId> FindTextId(int n)
{
    if (const Entry* e = FindEntry(n)) return e->id;
    return std::nullopt;
}

std::string FormatArgs(std::string_view pattern, std::span<const Arg> args)
{
    std::string out;
    out.reserve(pattern.size() + 64);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c != '%' || i + 1 == pattern.size()) {
            out += c;
            continue;
        }
        const char next = pattern[i + 1];
        if (next == '%') {
            out += '%';
            ++i;
        } else if (next >= '1' && next <= '9' && static_cast<std::size_t>(next - '1') < args.size()) {
            out += args[static_cast<std::size_t>(next - '1')].view();
            ++i;
        } else {
            out += c;  // the next character is copied on the next round
        }
    }
    return out;
}

TextId FileErrorTextId(engine::FileErrorKind kind)
{
    return static_cast<TextId>(ToInt(TextId::UnspecifiedFileError) + static_cast<int>(kind));
}

std::string FileErrorMessage(engine::FileErrorKind kind, const std::string& path)
{
    return Format(FileErrorTextId(kind), path);
}

std::string FileErrorMessage(engine::FileErrorKind kind, const std::string& path,
                             const std::string& backupPath)
{
    std::string text = FileErrorMessage(kind, path);
    if (!backupPath.empty()) {
        text += "\r\n";
        text += Format(TextId::BackupNote, backupPath);
    }
    return text;
}

std::optional<TextId> StatusTextId(engine::ConvertResult result)
{
    using engine::ConvertResult;
    switch (result) {
        case ConvertResult::Failed:
            return TextId::StatusFailed;
        case ConvertResult::Converted:
            return TextId::StatusDone;
        case ConvertResult::NothingToConvert:
            return TextId::StatusNothingToConvert;
        case ConvertResult::OlderThan40:
            return TextId::StatusOlderThan40;
        case ConvertResult::InvalidCode:
            return TextId::StatusInvalidCode;
        case ConvertResult::ReadOnlySkipped:
            return TextId::StatusReadOnlySkipped;
        case ConvertResult::ForSecondConverter:
            break;  // internal: never shown
    }
    return std::nullopt;
}

const char* StatusText(engine::ConvertResult result)
{
    const std::optional<TextId> id = StatusTextId(result);
    return id ? Text(*id) : "";
}

}  // namespace texts
