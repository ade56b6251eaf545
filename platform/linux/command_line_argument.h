#pragma once
// Argument 1 as main() receives it; CommandLineArgument1 gives it back.
#include <string>

namespace vask {

// Keeps argv[1] for CommandLineArgument1, without its double quotes.
void SetCommandLineArgument1(const std::string& argument);

}  // namespace vask
