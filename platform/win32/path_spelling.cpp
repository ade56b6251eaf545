#include <windows.h>

#include "platform/report_rules.h"

namespace vask {
namespace {

// By the ANSI code page's rules, which know its accented letters.
void LowerAnsi(char* text, std::size_t size) { CharLowerBuffA(text, static_cast<DWORD>(size)); }

const PathSpelling kWindows{"\\/:", true, LowerAnsi};

}  // namespace

const PathSpelling& SystemPathSpelling() { return kWindows; }

}  // namespace vask
