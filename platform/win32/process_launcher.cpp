#include "platform/process_launcher.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/win32/message_queue.h"
#include "platform/win32/scoped_handle.h"
#include "platform/wait_in_steps.h"
#include "platform/win32/system_error.h"

namespace vask {

std::int32_t ShellExecAndWait(const std::string& verb, const std::string& file, const std::string& parameters,
                              const std::string& directory, std::uint16_t showCommand, bool wait,
                              const LaunchReport& report) {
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
        const std::string why = SystemErrorText(GetLastError());
        if (report.notStarted) report.notStarted(why);
        return -1;
    }
    if (report.started) report.started();

    // The shell hands the handle to us; it is closed on every way out.
    const ScopedHandle process(info.hProcess);

    if (!wait) return 0;
    // Any end of a wait but its time-out leaves: the process ended, or the
    // wait failed (no handle), which GetExitCodeProcess then tells.
    WaitInSteps(
        [&](std::chrono::milliseconds step) {
            return WaitForSingleObject(process.get(), static_cast<DWORD>(step.count())) != WAIT_TIMEOUT;
        },
        [&] {
            ProcessPendingMessages();
            if (report.eachStep) report.eachStep();
            return true;
        });
    DWORD exitCode = 0;
    if (!GetExitCodeProcess(process.get(), &exitCode)) return -1;
    return static_cast<std::int32_t>(exitCode);
}

}  // namespace vask
