#pragma once
// Where the local API listens: one pipe per application and user, shared by the server and the client.
#include <windows.h>

#include <string>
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

}  // namespace dj
