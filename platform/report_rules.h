#pragma once
// The rules of the program's reports that both systems share: the
// application's title, the error report's full stop, the balloon's limits
// and the texts of local file and registration failures. The systems supply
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

// A local file error: "<action> file "<path>". <reason>".
std::runtime_error FileError(const std::string& action, const std::string& path, const std::string& reason);

// The reasons given when a file is shorter than its size said, belongs to
// another account, has more than one name, is open for writing elsewhere,
// is a link, is too large for the exchange, or has a name a request can't
// carry; when the system can't tell which file it is; and when the records
// keep a recording back.
inline constexpr char kEndedBeforeItsSize[] = "The file ended before its recorded size";
inline constexpr char kBelongsToAnotherAccount[] = "It belongs to another account";
inline constexpr char kHasMoreThanOneLink[] = "It has more than one link";
inline constexpr char kOpenForWriting[] = "Another program has it open for writing";
inline constexpr char kOpenedForWritingWhileSent[] = "Another program opened it for writing";
inline constexpr char kIsALink[] = "It is a link";
std::string TooLargeReason(long long size);
inline constexpr char kNameCannotTravel[] = "Its name holds bytes that a request cannot carry";
inline const std::string kRecordedForAnotherServer = "It was recorded for another server: ";
inline constexpr char kAnotherViewerOpen[] = "It appeared while another run's viewer is open";
inline constexpr char kTwoViewersOpen[] = "Viewers of two different users were open when it was made";
inline constexpr char kOwnerUnknown[] = "Whose it is could not be told: ";
// Why a file's owner, or an account's private folder, can't be trusted.
inline constexpr char kKeepsNoOwner[] = "The file system keeps no owner";
inline constexpr char kOthersMayWrite[] = "Other accounts may write in it";
inline const std::string kIdentityUnknown = "The system does not tell which file it is: ";

// The dictation folder's lock could not be made or taken:
// "Cannot lock folder "<folder>". <reason>".
std::runtime_error FolderLockError(const std::string& folder, const std::string& reason);

// A value of the registration could not be written: "Failed to set data for
// '<name>'", the name empty for a key's default value. The registry's own
// text, kept on Linux too, where the desktop entry stands for the registry key.
std::runtime_error RegistrationWriteError(const std::string& valueName = "");

// The program to register: its own full path. Throws, before anything is
// written, when the system can't say where the program is, since an entry
// without it would open nothing.
std::string ProgramToRegister();

}  // namespace vask
