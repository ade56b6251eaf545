/*
 * Detects Wine by a function that its ntdll exports and Windows' own does not.
 */
#include <windows.h>

#include "support/wine_probe.h"

namespace vask::test {

bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace vask::test
