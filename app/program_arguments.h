#pragma once
// The program's own arguments; every other argument 1 is a launch link.
#include <string>

namespace vask {

enum class RunKind {
    Link,         // a launch link (or none: the registration)
    SendPending,  // --send-pending: the logon run, for the recordings noted for a server
    Pending,      // --pending: the report of what waits, on standard output
};

inline constexpr char kSendPendingArgument[] = "--send-pending";
inline constexpr char kPendingArgument[] = "--pending";

inline RunKind RunKindOf(const std::string& argument1) {
    if (argument1 == kSendPendingArgument) return RunKind::SendPending;
    if (argument1 == kPendingArgument) return RunKind::Pending;
    return RunKind::Link;
}

}  // namespace vask
