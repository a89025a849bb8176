#pragma once
// The manager page's commands ("--ui state", "--ui folders-add --name …", and every note command), run on
// the engine thread for the native hook. Answers are flat: the data members sit beside "ok".
#include <string>

#include "api/api_envelope.h"

namespace dj {

// Initialises the engine when needed, answers the page's own commands (state, init, folders, changed,
// showall, folders-add, folders-rename, folders-delete) and passes everything else to the note command set.
// exitCode is 0 when the answer is ok, 2 otherwise. Engine thread.
void RouteUiCommand(const ApiEnvelope& request, std::wstring& answer, int& exitCode);

// The whole state of the page: counts, manager and hotkey flags, folders, active notes and trash (UTF-8).
std::string BuildUiState();

// The page's answer text of a result, in UTF-16.
std::wstring WriteUiAnswer(const CommandResult& result);

}  // namespace dj
