// Looks at vask's windows from outside, as a user would.
//
//   window_watcher box TITLE OUT COUNT TIMEOUT_MS press|leave
//     waits for up to COUNT message boxes captioned TITLE, one after the other;
//     appends "text=<text>" (line breaks as \r, \n) and "icon=<0|1>" for each to OUT, then presses OK
//     (press) or leaves it open (leave). Exits 0 when COUNT boxes were seen.
//   window_watcher balloon OUT TIMEOUT_MS
//     waits for a balloon of the notification area and writes its text to OUT.
//   window_watcher form OUT TIMEOUT_MS
//     waits for the main form, its controls and the viewer the job starts
//     once it has hidden the form, then writes what it finds of it to OUT.
//   window_watcher endsession OUT TIMEOUT_MS
//     waits for the main form and ends the session for it as Windows does:
//     WM_QUERYENDSESSION, then WM_ENDSESSION with its answer; writes
//     "answer=<the form's answer>" to OUT.
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win32/scoped_handle.h"

namespace {

struct Search {
    const char* windowClass;
    const char* caption;
    std::vector<HWND> skip;
    HWND found = nullptr;
};

BOOL CALLBACK MatchWindow(HWND window, LPARAM lParam) {
    auto* search = reinterpret_cast<Search*>(lParam);
    char windowClass[64] = "";
    char caption[256] = "";
    GetClassNameA(window, windowClass, sizeof windowClass);
    GetWindowTextA(window, caption, sizeof caption);
    if (std::string(windowClass) != search->windowClass || std::string(caption) != search->caption) return TRUE;
    for (HWND seen : search->skip)
        if (seen == window) return TRUE;
    search->found = window;
    return FALSE;
}

HWND WaitForWindow(const char* windowClass, const char* caption, const std::vector<HWND>& skip, DWORD timeoutMs,
                   bool mustBeVisible) {
    const DWORD start = GetTickCount();
    do {
        Search search{windowClass, caption, skip};
        EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found && (!mustBeVisible || IsWindowVisible(search.found))) return search.found;
        Sleep(50);
    } while (GetTickCount() - start < timeoutMs);
    return nullptr;
}

BOOL CALLBACK FindIcon(HWND child, LPARAM lParam) {
    char windowClass[32] = "";
    GetClassNameA(child, windowClass, sizeof windowClass);
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if (lstrcmpiA(windowClass, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child) &&
        SendMessageA(child, STM_GETICON, 0, 0) != 0)
        *reinterpret_cast<bool*>(lParam) = true;
    return TRUE;
}

int WatchBoxes(const char* title, const char* out, int count, DWORD timeoutMs, bool press) {
    std::vector<HWND> seen;
    const DWORD start = GetTickCount();
    while (static_cast<int>(seen.size()) < count) {
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) return 1;
        HWND box = WaitForWindow("#32770", title, seen, timeoutMs - elapsed, true);
        if (!box) return 1;
        Sleep(100);  // let the box finish painting its text
        char text[2048] = "";
        GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        bool icon = false;
        EnumChildWindows(box, FindIcon, reinterpret_cast<LPARAM>(&icon));
        std::string escaped;  // one line per box: line breaks written as \r and \n
        for (const char* c = text; *c; ++c) escaped += *c == '\r' ? "\\r" : *c == '\n' ? "\\n" : std::string(1, *c);
        if (FILE* f = std::fopen(out, "ab")) {
            std::fprintf(f, "text=%s\nicon=%d\n", escaped.c_str(), icon ? 1 : 0);
            std::fclose(f);
        }
        seen.push_back(box);
        if (press) PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    return 0;
}

BOOL CALLBACK ListControl(HWND child, LPARAM lParam) {
    char windowClass[32] = "";
    char caption[256] = "";
    GetClassNameA(child, windowClass, sizeof windowClass);
    GetWindowTextA(child, caption, sizeof caption);
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    std::fprintf(reinterpret_cast<FILE*>(lParam), "control=%s|%s|%s|%s\n", windowClass, caption,
                 (style & WS_VISIBLE) ? "visible" : "invisible",
                 SendMessageA(child, BM_GETCHECK, 0, 0) == BST_CHECKED ? "checked" : "-");
    return TRUE;
}

// The controls of the form as it is loaded.
constexpr int kFormControls = 8;

BOOL CALLBACK CountControl(HWND, LPARAM lParam) {
    ++*reinterpret_cast<int*>(lParam);
    return TRUE;
}

int CountControls(HWND form) {
    int count = 0;
    EnumChildWindows(form, CountControl, reinterpret_cast<LPARAM>(&count));
    return count;
}

bool WriteForm(HWND form, const char* out);

// Whether a viewer stand-in runs: the processes seen are those of this
// prefix's wineserver alone.
bool ViewerRuns() {
    const vask::ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.get()) return false;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry))
        if (lstrcmpiA(entry.szExeFile, "vaskviewer.exe") == 0) return true;
    return false;
}

int WatchForm(const char* out, DWORD timeoutMs) {
    HWND form = WaitForWindow("vaskForm1", "Interfaz VaskViewer", {}, timeoutMs, false);
    if (!form) return 1;
    // The form is found as soon as it exists, hidden before it is first
    // shown as after the job has hidden it; it is shown for a timer tick
    // only. The job starts the viewer once it has hidden the form: the form
    // is read once the viewer runs and its controls are made.
    const ULONGLONG settled = GetTickCount64() + timeoutMs;
    while (GetTickCount64() < settled && (!ViewerRuns() || CountControls(form) < kFormControls)) Sleep(20);
    return WriteForm(form, out) ? 0 : 1;
}

// What WatchForm writes of the form; false when the file can't be written.
bool WriteForm(HWND form, const char* out) {
    FILE* f = std::fopen(out, "wb");
    if (!f) return false;
    RECT client;
    GetClientRect(form, &client);
    const LONG exStyle = GetWindowLongA(form, GWL_EXSTYLE);
    const LONG style = GetWindowLongA(form, GWL_STYLE);
    BYTE alpha = 255;
    DWORD flags = 0;
    GetLayeredWindowAttributes(form, nullptr, &alpha, &flags);
    HWND owner = GetWindow(form, GW_OWNER);
    std::fprintf(f, "client=%ldx%ld\n", client.right - client.left, client.bottom - client.top);
    std::fprintf(f, "layered=%d\nalpha=%d\n", (exStyle & WS_EX_LAYERED) ? 1 : 0,
                 (flags & LWA_ALPHA) ? alpha : -1);
    std::fprintf(f, "dialogframe=%d\n", (style & WS_DLGFRAME) && (exStyle & WS_EX_DLGMODALFRAME) ? 1 : 0);
    std::fprintf(f, "form_visible=%d\n", IsWindowVisible(form) ? 1 : 0);
    std::fprintf(f, "owner=%d\nowner_visible=%d\n", owner ? 1 : 0, owner && IsWindowVisible(owner) ? 1 : 0);
    RECT frame;
    GetWindowRect(form, &frame);
    const int screenWidth = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    const int dx = (frame.left + frame.right) / 2 - (GetSystemMetrics(SM_XVIRTUALSCREEN) + screenWidth / 2);
    const int dy = (frame.top + frame.bottom) / 2 - (GetSystemMetrics(SM_YVIRTUALSCREEN) + screenHeight / 2);
    std::fprintf(f, "centred=%d\n", std::abs(dx) <= 1 && std::abs(dy) <= 1 ? 1 : 0);
    EnumChildWindows(form, ListControl, reinterpret_cast<LPARAM>(f));
    std::fclose(f);
    return true;
}

BOOL CALLBACK FindBalloon(HWND window, LPARAM lParam) {
    char windowClass[64] = "";
    GetClassNameA(window, windowClass, sizeof windowClass);
    if (std::string(windowClass) == TOOLTIPS_CLASSA && IsWindowVisible(window) &&
        (GetWindowLongA(window, GWL_STYLE) & TTS_BALLOON)) {
        *reinterpret_cast<HWND*>(lParam) = window;
        return FALSE;
    }
    return TRUE;
}

// The balloon belongs to the shell's process: its tool is read through a
// buffer placed in that process.
int WatchBalloon(const char* out, DWORD timeoutMs) {
    HWND balloon = nullptr;
    const DWORD start = GetTickCount();
    while (!balloon && GetTickCount() - start < timeoutMs) {
        EnumWindows(FindBalloon, reinterpret_cast<LPARAM>(&balloon));
        if (!balloon) Sleep(50);
    }
    if (!balloon) return 1;
    DWORD pid = 0;
    GetWindowThreadProcessId(balloon, &pid);
    const vask::ScopedHandle processHandle(
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid));
    const HANDLE process = processHandle.get();
    if (!process) return 1;
    constexpr int kChars = 1024;
    struct Remote {
        TTTOOLINFOW tool;
        WCHAR text[kChars];
    };
    auto* remote = static_cast<Remote*>(
        VirtualAllocEx(process, nullptr, sizeof(Remote), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!remote) return 1;
    Remote local{};
    local.tool.cbSize = sizeof(TTTOOLINFOW);
    local.tool.lpszText = remote->text;
    SIZE_T n = 0;
    WriteProcessMemory(process, remote, &local, sizeof local, &n);
    SendMessageW(balloon, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&remote->tool));
    ReadProcessMemory(process, remote, &local, sizeof local, &n);
    VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    local.text[kChars - 1] = 0;
    char text[kChars * 2];
    WideCharToMultiByte(CP_ACP, 0, local.text, -1, text, sizeof text, nullptr, nullptr);
    FILE* f = std::fopen(out, "wb");
    if (!f) return 1;
    std::fprintf(f, "%s", text);
    std::fclose(f);
    return 0;
}

int EndSession(const char* out, DWORD timeoutMs) {
    HWND form = WaitForWindow("vaskForm1", "Interfaz VaskViewer", {}, timeoutMs, false);
    if (!form) return 1;
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutA(form, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000, &answer))
        return 1;
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(form, WM_ENDSESSION, answer ? TRUE : FALSE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000,
                        &ignored);
    FILE* f = std::fopen(out, "wb");
    if (!f) return 1;
    std::fprintf(f, "answer=%d\n", answer ? 1 : 0);
    std::fclose(f);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "box" && argc == 7)
        return WatchBoxes(argv[2], argv[3], std::atoi(argv[4]), static_cast<DWORD>(std::atoi(argv[5])),
                          std::string(argv[6]) == "press");
    if (mode == "balloon" && argc == 4) return WatchBalloon(argv[2], static_cast<DWORD>(std::atoi(argv[3])));
    if (mode == "form" && argc == 4) return WatchForm(argv[2], static_cast<DWORD>(std::atoi(argv[3])));
    if (mode == "endsession" && argc == 4) return EndSession(argv[2], static_cast<DWORD>(std::atoi(argv[3])));
    std::fprintf(stderr, "usage: window_watcher box TITLE OUT COUNT TIMEOUT_MS press|leave\n"
                         "       window_watcher balloon OUT TIMEOUT_MS\n"
                         "       window_watcher form OUT TIMEOUT_MS\n"
                         "       window_watcher endsession OUT TIMEOUT_MS\n");
    return 2;
}
