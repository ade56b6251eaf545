/*
 * Tells whether machine policy turns the logon run off. Only a readable REG_DWORD
 * SendPendingAtLogon of 0 does; a missing key, a failed query or another type gives false.
 */
#include "platform/logon_run_policy.h"

#include <windows.h>

#include "platform/win32/scoped_handle.h"

namespace vask {

bool LogonRunTurnedOff() {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Policies\\vask", 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return false;
    const ScopedKey key(opened);
    DWORD type = 0, value = 1, size = sizeof value;
    if (RegQueryValueExA(key.get(), "SendPendingAtLogon", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
        ERROR_SUCCESS)
        return false;
    return type == REG_DWORD && size == sizeof value && value == 0;
}

}  // namespace vask
