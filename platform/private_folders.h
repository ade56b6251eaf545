#pragma once
// The account's own folders, which nobody else can read or write. Each is
// made when missing; it throws std::runtime_error with the system's reason
// when it can't be made or is not the account's own. One implementation per
// OS.
#include <string>

namespace vask {

// The folder of the upload's chunk files: never the working directory,
// which for a link is the browser's folder or the user's home, where a
// killed run would leave fragments of a dictation. Linux: $XDG_RUNTIME_DIR/vask,
// or without it the user's cache folder's vask folder, mode 0700; Windows:
// the user's temporary folder's vask folder.
std::string ChunkFolder();

// The folder of the records of who recorded what, which must outlive the
// session: Linux $XDG_STATE_HOME/vask or ~/.local/state/vask, mode 0700;
// Windows the vask folder of %LOCALAPPDATA%.
std::string OwnersFolder();

// The folder of the account's lock files (FolderLock): locks in the records
// folder, or in the chunk folder where the records folder can't be had.
std::string LocksFolder();

}  // namespace vask
