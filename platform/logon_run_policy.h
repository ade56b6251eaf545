#pragma once
// Whether the administrator turned the logon run off. Windows: the REG_DWORD
// value SendPendingAtLogon of HKEY_LOCAL_MACHINE\SOFTWARE\Policies\vask set to
// 0 (the MSI registers the run for every user's logon, and a repair would
// put a deleted Run value back). Linux: never here; the autostart entry is
// removed or hidden instead. One implementation per OS.

namespace vask {

// Never throws: a value that can't be read leaves the run on.
bool LogonRunTurnedOff();

}  // namespace vask
