#pragma once
// Where the administrator's policy of allowed servers lives on this system:
// Windows: HKEY_LOCAL_MACHINE\SOFTWARE\Policies\vask, REG_SZ AllowedServers;
// Linux: the file /etc/vask/policy.conf. One implementation per OS.
#include "app/server_policy.h"

namespace vask {

// Reads the policy; never throws (a policy that can't be read is Broken).
ServerPolicy ReadServerPolicy();

}  // namespace vask
