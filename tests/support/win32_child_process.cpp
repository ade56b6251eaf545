#include <windows.h>

#include "platform/win32/scoped_handle.h"
#include "support/child_process.h"
#include "support/wine_probe.h"

namespace vask::test {

namespace {

// Starts the program; its process handle, or nullptr when Wine started a
// Linux program (no handle to wait on). False when nothing started.
bool Start(const std::vector<std::string>& arguments, HANDLE& process) {
    std::string commandLine;
    for (const auto& argument : arguments) {
        if (!commandLine.empty()) commandLine += ' ';
        commandLine += '"' + argument + '"';
    }
    // The helper's output goes nowhere.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const ScopedHandle nowhere(CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                           &inheritable, OPEN_EXISTING, 0, nullptr));
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (nowhere.valid()) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = startup.hStdOutput = startup.hStdError = nowhere.get();
    }
    PROCESS_INFORMATION info{};
    const BOOL started = CreateProcessA(arguments[0].c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &info);
    if (!started) return false;
    const ScopedHandle thread(info.hThread);
    process = info.hProcess;
    if (process && WaitForSingleObject(process, 0) == WAIT_FAILED) {
        CloseHandle(process);
        process = nullptr;
    }
    return true;
}

}  // namespace

bool CanStartPrograms() { return RunningUnderWine(); }

int RunProgram(const std::vector<std::string>& arguments) {
    HANDLE started = nullptr;
    if (!Start(arguments, started)) return -1;
    const ScopedHandle process(started);
    if (!process.valid()) return kExitUnknown;
    // Wine does not always signal the end of a Linux program it started: a
    // helper that has not ended within a minute counts as one whose end is
    // unknown, and the caller checks what it made instead of waiting for ever.
    if (WaitForSingleObject(process.get(), 60000) != WAIT_OBJECT_0) return kExitUnknown;
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    return static_cast<int>(code);
}

std::string PathForPrograms(const std::string& path) {
    using ToUnix = char* (*)(const WCHAR*);
    const auto toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return path;
    const int size = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], size);
    char* unixPath = toUnix(wide.c_str());
    if (!unixPath) return path;
    std::string result = unixPath;
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& arguments) {
    HANDLE process = nullptr;
    started_ = Start(arguments, process);
    handle_ = process;
}

BackgroundProgram::~BackgroundProgram() {
    if (!handle_) return;
    TerminateProcess(static_cast<HANDLE>(handle_), 1);
    WaitForSingleObject(static_cast<HANDLE>(handle_), 5000);
    CloseHandle(static_cast<HANDLE>(handle_));
}

}  // namespace vask::test
