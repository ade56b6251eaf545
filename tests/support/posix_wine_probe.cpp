/*
 * Answers that a POSIX build does not run under Wine.
 */
#include "support/wine_probe.h"

namespace vask::test {
bool RunningUnderWine() { return false; }
}  // namespace vask::test
