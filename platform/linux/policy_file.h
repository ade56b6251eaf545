#pragma once
#include <string>

#include "platform/policy_source.h"

namespace vask {

// The policy file at path: none when no file is there; a file that can't be
// read, or is no regular file, is unreadable.
PolicySource ReadPolicyFile(const std::string& path);

}  // namespace vask
