#include "host/page/page.h"
#include "host/window/window.h"

#include "host/page/page_prepare.h"
#include "web/page_kit.h"

namespace dj {

void PreparePage(ToolHost& host) {
    PreparedPage prepared =
        PreparePageFrom(host.instance, host.config.pageResourceId, host.config.pageIconResourceId,
                        host.config.cliName, host.window.appTitle);
    host.page.text = std::move(prepared.page);
    host.window.windowTitle = std::move(prepared.windowTitle);
    host.page.cliName = std::move(prepared.cliName);
}

void PreparePageFolder(ToolHost& host) {
    host.page.webFolder.clear();
    if (!host.config.servePageFromFolder || host.page.text.empty()) return;
    host.page.webFolder = PreparePageFolderIn(LocalAppDataFolder(), host.window.toolName, host.page.text,
                                              PageKitScript(), PageKitStyleSheet());
}

}  // namespace dj
