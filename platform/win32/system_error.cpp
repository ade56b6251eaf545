#include "platform/system_error.h"
#include "platform/win32/system_error.h"

#include "base/failure_texts.h"
#include "platform/win32/scoped_handle.h"

namespace vask {

std::string SystemErrorText(DWORD code) {
    char* text = nullptr;
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // The system allocated this buffer, so it gets its owner before the string below, which may
    // throw.
    const ScopedLocalMemory heldText(text);
    std::string result = n ? std::string(text, n) : "System error " + std::to_string(code);
    while (!result.empty() && static_cast<unsigned char>(result.back()) <= ' ') result.pop_back();
    return result;
}

std::runtime_error LocalFileError(FileAction action, const std::string& path) {
    return FileError(action, path, SystemErrorText(GetLastError()));
}

}  // namespace vask
