#include "engine/watch_mark.h"

#include <atomic>
#include <string_view>
#include <vector>

#include "platform/open_file_rename.h"

namespace dj {
namespace {
// A rename reports two records of a few dozen bytes each.
constexpr DWORD kMarkReadBytes = 1024;
// Private folders made by this process so far: each watch has one of its own.
std::atomic<unsigned> g_markFolders{0};
}  // namespace

bool WatchMark::Start() {
    Stop();
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    if (length == 0 || length > MAX_PATH) return false;
    // One left behind by an ended process of the same id is passed over.
    const std::wstring prefix =
        std::wstring(temp, length) + L"deskjotter-watch-" + std::to_wstring(::GetCurrentProcessId()) + L"-";
    for (int attempt = 0; attempt < 100 && folder_.empty(); ++attempt) {
        const std::wstring candidate = prefix + std::to_wstring(g_markFolders.fetch_add(1));
        if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
            folder_ = candidate;
        } else if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            return false;
        }
    }
    if (folder_.empty()) return false;
    moves_ = 0;
    // Open for its renames only; the system deletes it with its handle, also when the process ends unstopped.
    mark_.Reset(::CreateFileW((folder_ + L"\\" + NameOf(0)).c_str(), DELETE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!mark_ || !read_.Open(folder_, false, FILE_NOTIFY_CHANGE_FILE_NAME, kMarkReadBytes)) {
        Stop();
        return false;
    }
    return true;
}

void WatchMark::Stop() {
    read_.Close();
    mark_.Reset();
    if (folder_.empty()) return;
    ::RemoveDirectoryW(folder_.c_str());
    folder_.clear();
}

std::wstring WatchMark::NameOf(unsigned long long moves) {
    return L"mark-" + std::to_wstring(moves);
}

bool WatchMark::BeginReading() {
    return read_.Issue();
}

bool WatchMark::Move() {
    if (!RenameOpenFile(mark_.Get(), folder_ + L"\\" + NameOf(moves_ + 1))) return false;
    ++moves_;
    return true;
}

unsigned long long WatchMark::TakeRead(bool& issued) {
    std::vector<FolderChange> changes;
    read_.Take(changes);
    issued = read_.Issue();
    constexpr std::wstring_view kPrefix = L"mark-";
    unsigned long long latest = 0;
    for (const FolderChange& change : changes) {
        // Wine reports the new name as added when it cannot pair it with the old one.
        if (change.action != FILE_ACTION_RENAMED_NEW_NAME && change.action != FILE_ACTION_ADDED) continue;
        const std::wstring_view name = change.path;
        if (name.size() <= kPrefix.size() || name.substr(0, kPrefix.size()) != kPrefix) continue;
        unsigned long long move = 0;
        bool digits = true;
        for (const wchar_t c : name.substr(kPrefix.size())) {
            if (c < L'0' || c > L'9') {
                digits = false;
                break;
            }
            move = move * 10 + static_cast<unsigned long long>(c - L'0');
        }
        // Only a name this mark was given: one a round has asked for.
        if (digits && move <= moves_ && move > latest) latest = move;
    }
    return latest;
}

}  // namespace dj
