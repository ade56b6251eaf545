/*
 * Keeps one scratch file at path_, with present_ telling the next write and the destructor whether
 * a file of this object's stands there. A separate sweep clears leftovers from a folder by the
 * shape of their names.
 */
#include "upload/chunk_file.h"

#include <cctype>

#include "platform/chunk_files.h"
#include "platform/system.h"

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

namespace {

// Up to four hexadecimal digits and ".TMP", in either case (Wine's
// temporary-name call writes lower case).
bool ChunkFileName(const std::string& name) {
    // A name under five characters gives 0 and is refused. "1A2B.TMP" gives 4 and passes this
    // check; "12345.tmp" gives 5, one digit too many.
    const std::size_t dot = name.size() >= 5 ? name.size() - 4 : 0;
    if (dot < 1 || dot > 4) return false;
    for (std::size_t i = 0; i < dot; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
    std::string extension = name.substr(dot);
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension == ".TMP";
}

}  // namespace

void RemoveStrayChunkFiles(const std::string& folder) {
    for (const std::string& name : FindFiles(folder, "*.tmp"))
        if (ChunkFileName(name)) DeleteFileAt(folder + PathSeparator() + name);
}

// Stays true only if the deletion failed and the file is still there, so that the destructor tries
// again.
void ChunkFile::Delete() { present_ = !DeleteFileAt(path_) && FileExists(path_); }

}  // namespace vask
