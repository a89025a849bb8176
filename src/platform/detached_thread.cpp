#include "platform/detached_thread.h"

#include <windows.h>

#include <exception>
#include <memory>
#include <new>

namespace dj {

namespace {

DWORD WINAPI RunDetachedWork(void* parameter) {
    const std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(parameter));
    try {
        (*work)();
    } catch (...) {
        std::terminate();  // nothing may unwind out of a thread
    }
    return 0;
}

}  // namespace

bool StartDetachedThread(std::function<void()> work) {
    // Straight on the system's threads: under Wine a detached std::thread now and then never ran its function
    // when many were started at once from several threads, and whatever waited for that work waited for ever.
    auto* box = new (std::nothrow) std::function<void()>(std::move(work));
    if (box == nullptr) return false;
    HANDLE thread = ::CreateThread(nullptr, 0, &RunDetachedWork, box, 0, nullptr);
    if (thread == nullptr) {
        delete box;
        return false;
    }
    ::CloseHandle(thread);
    return true;
}

}  // namespace dj
