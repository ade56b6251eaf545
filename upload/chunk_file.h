#pragma once
// The one scratch file through which an upload stages its chunks for the
// HTTP client. It never overwrites or deletes a file that it did not make:
// when its name has been taken by someone else between two chunks, it moves
// on to a new name. Deleted on every way out.
#include <cstddef>
#include <string>

namespace vask {

class ChunkFile {
public:
    // Makes the file, empty, through MakeTempFileName.
    ChunkFile();
    ~ChunkFile();
    ChunkFile(const ChunkFile&) = delete;
    ChunkFile& operator=(const ChunkFile&) = delete;

    // Puts one chunk into the file, written anew and closed again.
    void Write(const char* data, std::size_t size);
    // Removes the file after the chunk's request.
    void Delete();
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    bool present_ = false;  // a file of ours stands at path_
};

// Removes the chunk files that a killed run left in folder (the account's
// chunk folder): the files named as MakeTempFileName names them, nothing
// else. The caller holds the folder's lock, so that no running upload's
// chunk file is among them.
void RemoveStrayChunkFiles(const std::string& folder);

}  // namespace vask
