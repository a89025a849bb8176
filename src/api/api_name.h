#pragma once
#include <string>
#include <string_view>

namespace dj {

// The API name of an application: its name followed by ".Api.v1", "Benchkit.Api.v1" for a missing or
// empty name. "Deskjotter" gives "Deskjotter.Api.v1".
std::string ApiNameFor(const wchar_t* appName);
std::string ApiNameFor(std::wstring_view appName);

}  // namespace dj
