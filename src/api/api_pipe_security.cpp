#include "api/api_pipe_security.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "api/api_pipe_name.h"

namespace dj {

bool OwnerOnlySecurity::Build(std::wstring* error) {
    const std::wstring sid = CurrentUserSidString();
    if (sid.empty()) {
        if (error) *error = L"current user SID unavailable";
        return false;
    }
    // Owner: the user. DACL: protected (nothing inherited), one entry granting the user full access, which
    // includes the right to create the further instances of the pipe. Every other account gets nothing.
    const std::wstring sddl = L"O:" + sid + L"D:P(A;;GA;;;" + sid + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                nullptr)) {
        if (error) *error = L"security descriptor failed";
        return false;
    }
    descriptor_.Reset(descriptor);
    attributes_ = SECURITY_ATTRIBUTES{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    return true;
}

PipeOwner ReadPipeOwner(HANDLE pipe) {
    const std::vector<BYTE> user = CurrentUserSid();
    if (user.empty()) return PipeOwner::Unknown;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(pipe, SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                          nullptr, &descriptor) != ERROR_SUCCESS) {
        return PipeOwner::Unknown;
    }
    UniqueLocalMemory descriptorOwner(descriptor);
    if (owner == nullptr || !::IsValidSid(owner)) return PipeOwner::Unknown;
    return ::EqualSid(owner, const_cast<BYTE*>(user.data())) ? PipeOwner::CurrentUser
                                                             : PipeOwner::OtherAccount;
}

}  // namespace dj
