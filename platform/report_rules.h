#pragma once
// The rules of the program's reports that both systems share: the
// application's title, the error report's full stop, the balloon's limits
// and the registration's failures (the local file failures' texts are
// base/failure_texts, which each user includes itself). The systems supply
// only what is theirs: how a program's path is spelt.
#include <cstddef>
#include <stdexcept>
#include <string>

namespace vask {

// How a system spells a program's path.
struct PathSpelling {
    const char* folderSeparators;
    // Windows counts ".exe" as all extension; Linux counts ".name" as a
    // hidden file's name.
    bool leadingDotStartsExtension;
    // Lowers the letters of text[0, size) as the system's encoding knows them.
    void (*lowerCase)(char* text, std::size_t size);
};

// This system's spelling; one definition per OS.
const PathSpelling& SystemPathSpelling();

// The application's title: the program's file name without folder and
// extension, its first character unchanged and the rest in lower case.
std::string ApplicationTitle(const std::string& programPath, const PathSpelling& spelling = SystemPathSpelling());

// The error report's text: a full stop is added when the message is not
// empty and its last byte has a higher code than the full stop.
std::string ErrorReportText(const std::string& message);

// The balloon's limits: the title cut to 63 bytes, the text to 255.
std::string BalloonTitle(const std::string& title);
std::string BalloonText(const std::string& text);

// A value of the registration could not be written: "Failed to set data for
// '<name>'", the name empty for a key's default value. The registry's own
// text, kept on Linux too, where the desktop entry stands for the registry key.
std::runtime_error RegistrationWriteError(const std::string& valueName = "");

// The program to register: its own full path. Throws, before anything is
// written, when the system can't say where the program is, since an entry
// without it would open nothing.
std::string ProgramToRegister();

}  // namespace vask
