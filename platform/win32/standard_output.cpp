#include "platform/standard_output.h"

#include <windows.h>

#include "platform/win32/scoped_handle.h"

namespace vask {
namespace {

void WriteAll(HANDLE handle, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        const DWORD size = static_cast<DWORD>(text.size() - done);
        if (!WriteFile(handle, text.data() + done, size, &written, nullptr) || written == 0) return;
        done += written;
    }
}

}  // namespace

// A GUI program gets standard handles only when its caller redirected them
// (vask --pending > file, or | more); otherwise it writes into the console
// of the command line that started it, when there is one.
void WriteStandardOutput(const std::string& text) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output && output != INVALID_HANDLE_VALUE) {
        WriteAll(output, text);
        return;
    }
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    const ScopedHandle console(CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    if (console.valid()) WriteAll(console.get(), text);
    FreeConsole();
}

}  // namespace vask
