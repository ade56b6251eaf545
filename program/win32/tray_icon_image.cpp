#include "program/win32/tray_icon_image.h"

#include "platform/win32/scoped_handle.h"

namespace vask {
namespace {

// LoadIconMetric exists only in Common Controls 6 (which the program's
// manifest asks for): a static import would keep vask.exe from starting
// where that version is missing, so it is looked up at run time. The
// manifest's activation context leads the name to version 6.
using LoadIconMetricFunction = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, HICON*);
constexpr int kSmallIcon = 0;  // LIM_SMALL

HICON LoadWithIconMetric(HINSTANCE module, WORD id) {
    // Freed on return: the icon does not depend on the library.
    const ScopedLibrary controls(LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!controls.valid()) return nullptr;
    HICON icon = nullptr;
    const auto load = reinterpret_cast<LoadIconMetricFunction>(
        reinterpret_cast<void (*)()>(GetProcAddress(controls.get(), "LoadIconMetric")));
    if (!load || FAILED(load(module, MAKEINTRESOURCEW(id), kSmallIcon, &icon))) icon = nullptr;
    return icon;
}

}  // namespace

HICON LoadTrayIconImage(HINSTANCE module, WORD id) {
    if (HICON icon = LoadWithIconMetric(module, id)) return icon;
    return static_cast<HICON>(LoadImageA(module, MAKEINTRESOURCEA(id), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                         GetSystemMetrics(SM_CYSMICON), 0));
}

}  // namespace vask
