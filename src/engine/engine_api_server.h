#pragma once
// The engine's local API server: started last in the engine's initialisation, so that the API answers only
// once everything else is up, and stopped first when the engine window goes, so that no request arrives
// while the notes close.
#include "api/api_server.h"

namespace dj {

// The one server of the process; it stops itself at process exit if still running.
ApiServer& EngineApiServer();

// Serves "Deskjotter" with HandleApiRequest. A failure is not reported: the program then runs without the
// local API. Engine thread.
void StartEngineApiServer();
void StopEngineApiServer();

}  // namespace dj
