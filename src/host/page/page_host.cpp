#include "host/page/page_host.h"

#include "host/page/page_prepare.h"
#include "web/page_kit.h"

namespace dj {

void PreparePage(ToolHost& host) {
    PreparedPage prepared =
        PreparePageFrom(host.instance, host.config.pageResourceId, host.config.pageIconResourceId,
                        host.config.cliName, host.appTitle);
    host.page = std::move(prepared.page);
    host.windowTitle = std::move(prepared.windowTitle);
    host.cliName = std::move(prepared.cliName);
}

void PreparePageFolder(ToolHost& host) {
    host.webFolder.clear();
    if (!host.config.servePageFromFolder || host.page.empty()) return;
    host.webFolder = PreparePageFolderIn(LocalAppDataFolder(), host.toolName, host.page, PageKitScript(),
                                         PageKitStyleSheet());
}

}  // namespace dj
