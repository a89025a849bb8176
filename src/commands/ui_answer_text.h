#pragma once
// The manager page's answer format: the data members of a successful result beside "ok" at the top level,
// or "ok":false with the error code and message. The hook converts it to UTF-16 at its edge.
#include <string>

#include "api/api_envelope.h"

namespace dj {

// UTF-8 answer text of a result, for example {"ok":true,"count":1,...} or
// {"ok":false,"errorCode":"not_found","message":"note not found"}.
std::string WriteUiAnswerUtf8(const CommandResult& result);

}  // namespace dj
