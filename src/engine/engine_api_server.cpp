#include "engine/engine_api_server.h"

#include <string>

#include "api/api_pipe_name.h"
#include "engine/engine_api_request.h"

namespace dj {

namespace {
constexpr const wchar_t* kEngineApiName = L"Deskjotter";
}  // namespace

ApiServer& EngineApiServer() {
    static ApiServer server;
    return server;
}

void StartEngineApiServer() {
    ApiServerOptions options;
    options.pipeName = PipeNameFor(kEngineApiName);
    options.apiName = ApiNameFor(kEngineApiName);
    options.handler = &HandleApiRequest;
    // Every request waits its turn in the engine thread's queue.
    options.concurrentHandler = true;
    std::wstring error;
    EngineApiServer().Start(options, &error);
}

void StopEngineApiServer() {
    EngineApiServer().Stop();
}

}  // namespace dj
