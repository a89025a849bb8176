// api-load-client.exe: one of several clients that the load tests run at once. It sends a number of
// requests through the API client (create, list, and update of the note it created last, in turn) and
// prints "start <client number>" before its first request, one line per created note ("created <id> <last
// body>") and a closing line "done <answered> <ok> <lost>".
//
//   api-load-client.exe <client number> <requests>
#include <windows.h>

#include <map>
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

std::string IdOf(const std::string& response) {
    const size_t at = response.find("\"id\":\"");
    if (at == std::string::npos) return {};
    return response.substr(at + 6, response.find('"', at + 6) - at - 6);
}

}  // namespace

int wmain(int, wchar_t**) {
    const auto args = dj::SplitProcessCommandLine();
    if (!args || args->size() < 3) return 2;
    const std::string client = std::to_string(std::stoi((*args)[1]));
    const int requests = std::stoi((*args)[2]);
    dj::ApiConnectOptions options;
    options.pipeName = dj::PipeNameFor(L"Deskjotter");
    options.mayLaunch = false;
    options.timeoutMs = 60000;
    // A Wine process that dies while starting, under heavy load, says nothing: this line tells such a death
    // from a client that ran.
    Print("start " + client + "\r\n");
    int answered = 0, ok = 0, lost = 0;
    std::string lastId;
    std::map<std::string, std::string> bodies;  // id -> the body it should have now
    for (int i = 0; i < requests; ++i) {
        dj::ApiEnvelope request;
        const std::string body = "load " + client + "/" + std::to_string(i);
        if (i % 3 == 0 || lastId.empty()) {
            request.cmd = "create";
            request.args.SetString("body", body);
        } else if (i % 3 == 1) {
            request.cmd = "list";
            request.args.SetInt("limit", 5);
        } else {
            request.cmd = "update";
            request.args.SetString("id", lastId);
            request.args.SetString("body", body);
        }
        std::string response;
        std::wstring error;
        if (!dj::ConnectAndExchange(options, request, response, error)) {
            ++lost;
            continue;
        }
        ++answered;
        if (response.find("\"ok\":true") == std::string::npos) continue;
        ++ok;
        if (request.cmd == "create") {
            lastId = IdOf(response);
            bodies[lastId] = body;
        } else if (request.cmd == "update") {
            bodies[lastId] = body;
        }
    }
    for (const auto& [id, body] : bodies) Print("created " + id + " " + body + "\r\n");
    Print("done " + std::to_string(answered) + " " + std::to_string(ok) + " " + std::to_string(lost) +
          "\r\n");
    return lost == 0 ? 0 : 1;
}
