// The upload's local files: the chunk file's place, and the recordings that
// can't be sent, which end the upload as an error naming the file and stay
// as they are.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "base/failure_texts.h"
#include "loopback_upload_server.h"
#include "php_upload_server.h"
#include "support/fakes.h"
#include "support/scoped_environment.h"
#include "support/scratch_folder.h"
#include "test_files.h"
#include "upload/upload_big_file.h"
#include "upload_and_tell.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/scoped_handle.h"
#else
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#endif

namespace vask::test {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
const char* const kUnwritableFolder = "Z:\\proc";  // Wine's view of the host's /proc
#else
const char* const kUnwritableFolder = "/proc";  // not even root makes files there
#endif

// Makes the current directory one where no file can be made, for the life
// of the object.
class UnwritableCurrentDirectory {
public:
    UnwritableCurrentDirectory() : previous_(fs::current_path()) { fs::current_path(kUnwritableFolder); }
    ~UnwritableCurrentDirectory() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

TEST(UploadLocalFiles, UnwritableCurrentDirectoryDoesNotMatter) {
    if (!PhpUploadServer::Available()) GTEST_SKIP() << "no PHP to start";
    ScratchFolder scratch;
    PhpUploadServer server;
    FakeApplication app;
    const fs::path recording = scratch.Path() / "rec01.mp3";
    const std::string bytes = RecordingBytes(150000);
    WriteFileBytes(recording, bytes);
    UnwritableCurrentDirectory unwritable;

    EXPECT_EQ(UploadAndTell(app, recording.string(), server.UploadUrl(), "reader7"), UploadEnd::Accepted);

    EXPECT_TRUE(server.Recording("reader7", "rec01.mp3") == bytes);
    EXPECT_TRUE(scratch.ChunkFileNames().empty());
}

// A server that must not be asked anything.
LoopbackUploadServer::Handler Untouchable() {
    return [](int, const std::string&) {
        ADD_FAILURE() << "a request was sent";
        return Answer{Fault::None, HttpReply("OK")};
    };
}

void ExpectLocalFileError(const fs::path& recording, const std::string& reason) {
    FakeApplication app;
    LoopbackUploadServer server(Untouchable());
    try {
        UploadAndTell(app, recording.string(), server.UploadUrl(), "reader7");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(recording.string()), std::string::npos) << message;
        EXPECT_NE(message.find(reason), std::string::npos) << message;
    }
    EXPECT_TRUE(app.messages.empty());
    EXPECT_EQ(server.RequestCount(), 0);
}

TEST(UploadLocalFiles, RecordingOf2GiBIsRefusedAndStays) {
    ScratchFolder scratch;
    const fs::path recording = scratch.Path() / "long.mp3";
    std::ofstream(recording).close();
    fs::resize_file(recording, 2147483648ull);  // sparse: costs no disk

    ExpectLocalFileError(recording, "2 GiB");

    EXPECT_EQ(fs::file_size(recording), 2147483648ull);
    EXPECT_EQ(scratch.FileNames(), std::vector<std::string>{"long.mp3"});
}

#ifdef _WIN32
TEST(UploadLocalFiles, RecordingLockedByAnotherProgramIsAnErrorAndStays) {
    ScratchFolder scratch;
    const fs::path recording = scratch.Path() / "rec01.mp3";
    WriteFileBytes(recording, RecordingBytes(1000));
    ScopedHandle lock(CreateFileA(recording.string().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock.valid());

    ExpectLocalFileError(recording, "Cannot send file");

    lock.Close();
    EXPECT_TRUE(ReadFileBytes(recording) == RecordingBytes(1000));
    EXPECT_EQ(scratch.FileNames(), std::vector<std::string>{"rec01.mp3"});
}
#else
// An entry under a recording's name that is no regular file is no
// recording: nothing is sent, it stays as it is, and a FIFO does not hang
// the upload. A socket is passed over without a word. A symbolic link is not
// followed, even to a regular file (it could be another user's), and a FIFO
// is not opened (a viewer's bytes would pass through it): each stays, named.
TEST(UploadLocalFiles, EntriesThatAreNoRegularFileAreNoRecordings) {
    ScratchFolder scratch;
    const fs::path target = scratch.Path() / "elsewhere.bin";
    WriteFileBytes(target, "someone else's");
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        std::optional<StayReason> stays;  // named, with its reason
    };
    const Case cases[] = {
        {"fifo.mp3", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, StayReason::Fifo},
        {"socket.mp3", [](const fs::path& p) {
             const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             ASSERT_LT(p.string().size(), sizeof address.sun_path);
             std::strcpy(address.sun_path, p.c_str());
             ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
             close(fd);
         }, std::nullopt},
        {"link-to-file.mp3", [&](const fs::path& p) { fs::create_symlink(target, p); }, StayReason::Link},
        {"link-to-fifo.mp3", [&](const fs::path& p) { fs::create_symlink(scratch.Path() / "fifo.mp3", p); },
         StayReason::Link},
    };
    for (const Case& c : cases) {
        const fs::path entry = scratch.Path() / c.name;
        c.make(entry);
        FakeApplication app;
        LoopbackUploadServer server(Untouchable());
        if (c.stays) {
            try {
                UploadAndTell(app, entry.string(), server.UploadUrl(), "reader7");
                ADD_FAILURE() << c.name << ": no error";
            } catch (const RecordingError& e) {
                EXPECT_EQ(e.Reason(), *c.stays) << c.name;
                EXPECT_NE(std::string(e.what()).find(entry.string()), std::string::npos) << e.what();
                EXPECT_NE(std::string(e.what()).find(*c.stays == StayReason::Link ? "It is a link" : "It is a FIFO"),
                          std::string::npos)
                    << e.what();
            }
        } else {
            EXPECT_NE(UploadAndTell(app, entry.string(), server.UploadUrl(), "reader7"), UploadEnd::Accepted)
                << c.name;
        }
        EXPECT_TRUE(app.messages.empty()) << c.name;
        EXPECT_EQ(server.RequestCount(), 0) << c.name;
        EXPECT_TRUE(fs::exists(fs::symlink_status(entry))) << c.name;
    }
    EXPECT_EQ(ReadFileBytes(target), "someone else's");
    EXPECT_EQ(scratch.FileNames().size(), 5u);  // the entries and the target, and no chunk file
}
#endif

}  // namespace
}  // namespace vask::test
