#pragma once
#include <string>

namespace vask {

// Creates a new, empty file of its own for the upload's chunks and returns
// its path. One implementation per OS.
std::string MakeTempFileName();

}  // namespace vask
