/*
 * Carries a test server's side of one accepted connection, over the bare socket or through
 * OpenSSL, behind the same calls. The constructor decides which: given a certificate it makes tls_
 * and runs the handshake, and later calls choose their path by tls_ and its ready flag; the
 * Windows branch has the bare socket alone. A failed handshake does not throw, so callers ask
 * Ready() first. Close() and Reset() leave socket_ at kNoSocket, which turns a later call, the
 * destructor's included, into a no-op.
 */
#include "served_connection.h"

#include <cstdlib>
#include <stdexcept>

#ifndef _WIN32
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#endif

namespace vask::test {

TestTls TestTls::FromEnvironment() {
    const char* certificate = std::getenv("VASK_TEST_TLS_CERT");
    const char* key = std::getenv("VASK_TEST_TLS_KEY");
    // An unset or empty variable, even one of the two, gives an empty TestTls, so On() is false
    // and the tests use plain HTTP.
    if (!certificate || !key || !*certificate || !*key) return {};
    return {certificate, key};
}

#ifdef _WIN32

// Empty but complete, because destroying the unique_ptr member needs the full type.
struct ServedConnection::Tls {};

ServedConnection::ServedConnection(SocketHandle socket, const TestTls& tls) : socket_(socket) {
    if (tls.On()) throw std::runtime_error("TLS test servers run natively only");
}

ServedConnection::~ServedConnection() { Close(); }

bool ServedConnection::Ready() const { return true; }

int ServedConnection::ReceiveWithin(char* buffer, std::size_t size, int ms) {
    return test::ReceiveWithin(socket_, buffer, size, ms);
}

bool ServedConnection::SendAll(const char* data, std::size_t size) { return test::SendAll(socket_, data, size); }

void ServedConnection::Close() {
    if (socket_ != kNoSocket) CloseSocket(socket_);
    socket_ = kNoSocket;
}

void ServedConnection::Reset() {
    if (socket_ != kNoSocket) CloseWithReset(socket_);
    socket_ = kNoSocket;
}

#else

namespace {

// One context for the program's servers, made on first use.
SSL_CTX* Context(const TestTls& tls) {
    // Servers construct connections on several threads; a static's initialisation runs once even
    // then. The first caller's files therefore serve for the whole process.
    static SSL_CTX* const context = [&] {
        SSL_CTX* made = SSL_CTX_new(TLS_server_method());
        if (!made || SSL_CTX_use_certificate_chain_file(made, tls.certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(made, tls.keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("cannot load the test's certificate and key");
        return made;
    }();
    return context;
}

}  // namespace

struct ServedConnection::Tls {
    SSL* ssl = nullptr;
    bool ready = false;
    ~Tls() {
        if (ssl) SSL_free(ssl);
    }
};

ServedConnection::ServedConnection(SocketHandle socket, const TestTls& tls) : socket_(socket) {
    if (!tls.On()) return;
    tls_ = std::make_unique<Tls>();
    const int fd = static_cast<int>(socket);
    // A client that stalls holds the handshake up for 5 s at most.
    const timeval limit{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    tls_->ssl = SSL_new(Context(tls));
    tls_->ready = tls_->ssl && SSL_set_fd(tls_->ssl, fd) == 1 && SSL_accept(tls_->ssl) == 1;
}

ServedConnection::~ServedConnection() { Close(); }

bool ServedConnection::Ready() const { return !tls_ || tls_->ready; }

int ServedConnection::ReceiveWithin(char* buffer, std::size_t size, int ms) {
    if (!tls_) return test::ReceiveWithin(socket_, buffer, size, ms);
    if (!tls_->ready) return kReceiveFailed;
    // poll() sees the socket alone. Bytes that OpenSSL has already decrypted, left over when a
    // record was larger than the buffer, would not wake it, so they are read without waiting.
    if (SSL_pending(tls_->ssl) == 0) {
        pollfd polled{static_cast<int>(socket_), POLLIN, 0};
        const int ready = poll(&polled, 1, ms);
        if (ready == 0) return kReceiveTimedOut;
        if (ready < 0) return kReceiveFailed;
    }
    const int n = SSL_read(tls_->ssl, buffer, static_cast<int>(size));
    if (n > 0) return n;
    // Only the peer's close_notify counts as an orderly end.
    return SSL_get_error(tls_->ssl, n) == SSL_ERROR_ZERO_RETURN ? kReceiveClosed : kReceiveFailed;
}

bool ServedConnection::SendAll(const char* data, std::size_t size) {
    if (!tls_) return test::SendAll(socket_, data, size);
    if (!tls_->ready) return false;
    for (std::size_t sent = 0; sent < size;) {
        const int n = SSL_write(tls_->ssl, data + sent, static_cast<int>(size - sent));
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

void ServedConnection::Close() {
    if (socket_ == kNoSocket) return;
    // The close_notify has to go out while the socket is still open, and needs a finished
    // handshake.
    if (tls_ && tls_->ready) SSL_shutdown(tls_->ssl);
    CloseSocket(socket_);
    socket_ = kNoSocket;
}

void ServedConnection::Reset() {
    if (socket_ == kNoSocket) return;
    CloseWithReset(socket_);
    socket_ = kNoSocket;
}

#endif

}  // namespace vask::test
