// The one setter that takes UTF-16 (command-line values): converted at the edge, then stored as UTF-8.
#include "api/flat_json.h"
#include "platform/text_convert.h"

namespace dj {

void FlatJsonObject::SetWideString(std::string_view key, std::wstring_view value) {
    SetString(key, WideToUtf8(value));
}

}  // namespace dj
