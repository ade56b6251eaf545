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

// The folder of the account's records of who recorded what, its waiting
// runs' entries and its open viewers', which must outlive the session. It is
// found from the account itself, never from the environment, so that every
// run of the account finds the same one: Linux ~/.local/state/vask of the
// home the user database gives (not HOME, not XDG_STATE_HOME), mode 0700;
// Windows the vask folder of the user's local application data as the shell
// knows it (FOLDERID_LocalAppData, not the LOCALAPPDATA variable).
std::string OwnersFolder();

// The folder of the account's lock files (FolderLock), in the records
// folder. Nothing stands in for it when that can't be had: two runs of one
// account with locks in two places would send one recording at once.
std::string LocksFolder();

}  // namespace vask
