#pragma once
// The English texts of the failures the program reports about local files
// and folders, in one catalogue: what could not be done to a file, and why.
// Each is a switch over its enum without a default, so that a missing text
// fails the build. The reasons the system gives in its own words (errno's,
// FormatMessage's) are passed on as they come.
#include <stdexcept>
#include <string>

namespace vask {

// What could not be done: "Cannot <action> file ...".
enum class FileAction { Open, Read, Send, Create, CreateTemporaryFileIn, Write, Use, Lock, Delete, Rename };

// Why, where the program itself tells.
enum class FileProblem {
    EndedBeforeItsSize,         // shorter than its size said
    BelongsToAnotherAccount,
    HasMoreThanOneLink,
    OpenForWriting,             // another program writes it
    OpenedForWritingWhileSent,  // another program began to write it during the upload
    IsALink,
    IsAFifo,
    ChangedWhileViewerOpen,     // another account's file that changed while this account's viewer was open
    NameCannotTravel,           // a byte a request's form part can't carry
    RecordedForAnotherServer,   // followed by the server's address
    AnotherViewerOpen,          // appeared while another run's viewer is open
    TwoViewersOpen,             // viewers of two users were open when it was made
    OwnerUnknown,               // followed by the system's reason
    IdentityUnknown,            // followed by the system's reason
    KeepsNoOwner,               // the file system keeps no owner
    NoInodeNumber,
    NoFileId,
    OthersMayWrite,             // a private folder others may change
    NoPlainFolder,              // a private folder that is a link or a file
    RecordNotWritten,
    ViewerEntryNotMade,
    ViewerEntryNotWritten,
    AnotherRunHoldsIt,
    AccountUnknown,             // the process token names no account
};

const char* FileActionText(FileAction action);
const char* FileProblemText(FileProblem problem);

// A local file error: "Cannot <action> file "<path>". <reason>", the reason
// in the system's words.
std::runtime_error FileError(FileAction action, const std::string& path, const std::string& reason);
// The same with the program's own reason, and what follows it where it ends
// in a colon (a server's address, the system's words).
std::runtime_error FileError(FileAction action, const std::string& path, FileProblem problem,
                             const std::string& detail = "");
// The reason alone, with its detail.
std::string FileProblemReason(FileProblem problem, const std::string& detail = "");

// A recording of 2 GiB or more: "It holds <size> bytes; ...".
std::string TooLargeReason(long long size);

// "Cannot lock folder "<folder>". <reason>".
std::runtime_error FolderLockError(const std::string& folder, const std::string& reason);

// A folder the program's own folders go under can't be found:
// "Cannot find the <folder>: <reason>".
std::runtime_error FolderNotFound(const std::string& folder, const std::string& reason);

// What an error that carries no text of its own shows.
inline constexpr char kUnknownError[] = "Unknown error";

}  // namespace vask
