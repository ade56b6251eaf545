#include "upload/chunk_file.h"

#include "platform/system.h"
#include "upload/make_temp_file_name.h"
#include "upload/upload_files.h"

namespace vask {

ChunkFile::ChunkFile() : path_(MakeTempFileName()), present_(true) {}

ChunkFile::~ChunkFile() {
    if (present_) DeleteFileAt(path_);
}

void ChunkFile::Write(const char* data, std::size_t size) {
    while (!WriteChunkFile(path_, data, size, present_)) {
        path_ = MakeTempFileName();
        present_ = true;
    }
    present_ = true;
}

void ChunkFile::Delete() { present_ = !DeleteFileAt(path_) && FileExists(path_); }

}  // namespace vask
