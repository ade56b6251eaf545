#include "platform/win32/this_account.h"

#include "base/failure_texts.h"
#include "platform/win32/scoped_handle.h"
#include "platform/win32/system_error.h"

namespace vask {
namespace {

// A copy of the SID that the token information of kind holds.
std::vector<BYTE> TokenSid(HANDLE token, TOKEN_INFORMATION_CLASS kind, std::string& error) {
    DWORD size = 0;
    GetTokenInformation(token, kind, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(token, kind, buffer.data(), size, &size)) {
        error = SystemErrorText(GetLastError());
        return {};
    }
    const PSID sid = kind == TokenUser ? reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid
                                       : reinterpret_cast<TOKEN_OWNER*>(buffer.data())->Owner;
    if (!sid || !IsValidSid(sid)) {
        error = FileProblemText(FileProblem::AccountUnknown);
        return {};
    }
    const BYTE* start = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(start, start + GetLengthSid(sid));
}

}  // namespace

ThisAccount::ThisAccount() {
    HANDLE opened = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &opened)) {
        error_ = SystemErrorText(GetLastError());
        return;
    }
    const ScopedHandle token(opened);
    user_ = TokenSid(token.get(), TokenUser, error_);
    std::string ownerError;
    owner_ = TokenSid(token.get(), TokenOwner, ownerError);
}

const ThisAccount& ThisProcessAccount() {
    static const ThisAccount account;
    return account;
}

}  // namespace vask
