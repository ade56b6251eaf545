#pragma once
// The account this process runs as: its token's user. Only that SID counts
// as this account's; the token's default owner (for an elevated
// administrator, the Administrators group) is every administrator's.
#include <windows.h>

#include <string>
#include <vector>

namespace vask {

class ThisAccount {
public:
    // Reads the process token; Known() tells whether that worked.
    ThisAccount();

    bool Known() const { return !user_.empty(); }
    // Why the account could not be read, when it could not.
    const std::string& Error() const { return error_; }
    // The user's SID; only while Known().
    PSID User() const { return const_cast<BYTE*>(user_.data()); }
    // The token's default owner for new objects; null when not read.
    PSID DefaultOwner() const { return owner_.empty() ? nullptr : const_cast<BYTE*>(owner_.data()); }
    bool IsUser(PSID sid) const { return Known() && sid && EqualSid(User(), sid); }

private:
    std::vector<BYTE> user_;
    std::vector<BYTE> owner_;
    std::string error_;
};

// The account of this process, read once.
const ThisAccount& ThisProcessAccount();

}  // namespace vask
