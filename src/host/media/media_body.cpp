#include "host/media/media_body.h"

#include <shlwapi.h>

#include <cstring>

#include "platform/unique_handle.h"

namespace dj::media {

namespace {

// Movable global memory handed to a stream that frees it when the stream goes.
webview::ComRef<IStream> StreamOverGlobal(HGLOBAL memory) {
    webview::ComRef<IStream> stream;
    if (FAILED(::CreateStreamOnHGlobal(memory, TRUE, stream.Put()))) {
        if (memory) ::GlobalFree(memory);
        return {};
    }
    return stream;
}

// The stream's size is the allocation's, which may be rounded up; it must be the byte count exactly.
webview::ComRef<IStream> SizedStream(HGLOBAL memory, std::uint64_t count) {
    webview::ComRef<IStream> stream = StreamOverGlobal(memory);
    if (!stream) return {};
    ULARGE_INTEGER size;
    size.QuadPart = count;
    if (FAILED(stream->SetSize(size))) return {};
    return stream;
}

}  // namespace

bool ReadFilePartStream(const std::wstring& path, std::uint64_t offset, std::uint64_t count,
                        webview::ComRef<IStream>* stream) {
    // One read of at most a range or a small whole file; a DWORD holds either.
    if (count > MAXDWORD) return false;
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(file.Get(), position, nullptr, FILE_BEGIN)) return false;
    if (count == 0) {
        *stream = StreamOverGlobal(nullptr);
        return static_cast<bool>(*stream);
    }
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(count));
    if (!memory) return false;
    void* bytes = ::GlobalLock(memory);
    DWORD read = 0;
    const bool ok =
        bytes && ::ReadFile(file.Get(), bytes, static_cast<DWORD>(count), &read, nullptr) && read == count;
    if (bytes) ::GlobalUnlock(memory);
    if (!ok) {
        ::GlobalFree(memory);
        return false;
    }
    *stream = SizedStream(memory, count);
    return static_cast<bool>(*stream);
}

webview::ComRef<IStream> MemoryStream(std::string_view bytes) {
    if (bytes.empty()) return StreamOverGlobal(nullptr);
    HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!memory) return {};
    if (void* target = ::GlobalLock(memory)) {
        std::memcpy(target, bytes.data(), bytes.size());
        ::GlobalUnlock(memory);
    } else {
        ::GlobalFree(memory);
        return {};
    }
    return SizedStream(memory, bytes.size());
}

webview::ComRef<IStream> FileStream(const std::wstring& path) {
    webview::ComRef<IStream> stream;
    if (FAILED(::SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_NONE, FILE_ATTRIBUTE_NORMAL,
                                        FALSE, nullptr, stream.Put())))
        return {};
    return stream;
}

}  // namespace dj::media
