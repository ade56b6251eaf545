#include "loopback_upload_server.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace vask::testing {
namespace {

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
void CloseSocket(Socket s) { closesocket(s); }
struct WinsockStart {
    WinsockStart() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
void CloseSocket(Socket s) { close(s); }
struct WinsockStart {};
#endif

Socket AsSocket(std::intptr_t s) { return static_cast<Socket>(s); }

// Waits at most 100 ms for the socket to become readable.
bool Readable(Socket s) {
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval wait{0, 100000};
    return select(static_cast<int>(s + 1), &set, nullptr, nullptr, &wait) > 0;
}

long ContentLength(const std::string& head) {
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::size_t at = lower.find("\r\ncontent-length:");
    return at == std::string::npos ? 0 : std::stol(lower.substr(at + 17));
}

void Reset(Socket s) {
    linger hard{1, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard), sizeof hard);
    CloseSocket(s);
}

}  // namespace

std::string HttpReply(const std::string& body, int status) {
    return "HTTP/1.0 " + std::to_string(status) + (status == 200 ? " OK" : " Error") +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string UploadScriptReply(const std::string& body) {
    return HttpReply(body.find("name=\"cmd\"\r\n\r\nsave\r\n") != std::string::npos ? "END" : "OK");
}

LoopbackUploadServer::LoopbackUploadServer(Handler handler) : handler_(std::move(handler)) {
    static WinsockStart winsock;
    (void)winsock;
    Socket s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (s == kNoSocket || bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(s, 16) != 0 || getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (s != kNoSocket) CloseSocket(s);
        throw std::runtime_error("cannot listen on loopback");
    }
    listener_ = static_cast<std::intptr_t>(s);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

LoopbackUploadServer::~LoopbackUploadServer() {
    stopping_ = true;
    thread_.join();
    if (AsSocket(listener_) != kNoSocket) CloseSocket(AsSocket(listener_));
}

std::string LoopbackUploadServer::ServerBase() const { return "http://127.0.0.1:" + std::to_string(port_); }

void LoopbackUploadServer::Serve() {
    while (!stopping_ && AsSocket(listener_) != kNoSocket) {
        if (!Readable(AsSocket(listener_))) continue;
        const Socket connection = accept(AsSocket(listener_), nullptr, nullptr);
        if (connection == kNoSocket) continue;
        ServeConnection(static_cast<std::intptr_t>(connection));
    }
}

void LoopbackUploadServer::ServeConnection(std::intptr_t handle) {
    const Socket connection = AsSocket(handle);
    std::string received;
    std::vector<char> block(65536);
    // Reads until the stop flag or the peer ends; false when the request ended early.
    auto readUntil = [&](std::size_t size) {
        while (received.size() < size && !stopping_) {
            if (!Readable(connection)) continue;
            const int n = recv(connection, block.data(), static_cast<int>(block.size()), 0);
            if (n <= 0) return false;
            received.append(block.data(), static_cast<std::size_t>(n));
        }
        return received.size() >= size;
    };
    std::size_t headEnd;
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
        if (!readUntil(received.size() + 1)) {
            CloseSocket(connection);
            return;
        }
    }
    const std::string head = received.substr(0, headEnd + 4);
    const std::size_t total = head.size() + static_cast<std::size_t>(ContentLength(head));
    Answer answer;
    try {
        answer = handler_(++requests_, head);
    } catch (const std::exception& e) {
        // The test's own handler failed: the request goes unanswered, so the test sees it.
        std::fprintf(stderr, "loopback server handler: %s\n", e.what());
        answer = Answer(Fault::CloseWithoutReply);
    }

    if (answer.fault == Fault::ResetInBody) {
        readUntil(head.size() + (total - head.size()) / 2);
        Reset(connection);
        return;
    }
    readUntil(total);
    bodyBytes_ += static_cast<long long>(received.size() - head.size());
    switch (answer.fault) {
        case Fault::None: {
            const std::string raw = answer.replyTo ? answer.replyTo(received.substr(head.size())) : answer.raw;
            std::size_t sent = 0;
            while (sent < raw.size()) {
                const int n = send(connection, raw.data() + sent, static_cast<int>(raw.size() - sent), 0);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            CloseSocket(connection);
            return;
        }
        case Fault::Silence:
            // Until the client gives the request up and closes its end.
            while (!stopping_) {
                if (Readable(connection) && recv(connection, block.data(), static_cast<int>(block.size()), 0) <= 0) break;
            }
            CloseSocket(connection);
            return;
        case Fault::StopServer:
            CloseSocket(AsSocket(listener_));
            listener_ = static_cast<std::intptr_t>(kNoSocket);
            Reset(connection);
            return;
        default:
            CloseSocket(connection);
            return;
    }
}

}  // namespace vask::testing
