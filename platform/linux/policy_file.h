#pragma once
#include <string>

#include "app/server_policy.h"

namespace vask {

// The policy in the file at path: none when no file is there; a file that
// can't be read, or is no regular file, breaks the policy.
ServerPolicy ReadServerPolicyFile(const std::string& path);

}  // namespace vask
