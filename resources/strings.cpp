#include "resources/strings.h"

#include <algorithm>
#include <iterator>

namespace strings {
namespace {

struct Entry {
    int id;
    const char* text;
};

// Kept sorted by id.
constexpr Entry kTable[] = {
    {104, "选择要转换的 HTML 页面"},
    {105, "查看/更改设置"},
    {106, "转换文件"},
    {107, "已完成"},
    {108, "复制支持文件"},
    {110, "通知信息"},
    {111, "注意:\r\n"
          "   * 7.* 版本的转换向导仅支持转换由 4.0 或更高版本的程序所创建的菜单。\r\n"
          "   * 它不可以转换跨框架菜单页面或者包含 JS 包含文件的页面。你必须使用新版本的 Veltrix 程序打开 pgt 文件并重新生成文件。\r\n"
          "   * 当菜单内容类型为文本时，下列内容将必须被替换: 替换“<br>”为“\\r\\n”、替换“&lt;”为“<”、替换“&gt;”为“>”、替换“&amp”为“&”。"},
    {120, "失败"},
    {121, "完成"},
    {122, "正在处理..."},
    {123, "没有需要转换的文件"},
    {124, "早于 4.0 版本的菜单:"},
    {125, "无效的代码"},
    {126, "文件为只读，已跳过"},
    {135, "文件\n状态"},
    {200, "你没有选择任何要转换的文件。请点击“添加”按钮选择文件。"},
    {201, "下列文件已位于该列表中并且无法被重新添加:%s"},
    {202, "转换“%s”时出现错误:\r\n%s"},
    {203, "不是所有的文件都已被转换。你确定你想要立即退出吗?"},
    {207, "复制“%s”到“%s”时出现错误:\r\n%s"},
    {208, "文件"},
    {209, "文件夹"},
    {210, "请输入一个有效的过滤"},
    {240, "页面原来的内容保存在 %1 中。"},
    {57344, "Veltrix 转换向导"},
    {61857, "在对 %1 进行访问时发生了一个不明错误。"},
    {61858, "没有找到 %1。"},
    {61859, "%1 中包含无效的路径。"},
    {61860, "无法打开 %1 因为太多文件已被打开。"},
    {61861, "对 %1 的存取被拒绝。"},
    {61862, "一个无效的文件柄与 %1 相关联。"},
    {61863, "无法删除 %1 因为它是当前目录。"},
    {61864, "该目录已满，无法创建 %1。"},
    {61865, "对 %1 进行查找失败。"},
    {61866, "在存取 %1 时一个硬件输入/输出错误被报告。"},
    {61867, "在存取 %1 时发生共享违例。"},
    {61868, "在存取 %1 时发生锁违例。"},
    {61869, "在存取 %1 时磁盘已满。"},
    {61870, "试图越过其尾端对 %1 进行读写。"},
};

static_assert(std::is_sorted(std::begin(kTable), std::end(kTable),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }));

}  // namespace

const char* Find(int id)
{
    auto it = std::lower_bound(std::begin(kTable), std::end(kTable), id,
                               [](const Entry& e, int value) { return e.id < value; });
    return (it != std::end(kTable) && it->id == id) ? it->text : nullptr;
}

const char* Load(int id)
{
    const char* text = Find(id);
    return text ? text : "";
}

}  // namespace strings
