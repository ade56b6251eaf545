/*
 * Puts together the English sentences for failures on local files and folders. An action and a
 * problem each map to a fixed piece of text, and the two FileError functions join such pieces with
 * a path into one runtime_error. The errors are returned, not thrown: the caller writes the throw,
 * as WaitingRunEntry::Take does. No state is kept, so the calls need no order.
 */
#include "base/failure_texts.h"

namespace vask {

// The result points to a string literal, so it stays valid for the whole run and nobody frees it.
// The piece ends without a blank, because FileError adds one before the word file.
const char* FileActionText(FileAction action) {
    switch (action) {
        case FileAction::Open: return "Cannot open";
        case FileAction::Read: return "Cannot read";
        case FileAction::Send: return "Cannot send";
        case FileAction::Create: return "Cannot create";
        case FileAction::CreateTemporaryFileIn: return "Cannot create a temporary file in";
        case FileAction::Write: return "Cannot write";
        case FileAction::Use: return "Cannot use";
        case FileAction::Lock: return "Cannot lock";
        case FileAction::Delete: return "Cannot delete";
        case FileAction::Rename: return "Cannot rename";
    }
    return "";  // unreachable: every action has its text
}

// Texts that end in a colon and a blank, such as OwnerUnknown's, are left open for a detail; the
// others are complete without one. None has a closing full stop.
const char* FileProblemText(FileProblem problem) {
    switch (problem) {
        case FileProblem::EndedBeforeItsSize: return "The file ended before its recorded size";
        case FileProblem::BelongsToAnotherAccount: return "It belongs to another account";
        case FileProblem::HasMoreThanOneLink: return "It has more than one link";
        case FileProblem::OpenForWriting: return "Another program has it open for writing";
        case FileProblem::OpenedForWritingWhileSent: return "Another program opened it for writing";
        case FileProblem::IsALink: return "It is a link";
        case FileProblem::IsAFifo: return "It is a FIFO";
        case FileProblem::ChangedWhileViewerOpen:
            return "It belongs to another account and changed while this account's viewer was open";
        case FileProblem::NameCannotTravel: return "Its name holds bytes that a request cannot carry";
        case FileProblem::RecordedForAnotherServer: return "It was recorded for another server: ";
        case FileProblem::AnotherViewerOpen: return "It appeared while another run's viewer is open";
        case FileProblem::TwoViewersOpen: return "Viewers of two different users were open when it was made";
        case FileProblem::OwnerUnknown: return "Whose it is could not be told: ";
        case FileProblem::IdentityUnknown: return "The system does not tell which file it is: ";
        case FileProblem::KeepsNoOwner: return "The file system keeps no owner";
        case FileProblem::NoInodeNumber: return "The file system gives the file no inode number";
        case FileProblem::NoFileId: return "The file system gives the file no ID";
        case FileProblem::OthersMayWrite: return "Other accounts may write in it";
        case FileProblem::NoPlainFolder: return "It is no plain folder";
        case FileProblem::RecordNotWritten: return "The record of a recording's owner was not written";
        case FileProblem::ViewerEntryNotMade: return "The entry of the open viewer was not made";
        case FileProblem::ViewerEntryNotWritten: return "The entry of the open viewer was not written";
        case FileProblem::AnotherRunHoldsIt: return "Another run holds it";
        case FileProblem::AccountUnknown: return "The process token names no account";
    }
    return "";  // unreachable: every problem has its text
}

// Create with path /a/run and reason Denied gives: Cannot create file "/a/run". Denied
std::runtime_error FileError(FileAction action, const std::string& path, const std::string& reason) {
    return std::runtime_error(std::string(FileActionText(action)) + " file \"" + path + "\". " + reason);
}

// The detail follows with nothing put between, since an open text already ends in its blank. An
// empty detail leaves the text as it is.
std::string FileProblemReason(FileProblem problem, const std::string& detail) {
    return FileProblemText(problem) + detail;
}

// The third argument picks this overload: a scoped enum does not turn into a string by itself. The
// sentence is built by the other one, so both keep the same form.
std::runtime_error FileError(FileAction action, const std::string& path, FileProblem problem,
                             const std::string& detail) {
    return FileError(action, path, FileProblemReason(problem, detail));
}

// The size is only printed, not compared with the limit; that check is the caller's.
std::string TooLargeReason(long long size) {
    return "It holds " + std::to_string(size) + " bytes; recordings of 2 GiB or more are not sent";
}

std::runtime_error FolderLockError(const std::string& folder, const std::string& reason) {
    return std::runtime_error("Cannot lock folder \"" + folder + "\". " + reason);
}

// The folder stands unquoted after "the", so it has to read as a phrase, where FolderLockError
// quotes a path.
std::runtime_error FolderNotFound(const std::string& folder, const std::string& reason) {
    return std::runtime_error("Cannot find the " + folder + ": " + reason);
}

}  // namespace vask
