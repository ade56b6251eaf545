#pragma once
// The vask:// link that starts the program, and what it gives.
#include <string>

#include "platform/system.h"

namespace vask {

struct LaunchParams {
    bool hasPath = false;
    std::string host;
    std::string userid;
    std::string protocol;
    std::string rec;
    std::string uid;
};

// Tells whether a byte leads a double-byte character; separators are never
// matched on the byte that follows a lead byte.
using LeadBytePredicate = bool (*)(unsigned char);

// Argument 1 of a Windows command line: blanks are bytes 1-32, double quotes
// open and close quoted stretches and never belong to the argument, pairs of
// double quotes before an argument are skipped, a backslash is ordinary.
std::string TakeArgument1(const std::string& commandLine, LeadBytePredicate isLeadByte = IsLeadByte);

// Splits the link into LaunchParams. Never fails: whatever is missing is "".
LaunchParams ParseLaunchLink(const std::string& link, LeadBytePredicate isLeadByte = IsLeadByte);

}  // namespace vask
