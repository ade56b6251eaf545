#pragma once
// The Windows command-line rule, in one portable place: Windows takes the
// program's argument 1 by it, Linux splits the viewer's parameters by it, and
// the launch link counts its blanks by it.
#include <string>
#include <vector>

#include "platform/system.h"

namespace vask {

// Tells whether a byte leads a double-byte character; separators are never
// matched on the byte that follows a lead byte.
using LeadBytePredicate = bool (*)(unsigned char);

// A blank is any byte from 1 to 32.
bool IsCommandLineBlank(unsigned char byte);

// Every argument of the text: blanks separate arguments, pairs of double
// quotes before an argument are skipped, a double quote opens or closes a
// quoted stretch in which blanks belong to the argument, quotes never belong
// to it, a backslash is ordinary. The text holds no program name: its first
// argument is element 0.
std::vector<std::string> SplitCommandLine(const std::string& text, LeadBytePredicate isLeadByte = IsLeadByte);

// Argument 1 of a whole command line, whose argument 0 is the program's own
// name; "" when there is none.
std::string TakeArgument1(const std::string& commandLine, LeadBytePredicate isLeadByte = IsLeadByte);

}  // namespace vask
