/*
 * Holds the catalog as constant data built into the program: a single row with its names, short
 * texts, manual and command templates. GetToolCatalog hands out a pointer to this static array, so
 * callers must not free it, and the rows and their strings stay valid as long as the process runs.
 */
#include "entry/tool_catalog.h"

namespace dj {

namespace {

// The manual printed for a help request; lines end with LF only (CR is added on output).
constexpr const wchar_t kHelpText[] =
    L"Deskjotter · 便笺\n"
    L"桌面便笺：多便签、分文件夹、回收站、闹钟提醒，可被小舵手自动贴条。\n"
    L"\n"
    L"用法\n"
    L"  Deskjotter.exe                        打开便签管理器\n"
    L"  Deskjotter.exe --api <命令> [选项]     命令行接口（无需先开界面，会自动拉起）\n"
    L"  Deskjotter.exe --help                 显示本手册（/? /help -h 等效）\n"
    L"\n"
    L"命令\n"
    L"  status        查看运行状态（是否已启动、便签数）\n"
    L"  list          列出便签（--folder 过滤文件夹、--query 搜索、--limit 限条数、--trash 看回收站）\n"
    L"  get           取单条便签全文（--id <便签号>）\n"
    L"  create        新建便签（--body 正文、--folder 文件夹、--color RRGGBB、--x/--y/--w/--h 位置、\n"
    L"                --top 置顶、--rollup 收起、--alarm <时间戳> 闹钟）\n"
    L"  update        修改便签（--id 加任意 create 字段）\n"
    L"  delete        删除便签（--id，--permanent 彻底删除）\n"
    L"  restore       从回收站恢复（--id）\n"
    L"  open          打开指定便签窗口（--id）\n"
    L"  show          打开便签管理器\n"
    L"  emptyTrash    清空便签回收站\n"
    L"\n"
    L"选项\n"
    L"  --no-launch          目标没在跑时直接报错，不自动拉起界面（后台脚本用）\n"
    L"  --timeout <毫秒>      等待回执超时，默认 8000\n"
    L"  --json               输出 JSON（默认即 JSON）\n"
    L"  --pipe-name          打印命名管道名后退出\n"
    L"\n"
    L"示例\n"
    L"  Deskjotter.exe --api create --body \"18:00 接孩子\" --color FFF2B2 --top\n"
    L"  Deskjotter.exe --api list --limit 20\n"
    L"  Deskjotter.exe --api delete --id 12 --permanent\n"
    L"\n"
    L"退出码\n"
    L"  0 = 成功；2 = 参数错误（返回体带 errorCode）；其余为接口/管道错误\n"
    L"\n"
    L"说明\n"
    L"  小舵手要「提醒用户一件事」时优先用它：{\"工具\":\"Deskjotter\",\"动作\":\"create\"}，\n"
    L"  便签落在桌面上，比气球提示更不容易被划走。\n";

// Each argument text repeats a command of the manual above, so a renamed command has to change in
// both places. The template's own name is separate: "empty" runs emptyTrash. The row below takes
// its count from this array's size, so a new template needs no other edit.
constexpr ToolCommandTemplate kTemplates[] = {
    {L"create", L"--api create --body {1}", L"新建便签（正文）", 0},
    {L"list", L"--api list --limit {1}", L"列出便签（条数）", 0},
    {L"show", L"--api show", L"打开便签管理器", 0},
    {L"empty", L"--api emptyTrash", L"清空便签回收站", 1},
};

// Only this program's own row: the suite's other tools are not part of this product.
constexpr ToolCatalogEntry kCatalog[] = {
    {L"Deskjotter.exe", L"Deskjotter", L"便签", L"桌面便签：自动贴条、闹钟提醒", kHelpText, kTemplates,
     static_cast<int>(sizeof(kTemplates) / sizeof(kTemplates[0]))},
};

}  // namespace

const ToolCatalogEntry* GetToolCatalog(int* rowCount) {
    // The division works only here, where kCatalog is still an array; the returned pointer no
    // longer carries its length. The table has no end marker, so a caller that walks it needs this
    // count.
    if (rowCount != nullptr) *rowCount = static_cast<int>(sizeof(kCatalog) / sizeof(kCatalog[0]));
    return kCatalog;
}

}  // namespace dj
