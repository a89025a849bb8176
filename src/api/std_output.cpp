/*
 * Writes bytes to the process's standard output or error, trying the parent's console when the
 * handle is missing.
 */
#include "api/std_output.h"

#include <windows.h>

namespace dj {

namespace {
bool Usable(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}
}  // namespace

void WriteStd(StdStream stream, std::string_view bytes) {
    const DWORD which = stream == StdStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    HANDLE handle = ::GetStdHandle(which);
    if (!Usable(handle)) {
        ::AttachConsole(ATTACH_PARENT_PROCESS);
        // Asked again because attaching may have supplied a handle; if not, the bytes are dropped.
        handle = ::GetStdHandle(which);
        if (!Usable(handle)) return;
    }
    DWORD written = 0;
    ::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace dj
