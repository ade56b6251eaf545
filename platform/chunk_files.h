#pragma once
// The upload's chunk files, in the account's chunk folder (ChunkFolder):
// made new and empty, then written while held exclusively. One
// implementation per OS.
#include <cstddef>
#include <string>

namespace vask {

// Creates a new, empty file of its own in ChunkFolder() and returns its path:
// up to four hexadecimal digits and ".TMP".
std::string MakeTempFileName();

// Writes data into the chunk file at path and closes it; the file is held
// exclusively meanwhile and is readable by the user alone. With ownFile the
// file is one of ours and is emptied first; otherwise it is created and
// false is returned when the name is taken. Other failures throw.
bool WriteChunkFile(const std::string& path, const char* data, std::size_t size, bool ownFile);

}  // namespace vask
