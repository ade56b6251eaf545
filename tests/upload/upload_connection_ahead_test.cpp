// The next request's connection, set up while a chunk request runs, against a
// server that serves its connections side by side, as web servers do. On
// Linux the connection opened ahead carries nothing until its request (over
// TLS, which upload_connection_ahead_tls_test.sh runs, it has done its
// handshake); on Windows it has sent the request's header lines, and the body
// waits. The
// requests and their order stay as they were, and no request reaches the
// script twice; a connection that the server closed or answered while it
// waited is replaced without an error where the server cannot have had the
// request, else the upload fails as any failed request does, with the
// recording kept; one that no request will take is closed before the user is
// told why, and none outlives the upload.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "loopback_upload_server.h"
#include "served_connection.h"
#include "platform/state_folder_for_tests.h"
#include "support/scratch_folder.h"
#include "support/fakes.h"
#include "support/sockets.h"
#include "test_files.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "upload/attribution.h"
#include "upload/dictation_watch.h"
#include "upload/upload_big_file.h"
#include "upload_and_tell.h"

namespace vask::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A 150000-byte recording makes requests start, more, more and save.
constexpr std::size_t kSize = 150000;

// What the server does to a connection that waited too long for its
// request: one that sent nothing, or only a head whose body did not follow.
enum class Impatience {
    Close,   // closes it
    Answer,  // answers 408 and closes it
    Reset,   // resets it
};

// The limits below are for connections opened ahead: those that came while
// another connection waited for its reply. Any other connection carries the
// request the client sends now, and gets 5 s, so that a loaded machine's
// pauses never look like a connection left waiting.
struct ServerRules {
    ServerRules(int idle, int delay, std::string refuse, Fault fault)
        : idleLimitMs(idle), replyDelayMs(delay), refuseCmd(std::move(refuse)), refusal(fault) {}
    int idleLimitMs;        // a connection that sent nothing for this long is closed
    int replyDelayMs;       // before each reply, so that a connection opened ahead waits
    std::string refuseCmd;  // the second request with this command ...
    Fault refusal;          // ... meets this: None answers "NO", else the fault
    int bodyWaitMs = 5000;  // a head whose body does not start within this ...
    Impatience impatience = Impatience::Close;  // ... meets this, as does an idle connection
    std::string setCookieOn;                    // the reply to this command sets a cookie
};

// The value of a header of a request's head, or "" when it has none.
std::string HeaderValue(const std::string& head, const std::string& name) {
    const std::string start = "\r\n" + name + ": ";
    const std::size_t at = head.find(start);
    if (at == std::string::npos) return "";
    const std::size_t from = at + start.size();
    return head.substr(from, head.find("\r\n", from) - from);
}

// Serves every connection on a thread of its own and notes, in order, the
// command of each request and the connections that ended without a byte.
class SideBySideServer {
public:
    explicit SideBySideServer(ServerRules rules) : rules_(std::move(rules)) {
        listener_ = test::ListenOnLoopback(port_);
        if (listener_ == test::kNoSocket) throw std::runtime_error("cannot listen on loopback");
        acceptor_ = std::thread([this] {
            while (!stopping_) {
                const test::SocketHandle connection = test::AcceptWithin(listener_, 50);
                if (connection == test::kNoSocket) continue;
                const std::lock_guard<std::mutex> lock(mutex_);
                ++accepted_;
                ++open_;
                const bool openedAhead = unanswered_ > 0;
                ++unanswered_;
                workers_.emplace_back([this, connection, openedAhead] {
                    Serve(connection, openedAhead);
                    const std::lock_guard<std::mutex> ended(mutex_);
                    --open_;
                    changed_.notify_all();
                });
            }
        });
    }
    ~SideBySideServer() {
        stopping_ = true;
        acceptor_.join();
        for (std::thread& worker : workers_) worker.join();
        test::CloseSocket(listener_);
    }

    // Waits up to 5 s for every connection to have ended.
    bool AllEnded() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return open_ == 0 && accepted_ > 0; });
    }
    // The Cookie header of each request, in order ("" when it had none).
    std::vector<std::string> Cookies() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return cookies_;
    }

    int Port() const { return port_; }
    std::string Url() const {
        return std::string(tls_.Scheme()) + "://127.0.0.1:" + std::to_string(port_) + "/vask/upload.php";
    }

    std::vector<std::string> Commands() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }
    int ClosedIdle() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return closedIdle_;
    }
    // Connections the client ended before their request was whole: over
    // TLS a handshake and a close, on Windows header lines and a close.
    int LeftUnsent() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return leftUnsent_;
    }

private:
    void Serve(test::SocketHandle socket, bool openedAhead) {
        Answered answered(*this);
        ServedConnection connection(socket, tls_);
        if (!connection.Ready()) {  // given up by the client during its TLS handshake
            const std::lock_guard<std::mutex> lock(mutex_);
            ++leftUnsent_;
            return;
        }
        std::string received;
        std::vector<char> block(65536);
        std::size_t total = std::string::npos;
        std::size_t headSize = 0;
        while (received.size() < total) {
            const bool waitingForBody = total != std::string::npos && received.size() == headSize;
            const int limit = !openedAhead      ? 5000
                              : received.empty() ? rules_.idleLimitMs
                              : waitingForBody   ? rules_.bodyWaitMs
                                                 : 5000;
            const int n = connection.ReceiveWithin(block.data(), block.size(), limit);
            if (n <= 0) {
                {
                    const std::lock_guard<std::mutex> lock(mutex_);
                    // Nothing of a request's body came to a connection
                    // opened ahead that waited.
                    if (received.size() == headSize && n == test::kReceiveTimedOut) ++closedIdle_;
                    if (n != test::kReceiveTimedOut) ++leftUnsent_;
                    changed_.notify_all();
                }
                if (n == test::kReceiveTimedOut && rules_.impatience == Impatience::Answer) {
                    const std::string reply = HttpReply("Request Timeout", 408);
                    connection.SendAll(reply.data(), reply.size());
                }
                if (n == test::kReceiveTimedOut && rules_.impatience == Impatience::Reset)
                    connection.Reset();
                else
                    connection.Close();
                return;
            }
            received.append(block.data(), static_cast<std::size_t>(n));
            const std::size_t headEnd = received.find("\r\n\r\n");
            if (total == std::string::npos && headEnd != std::string::npos) {
                headSize = headEnd + 4;
                total = headSize + ContentLength(received.substr(0, headEnd + 2));
            }
        }
        const std::string marker = "name=\"cmd\"\r\n\r\n";
        const std::size_t at = received.find(marker) + marker.size();
        const std::string command = received.substr(at, received.find("\r\n", at) - at);
        int seen;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            commands_.push_back(command);
            cookies_.push_back(HeaderValue(received.substr(0, headSize), "Cookie"));
            seen = static_cast<int>(std::count(commands_.begin(), commands_.end(), command));
        }
        std::this_thread::sleep_for(milliseconds(rules_.replyDelayMs));
        std::string reply = HttpReply(command == "save" ? "END" : "OK");
        if (command == rules_.setCookieOn)
            reply.insert(reply.find("\r\n") + 2, "Set-Cookie: ahead=" + std::to_string(port_) + "; path=/\r\n");
        if (command == rules_.refuseCmd && seen == 2) {
            if (rules_.refusal != Fault::None) {
                connection.Reset();
                return;
            }
            reply = HttpReply("NO");
        }
        // Answered before the client can read the reply, and so before it
        // opens the connection of its next request.
        answered.Now();
        connection.SendAll(reply.data(), reply.size());
        connection.Close();
    }

    // A connection's request answered, or the connection ended without one.
    class Answered {
    public:
        explicit Answered(SideBySideServer& server) : server_(server) {}
        ~Answered() { Now(); }
        void Now() {
            if (done_) return;
            done_ = true;
            const std::lock_guard<std::mutex> lock(server_.mutex_);
            --server_.unanswered_;
        }

    private:
        SideBySideServer& server_;
        bool done_ = false;
    };

    const ServerRules rules_;
    const TestTls tls_ = TestTls::FromEnvironment();
    test::SocketHandle listener_ = test::kNoSocket;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> workers_;
    std::vector<std::string> commands_;
    std::vector<std::string> cookies_;
    int closedIdle_ = 0;
    int leftUnsent_ = 0;
    int accepted_ = 0;
    int open_ = 0;
    int unanswered_ = 0;  // connections accepted and neither answered nor ended
};

struct Fixture {
    ScratchFolder scratch;
    fs::path recording = scratch.Path() / "rec01.mp3";
    std::string bytes = RecordingBytes(kSize);
    Fixture() { WriteFileBytes(recording, bytes); }
};

const std::vector<std::string> kAllCommands{"start", "more", "more", "save"};

TEST(UploadConnectionAhead, ConnectionsClosedByTheServerWhileWaitingAreReplaced) {
    Fixture f;
    // Every connection opened ahead waits the whole reply delay for its
    // request, and the server ends one that sent nothing long before.
    SideBySideServer server({30, 300, "", Fault::None});
    FakeApplication app;
    EXPECT_EQ(UploadAndTell(app, f.recording.string(), server.Url(), "reader7"), UploadEnd::Accepted);
    EXPECT_TRUE(app.messages.empty());
    EXPECT_EQ(server.Commands(), kAllCommands);
#ifndef _WIN32
    // Over TLS the next two requests' transfers are held; a request whose
    // held one was closed goes on a new connection and starts those after it
    // again: two with "start", two with the first "more", one with the last.
    // On a loaded machine a transfer started ahead may still be connecting
    // when its request comes, and is then not closed idle: fewer, never none.
    if (TestTls::FromEnvironment().On()) {
        EXPECT_GE(server.ClosedIdle(), 1);
        EXPECT_LE(server.ClosedIdle(), 5);
    } else {
        EXPECT_EQ(server.ClosedIdle(), 3);
    }
#endif
    EXPECT_FALSE(fs::exists(f.recording));
    EXPECT_TRUE(server.AllEnded());
}

// A server whose patience with a request's body (or with a connection that
// sent nothing) is shorter than the wait of the connection opened ahead.
struct Impatient {
    const char* name;
    Impatience impatience;
    // The upload still succeeds: the server cannot have had a request that
    // it ended so, and the request goes again. Where the server only closed
    // a connection after its head, its request may have reached the server
    // whole for all the client can tell: the upload fails as any failed
    // request does.
    bool windowsSucceeds;
};

void PrintTo(const Impatient& i, std::ostream* out) { *out << i.name; }

class ImpatientServer : public ::testing::TestWithParam<Impatient> {};

TEST_P(ImpatientServer, EveryRequestGoesWholeAndOnceOrTheRecordingStays) {
    Fixture f;
    ServerRules rules{30, 300, "", Fault::None};
    rules.bodyWaitMs = 30;
    rules.impatience = GetParam().impatience;
    SideBySideServer server(rules);
    FakeApplication app;
    const bool sent = UploadAndTell(app, f.recording.string(), server.Url(), "reader7") == UploadEnd::Accepted;
#ifdef _WIN32
    EXPECT_EQ(sent, GetParam().windowsSucceeds);
#else
    EXPECT_TRUE(sent);
#endif
    const std::vector<std::string> commands = server.Commands();
    ASSERT_LE(commands.size(), kAllCommands.size());
    EXPECT_TRUE(std::equal(commands.begin(), commands.end(), kAllCommands.begin()));
    if (sent) {
        EXPECT_EQ(commands, kAllCommands);
        EXPECT_TRUE(app.messages.empty());
        EXPECT_FALSE(fs::exists(f.recording));
    } else {
        ASSERT_EQ(app.messages.size(), 1u);
        EXPECT_EQ(app.messages[0].rfind("1 wininet error # ", 0), 0u) << app.messages[0];
        EXPECT_TRUE(ReadFileBytes(f.recording) == f.bytes);
    }
    EXPECT_TRUE(server.AllEnded());
}

INSTANTIATE_TEST_SUITE_P(Cases, ImpatientServer,
                         ::testing::Values(Impatient{"answers408", Impatience::Answer, true},
                                           Impatient{"resets", Impatience::Reset, true},
                                           Impatient{"closes", Impatience::Close, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A cookie set by a reply goes with every later request; a request opened
// ahead without it is not used.
TEST(UploadConnectionAhead, ACookieSetMeanwhileGoesWithTheNextRequest) {
    Fixture f;
    ServerRules rules{5000, 100, "", Fault::None};
    rules.setCookieOn = "start";
    SideBySideServer server(rules);
    FakeApplication app;
    EXPECT_EQ(UploadAndTell(app, f.recording.string(), server.Url(), "reader7"), UploadEnd::Accepted);
    EXPECT_EQ(server.Commands(), kAllCommands);
    const std::vector<std::string> cookies = server.Cookies();
    ASSERT_EQ(cookies.size(), 4u);
    const std::string cookie = cookies[1];
    EXPECT_EQ(cookie, "ahead=" + std::to_string(server.Port()));
    EXPECT_EQ(cookies[2], cookie);
    EXPECT_EQ(cookies[3], cookie);
    EXPECT_TRUE(server.AllEnded());
}

// The user's message box comes after the connection that the next request
// would have taken has been closed: none to the server may still send (one
// the client gave up before it connected never reached the server at all).
class ShowsMessageOnceClosed : public FakeApplication {
public:
    explicit ShowsMessageOnceClosed(int port) : port_(port) {}
    void ShowMessage(const std::string& text) override {
        sendingAtMessage = test::SendingConnectionsTo(port_);
        FakeApplication::ShowMessage(text);
    }
    int sendingAtMessage = -1;

private:
    const int port_;
};

struct Stop {
    const char* name;
    Fault fault;
    const char* messageStart;
};

void PrintTo(const Stop& s, std::ostream* out) { *out << s.name; }

class UploadStops : public ::testing::TestWithParam<Stop> {};

TEST_P(UploadStops, TheConnectionOpenedAheadIsClosedBeforeTheMessage) {
    Fixture f;
    SideBySideServer server({5000, 0, "more", GetParam().fault});
    ShowsMessageOnceClosed app(server.Port());
    EXPECT_NE(UploadAndTell(app, f.recording.string(), server.Url(), "reader7"), UploadEnd::Accepted);
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0].rfind(GetParam().messageStart, 0), 0u) << app.messages[0];
    EXPECT_EQ(app.sendingAtMessage, 0);
    EXPECT_EQ(server.Commands(), (std::vector<std::string>{"start", "more", "more"}));
    EXPECT_TRUE(ReadFileBytes(f.recording) == f.bytes);
    EXPECT_TRUE(server.AllEnded());
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadStops,
                         ::testing::Values(Stop{"refused", Fault::None, "NO"},
                                           Stop{"reset", Fault::ResetInBody, "1 wininet error # "}),
                         [](const auto& info) { return std::string(info.param.name); });

// The save request opened ahead is the one sent: its length is announced
// for the user the recording goes as, which the records may give and which
// need not be as long as the link's (the logon run's link user is empty).
struct SentAs {
    const char* name;
    const char* linkUser;
    const char* recordedBy;
};

void PrintTo(const SentAs& s, std::ostream* out) { *out << s.name; }

class SaveRequestAhead : public ::testing::TestWithParam<SentAs> {};

TEST_P(SaveRequestAhead, IsTakenForARecordingOfAnotherRadiologist) {
    TempDir state;
    const StateFolderForTests records(state.Path().string());
    ScratchFolder scratch;
    SideBySideServer server({5000, 100, "", Fault::None});
    const std::string url = server.Url();
    const std::string serverBase = url.substr(0, url.find("/vask/"));
    const fs::path recording = scratch.Path() / "rec01.mp3";
    {
        DictationWatch watch(scratch.Path().string(), GetParam().recordedBy, serverBase);
        WriteFileBytes(recording, RecordingBytes(kSize));
        watch.Step();
        ASSERT_TRUE(watch.Error().empty()) << watch.Error();
    }
    Attribution attribution(serverBase, scratch.Path().string());
    FakeApplication app;
    EXPECT_EQ(UploadAndTell(app, recording.string(), url, GetParam().linkUser, UploadTimeouts(), &attribution),
              UploadEnd::Accepted);
    EXPECT_TRUE(app.messages.empty());
    EXPECT_EQ(server.Commands(), kAllCommands);
    EXPECT_TRUE(server.AllEnded());
    EXPECT_EQ(server.LeftUnsent(), 0);
    EXPECT_FALSE(fs::exists(recording));
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveRequestAhead,
                         ::testing::Values(SentAs{"shorterRadiologist", "reader7", "dr1"},
                                           SentAs{"longerRadiologist", "reader7", "radiologist12"},
                                           SentAs{"logonRun", "", "reader7"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vask::test
