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
#include <vector>

namespace vask {

// What stands under the recording's name.
enum class EntryKind {
    Regular,   // a file on the disk, opened
    Link,      // a symbolic link, junction or other reparse point: not followed
    Fifo,      // a FIFO (Linux): not opened, as a writer's bytes would pass through it
    Other,     // a socket, device or folder: no recording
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
    // Which file it is, in hexadecimal: device, inode and, where the file
    // system keeps it, birth time (Linux); volume serial, file ID and
    // creation time (Windows). A file that took a gone file's inode or ID has
    // another birth. Empty when the system gives none: identityUnknown says why.
    std::string identity;
    std::string identityUnknown;
};

// What became of a recording after the server filed it.
enum class DeleteOutcome {
    Deleted,       // gone: nobody wrote to it since it was opened
    WriterOpened,  // kept: another program opened it for writing since it was opened
    Changed,       // kept: its size or time is no longer what was sent
    Replaced,      // kept: its name leads to another file now
    NotDeleted,    // kept: the system refused to delete it (a read-only file, a scanner)
};

// Whether the opening also looks for programs that write the file. Only an
// upload looks: the look stands in a writer's way for a moment (Windows), or
// holds a lease the writer's open must break (Linux).
enum class WritersCheck { Look, Skip };

// A recording that its deletion renamed aside for a moment and that stayed
// so, its run having ended in between (Linux: ".NAME.sent-PID-N" beside NAME;
// Windows renames no recording): never listed as a recording, so never sent
// or deleted, until it has its name back.
struct HiddenRecording {
    std::string hidden;  // the name it has
    std::string name;    // the recording's own
};

// The hidden recordings in folder whose own names match pattern (as
// FindFiles matches), whoever they belong to.
std::vector<HiddenRecording> HiddenRecordings(const std::string& folder, const std::string& pattern);

// Gives a hidden recording its name back, or, should another file have that
// name, a free one beside it; returns the name it has then. Throws the local
// file error when the system refuses.
std::string GiveNameBack(const std::string& folder, const HiddenRecording& recording);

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
    // Deletes the recording, once the server has filed it, only if no other
    // program opened it for writing since it was opened here, it is unchanged
    // and its name still leads to it; the check and the delete leave no room
    // for a writer in between (Linux: the recording is renamed aside while
    // the lease holds, checked, then removed, or given its name back; Windows:
    // a second open that keeps writers out checks it and deletes it). Closes
    // the recording in every case.
    DeleteOutcome DeleteUnlessWritten();
    // After a deletion the system refused (NotDeleted): the local file error,
    // with the system's reason.
    const std::string& DeleteFailure() const { return deleteFailure_; }
    void Close();

private:
    struct Opened;  // the open file, as the system holds it; gone once closed
    std::string path_;
    std::unique_ptr<Opened> opened_;
    RecordingFacts facts_;
    std::string deleteFailure_;
};

}  // namespace vask
