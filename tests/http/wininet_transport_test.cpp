// The WinINet transport against a loopback peer: what goes out on the wire,
// what comes back, refusal, redirects away from http, and giving up a request
// that waits on a silent server.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <wininet.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>

#include "http/transport/transport.h"

namespace vask {
namespace {

// How the peer ends its one connection after its reply.
enum class Ending { Close, Reset, StaySilent };

// Serves one connection: reads one request (head and Content-Length body),
// answers with a scripted reply and ends the connection as told; a silent
// peer answers nothing and holds the connection until it is freed.
class OnePeer {
public:
    explicit OnePeer(std::string reply, Ending ending = Ending::Close) : reply_(std::move(reply)), ending_(ending) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(listener_, 4);
        int size = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~OnePeer() {
        release_.set_value();
        closesocket(listener_);  // ends a pending accept
        thread_.join();
        WSACleanup();
    }
    int port() const { return port_; }
    // The request bytes, once the peer has read them (bounded wait).
    std::string Request() {
        auto future = captured_.get_future();
        return future.wait_for(std::chrono::seconds(10)) == std::future_status::ready ? future.get() : "";
    }

private:
    void Serve() {
        SOCKET peer = accept(listener_, nullptr, nullptr);
        if (peer == INVALID_SOCKET) {
            captured_.set_value("");
            return;
        }
        DWORD limit = 10000;
        setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit), sizeof limit);
        std::string bytes;
        char buffer[65536];
        std::size_t wanted = std::string::npos;
        while (wanted == std::string::npos || bytes.size() < wanted) {
            int got = recv(peer, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            bytes.append(buffer, got);
            std::size_t end = bytes.find("\r\n\r\n");
            if (wanted == std::string::npos && end != std::string::npos) {
                std::size_t length = 0;
                std::size_t at = bytes.find("\r\nContent-Length: ");
                if (at != std::string::npos && at < end) length = std::stoul(bytes.substr(at + 18));
                wanted = end + 4 + length;
            }
        }
        captured_.set_value(bytes);
        if (ending_ == Ending::StaySilent) {
            release_.get_future().wait_for(std::chrono::seconds(30));
        } else {
            send(peer, reply_.data(), static_cast<int>(reply_.size()), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (ending_ == Ending::Reset) {
            linger abortive{1, 0};
            setsockopt(peer, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof abortive);
        } else {
            shutdown(peer, SD_BOTH);
        }
        closesocket(peer);
    }

    std::string reply_;
    Ending ending_;
    SOCKET listener_;
    int port_ = 0;
    std::promise<std::string> captured_;
    std::promise<void> release_;
    std::thread thread_;
};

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

std::string EveryByte() {
    std::string bytes;
    for (int round = 0; round < 4; ++round)
        for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    return bytes;
}

TEST(WininetTransport, SendsAnHttp10PostWithTheClientsLinesAndTheBodyUnchanged) {
    OnePeer peer("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nOK");
    Received received;
    auto transport = MakeTransport();
    ASSERT_EQ(0, transport->Perform(PostTo(peer.port(), EveryByte()), received));

    std::string request = peer.Request();
    std::size_t end = request.find("\r\n\r\n");
    ASSERT_NE(std::string::npos, end);
    std::string head = request.substr(0, end + 2);
    std::printf("request head as WinINet sends it:\n%s", head.c_str());
    EXPECT_EQ(0u, head.find("POST /vask/upload.php HTTP/1.0\r\n"));
    const std::string port = std::to_string(peer.port());
    for (const std::string line :
         {"Content-Type: multipart/form-data; boundary=-----------------------------7cf87224d2020a",
          "Accept-Encoding: gzip, deflate", "User-Agent: tiehttp", "Content-Length: 1024"}) {
        std::size_t at = head.find("\r\n" + line + "\r\n");
        EXPECT_NE(std::string::npos, at) << line;
        EXPECT_EQ(std::string::npos, head.find("\r\n" + line + "\r\n", at + 1)) << line << " twice";
    }
    EXPECT_NE(std::string::npos, head.find("\r\nHost: 127.0.0.1:" + port + "\r\n"));
    EXPECT_EQ(std::string::npos, head.find("\r\nPragma:")) << "no Pragma without TLS";
    EXPECT_EQ(EveryByte(), request.substr(end + 4));

    EXPECT_EQ(0u, received.head.find("HTTP/1.0 200 OK\r\n"));
    EXPECT_NE(std::string::npos, received.head.find("\r\nContent-Type: text/plain\r\n"));
    EXPECT_EQ("\r\n", received.head.substr(received.head.size() - 2));
    EXPECT_NE("\r\n\r\n", received.head.substr(received.head.size() - 4));
    EXPECT_EQ("OK", received.body);
}

TEST(WininetTransport, HandsOverACompressedBodyInBlocksAsItCame) {
    // A gzip member's first bytes, then a long tail: the stack must neither
    // decode it nor hand it over in blocks above 32 768 bytes.
    std::string body("\x1f\x8b\x08\x00\x00\x00\x00\x00", 8);
    for (int i = 0; body.size() < 100000; ++i) body += static_cast<char>(i * 7);
    OnePeer peer("HTTP/1.0 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(body.size()) +
                 "\r\n\r\n" + body);
    Received received;
    ASSERT_EQ(0, MakeTransport()->Perform(PostTo(peer.port(), "x"), received));
    EXPECT_EQ(body, received.body);
    EXPECT_LE(received.largestBlock, 32768u);
    EXPECT_GE(received.blocks, 4u);
}

TEST(WininetTransport, ARefusedConnectionFailsWith12029) {
    int port;
    {
        OnePeer closed("");
        port = closed.port();
    }
    Received received;
    EXPECT_EQ(ERROR_INTERNET_CANNOT_CONNECT, MakeTransport()->Perform(PostTo(port, "x"), received));
}

TEST(WininetTransport, ARedirectToFtpIsNotFollowed) {
    OnePeer peer("HTTP/1.0 302 Found\r\nLocation: ftp://127.0.0.1/pub/x\r\nContent-Length: 0\r\n\r\n");
    Received received;
    EXPECT_EQ(ERROR_INTERNET_UNRECOGNIZED_SCHEME, MakeTransport()->Perform(PostTo(peer.port(), "x"), received));
    EXPECT_EQ("", received.body);
}

TEST(WininetTransport, ABrokenReplyIsAFailureNotAnEmptyReply) {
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
        OnePeer peer(c.reply, c.ending);
        Received received;
        int error = MakeTransport()->Perform(PostTo(peer.port(), "x"), received);
        EXPECT_EQ(1u, c.errors.count(error)) << c.what << ": " << error;
    }
}

TEST(WininetTransport, AbortGivesUpARequestThatWaitsOnASilentServer) {
    OnePeer peer("", Ending::StaySilent);
    std::shared_ptr<Transport> transport = MakeTransport();
    Received received;
    auto outcome = std::async(std::launch::async, [&] { return transport->Perform(PostTo(peer.port(), "x"), received); });
    ASSERT_NE("", peer.Request());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto asked = std::chrono::steady_clock::now();
    transport->Abort();
    ASSERT_EQ(std::future_status::ready, outcome.wait_for(std::chrono::seconds(5)));
    EXPECT_EQ(ERROR_INTERNET_OPERATION_CANCELLED, outcome.get());
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    transport->Abort();  // harmless after the end
}

TEST(WininetTransport, ANewClientTurnsAReceiveTimeOutOf30SecondsIntoNone) {
    DWORD value = 30000;
    ASSERT_TRUE(InternetSetOptionA(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, sizeof value));
    PrepareTransport();
    DWORD size = sizeof value;
    if (!InternetQueryOptionA(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, &size))
        GTEST_SKIP() << "this WinINet has no process-wide receive time-out to read (error " << GetLastError() << ")";
    EXPECT_EQ(0u, value);

    value = 45000;
    ASSERT_TRUE(InternetSetOptionA(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, sizeof value));
    PrepareTransport();
    ASSERT_TRUE(InternetQueryOptionA(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, &size));
    EXPECT_EQ(45000u, value);

    value = 0;
    InternetSetOptionA(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &value, sizeof value);
}

}  // namespace
}  // namespace vask
