#include "host/media/media_server.h"

#include <optional>

#include "host/media/media_answer.h"
#include "host/media/media_body.h"
#include "host/media/media_url.h"
#include "platform/text_convert.h"

namespace dj::media {

namespace {

struct FileInfo {
    bool found = false;
    std::uint64_t size = 0;
};

// A directory, or anything the attributes cannot be read of, is not a file to serve.
FileInfo LookUpFile(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return {};
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return {};
    return {true, (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

// The file a request names, or nothing (404).
std::optional<std::wstring> FilePathOf(const MediaFolders& folders, const MediaUrlParts& parts) {
    if (!parts.hasKey) return std::nullopt;
    const auto folder = folders.find(Utf8ToWide(parts.key));
    if (folder == folders.end() || folder->second.empty()) return std::nullopt;
    if (IsRefusedRelativePath(parts.relative)) return std::nullopt;
    const std::wstring relative = Utf8ToWide(parts.relative);
    if (relative.empty()) return std::nullopt;
    std::wstring path = folder->second;
    if (path.back() != L'\\') path += L'\\';
    return path + relative;
}

// The answer for a file that exists: its headers and, unless the read fails (500), its body.
MediaAnswer AnswerForFile(const std::wstring& path, std::uint64_t size, const std::string& utf8Path,
                          const webview::WebResourceRequest& request, webview::ComRef<IStream>* body) {
    std::optional<RequestedRange> range;
    std::wstring rangeHeader;
    if (webview::GetHeader(request, L"Range", &rangeHeader))
        range = ParseRangeHeader(WideToUtf8(rangeHeader), size);
    MediaAnswer answer = FileAnswer(size, MediaContentType(utf8Path), range);
    switch (answer.body) {
        case BodyKind::FileStream:
            // A stream that cannot be made leaves the answer without a body, as the headers still tell.
            *body = FileStream(path);
            break;
        case BodyKind::FilePart:
            if (!ReadFilePartStream(path, answer.offset, answer.count, body)) return ReadFailedAnswer();
            break;
        default:
            break;
    }
    return answer;
}

}  // namespace

HRESULT ServeMediaRequest(const MediaFolders& folders, std::wstring_view mediaHost,
                          webview::Environment* environment, webview::WebResourceRequestedArgs* args) {
    if (!environment || !args) return S_OK;
    const std::string prefix = "https://" + WideToUtf8(mediaHost) + "/";
    const auto parts = SplitMediaUrl(WideToUtf8(args->request.uri), prefix);
    if (!parts) return S_OK;

    MediaAnswer answer = NotFoundAnswer();
    webview::ComRef<IStream> body;
    if (const auto path = FilePathOf(folders, *parts)) {
        const FileInfo file = LookUpFile(*path);
        if (file.found) answer = AnswerForFile(*path, file.size, WideToUtf8(*path), args->request, &body);
    }
    if (answer.body == BodyKind::Text) body = MemoryStream(answer.text);
    // 416 and 500 carry an empty stream rather than none.
    if (answer.body == BodyKind::None) body = MemoryStream({});

    std::shared_ptr<webview::WebResourceResponse> response;
    const std::wstring reason = Utf8ToWide(answer.reason);
    const std::wstring headers = Utf8ToWide(answer.headers);
    const HRESULT hr = environment->CreateWebResourceResponse(body.Get(), answer.status, reason.c_str(),
                                                              headers.c_str(), &response);
    if (FAILED(hr)) return hr;
    args->response = std::move(response);
    return S_OK;
}

}  // namespace dj::media
