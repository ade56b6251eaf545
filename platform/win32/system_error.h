#pragma once
#include <windows.h>

#include <string>

namespace vask {

// The system's own text for an error number, without the trailing line break.
std::string SystemErrorText(DWORD code);

}  // namespace vask
