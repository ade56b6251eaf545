#pragma once
// The texts of the freedesktop registration of vask:// links.
#include <string>

namespace vask {

constexpr const char* kDesktopEntryName = "vask.desktop";

// The desktop entry that hands a vask:// link to the program at programPath.
std::string DesktopEntry(const std::string& programPath);

// The Exec value for the program: its path, quoted where the Desktop Entry
// rules ask for it, then "%u" for the link.
std::string ExecLine(const std::string& programPath);

// mimeapps.list with x-scheme-handler/vask=vask.desktop under
// [Default Applications], as xdg-mime default would set it; every other line
// stays as it was.
std::string WithDefaultHandler(const std::string& mimeapps);

}  // namespace vask
