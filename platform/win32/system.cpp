#include "platform/system.h"

#include <windows.h>

#include "platform/command_line.h"
#include "platform/win32/scoped_handle.h"
#include "platform/win32/wide_text.h"

namespace vask {

std::string ProgramPath() {
    // A path longer than the buffer comes back cut to its size: grow and ask again.
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD n = GetModuleFileNameA(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (n < path.size() || path.size() > 65536) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string ProgramDirectory() {
    const std::string path = ProgramPath();
    return path.substr(0, path.find_last_of("\\/") + 1);
}

std::string CommandLineArgument1() { return TakeArgument1(GetCommandLineA()); }

bool IsLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }

char PathSeparator() { return '\\'; }

const char* ExecutableSuffix() { return ".exe"; }

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteFileAt(const std::string& path) { return DeleteFileA(path.c_str()) != FALSE; }

namespace {

std::wstring WideOfAnsi(const std::string& text) { return WideOf(text).value_or(std::wstring()); }

// The name in the ANSI code page, as near as it gets ("?" for what it lacks).
std::string AnsiOf(const std::wstring& wide) {
    return NarrowOf(wide, CP_ACP, Missing::DefaultCharacter).value_or(std::string());
}

// True when the ANSI name leads back to exactly this wide name: a "?" or a
// look-alike put in for a missing character would name another file, or none.
bool HeldExactly(const std::wstring& wide, const std::string& ansi) {
    return !ansi.empty() && WideOfAnsi(ansi) == wide;
}

// True when name matches pattern ("*" any run of characters, "?" any one)
// without regard to letter case.
bool MatchesPattern(std::wstring name, std::wstring pattern) {
    if (!name.empty()) CharUpperBuffW(&name[0], static_cast<DWORD>(name.size()));
    if (!pattern.empty()) CharUpperBuffW(&pattern[0], static_cast<DWORD>(pattern.size()));
    std::size_t n = 0, p = 0, starAt = std::wstring::npos, resumeAt = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            starAt = p++;
            resumeAt = n;
        } else if (starAt != std::wstring::npos) {
            p = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    return p == pattern.size();
}

}  // namespace

std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern,
                                   std::vector<std::string>* unreachable) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW data;
    const ScopedFind search(FindFirstFileW(WideOfAnsi(folder + "\\" + pattern).c_str(), &data));
    if (!search.valid()) return names;
    constexpr DWORD kSkipped =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY | 0x8 /* volume label */;
    // The search matches 8.3 short names too: "*.mp3" finds "rec.mp3x" and
    // "rec.mp3_" by their short names "REC~1.MP3". Only the long name counts.
    const std::wstring widePattern = WideOfAnsi(pattern);
    do {
        if (data.dwFileAttributes & kSkipped) continue;
        const std::wstring name = data.cFileName;
        if (!MatchesPattern(name, widePattern)) continue;
        const std::wstring shortName = data.cAlternateFileName;
        const std::string ansi = AnsiOf(name);
        if (HeldExactly(name, ansi))
            names.push_back(ansi);
        else if (HeldExactly(shortName, AnsiOf(shortName)))
            names.push_back(AnsiOf(shortName));
        else if (unreachable)
            unreachable->push_back(ansi);
    } while (FindNextFileW(search.get(), &data));
    return names;
}

}  // namespace vask
