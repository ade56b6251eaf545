#pragma once
// Splitting a Windows-style command line into its arguments, for places that
// hand such a text to a system that takes an argument vector.
#include <string>
#include <vector>

#include "app/launch_link.h"

namespace vask {

// Every argument of the text, by the rule of TakeArgument1: blanks (bytes
// 1-32) separate arguments, pairs of double quotes before an argument are
// skipped, a double quote opens or closes a quoted stretch in which blanks
// belong to the argument, quotes never belong to it, a backslash is ordinary.
// The text holds no program name: its first argument is element 0.
std::vector<std::string> SplitCommandLine(const std::string& text, LeadBytePredicate isLeadByte = IsLeadByte);

}  // namespace vask
