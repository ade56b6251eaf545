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

std::string DictationFolder(const std::string& programDirectory) {
    return programDirectory + "cache" + PathSeparator() + "Dictation";
}

std::string ServerBase(const LaunchParams& params) { return params.protocol + "//" + params.host; }

LaunchParams ServerParams(const std::string& serverBase) {
    LaunchParams params;
    params.hasPath = true;
    const std::size_t slashes = serverBase.find("//");
    if (slashes == std::string::npos) {
        params.protocol = serverBase;
        return params;
    }
    params.protocol = serverBase.substr(0, slashes);
    params.host = serverBase.substr(slashes + 2);
    return params;
}

}  // namespace vask
