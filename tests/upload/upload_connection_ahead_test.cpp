// The next request's connection, set up while a chunk request runs, against a
// server that serves its connections side by side, as web servers do. The
// requests and their order stay as they were; a connection that the server
// closed while it waited is replaced without an error; one that no request
// will take is closed before the user is told why.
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
#include "support/scratch_folder.h"
#include "support/fakes.h"
#include "support/sockets.h"
#include "test_files.h"
#include "upload/upload_big_file.h"

namespace vask::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A 150000-byte recording makes requests start, more, more and save.
constexpr std::size_t kSize = 150000;

struct ServerRules {
    int idleLimitMs;        // a connection that sent nothing for this long is closed
    int replyDelayMs;       // before each reply, so that a connection opened ahead waits
    std::string refuseCmd;  // the second request with this command ...
    Fault refusal;          // ... meets this: None answers "NO", else the fault
};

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
                workers_.emplace_back([this, connection] { Serve(connection); });
            }
        });
    }
    ~SideBySideServer() {
        stopping_ = true;
        acceptor_.join();
        for (std::thread& worker : workers_) worker.join();
        test::CloseSocket(listener_);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/vask/upload.php"; }

    std::vector<std::string> Commands() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }
    int ClosedIdle() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return closedIdle_;
    }
    // Waits up to 5 s for `count` connections that the client closed unused.
    bool ClientClosedUnused(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return closedUnused_ >= count; });
    }

private:
    void Serve(test::SocketHandle connection) {
        std::string received;
        std::vector<char> block(65536);
        std::size_t total = std::string::npos;
        while (received.size() < total) {
            const int n = test::ReceiveWithin(connection, block.data(), block.size(),
                                              received.empty() ? rules_.idleLimitMs : 5000);
            if (n <= 0) {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (received.empty()) ++(n == test::kReceiveTimedOut ? closedIdle_ : closedUnused_);
                changed_.notify_all();
                test::CloseSocket(connection);
                return;
            }
            received.append(block.data(), static_cast<std::size_t>(n));
            const std::size_t headEnd = received.find("\r\n\r\n");
            if (total == std::string::npos && headEnd != std::string::npos)
                total = headEnd + 4 + ContentLength(received.substr(0, headEnd + 2));
        }
        const std::string marker = "name=\"cmd\"\r\n\r\n";
        const std::size_t at = received.find(marker) + marker.size();
        const std::string command = received.substr(at, received.find("\r\n", at) - at);
        int seen;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            commands_.push_back(command);
            seen = static_cast<int>(std::count(commands_.begin(), commands_.end(), command));
        }
        std::this_thread::sleep_for(milliseconds(rules_.replyDelayMs));
        std::string reply = HttpReply(command == "save" ? "END" : "OK");
        if (command == rules_.refuseCmd && seen == 2) {
            if (rules_.refusal != Fault::None) {
                test::CloseWithReset(connection);
                return;
            }
            reply = HttpReply("NO");
        }
        test::SendAll(connection, reply.data(), reply.size());
        test::CloseSocket(connection);
    }

    const ServerRules rules_;
    test::SocketHandle listener_ = test::kNoSocket;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::thread> workers_;
    std::vector<std::string> commands_;
    int closedIdle_ = 0;
    int closedUnused_ = 0;
};

struct Fixture {
    ScratchFolder scratch;
    fs::path recording = scratch.Path() / "rec01.mp3";
    std::string bytes = RecordingBytes(kSize);
    Fixture() { WriteFileBytes(recording, bytes); }
};

TEST(UploadConnectionAhead, ConnectionsClosedByTheServerWhileWaitingAreReplaced) {
    Fixture f;
    // Every connection opened ahead waits the whole reply delay for its
    // request, and the server ends it long before.
    SideBySideServer server({30, 300, "", Fault::None});
    FakeApplication app;
    EXPECT_EQ(UploadBigFile(app, f.recording.string(), server.Url(), "reader7"), UploadEnd::Accepted);
    EXPECT_TRUE(app.messages.empty());
    EXPECT_EQ(server.Commands(), (std::vector<std::string>{"start", "more", "more", "save"}));
    EXPECT_EQ(server.ClosedIdle(), 3);
    EXPECT_FALSE(fs::exists(f.recording));
}

// The user's message box comes after the connection that the next request
// would have taken has been closed.
class ShowsMessageOnceClosed : public FakeApplication {
public:
    explicit ShowsMessageOnceClosed(SideBySideServer& server) : server_(server) {}
    void ShowMessage(const std::string& text) override {
        closedBeforeMessage = server_.ClientClosedUnused(1);
        FakeApplication::ShowMessage(text);
    }
    bool closedBeforeMessage = false;

private:
    SideBySideServer& server_;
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
    ShowsMessageOnceClosed app(server);
    EXPECT_NE(UploadBigFile(app, f.recording.string(), server.Url(), "reader7"), UploadEnd::Accepted);
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(app.messages[0].rfind(GetParam().messageStart, 0), 0u) << app.messages[0];
    EXPECT_TRUE(app.closedBeforeMessage);
    EXPECT_EQ(server.Commands(), (std::vector<std::string>{"start", "more", "more"}));
    EXPECT_TRUE(ReadFileBytes(f.recording) == f.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, UploadStops,
                         ::testing::Values(Stop{"refused", Fault::None, "NO"},
                                           Stop{"reset", Fault::ResetInBody, "1 wininet error # "}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vask::test
