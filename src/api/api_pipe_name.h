#pragma once
// The local API's names: where it listens (one pipe per application and user, shared by the server and
// the client) and the API name its answers carry.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace dj {

// The current process user's SID as raw bytes; empty when the token cannot be read.
std::vector<BYTE> CurrentUserSid();

// Its string form (S-1-5-21-…); empty when unavailable.
std::wstring CurrentUserSidString();

// "\\.\pipe\" + application name ("Benchkit" when none or empty) + ".Api.v1" + "." + the user's SID string;
// without a readable token the name ends after ".Api.v1".
std::wstring PipeNameFor(const wchar_t* applicationName);

// The same rule with the SID string given; an empty one leaves the suffix out.
std::wstring PipeNameForUser(const wchar_t* applicationName, const std::wstring& sidString);

// The API name of an application: its name followed by ".Api.v1", "Benchkit.Api.v1" for a missing or
// empty name. "Deskjotter" gives "Deskjotter.Api.v1".
std::string ApiNameFor(const wchar_t* appName);
std::string ApiNameFor(std::wstring_view appName);

}  // namespace dj
