/*
 * Builds the answers to web requests, each with a status, headers and either body bytes or a
 * stream, from a host's response, an HTML string or a file below a folder. A folder request is
 * turned into a relative path, checked against the file's attributes and resolved to a byte range
 * before the file is opened. Ranges and small files are read into memory; a larger whole file
 * stays a stream, which ReadBodyStream can turn into bytes.
 */
#include "webview/resource_answer.h"

#include <shlwapi.h>

#include <algorithm>

#include "platform/unique_handle.h"
#include "webview/logic/resource_path.h"
#include "webview/wide_text.h"

namespace dj::webview {

namespace {

// A range answer carries at most this much; a media element asks again for the rest.
constexpr std::uint64_t kMaxRangeBytes = 4u << 20;
// A body read into memory (the scripted backend's) stops here.
constexpr std::uint64_t kMaxBodyBytes = 256u << 20;
// A whole file larger than this is sent from a stream over the file rather than read first.
constexpr std::uint64_t kMaxInMemoryFile = 1u << 20;

// Content-Length is taken from the body just stored, so an empty body gives 0. The cross-origin
// header is added to failures too, so that under Allow a page of another origin can see the
// status.
ResourceAnswer Status(int status, const char* reason, const char* body, HostResourceAccessKind access) {
    ResourceAnswer answer;
    answer.answered = true;
    answer.status = status;
    answer.reason = reason;
    answer.body = body;
    answer.headers.emplace_back("Content-Type", "text/plain");
    answer.headers.emplace_back("Content-Length", std::to_string(answer.body.size()));
    if (access == HostResourceAccessKind::Allow)
        answer.headers.emplace_back("Access-Control-Allow-Origin", "*");
    return answer;
}

// Succeeds only with exactly count bytes, so that the Content-Length sent later matches the body.
// If the file has shrunk, ReadFile delivers 0 bytes and that counts as failure. A count of 0
// succeeds with an empty text once the file is open.
bool ReadFilePart(const std::wstring& path, std::uint64_t offset, std::uint64_t count, std::string* bytes) {
    // The share flags let other programs go on writing, renaming or deleting the file meanwhile.
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return false;
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(file.Get(), position, nullptr, FILE_BEGIN)) return false;
    bytes->assign(static_cast<size_t>(count), '\0');
    size_t done = 0;
    while (done < bytes->size()) {
        DWORD read = 0;
        // ReadFile takes a 32-bit count and may deliver less than asked, hence the loop and the
        // cap of 16 MiB a call.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes->size() - done, 1u << 24));
        if (!::ReadFile(file.Get(), bytes->data() + done, want, &read, nullptr) || read == 0) return false;
        done += read;
    }
    return true;
}

}  // namespace

// The content stream is passed on unread: body stays empty until ReadBodyStream is called.
ResourceAnswer AnswerFromResponse(const WebResourceResponse& response) {
    ResourceAnswer answer;
    answer.answered = true;
    answer.status = response.statusCode;
    answer.reason = WideToUtf8KeepingSurrogates(response.reasonPhrase);
    answer.headers = ParseHeaderLines(WideToUtf8KeepingSurrogates(response.headers));
    answer.bodyStream = response.content;
    return answer;
}

// Reads from the stream's current position without rewinding and appends to body. A failed read
// ends the loop but keeps the bytes that came before it, and the stream is let go in every case.
void ReadBodyStream(ResourceAnswer* answer) {
    if (IStream* stream = answer->bodyStream.Get()) {
        char buffer[65536];
        for (;;) {
            ULONG read = 0;
            const HRESULT hr = stream->Read(buffer, sizeof buffer, &read);
            if (FAILED(hr) || read == 0) break;
            answer->body.append(buffer, read);
            // Tested after the append, so the body may pass the limit by up to one buffer.
            if (answer->body.size() > kMaxBodyBytes) break;
            // S_FALSE can come with the last bytes, so it is looked at only after they were
            // appended.
            if (hr == S_FALSE) break;
        }
    }
    answer->bodyStream.Reset();
}

// The text must already be UTF-8, as the header declares; size() then counts bytes, which is what
// Content-Length needs.
ResourceAnswer AnswerWithDocument(const std::string& html) {
    ResourceAnswer answer;
    answer.answered = true;
    answer.status = 200;
    answer.reason = "OK";
    answer.body = html;
    answer.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
    answer.headers.emplace_back("Content-Length", std::to_string(html.size()));
    answer.headers.emplace_back("Cache-Control", "no-cache");
    return answer;
}

ResourceAnswer AnswerFromFolder(const std::wstring& folder, const std::string& urlPath,
                                const std::string* rangeHeader, HostResourceAccessKind access) {
    const auto relative = SafeRelativePath(urlPath);
    // A refused path gets the same answer as a missing file.
    if (!relative || folder.empty()) return Status(404, "Not Found", "not found", access);
    std::wstring path = folder;
    // "C:\web" and "C:\web\" lead to the same path.
    if (path.back() != L'\\' && path.back() != L'/') path += L'\\';
    for (const wchar_t c : Utf8ToWideKeepingSurrogates(*relative)) path += c == L'/' ? L'\\' : c;

    WIN32_FILE_ATTRIBUTE_DATA attributes;
    // A directory is answered like a missing file; no index page is looked for.
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes) ||
        (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return Status(404, "Not Found", "not found", access);
    // The cast comes before the shift, because shifting a 32-bit value by 32 is undefined.
    const std::uint64_t size =
        (static_cast<std::uint64_t>(attributes.nFileSizeHigh) << 32) | attributes.nFileSizeLow;
    const std::string type(ContentTypeForPath(*relative));

    ByteRange range;
    const RangeOutcome outcome = ResolveRange(rangeHeader, size, kMaxRangeBytes, &range);
    ResourceAnswer answer;
    answer.answered = true;
    if (outcome == RangeOutcome::Unsatisfiable) {
        answer = Status(416, "Range Not Satisfiable", "", access);
        answer.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
        return answer;
    }
    const std::uint64_t offset = outcome == RangeOutcome::Partial ? range.first : 0;
    const std::uint64_t count = outcome == RangeOutcome::Partial ? range.last - range.first + 1 : size;
    // Only a whole file may take the stream, which starts at byte 0; a range needs its offset and
    // is small enough to read. A file of exactly 1 MiB is still read.
    if (outcome == RangeOutcome::Whole && size > kMaxInMemoryFile) {
        if (FAILED(::SHCreateStreamOnFileEx(path.c_str(), STGM_READ | STGM_SHARE_DENY_NONE,
                                            FILE_ATTRIBUTE_NORMAL, FALSE, nullptr, answer.bodyStream.Put())))
            return Status(500, "Internal Server Error", "", access);
    } else if (!ReadFilePart(path, offset, count, &answer.body)) {
        return Status(500, "Internal Server Error", "", access);
    }
    answer.status = outcome == RangeOutcome::Partial ? 206 : 200;
    answer.reason = outcome == RangeOutcome::Partial ? "Partial Content" : "OK";
    answer.headers.emplace_back("Content-Type", type);
    answer.headers.emplace_back("Content-Length", std::to_string(count));
    // Both positions are inclusive, and the client learns here that its range was cut: "bytes=0-"
    // on a 10 MiB file gives "bytes 0-4194303/10485760".
    if (outcome == RangeOutcome::Partial)
        answer.headers.emplace_back("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                         std::to_string(range.last) + "/" +
                                                         std::to_string(size));
    // Sent with a 200 too, so that a media element learns it may ask for ranges.
    answer.headers.emplace_back("Accept-Ranges", "bytes");
    answer.headers.emplace_back("Cache-Control", "no-cache");
    if (access == HostResourceAccessKind::Allow)
        answer.headers.emplace_back("Access-Control-Allow-Origin", "*");
    return answer;
}

}  // namespace dj::webview
