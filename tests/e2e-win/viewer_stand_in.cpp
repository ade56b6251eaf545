// Stands in for the image viewer (bin\vaskviewer.exe) in end-to-end runs.
// Appends one line to received.txt beside itself: the time it exits, in
// milliseconds since 1970, a tab and the command line it was given. Reads
// "<exit code> <milliseconds to stay>" from behaviour.txt beside itself, if
// that file exists.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string OwnFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string folder(path, n);
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

long long UnixMilliseconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    return static_cast<long long>((ticks - 116444736000000000ULL) / 10000ULL);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::string folder = OwnFolder();
    int exitCode = 0;
    int stayMs = 0;
    if (FILE* behaviour = std::fopen((folder + "behaviour.txt").c_str(), "r")) {
        if (std::fscanf(behaviour, "%d %d", &exitCode, &stayMs) < 1) exitCode = 0;
        std::fclose(behaviour);
    }
    if (stayMs > 0) Sleep(static_cast<DWORD>(stayMs));
    // While its folder holds "hold", the viewer stays open (a minute at
    // most): a test ends the stay when it has done what the open viewer
    // must see, however long a loaded machine takes for it.
    const std::string hold = folder + "hold";
    for (int waited = 0; waited < 60000 && GetFileAttributesA(hold.c_str()) != INVALID_FILE_ATTRIBUTES; waited += 20)
        Sleep(20);
    if (FILE* received = std::fopen((folder + "received.txt").c_str(), "ab")) {
        std::fprintf(received, "%lld\t%s\n", UnixMilliseconds(), GetCommandLineA());
        std::fclose(received);
    }
    return exitCode;
}
