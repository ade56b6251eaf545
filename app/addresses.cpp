/*
 * Joins launch-link fields and the program directory into addresses, paths and a viewer argument
 * by plain concatenation, so callers must pass parts already in the expected form.
 */
#include "app/addresses.h"

#include "app/server_scripts.h"

namespace vask {

std::string FileListAddress(const LaunchParams& params) {
    return params.protocol + "//" + params.host + kFileListScript + "?rec=" + params.rec + "&uid=" + params.uid;
}

std::string ViewerPath(const std::string& programDirectory) {
    const std::string sep(1, PathSeparator());
    return programDirectory + sep + "bin" + sep + "vaskviewer" + ExecutableSuffix();
}

std::string ViewerParameters(const std::string& fileListAddress) { return '"' + fileListAddress + '"'; }

// No separator goes before "cache", so programDirectory must already end in one: "/opt/v/" gives
// "/opt/v/cache/Dictation".
std::string DictationFolder(const std::string& programDirectory) {
    return programDirectory + "cache" + PathSeparator() + "Dictation";
}

std::string ServerBase(const LaunchParams& params) { return params.protocol + "//" + params.host; }

}  // namespace vask
