#pragma once
// Per-OS system helpers without a GUI; one implementation per OS
// (platform/win32, platform/linux), chosen by the build.
#include <string>
#include <vector>

namespace vask {

// The folder of the running executable, ending in its path separator.
std::string ProgramDirectory();

// The full path of the running executable.
std::string ProgramPath();

// Argument 1 of the command line, or "" when there is none.
std::string CommandLineArgument1();

// True when the byte leads a double-byte character in the system's 8-bit
// code page (Windows ANSI code page); never on UTF-8 systems.
bool IsLeadByte(unsigned char byte);

// The path separator of the system: '\\' on Windows, '/' on Linux.
char PathSeparator();

// What the system appends to an executable's name: ".exe" on Windows, "" on Linux.
const char* ExecutableSuffix();

// True when a file (not a directory) exists at path.
bool FileExists(const std::string& path);

// Deletes the file; false when it could not be deleted.
bool DeleteFileAt(const std::string& path);

// Names (without folder) of the entries of folder matching pattern, such as
// "*.mp3", without regard to letter case, in the order the listing gives them.
// The entry's own (long) name must match; a Windows 8.3 short name that
// matches does not count.
// Hidden and system entries, folders and links to folders are left out, and
// on Linux sockets and devices (a FIFO is given: it is named). A missing folder
// gives no names. An entry whose name the program's 8-bit text can't hold
// (Windows: a character outside the ANSI code page) is given by its short
// name when it has one that the text holds; otherwise it is left out, and
// its name as the 8-bit text shows it goes to `unreachable`, when given.
std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern,
                                   std::vector<std::string>* unreachable = nullptr);

}  // namespace vask
