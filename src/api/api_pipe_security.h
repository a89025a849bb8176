#pragma once
// The API pipe belongs to its user alone: the server creates every instance with the user as owner and only
// allowed account, and the client talks only to a pipe whose owner is its own user.
#include <windows.h>

#include <string>

#include "platform/unique_handle.h"

namespace dj {

// A security descriptor whose owner is the current user and whose protected DACL allows only that user.
class OwnerOnlySecurity {
  public:
    // False (with a reason) when the user's SID or the descriptor cannot be had.
    bool Build(std::wstring* error);
    SECURITY_ATTRIBUTES* Attributes() { return descriptor_ ? &attributes_ : nullptr; }

  private:
    UniqueLocalMemory descriptor_;
    SECURITY_ATTRIBUTES attributes_{};
};

enum class PipeOwner { CurrentUser, OtherAccount, Unknown };

// Reads the owner of the object behind an open handle (needs READ_CONTROL) and compares it with the
// current process user.
PipeOwner ReadPipeOwner(HANDLE pipe);

}  // namespace dj
