#pragma once

namespace vask {

// Registers this program as the handler of vask:// links for the desktop.
// Throws std::runtime_error("Failed to set data for ''") when a value cannot
// be written, and one saying so when the system can't tell where the program
// is (nothing is written then).
void RegisterLinkScheme();

}  // namespace vask
