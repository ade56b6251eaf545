#pragma once
// The vask:// link that starts the program, and what it gives.
#include <string>

#include "platform/command_line.h"

namespace vask {

struct LaunchParams {
    bool hasPath = false;
    std::string host;
    std::string userid;
    std::string protocol;
    std::string rec;
    std::string uid;
};

// Splits the link into LaunchParams. Never fails: whatever is missing is "".
LaunchParams ParseLaunchLink(const std::string& link, LeadBytePredicate isLeadByte = IsLeadByte);

}  // namespace vask
