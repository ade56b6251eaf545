#pragma once
// The addresses and paths that the launch link and the program's folder make.
#include <string>

#include "app/launch_link.h"

namespace vask {

// protocol + "//" + host + kFileListScript + "?rec=" + rec + "&uid=" + uid;
// nothing encoded, trimmed or tested.
std::string FileListAddress(const LaunchParams& params);

// The viewer under the program directory, with the separator doubled as the
// program has always passed it: "<dir>\\bin\\vaskviewer.exe" or "<dir>/bin/vaskviewer".
std::string ViewerPath(const std::string& programDirectory);

// The viewer's parameters: the address between double quotes, one argument.
std::string ViewerParameters(const std::string& fileListAddress);

// The folder where the viewer leaves the dictations: "<dir>cache\Dictation"
// or "<dir>cache/Dictation".
std::string DictationFolder(const std::string& programDirectory);

// protocol + "//" + host: the base of every server address.
std::string ServerBase(const LaunchParams& params);

}  // namespace vask
