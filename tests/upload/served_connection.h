#pragma once
// A connection that a test server accepted: plain, or over TLS when the test
// program runs with a certificate of its own (natively only, in the private
// mount namespace of upload_connection_ahead_tls_test.sh, which makes the
// system trust its CA). Every wait is bounded.
#include <cstddef>
#include <memory>
#include <string>

#include "support/sockets.h"

namespace vask::test {

// The certificate and key that VASK_TEST_TLS_CERT and VASK_TEST_TLS_KEY name;
// empty when the tests run over plain HTTP.
struct TestTls {
    std::string certificateFile;
    std::string keyFile;
    static TestTls FromEnvironment();
    bool On() const { return !certificateFile.empty(); }
    // "https" or "http".
    const char* Scheme() const { return On() ? "https" : "http"; }
};

class ServedConnection {
public:
    // Takes `socket` over; over TLS, the handshake is done here. Throws
    // std::runtime_error when the certificate or key cannot be loaded.
    ServedConnection(SocketHandle socket, const TestTls& tls);
    ~ServedConnection();
    ServedConnection(const ServedConnection&) = delete;
    ServedConnection& operator=(const ServedConnection&) = delete;

    // False when the TLS handshake failed (the client gave the connection up).
    bool Ready() const;
    // As test::ReceiveWithin: bytes (> 0), or one of the kReceive values.
    int ReceiveWithin(char* buffer, std::size_t size, int ms);
    bool SendAll(const char* data, std::size_t size);
    // An orderly end (over TLS with its close_notify), or a reset.
    void Close();
    void Reset();

private:
    struct Tls;
    SocketHandle socket_;
    std::unique_ptr<Tls> tls_;
};

}  // namespace vask::test
