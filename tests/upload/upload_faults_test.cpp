// One recording against a raw loopback server that breaks the exchange the
// way networks and servers do. Whatever happens, the recording keeps its
// bytes, no chunk file stays behind and the user is told the client's error.
#include <gtest/gtest.h>

#include <fstream>

#include "loopback_upload_server.h"
#include "support/scratch_folder.h"
#include "support/fakes.h"
#include "test_files.h"
#include "upload/recording_fate.h"
#include "upload/upload_big_file.h"
#include "upload_and_tell.h"

namespace vask::test {
namespace {

namespace fs = std::filesystem;

// A 150000-byte recording makes requests 1 (start), 2 and 3 (more) and 4 (save).
constexpr std::size_t kSize = 150000;

// The members are initialised in this order: recording is built from scratch's path, and the
// constructor body writes bytes to it, so scratch must stay declared first. Declare the fixture
// before a server whose handler refers to it, so that it outlives the handler.
struct Fixture {
    ScratchFolder scratch;
    FakeApplication app;
    fs::path recording = scratch.Path() / "rec01.mp3";
    std::string bytes = RecordingBytes(kSize);
    Fixture() { WriteFileBytes(recording, bytes); }

    // True only for UploadEnd::Accepted; what UploadAndTell throws passes through to the test. The
    // limits of one second keep the silent cases short.
    bool Run(const std::string& url) {
        UploadTimeouts shortened;
        shortened.chunkSeconds = 1;
        shortened.saveSeconds = 1;
        return UploadAndTell(app, recording.string(), url, "reader7", shortened) == UploadEnd::Accepted;
    }
    // Call it once the upload has returned. The contents are compared inside EXPECT_TRUE so that a
    // mismatch does not print 150000 bytes.
    void ExpectNothingLost() {
        EXPECT_TRUE(ReadFileBytes(recording) == bytes);
        EXPECT_EQ(scratch.FileNames(), std::vector<std::string>{"rec01.mp3"});
        EXPECT_EQ(scratch.ChunkFileNames(), std::vector<std::string>{});
    }
};

// The server accepts everything but request `at`, which meets `fault`.
LoopbackUploadServer::Handler FaultAt(int at, Fault fault) {
    // Captures by value, since the handler is called after FaultAt has returned. Requests count
    // from 1, so an `at` of 0 never meets the fault. Only request 4, the save, is answered "END".
    return [at, fault](int number, const std::string&) {
        if (number == at) return Answer{fault, ""};
        return Answer{Fault::None, HttpReply(number == 4 ? "END" : "OK")};
    };
}

// `request` is also the number of requests the server should have seen, as none may follow the
// failed one. `messageStart` stops before the error number, which the test leaves open.
struct NetworkFault {
    const char* name;
    int request;
    Fault fault;
    const char* messageStart;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in NetworkFault's namespace;
// without it a failing case is shown as the raw bytes of the struct.
void PrintTo(const NetworkFault& f, std::ostream* out) { *out << f.name; }

// Its cases run in the suite "Faults/NetworkFails", so the plain TEST(NetworkFails, ...) below,
// which have no parameter, don't clash with this fixture class.
class NetworkFails : public ::testing::TestWithParam<NetworkFault> {};

// For ResetInLaterChunk, requests 1 and 2 are answered "OK" and 3 is reset: one message starting
// "1 wininet error # " and a count of 3. A retry or a save sent after the failure would make it 4.
TEST_P(NetworkFails, NothingIsLost) {
    const NetworkFault& f = GetParam();
    Fixture fixture;
    LoopbackUploadServer server(FaultAt(f.request, f.fault));

    EXPECT_FALSE(fixture.Run(server.UploadUrl()));

    // An ASSERT, because messages[0] is read below and must exist.
    ASSERT_EQ(fixture.app.messages.size(), 1u);
    const std::string start = f.messageStart;
    EXPECT_EQ(fixture.app.messages[0].substr(0, start.size()), start) << fixture.app.messages[0];
    EXPECT_EQ(server.RequestCount(), f.request);
    fixture.ExpectNothingLost();
}

// The message starts with "1 " when a chunk fails (requests 1 to 3) and with "2 " when the save
// does (request 4). GoogleTest builds the test names from `name`, so each must be unique and made
// of letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Faults, NetworkFails,
    ::testing::Values(NetworkFault{"ResetInFirstChunk", 1, Fault::ResetInBody, "1 wininet error # "},
                      NetworkFault{"ResetInLaterChunk", 3, Fault::ResetInBody, "1 wininet error # "},
                      NetworkFault{"ChunkClosedWithoutReply", 2, Fault::CloseWithoutReply, "1 wininet error # "},
                      NetworkFault{"ServerStopsInChunk", 2, Fault::StopServer, "1 wininet error # "},
                      NetworkFault{"ResetInSave", 4, Fault::ResetInBody, "2 wininet error # "},
                      NetworkFault{"SaveClosedWithoutReply", 4, Fault::CloseWithoutReply, "2 wininet error # "},
                      NetworkFault{"ServerStopsInSave", 4, Fault::StopServer, "2 wininet error # "}),
    [](const ::testing::TestParamInfo<NetworkFault>& info) { return std::string(info.param.name); });

// Request 2 stands for the chunks and 4 for the save. The expected list holds one empty text: a
// message is shown with nothing in it, which differs from no message at all.
TEST(NetworkFails, SilenceUntilTheTimeLimitShowsAnEmptyMessage) {
    for (int request : {2, 4}) {
        SCOPED_TRACE("silent request " + std::to_string(request));
        Fixture fixture;
        LoopbackUploadServer server(FaultAt(request, Fault::Silence));

        EXPECT_FALSE(fixture.Run(server.UploadUrl()));

        EXPECT_EQ(fixture.app.messages, std::vector<std::string>{""});
        EXPECT_EQ(server.RequestCount(), request);
        fixture.ExpectNothingLost();
    }
}

// Servers such as PHP's own end a reply by closing the connection, without a
// Content-Length.
TEST(ServerReplies, EndedByClosingTheConnection) {
    // Each round needs a new fixture, since an accepted recording is gone from the folder. The
    // first failing round ends the loop.
    for (int round = 0; round < 20; ++round) {
        Fixture fixture;
        LoopbackUploadServer server([](int number, const std::string&) {
            return Answer{Fault::None, std::string("HTTP/1.0 200 OK\r\nConnection: close\r\n"
                                                   "Content-type: text/plain;charset=UTF-8\r\n\r\n") +
                                           (number == 4 ? "END" : "OK")};
        });

        EXPECT_TRUE(fixture.Run(server.UploadUrl()));

        EXPECT_EQ(fixture.app.messages, std::vector<std::string>{});
        EXPECT_EQ(fixture.scratch.FileNames(), std::vector<std::string>{});
        if (HasFailure()) break;
    }
}

TEST(NetworkFails, NoServerListening) {
    Fixture fixture;
    // Outlives the server it names: the temporary below is destroyed at the end of its statement,
    // so nothing listens at this address when the upload starts.
    std::string url;
    { url = LoopbackUploadServer(FaultAt(0, Fault::None)).UploadUrl(); }

    EXPECT_FALSE(fixture.Run(url));

    EXPECT_EQ(fixture.app.messages, std::vector<std::string>{"1 wininet error # 12029 : (Cannot connect)"});
    fixture.ExpectNothingLost();
}

TEST(RecordingChanges, GrownDuringTheUploadIsKept) {
    Fixture fixture;
    LoopbackUploadServer server([&](int number, const std::string&) {
        // The temporary stream closes at the end of the statement, so the added bytes are in the
        // file before request 2 is answered.
        if (number == 2) std::ofstream(fixture.recording, std::ios::app | std::ios::binary) << "later words";
        return Answer{Fault::None, HttpReply(number == 4 ? "END" : "OK")};
    });

#ifdef _WIN32
    EXPECT_TRUE(fixture.Run(server.UploadUrl()));
    // Only the bytes present at the start went out: the recording stays for the next run.
    EXPECT_EQ(server.RequestCount(), 4);
#else
    // The writer's open ends the upload at once, before any further request.
    try {
        fixture.Run(server.UploadUrl());
        ADD_FAILURE() << "no error";
    } catch (const RecordingError& e) {
        EXPECT_EQ(e.Reason(), StayReason::WriterArrived) << e.what();
    }
    EXPECT_EQ(server.RequestCount(), 2);
#endif
    EXPECT_TRUE(fixture.app.messages.empty());
    EXPECT_TRUE(ReadFileBytes(fixture.recording) == fixture.bytes + "later words");
    EXPECT_EQ(fixture.scratch.FileNames(), std::vector<std::string>{"rec01.mp3"});
}

#ifndef _WIN32  // Windows does not let a file that is open be replaced
// The upload has the old file open while the name passes to another one. Its requests still end in
// "END", yet what now bears the name was never sent, so deleting by name alone would lose it.
TEST(RecordingChanges, ReplacedDuringTheUploadTheNewOneIsKept) {
    Fixture fixture;
    LoopbackUploadServer server([&](int number, const std::string&) {
        if (number == 2) {
            // Written under another name and then renamed over the recording: the recording itself
            // is never opened for writing, which would end the upload as in the test above.
            WriteFileBytes(fixture.scratch.Path() / "new.mp3", "a newer recording");
            fs::rename(fixture.scratch.Path() / "new.mp3", fixture.recording);
        }
        return Answer{Fault::None, HttpReply(number == 4 ? "END" : "OK")};
    });

    EXPECT_TRUE(fixture.Run(server.UploadUrl()));

    EXPECT_TRUE(ReadFileBytes(fixture.recording) == "a newer recording");
    EXPECT_EQ(fixture.scratch.FileNames(), std::vector<std::string>{"rec01.mp3"});
}
#endif

TEST(RecordingChanges, CutShortDuringTheUploadIsALocalFileError) {
    Fixture fixture;
    LoopbackUploadServer server([&](int number, const std::string&) {
        // Takes the last 10000 bytes away before request 1 is answered. The first two chunks still
        // lie within the 140000 left; the third does not.
        if (number == 1) fs::resize_file(fixture.recording, 140000);
        return Answer{Fault::None, HttpReply("OK")};
    });

    // A local fault comes as an exception whose text names the file, not as a message to the user,
    // so messages stays empty.
    try {
        fixture.Run(server.UploadUrl());
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(fixture.recording.string()), std::string::npos) << e.what();
    }

    EXPECT_TRUE(fixture.app.messages.empty());
#ifdef _WIN32
    EXPECT_EQ(server.RequestCount(), 2);  // the second chunk was whole, the third could not be read
#else
    EXPECT_EQ(server.RequestCount(), 1);  // cutting it short opened it for writing: nothing more went out
#endif
    EXPECT_EQ(fixture.scratch.FileNames(), std::vector<std::string>{"rec01.mp3"});
}

}  // namespace
}  // namespace vask::test
