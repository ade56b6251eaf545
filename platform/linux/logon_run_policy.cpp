#include "platform/logon_run_policy.h"

namespace vask {

// The session starts the logon run from /etc/xdg/autostart: an entry that
// the administrator removed or set Hidden=true starts nothing.
bool LogonRunTurnedOff() { return false; }

}  // namespace vask
