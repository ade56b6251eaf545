#pragma once
// The upload's local files: the recording, read while others may go on
// reading or writing it, and the chunk file, written while held exclusively.
// One implementation per OS (platform/<os>/upload_files.cpp).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace vask {

// A local file error: "<action> file "<path>". <the system's reason>", built
// from the system's last error; call it right after the failed call.
std::runtime_error LocalFileError(const std::string& action, const std::string& path);

// What opening a recording throws when its path names no regular file: a
// symbolic link, a FIFO, a socket, a device. Such an entry is no recording.
class NotARecording : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Why a recording stays in the folder for this run although the server is
// not at fault: the batch names it and goes on with the next one.
enum class StayReason {
    TooLarge,           // 2 GiB or more: the exchange counts in signed 32 bits
    Unreadable,         // the system refused to open or read it
    NameCannotTravel,   // its name holds bytes that a request can't carry
    OtherAccount,       // another account owns it: that account sends it
    MoreThanOneLink,    // another name leads to it too: it may be anyone's file
    Link,               // a symbolic link, junction or other reparse point
    BeingWritten,       // another program has it open for writing
    WriterArrived,      // another program opened it for writing while it was sent
    WaitsForItsServer,  // recorded for a radiologist of another server: sent to that one alone
    LeftForItsViewer,   // appeared while another run's viewer is open: that run notes and sends it
    Ambiguous,          // two viewers of different users were open when it was made
};

// The checks that could not be made on a recording, each with the system's
// reason ("" when it was made); the recording is then sent as before.
struct UncheckedRecording {
    std::string writers;  // whether another program writes it (Linux: no leases there)
    std::string owner;    // whose it is (Windows: a file system that keeps no owner)
};

// A local error of one recording: the batch leaves it and goes on. The
// message names the file and the system's reason, as a local file error does.
class RecordingError : public std::runtime_error {
public:
    RecordingError(StayReason reason, const std::string& message) : std::runtime_error(message), reason_(reason) {}
    StayReason Reason() const { return reason_; }

private:
    StayReason reason_;
};

// The recording, opened for reading without locking out other programs.
class RecordingFile {
public:
    // Throws NotARecording when the path names no regular file (a symbolic
    // link is not followed) or nothing any more, and a RecordingError when
    // the file can't be opened or is not this account's to send: owned by
    // another account, with more than one link, or open for writing in
    // another program.
    explicit RecordingFile(const std::string& path);
    ~RecordingFile();
    RecordingFile(const RecordingFile&) = delete;
    RecordingFile& operator=(const RecordingFile&) = delete;

    // The size in bytes, taken once when the file was opened.
    std::int64_t Size() const { return size_; }
    // Reads the next size bytes; throws a RecordingError when the file ends
    // before or a read fails.
    void ReadExactly(char* buffer, std::size_t size);
    // True once another program has opened the recording for writing since
    // it was opened here; the recording must then not be sent on. Linux
    // sees it at once through a lease, which it lets go at that moment so
    // that the writer does not wait; Windows can't tell (false).
    bool WriterArrived() const;
    // The checks that could not be made when it was opened.
    const UncheckedRecording& Unchecked() const { return unchecked_; }
    // True when size and modification time are still those seen at opening
    // and the path still names this file.
    bool UnchangedSinceOpened() const;
    void Close();

private:
    struct Opened;  // the open file, as the system holds it; gone once closed
    std::string path_;
    std::unique_ptr<Opened> opened_;
    std::int64_t size_ = 0;
    std::int64_t modified_ = 0;
    UncheckedRecording unchecked_;
};

// Writes data into the chunk file at path and closes it; the file is held
// exclusively meanwhile and is readable by the user alone. With ownFile the
// file is one of ours and is emptied first; otherwise it is created and
// false is returned when the name is taken. Other failures throw.
bool WriteChunkFile(const std::string& path, const char* data, std::size_t size, bool ownFile);

}  // namespace vask
