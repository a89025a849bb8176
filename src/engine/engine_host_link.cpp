#include "engine/engine_host_link.h"

#include <atomic>
#include <mutex>
#include <string>

#include "platform/text_convert.h"

namespace dj {
namespace {

std::mutex g_linkLock;
EngineHostLink g_link;  // guarded by g_linkLock; trivially destructible, so safe at process exit
ManagerWish g_keptWish = ManagerWish::None;  // guarded by g_linkLock; meaningful while a reveal is pending
bool g_requested = false;  // guarded by g_linkLock: the user asked to show or hide this window
std::atomic<EngineShutdownHook> g_shutdownHook{nullptr};

}  // namespace

void PublishEngineHostLink(const EngineHostLink& link) {
    std::lock_guard<std::mutex> lock(g_linkLock);
    g_link = link;
    g_keptWish = ManagerWish::None;
    g_requested = false;
}

void ClearEngineHostLink() {
    PublishEngineHostLink(EngineHostLink{});
}

EngineHostLink CurrentEngineHostLink() {
    std::lock_guard<std::mutex> lock(g_linkLock);
    return g_link;
}

ManagerWish MarkManagerRevealed() {
    std::lock_guard<std::mutex> lock(g_linkLock);
    g_link.revealPending = false;
    const ManagerWish kept = g_keptWish;
    g_keptWish = ManagerWish::None;
    return kept;
}

namespace {

// Only decides, under the lock; showing or hiding happens outside it. Showing a window of another thread
// waits for that thread, and the host's UI thread takes this lock at its reveal: doing both under the lock
// could leave each waiting for the other.
bool KeepOrApply(ManagerWish wish, bool replace) {
    std::lock_guard<std::mutex> lock(g_linkLock);
    // The start rule comes once the notes are read, which at thousands of notes can be after the reveal
    // and after the user has already shown or hidden the window: the user's wish stands.
    if (!replace && g_requested) return false;
    if (replace) g_requested = true;
    if (!g_link.managerWindow || !g_link.revealPending) return true;
    if (replace || g_keptWish == ManagerWish::None) g_keptWish = wish;
    return false;
}

}  // namespace

bool SettleManagerVisibility(ManagerWish wish) {
    return KeepOrApply(wish, false);
}

bool RequestManagerVisibility(ManagerWish wish) {
    return KeepOrApply(wish, true);
}

bool ManagerRevealPending(ManagerWish* kept) {
    std::lock_guard<std::mutex> lock(g_linkLock);
    if (kept) *kept = g_keptWish;
    return g_link.managerWindow && g_link.revealPending;
}

HWND EngineManagerWindow() {
    return CurrentEngineHostLink().managerWindow;
}

void SetEngineShutdownHook(EngineShutdownHook hook) {
    g_shutdownHook.store(hook);
}
EngineShutdownHook CurrentEngineShutdownHook() {
    return g_shutdownHook.load();
}

bool PushEngineEvent(std::string_view text) {
    // The sink is called outside the lock: it posts to the host window and must not hold up the host.
    const EngineHostLink link = CurrentEngineHostLink();
    if (!link.sink) return false;
    std::wstring wide = Utf8ToWide(text);
    if (wide.empty()) {
        // Text that does not convert still reaches the page, byte by byte.
        for (const char c : text) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return link.sink(link.sinkContext, wide.c_str());
}

}  // namespace dj
