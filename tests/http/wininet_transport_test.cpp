// The WinINet transport against a loopback peer: what goes out on the wire,
// what comes back, refusal, redirects handed back, and giving up a request
// that waits on a silent server.
#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "http/transport/transport.h"
#include "support/loopback_server.h"

namespace vask {
namespace {

using test::CapturedRequest;
using test::LoopbackServer;
using test::ServerConnection;

// How the peer ends its connection after its reply.
enum class Ending { Close, Reset, StaySilent };

// Answers with `reply` and ends the connection as told; a silent peer answers
// nothing and holds the connection until the server stops.
LoopbackServer::Script Answer(std::string reply, Ending ending = Ending::Close) {
    // The script captures copies, because it runs after Answer has returned and its arguments are
    // gone.
    return [=](ServerConnection& connection, const CapturedRequest&) {
        if (ending == Ending::StaySilent) {
            connection.Pause(30000);
            return;
        }
        connection.Send(reply);
        if (ending == Ending::Reset) {
            // The pause gives the client time to take in the reply first; a reset can make the
            // receiving side discard data it hasn't read yet.
            connection.Pause(100);
            connection.Reset();
        }
    };
}

// The bytes of the first request, once the server has read them (bounded wait).
std::string FirstRequest(const LoopbackServer& server) {
    // Gives an empty string if no request arrives within 10 s, so callers fail on their own check
    // and don't hang.
    return server.WaitForRequests(1, 10000) ? server.Requests().front().raw : "";
}

// Collects what Perform hands over. The head is replaced by each call and the body grows, while
// the block count and the largest block let a test check how the body was cut up.
struct Received : TransportEvents {
    std::string head, body;
    std::size_t blocks = 0, largestBlock = 0;
    void OnHeaders(const std::string& block) override { head = block; }
    bool OnBody(const char* data, std::size_t size) override {
        body.append(data, size);
        ++blocks;
        largestBlock = std::max(largestBlock, size);
        return true;
    }
};

// The body goes in as it is, without multipart framing: at this level the Content-Type is just one
// more header line.
TransportRequest PostTo(int port, std::string body) {
    TransportRequest request;
    request.method = "POST";
    request.host = "127.0.0.1";
    request.port = port;
    request.target = "/vask/upload.php";
    request.userAgent = "tiehttp";
    request.headerLines = {"Content-Type: multipart/form-data; boundary=-----------------------------7cf87224d2020a",
                           "Accept-Encoding: gzip, deflate"};
    request.body = std::move(body);
    return request;
}

// Four rounds of all 256 byte values make 1024 bytes, the Content-Length expected below.
std::string EveryByte() {
    std::string bytes;
    for (int round = 0; round < 4; ++round)
        for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    return bytes;
}

TEST(WininetTransport, SendsAnHttp10PostWithTheClientsLinesAndTheBodyUnchanged) {
    LoopbackServer peer(Answer("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nOK"));
    Received received;
    auto transport = MakeTransport();
    ASSERT_EQ(0, transport->Perform(PostTo(peer.Port(), EveryByte()), received));

    std::string request = FirstRequest(peer);
    std::size_t end = request.find("\r\n\r\n");
    ASSERT_NE(std::string::npos, end);
    // Keeps the line end of the last header line but not the blank line, so that each line, the
    // last included, can be searched with a line end on both sides.
    std::string head = request.substr(0, end + 2);
    std::printf("request head as WinINet sends it:\n%s", head.c_str());
    EXPECT_EQ(0u, head.find("POST /vask/upload.php HTTP/1.0\r\n"));
    const std::string port = std::to_string(peer.Port());
    for (const std::string line :
         {"Content-Type: multipart/form-data; boundary=-----------------------------7cf87224d2020a",
          "Accept-Encoding: gzip, deflate", "User-Agent: tiehttp", "Content-Length: 1024"}) {
        std::size_t at = head.find("\r\n" + line + "\r\n");
        EXPECT_NE(std::string::npos, at) << line;
        // Searches on from just past the first hit, so a line that both the client and the stack
        // add is caught.
        EXPECT_EQ(std::string::npos, head.find("\r\n" + line + "\r\n", at + 1)) << line << " twice";
    }
    EXPECT_NE(std::string::npos, head.find("\r\nHost: 127.0.0.1:" + port + "\r\n"));
    EXPECT_EQ(std::string::npos, head.find("\r\nPragma:")) << "no Pragma without TLS";
    EXPECT_EQ(EveryByte(), request.substr(end + 4));

    EXPECT_EQ(0u, received.head.find("HTTP/1.0 200 OK\r\n"));
    EXPECT_NE(std::string::npos, received.head.find("\r\nContent-Type: text/plain\r\n"));
    // The head handed over ends with the line end of its last header line, without the blank line
    // that follows on the wire.
    EXPECT_EQ("\r\n", received.head.substr(received.head.size() - 2));
    EXPECT_NE("\r\n\r\n", received.head.substr(received.head.size() - 4));
    EXPECT_EQ("OK", received.body);
}

TEST(WininetTransport, HandsOverACompressedBodyInBlocksAsItCame) {
    // A gzip member's first bytes, then a long tail: the stack must neither
    // decode it nor hand it over in blocks above 32 768 bytes.
    std::string body("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8);
    // The bytes step by 7 modulo 256, which passes through every byte value, up to a body of
    // exactly 100000 bytes.
    for (int i = 0; body.size() < 100000; ++i) body += static_cast<char>(i * 7);
    LoopbackServer peer(Answer("HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body));
    Received received;
    ASSERT_EQ(0, MakeTransport()->Perform(PostTo(peer.Port(), "x"), received));
    EXPECT_EQ(body, received.body);
    EXPECT_LE(received.largestBlock, 32768u);
    // 100000 bytes in blocks of at most 32768 need four: three full ones hold 98304.
    EXPECT_GE(received.blocks, 4u);
}

// The stack answers no challenge by itself: the user's Windows logon never
// goes to a host that a link names, and no dialog asks for a password. The
// challenge comes back as the reply it is, after the one request.
TEST(WininetTransport, AnAuthenticationChallengeIsTheReply) {
    const std::string page = "<html>401</html>";
    LoopbackServer peer(Answer("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Negotiate\r\n"
                               "WWW-Authenticate: NTLM\r\nWWW-Authenticate: Basic realm=\"pacs\"\r\n"
                               "Content-Length: " + std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page));
    Received received;
    ASSERT_EQ(0, MakeTransport()->Perform(PostTo(peer.Port(), "x"), received));
    EXPECT_EQ(0u, received.head.find("HTTP/1.1 401 Unauthorized\r\n")) << received.head;
    EXPECT_EQ(page, received.body);
    // One request in total shows that the stack made no second attempt with credentials.
    const auto requests = peer.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(std::string::npos, requests.front().raw.find("\r\nAuthorization:"));
}

TEST(WininetTransport, ARefusedConnectionFailsWith12029) {
    // The port comes from a server that is closed again at the end of the block, so nothing should
    // be listening there when the request is made.
    int port;
    {
        LoopbackServer closed(Answer(""));
        port = closed.Port();
    }
    Received received;
    EXPECT_EQ(ERROR_INTERNET_CANNOT_CONNECT, MakeTransport()->Perform(PostTo(port, "x"), received));
}

// The stack follows no redirect of its own: the client checks each target
// before anything goes there.
TEST(WininetTransport, ARedirectComesBackAsTheReply) {
    // This server would answer a followed redirect with a 200, so it has to be running for its
    // empty request list to mean something. For the ftp address the proof is the 307 that comes
    // back.
    LoopbackServer target(Answer("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nOK"));
    for (const std::string& location : {"http://127.0.0.1:" + std::to_string(target.Port()) + "/vask/upload.php",
                                       std::string("ftp://127.0.0.1/pub/x")}) {
        LoopbackServer peer(Answer("HTTP/1.0 307 Temporary Redirect\r\nLocation: " + location +
                                   "\r\nContent-Length: 5\r\n\r\nmoved"));
        Received received;
        EXPECT_EQ(0, MakeTransport()->Perform(PostTo(peer.Port(), "x"), received)) << location;
        EXPECT_EQ("HTTP/1.0 307 Temporary Redirect", received.head.substr(0, received.head.find("\r\n")));
        EXPECT_EQ("moved", received.body);
    }
    EXPECT_TRUE(target.Requests().empty());
}

TEST(WininetTransport, ABrokenReplyIsAFailureNotAnEmptyReply) {
    // Each case lists the codes that count as correct, since a reset may be reported as aborted or
    // as reset. In the last case 5000 of the promised 100000 bytes are sent, and even with a valid
    // head that must not pass as success.
    const struct {
        const char* what;
        std::string reply;
        Ending ending;
        std::set<int> errors;
    } cases[] = {
        {"closed before any reply", "", Ending::Close, {ERROR_HTTP_INVALID_SERVER_RESPONSE}},
        {"reset before any reply", "", Ending::Reset, {ERROR_INTERNET_CONNECTION_ABORTED, ERROR_INTERNET_CONNECTION_RESET}},
        {"reset inside the body", "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(5000, 'x'),
         Ending::Reset, {ERROR_INTERNET_CONNECTION_ABORTED, ERROR_INTERNET_CONNECTION_RESET}},
    };
    for (const auto& c : cases) {
        LoopbackServer peer(Answer(c.reply, c.ending));
        Received received;
        int error = MakeTransport()->Perform(PostTo(peer.Port(), "x"), received);
        EXPECT_EQ(1u, c.errors.count(error)) << c.what << ": " << error;
    }
}

TEST(WininetTransport, AbortGivesUpARequestThatWaitsOnASilentServer) {
    LoopbackServer peer(Answer("", Ending::StaySilent));
    // The order of these declarations matters. The task uses the transport and `received` by
    // reference, and the future from std::async waits in its destructor for the task to end.
    // Declared last, it is destroyed first, so both objects outlive Perform even when an assertion
    // leaves the test early.
    std::shared_ptr<Transport> transport = MakeTransport();
    Received received;
    auto outcome = std::async(std::launch::async, [&] { return transport->Perform(PostTo(peer.Port(), "x"), received); });
    ASSERT_NE("", FirstRequest(peer));
    // The server has the request by now; the wait gives Perform time to settle into waiting for
    // the reply, the state that Abort must break.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto asked = std::chrono::steady_clock::now();
    transport->Abort();
    // The peer holds its silence for 30 s, so an end within 5 s can't come from the server's side.
    ASSERT_EQ(std::future_status::ready, outcome.wait_for(std::chrono::seconds(5)));
    EXPECT_EQ(ERROR_INTERNET_OPERATION_CANCELLED, outcome.get());
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    transport->Abort();  // harmless after the end
}

TEST(WininetTransport, ANewClientTurnsAReceiveTimeOutOf30SecondsIntoNone) {
    DWORD value = 30000;
    // A null handle addresses the setting for the whole process, in milliseconds, so it affects
    // the requests of other tests too.
    ASSERT_TRUE(InternetSetOptionA(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, sizeof value));
    PrepareTransport();
    DWORD size = sizeof value;
    if (!InternetQueryOptionA(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, &size))
        GTEST_SKIP() << "this WinINet has no process-wide receive time-out to read (error " << GetLastError() << ")";
    EXPECT_EQ(0u, value);

    // A value other than 30000 must survive PrepareTransport, so 45000 has to come back unchanged.
    value = 45000;
    ASSERT_TRUE(InternetSetOptionA(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, sizeof value));
    PrepareTransport();
    ASSERT_TRUE(InternetQueryOptionA(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, &size));
    EXPECT_EQ(45000u, value);

    // Puts the process-wide value back to no time-out, so that the 45 s don't carry over into
    // tests that run later.
    value = 0;
    InternetSetOptionA(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, sizeof value);
}

}  // namespace
}  // namespace vask
