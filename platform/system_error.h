#pragma once
// Errors made from the system's last error. One implementation per OS.
#include <stdexcept>
#include <string>

#include "base/failure_texts.h"

namespace vask {

// A local file error: "<action> file "<path>". <the system's reason>", built
// from the system's last error; call it right after the failed call.
std::runtime_error LocalFileError(FileAction action, const std::string& path);

}  // namespace vask
