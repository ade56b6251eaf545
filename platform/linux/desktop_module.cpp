#include "platform/linux/desktop_module.h"

#include <dlfcn.h>

#include "platform/system.h"

namespace vask {

RunOnDesktopFunction* LoadDesktopModule(std::string& error) {
    // A bare file name would send dlopen to the library search path.
    const std::string folder = ProgramDirectory();
    if (folder.empty()) {
        error = "the program's own folder is unknown";
        return nullptr;
    }
    // Loaded for the rest of the process: Qt keeps pointers into it.
    void* module = dlopen((folder + kDesktopModuleName).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        error = dlerror();
        return nullptr;
    }
    void* entry = dlsym(module, kRunOnDesktopSymbol);
    if (!entry) {
        error = dlerror();
        return nullptr;
    }
    return reinterpret_cast<RunOnDesktopFunction*>(entry);
}

}  // namespace vask
