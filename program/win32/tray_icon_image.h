#pragma once
// The notification-area icon at the size the system asks for now.
#include <windows.h>

namespace vask {

// The icon resource id of module as a small icon for the current DPI:
// Common Controls 6's LoadIconMetric, which picks and scales the nearest
// image well, where the process has it; else the image of
// SM_CXSMICON x SM_CYSMICON. The caller destroys it with DestroyIcon; null
// when the module has no such icon.
HICON LoadTrayIconImage(HINSTANCE module, WORD id);

}  // namespace vask
