#pragma once

namespace vask {

// Registers this program as the handler of vask:// links for the desktop.
// Throws RegistrationWriteError when a value cannot be written, and
// ProgramToRegister's error when the system can't tell where the program is
// (nothing is written then); see platform/report_rules.h.
void RegisterLinkScheme();

}  // namespace vask
