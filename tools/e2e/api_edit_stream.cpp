// api-edit-stream.exe: updates one note through the local API again and again and says which updates the
// program acknowledged, one line each, at once. The fault suite kills the program at random moments
// during such a stream and then checks that no acknowledged update was lost.
//
//   api-edit-stream.exe <note id> <count> <tag> [<padding bytes> [<line length>]]
//
// Update n (from 1) sets the body "<tag> gen <n>;" followed by the padding (the letter of n); after the
// program answered "ok":true the line "acked <n>" is written. An update without an answer writes "lost <n>"
// and the stream ends (the program is gone).
//
// With a line length, the padding is that many letters a line, lines parted by CR LF: a note window fills
// one long line in quadratic time under Wine, so a body of megabytes needs lines to be shown at all.
#include <windows.h>

#include <algorithm>
#include <string>

#include "api/api_client.h"
#include "api/api_pipe_name.h"
#include "platform/command_line_split.h"

namespace {

void Print(const std::string& text) {
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
                nullptr);
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// Count letters, with CR LF after every lineLength of them when lineLength is not 0.
std::string Padding(size_t count, size_t lineLength, char letter) {
    if (lineLength == 0) return std::string(count, letter);
    std::string text;
    text.reserve(count + 2 * (count / lineLength));
    for (size_t done = 0; done < count; done += lineLength) {
        text.append(std::min(lineLength, count - done), letter);
        if (done + lineLength < count) text.append("\r\n");
    }
    return text;
}

}  // namespace

int wmain(int, wchar_t**) {
    const auto args = dj::SplitProcessCommandLine();
    if (!args || args->size() < 4) return 2;
    const std::string id = Narrow((*args)[1]);
    const int count = std::stoi((*args)[2]);
    const std::string tag = Narrow((*args)[3]);
    const size_t padding = args->size() > 4 ? std::stoul((*args)[4]) : 0;
    const size_t lineLength = args->size() > 5 ? std::stoul((*args)[5]) : 0;
    dj::ApiConnectOptions options;
    options.pipeName = dj::PipeNameFor(L"Deskjotter");
    options.mayLaunch = false;
    options.timeoutMs = 3000;
    for (int n = 1; n <= count; ++n) {
        dj::ApiEnvelope request;
        request.cmd = "update";
        request.args.SetString("id", id);
        request.args.SetString("body", tag + " gen " + std::to_string(n) + ";" +
                                           Padding(padding, lineLength, static_cast<char>('a' + n % 26)));
        std::string response;
        std::wstring error;
        if (!dj::ConnectAndExchange(options, request, response, error)) {
            Print("lost " + std::to_string(n) + "\r\n");
            return 1;
        }
        if (response.find("\"ok\":true") == std::string::npos) {
            Print("refused " + std::to_string(n) + " " + response + "\r\n");
            return 1;
        }
        Print("acked " + std::to_string(n) + "\r\n");
    }
    Print("done\r\n");
    return 0;
}
