#include "platform/miscellaneous.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/events.h"
#include "platform/win32/message_queue.h"
#include "platform/win32/scoped_handle.h"
#include "platform/win32/system_error.h"

namespace vask {

std::int32_t ShellExecAndWait(const std::string& verb, const std::string& file, const std::string& parameters,
                              const std::string& directory, std::uint16_t showCommand, bool wait,
                              const std::function<void()>& eachStep) {
    SHELLEXECUTEINFOA info;
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
    // Only the process handle is asked for: the shell keeps its own error reporting.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = nullptr;
    info.lpVerb = verb.c_str();
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = directory.c_str();
    info.nShow = showCommand;
    if (!ShellExecuteExA(&info)) {
        events::ViewerNotStarted(file, SystemErrorText(GetLastError()));
        return -1;
    }
    events::ViewerStarted(file);

    // The shell hands the handle to us; it is closed on every way out.
    const ScopedHandle process(info.hProcess);

    if (!wait) return 0;
    // Short waits keep the program's windows answering while the program runs.
    while (WaitForSingleObject(process.get(), 100) == WAIT_TIMEOUT) {
        ProcessPendingMessages();
        if (eachStep) eachStep();
    }
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process.get(), &exitCode)) return -1;
    return static_cast<std::int32_t>(exitCode);
}

}  // namespace vask
