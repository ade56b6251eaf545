#pragma once
#include <string>

namespace vask {

// The account's own folder for the upload's chunk files, which nobody else
// can read: never the working directory, which for a link is the browser's
// folder or the user's home, where a killed run would leave fragments of a
// dictation. Linux: $XDG_RUNTIME_DIR/vask, or without it the user's cache
// folder's vask folder, mode 0700; Windows: the user's temporary folder's
// vask folder. Made when missing; throws std::runtime_error with the
// system's reason when it can't be made or is not the account's own.
// One implementation per OS.
std::string ChunkFolder();

// Creates a new, empty file of its own for the upload's chunks in
// ChunkFolder() and returns its path. One implementation per OS.
std::string MakeTempFileName();

}  // namespace vask
