#pragma once

namespace vask {

// Registers this program as the handler of vask:// links for the desktop.
// Throws std::runtime_error("Failed to set data for ''") when a value cannot
// be written.
void RegisterLinkScheme();

}  // namespace vask
