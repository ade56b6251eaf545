/*
 * Answers one upload request per TLS connection. An accept loop on the server's own thread hands
 * each socket to a detached thread, which shakes hands, collects the request, replies and closes.
 * These threads share the TLS context and the atomic counters, so the destructor frees the context
 * last.
 */
#include "tls_upload_server.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <stdexcept>
#include <vector>

#include "loopback_upload_server.h"

namespace vask::bench {
namespace {

// Bounds how long the accept loop takes to notice stopping_, and so the destructor's join when no
// client comes.
constexpr int kWaitMs = 200;

// Releases both on any return from ServeConnection. SSL_free leaves the descriptor open, since
// SSL_set_fd does not pass on its ownership.
struct Connection {
    int socket;
    SSL* ssl;
    ~Connection() {
        if (ssl) SSL_free(ssl);
        close(socket);
    }
};

}  // namespace

TlsUploadServer::TlsUploadServer(const std::string& certificateFile, const std::string& keyFile) {
    context_ = SSL_CTX_new(TLS_server_method());
    if (!context_ || SSL_CTX_use_certificate_chain_file(context_, certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        if (context_) SSL_CTX_free(context_);
        throw std::runtime_error("cannot load the server's certificate and key");
    }
    listener_ = test::ListenOnLoopback(port_);
    if (listener_ == test::kNoSocket) {
        SSL_CTX_free(context_);
        throw std::runtime_error("cannot listen on loopback");
    }
    thread_ = std::thread([this] { Serve(); });
}

TlsUploadServer::~TlsUploadServer() {
    stopping_ = true;
    // Once the loop has ended nothing raises serving_ any more, so a zero read below is final.
    thread_.join();
    while (serving_.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    test::CloseSocket(listener_);
    SSL_CTX_free(context_);
}

void TlsUploadServer::Serve() {
    while (!stopping_) {
        const test::SocketHandle socket = test::AcceptWithin(listener_, kWaitMs);
        if (socket == test::kNoSocket) continue;
        // Counted before the thread starts: counted inside it, the destructor could read zero and
        // free the context too early.
        ++serving_;
        std::thread([this, socket] {
            ServeConnection(static_cast<int>(socket));
            --serving_;
        }).detach();
    }
}

void TlsUploadServer::ServeConnection(int socket) {
    // A client that stalls holds the server up for 10 s at most.
    const timeval limit{10, 0};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // As web servers do (nginx's tcp_nodelay): the session tickets, the reply
    // and the close_notify go out as written, none held back by Nagle's
    // algorithm waiting for the acknowledgement of the one before.
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Connection connection{socket, SSL_new(context_)};
    if (!connection.ssl || SSL_set_fd(connection.ssl, socket) != 1 || SSL_accept(connection.ssl) != 1) return;

    std::string received;
    std::vector<char> block(65536);
    std::size_t headEnd = std::string::npos;
    std::size_t total = 0;
    while (headEnd == std::string::npos || received.size() < total) {
        const int n = SSL_read(connection.ssl, block.data(), static_cast<int>(block.size()));
        if (n <= 0) return;  // a handshake alone, or a client gone
        received.append(block.data(), static_cast<std::size_t>(n));
        // total stays 0 until the blank line is found. With headEnd at 120 and a Content-Length of
        // 1000 it becomes 120 + 4 + 1000 = 1124; the + 2 keeps the last header's line end.
        if (headEnd == std::string::npos && (headEnd = received.find("\r\n\r\n")) != std::string::npos)
            total = headEnd + 4 + test::ContentLength(received.substr(0, headEnd + 2));
    }
    const std::string reply = test::UploadScriptReply(received.substr(headEnd + 4));
    // Raised before the reply goes out, so a client that has its answer is already counted.
    ++scriptRuns_;
    for (std::size_t sent = 0; sent < reply.size();) {
        const int n = SSL_write(connection.ssl, reply.data() + sent, static_cast<int>(reply.size() - sent));
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
    SSL_shutdown(connection.ssl);
}

}  // namespace vask::bench
