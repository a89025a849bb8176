#include "engine/engine_api_server.h"

#include <string>

#include "engine/engine_api_request.h"

namespace dj {

ApiServer& EngineApiServer() {
    static ApiServer server;
    return server;
}

void StartEngineApiServer() {
    std::wstring error;
    EngineApiServer().Start(L"Deskjotter", &HandleApiRequest, nullptr, &error);
}

void StopEngineApiServer() {
    EngineApiServer().Stop();
}

}  // namespace dj
