/*
 * Holds the fixed help text that RunApiCommandLine prints for PrintUsage. It is not built from the
 * option tables in api_cli_plan.cpp, so a change to an option there has to be repeated here by
 * hand.
 */
#include "api/api_cli_plan.h"

namespace dj {

// The extern declaration in the included header gives this const array external linkage.
const char kApiUsageText[] =
    "Deskjotter API client\r\n"
    "  Deskjotter.exe --api <cmd> [options]\r\n"
    "  Deskjotter.exe --pipe-name\r\n"
    "commands: status list get create update delete restore open show emptyTrash\r\n"
    "common: --no-launch --timeout <ms> --request-id <id> --json\r\n"
    "list:   --trash --folder <name> --query <text> --limit <n>\r\n"
    "get:    --id <note-id>\r\n"
    "create: --body <text> --text <text> --folder <name> --color RRGGBB\r\n"
    "        --x N --y N --w N --h N --alpha N --top --rollup --alarm <stamp>\r\n"
    "update: --id <note-id> plus any create fields\r\n"
    "delete: --id <note-id> [--permanent]\r\n"
    "restore/open: --id <note-id>\r\n"
    "show:   show the manager window\r\n";

}  // namespace dj
