/*
 * Builds, but doesn't throw, an error from errno; call before errno can change.
 */
#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

#include "base/failure_texts.h"

namespace vask {

std::runtime_error LocalFileError(FileAction action, const std::string& path) {
    return FileError(action, path, std::strerror(errno));
}

}  // namespace vask
