// One recording through the reference upload script served by PHP: the
// exchange as the server sees it, and what the user and the disk are left
// with when the server refuses, fails or goes silent.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "php_upload_server.h"
#include "platform/system.h"
#include "support/scratch_folder.h"
#include "support/fakes.h"
#include "test_files.h"
#include "upload/upload_big_file.h"
#include "upload_and_tell.h"

namespace vask::test {
namespace {

namespace fs = std::filesystem;

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper it would
// leave the helper and let the test run on. It goes before the server is constructed, whose
// constructor throws when no server can be had.
#define REQUIRE_PHP()                                                                   \
    if (!PhpUploadServer::Available()) GTEST_SKIP() << "no PHP to start"

// A recording on disk, a server and a fake desktop for one test. The order of the members matters:
// scratch comes first because recording and nativePath are built from its path, and since
// destruction runs backwards the server is stopped before the folder is removed.
struct Upload {
    ScratchFolder scratch;
    PhpUploadServer server;
    FakeApplication app;
    fs::path recording;
    std::string nativePath;  // the recording's path in the program's own text
    std::string bytes;

    explicit Upload(std::size_t size, const std::string& name = "rec01.mp3")
        : recording(scratch.Path() / name),
          nativePath(scratch.Path().string() + PathSeparator() + name),
          bytes(RecordingBytes(size)) {
        // Through the C library, which takes the name in the program's own text.
        std::FILE* file = std::fopen(nativePath.c_str(), "wb");
        // fclose is part of the check, since buffered bytes may reach the disk only then and fail
        // there. An empty recording passes: fwrite returns 0, which equals its size.
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
            throw std::runtime_error("cannot write " + nativePath);
    }
    // The user id here is the one ExpectedRequests() puts into the save request and the tests look
    // recordings up by; change them together.
    bool Run(const UploadTimeouts& timeouts = UploadTimeouts()) {
        return UploadAndTell(app, nativePath, server.UploadUrl(), "reader7", timeouts) == UploadEnd::Accepted;
    }
};

// The requests the exchange makes for a recording of size bytes.
std::vector<LoggedRequest> ExpectedRequests(std::size_t size, const std::string& name) {
    std::vector<LoggedRequest> expected;
    // For 150000 bytes this gives chunks of 65536, 65536 and 18928, commands start, more, more. A
    // size of 0 never enters the loop and leaves the save request alone, as number 1.
    for (std::size_t sent = 0; sent < size; sent += 65536) {
        LoggedRequest r;
        r.cmd = sent == 0 ? "start" : "more";
        r.filename = name;
        r.chunkSize = static_cast<long>(std::min<std::size_t>(65536, size - sent));
        expected.push_back(r);
    }
    // chunkSize keeps its default of -1, as a save carries no file part; the chunk requests in
    // turn keep an empty userid.
    LoggedRequest save;
    save.cmd = "save";
    save.filename = name;
    save.userid = "reader7";
    expected.push_back(save);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i].number = static_cast<int>(i + 1);
    return expected;
}

void ExpectRequests(const std::vector<LoggedRequest>& expected, const std::vector<LoggedRequest>& actual) {
    // Stops here on a different count, as the loop would otherwise index past the end of actual.
    // ASSERT leaves just this function, so the calling test goes on.
    ASSERT_EQ(expected.size(), actual.size());
    const std::regex chunkFileName = ChunkFileNamePattern();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("request " + std::to_string(i + 1));
        EXPECT_EQ(expected[i].number, actual[i].number);
        EXPECT_EQ(expected[i].cmd, actual[i].cmd);
        EXPECT_EQ(expected[i].filename, actual[i].filename);
        EXPECT_EQ(expected[i].chunkSize, actual[i].chunkSize);
        EXPECT_EQ(expected[i].userid, actual[i].userid);
        // The file part is named after the chunk file, never the recording.
        if (expected[i].chunkSize >= 0) {
            EXPECT_TRUE(std::regex_match(actual[i].partFileName, chunkFileName)) << actual[i].partFileName;
        }
    }
}

class RecordingSize : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RecordingSize, ArrivesWholeInChunksAndIsDeletedAfterEnd) {
    REQUIRE_PHP();
    Upload upload(GetParam());

    EXPECT_TRUE(upload.Run());

    EXPECT_EQ(upload.app.messages, std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(upload.recording));
    EXPECT_EQ(upload.scratch.FileNames(), std::vector<std::string>{});
    EXPECT_EQ(upload.scratch.ChunkFileNames(), std::vector<std::string>{});  // no chunk file left
    ASSERT_TRUE(upload.server.HasRecording("reader7", "rec01.mp3"));
    // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data, as
    // EXPECT_EQ would.
    EXPECT_TRUE(upload.server.Recording("reader7", "rec01.mp3") == upload.bytes);
    ExpectRequests(ExpectedRequests(GetParam(), "rec01.mp3"), upload.server.Requests());
}

// The sizes sit on both sides of the 65536-byte chunk border: 65536 makes one chunk, 65537 a
// second one of a single byte. The largest, 3150049 bytes, makes 48 full chunks and one of 4321,
// so 50 requests with the save.
INSTANTIATE_TEST_SUITE_P(Sizes, RecordingSize,
                         ::testing::Values(0, 1, 65535, 65536, 65537, 150000, 3 * 1048576 + 4321));

TEST(UploadThroughPhp, GzipCompressedRepliesAccept) {
    REQUIRE_PHP();
    Upload upload(150000);
    upload.server.EnableGzip();

    EXPECT_TRUE(upload.Run());

    EXPECT_EQ(upload.app.messages, std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(upload.recording));
    EXPECT_TRUE(upload.server.Recording("reader7", "rec01.mp3") == upload.bytes);
}

TEST(UploadThroughPhp, NameWithBlanksAndAccentArrivesAsUtf8) {
    REQUIRE_PHP();
    // The program's own text: the ANSI code page on Windows, UTF-8 on Linux.
#ifdef _WIN32
    const std::string name = "dictado de la ma\xF1" "ana.mp3";
#else
    // The literal is split because a hex escape takes in as many hex digits as follow: the "a" of
    // "ana" would become part of it.
    const std::string name = "dictado de la ma\xC3\xB1" "ana.mp3";
#endif
    Upload upload(70000, name);

    EXPECT_TRUE(upload.Run());
    EXPECT_EQ(upload.app.messages, std::vector<std::string>{});

    // The expected name is UTF-8 on both platforms, whatever encoding the local name had.
    EXPECT_TRUE(upload.server.Recording("reader7", "dictado de la ma\xC3\xB1" "ana.mp3") == upload.bytes);
    EXPECT_EQ(upload.scratch.FileNames(), std::vector<std::string>{});
}

TEST(UploadThroughPhp, MissingRecordingSendsNothingAndSaysNothing) {
    REQUIRE_PHP();
    ScratchFolder scratch;
    PhpUploadServer server;
    FakeApplication app;
    // A folder with a recording's name: the path exists but is no file to upload, and it must be
    // left in place.
    fs::create_directory(scratch.Path() / "folder.mp3");

    EXPECT_NE(UploadAndTell(app, (scratch.Path() / "gone.mp3").string(), server.UploadUrl(), "reader7"),
              UploadEnd::Accepted);
    EXPECT_NE(UploadAndTell(app, (scratch.Path() / "folder.mp3").string(), server.UploadUrl(), "reader7"),
              UploadEnd::Accepted);

    EXPECT_TRUE(app.messages.empty());
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_EQ(scratch.FileNames(), std::vector<std::string>{"folder.mp3"});
}

// What the server answers to one request of a 150000-byte recording
// (1 start, 2 and 3 more, 4 save), and what the user is then shown.
struct ServerMisbehaviour {
    const char* name;
    int request;
    const char* action;
    const char* message;  // exact, or the beginning when it ends with '*'
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const ServerMisbehaviour& m, std::ostream* out) { *out << m.name; }

class ServerMisbehaves : public ::testing::TestWithParam<ServerMisbehaviour> {};

TEST_P(ServerMisbehaves, NothingIsLost) {
    REQUIRE_PHP();
    const ServerMisbehaviour& m = GetParam();
    Upload upload(150000);
    upload.server.Control(m.request, m.action);
    // Short time limits only for a server that stays silent: on a loaded
    // machine PHP's own reply can take longer than a second.
    UploadTimeouts limits;
    // rfind with position 0 can match at the start alone, so this is a prefix test. The "sleep 4"
    // actions outlast the 1 s limits set here.
    if (std::string(m.action).rfind("sleep ", 0) == 0) {
        limits.chunkSeconds = 1;
        limits.saveSeconds = 1;
    }

    EXPECT_FALSE(upload.Run(limits));

    // One message, no more and no fewer, even where its text is empty; the ASSERT also guards
    // messages[0] below.
    ASSERT_EQ(upload.app.messages.size(), 1u);
    const std::string expected = m.message;
    // Some expected messages are empty, and back() needs at least one character. With a star, the
    // text before it is compared: "1 wininet error # *" checks the first 18 characters and leaves
    // the error number open.
    if (!expected.empty() && expected.back() == '*')
        EXPECT_EQ(upload.app.messages[0].substr(0, expected.size() - 1), expected.substr(0, expected.size() - 1))
            << upload.app.messages[0];
    else
        EXPECT_EQ(upload.app.messages[0], expected);
    EXPECT_TRUE(ReadFileBytes(upload.recording) == upload.bytes);
    EXPECT_EQ(upload.scratch.FileNames(), std::vector<std::string>{"rec01.mp3"});
    EXPECT_FALSE(upload.server.HasRecording("reader7", "rec01.mp3"));
    EXPECT_EQ(upload.server.Requests().size(), static_cast<std::size_t>(m.request));  // none after it
}

// Requests 1 to 3 are chunks and 4 is the save, so the same reply can mean different things: "OK"
// accepts a chunk but refuses as the answer to a save. A lost connection is reported with 1 for a
// chunk and 2 for the save. The doubled backslashes put an escape as text into the action, while
// the expected message holds the real CR LF.
INSTANTIATE_TEST_SUITE_P(
    Replies, ServerMisbehaves,
    ::testing::Values(
        ServerMisbehaviour{"ChunkRefused", 2, "reply NO", "NO"},
        ServerMisbehaviour{"ChunkOkInLowerCase", 1, "reply ok", "ok"},
        ServerMisbehaviour{"ChunkOkWithPoint", 2, "reply OK.", "OK."},
        ServerMisbehaviour{"ChunkOkAndASecondLine", 3, "reply OK\\r\\nbut", "OK\r\nbut"},
        ServerMisbehaviour{"ChunkErrorPage", 2, "status 500 <html>Internal error</html>",
                           "<html>Internal error</html>"},
        ServerMisbehaviour{"ChunkNotFound", 1, "status 404 Not Found", "Not Found"},
        ServerMisbehaviour{"ChunkEmptyBody", 3, "empty", ""},
        ServerMisbehaviour{"ChunkSilentUntilTimeLimit", 2, "sleep 4", ""},
        ServerMisbehaviour{"ServerDiesDuringChunk", 2, "die", "1 wininet error # *"},
        ServerMisbehaviour{"SaveRefused", 4, "reply NO", "NO"},
        ServerMisbehaviour{"SaveAnsweredOk", 4, "reply OK", "OK"},
        ServerMisbehaviour{"SaveErrorPage", 4, "status 500 Internal error", "Internal error"},
        ServerMisbehaviour{"SaveEmptyBody", 4, "empty", ""},
        ServerMisbehaviour{"SaveSilentUntilTimeLimit", 4, "sleep 4", ""},
        ServerMisbehaviour{"ServerDiesDuringSave", 4, "die", "2 wininet error # *"}),
    [](const ::testing::TestParamInfo<ServerMisbehaviour>& info) { return std::string(info.param.name); });

TEST(UploadThroughPhp, GarbageReplyRefuses) {
    REQUIRE_PHP();
    Upload upload(150000);
    upload.server.Control(2, "garbage");

    EXPECT_FALSE(upload.Run());

    ASSERT_EQ(upload.app.messages.size(), 1u);
    // The exact text is left open; what counts is that the user is not shown an acceptance while
    // the recording stays.
    EXPECT_NE(upload.app.messages[0], "OK");
    EXPECT_TRUE(ReadFileBytes(upload.recording) == upload.bytes);
    EXPECT_EQ(upload.scratch.FileNames(), std::vector<std::string>{"rec01.mp3"});
    EXPECT_EQ(upload.server.Requests().size(), 2u);
}

// A reply of any length is shown by its first 2 000 bytes: a server must not
// hold up the desktop with a message box it takes long to lay out.
TEST(UploadThroughPhp, LongReplyIsShownCut) {
    REQUIRE_PHP();
    Upload upload(150000);
    std::string page;
    for (int i = 0; page.size() < 100000; ++i) page += "error line " + std::to_string(i) + " ";
    upload.server.Control(2, "reply " + page);

    EXPECT_FALSE(upload.Run());

    // The page ends with the blank after its last number. The reply is trimmed before it is shown,
    // so the expectation drops that blank too.
    const std::string trimmed = page.substr(0, page.size() - 1);
    ASSERT_EQ(upload.app.messages.size(), 1u);
    EXPECT_EQ(upload.app.messages[0], trimmed.substr(0, 2000) + "[...]");
    // The border case: a text of exactly 2000 bytes is shown whole, without the "[...]" mark.
    EXPECT_EQ(ShownReplyText(trimmed.substr(0, 2000)), trimmed.substr(0, 2000));
    EXPECT_TRUE(ReadFileBytes(upload.recording) == upload.bytes);
}

TEST(UploadThroughPhp, BlanksAroundTheAcceptingRepliesAccept) {
    REQUIRE_PHP();
    // 70000 bytes make two chunks, 65536 and 4464, and a save, so each of the three requests gets
    // one of the padded replies below.
    Upload upload(70000);
    upload.server.Control(1, "reply \\r\\n OK \\t\\r\\n");
    upload.server.Control(2, "reply OK\\n");
    // Control characters around END, here bytes 1 and 0, must be ignored like blanks.
    upload.server.Control(3, "reply \\x01END\\x00");

    EXPECT_TRUE(upload.Run());

    EXPECT_EQ(upload.app.messages, std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(upload.recording));
}

TEST(UploadThroughPhp, ASecondRunSendsTheRecordingAgainFromItsStart) {
    REQUIRE_PHP();
    Upload upload(150000);
    // Request numbers run on across uploads, so this rule meets the first run's last chunk and not
    // the second run, whose requests are 4 to 7.
    upload.server.Control(3, "reply NO");
    ASSERT_FALSE(upload.Run());

    EXPECT_TRUE(upload.Run());

    EXPECT_TRUE(upload.server.Recording("reader7", "rec01.mp3") == upload.bytes);
    const auto requests = upload.server.Requests();
    // Three requests up to the refused chunk, then the four of a full upload. Index 3 is the
    // second run's first request; "start" there shows that it did not resume at the refused chunk.
    ASSERT_EQ(requests.size(), 7u);
    EXPECT_EQ(requests[3].cmd, "start");
}

}  // namespace
}  // namespace vask::test
