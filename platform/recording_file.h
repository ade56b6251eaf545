#pragma once
// A recording in the dictation folder, opened once: what the system says of
// the open file (the facts the upload decides on, in upload/recording_fate)
// and its bytes, read while other programs may go on reading or writing it.
// The facts, the bytes sent and the check after the upload all come from the
// one open file. One implementation per OS (platform/<os>/recording_file.cpp).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vask {

// What stands under the recording's name.
enum class EntryKind {
    Regular,   // a file on the disk, opened
    Link,      // a symbolic link, junction or other reparse point: not followed
    Other,     // a FIFO, socket, device or folder: no recording
    Gone,      // nothing (any more)
    Unopened,  // a file the system would not open: openError says why
};

enum class FileOwner { Mine, Other, Unknown };
enum class FileWriters { None, Writing, Unknown };

struct RecordingFacts {
    EntryKind kind = EntryKind::Gone;
    std::string openError;       // Unopened: the local file error, naming the file
    std::uint32_t links = 0;     // the names the file has on its disk
    FileOwner owner = FileOwner::Unknown;
    std::string ownerUnknown;    // Unknown: the system's reason
    FileWriters writers = FileWriters::Unknown;
    std::string writersUnknown;  // Unknown: the system's reason
    std::int64_t size = 0;       // in bytes, as the file was opened
    std::int64_t modified = 0;   // the last write, on the system's own scale
    std::string identity;        // device and inode, or volume serial and file ID, in hexadecimal
};

// Whether the opening also looks for programs that write the file. Only an
// upload looks: the look stands in a writer's way for a moment (Windows), or
// holds a lease the writer's open must break (Linux).
enum class WritersCheck { Look, Skip };

class RecordingFile {
public:
    // Opens the entry at path for reading, without following a link and
    // without keeping other programs out. Never throws: Facts() tells what
    // was found, and the file is open only when its kind is Regular.
    RecordingFile(const std::string& path, WritersCheck writers);
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    const std::string& Path() const { return path_; }
    const RecordingFacts& Facts() const { return facts_; }

    // Reads at most size bytes from where the last read ended; 0 at the end.
    // Throws the local file error ("Cannot read") when the system fails.
    std::size_t Read(char* buffer, std::size_t size);
    // True once another program has opened the recording for writing since
    // it was opened here; the recording must then not be sent on. Linux
    // sees it at once through a lease, which it lets go at that moment so
    // that the writer does not wait; Windows can't tell (false).
    bool WriterArrived() const;
    // True when size and modification time are still those seen at opening
    // and the path still names this file.
    bool UnchangedSinceOpened() const;
    void Close();

private:
    struct Opened;  // the open file, as the system holds it; gone once closed
    std::string path_;
    std::unique_ptr<Opened> opened_;
    RecordingFacts facts_;
};

}  // namespace vask
