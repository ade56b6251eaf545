// The time limit: progress keeps a request alive, silence gives it up.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "http/tiehttp.h"
#include "support/http_client_checks.h"
#include "support/loopback_server.h"

namespace vask {
namespace {

using Clock = std::chrono::steady_clock;
using test::LoopbackServer;
using test::ServerConnection;
using Request = test::CapturedRequest;
using Lines = std::vector<std::string>;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Outcome {
    Lines lines;
    std::string error;
    double seconds = 0;
};

Outcome UploadWithTimeout(LoopbackServer& server, int timeout) {
    TIEHTTP client;
    test::MakeUploadClient(client);
    client.SetTimeout(timeout);
    client.AddFormField("cmd", "start");
    const auto start = Clock::now();
    Outcome outcome;
    outcome.error = test::ErrorOf([&] { client.Execute(server.Url("/vask/upload.php")); });
    outcome.seconds = SecondsSince(start);
    outcome.lines = client.ResponseLines();
    return outcome;
}

TEST(TIEHTTPTimeLimit, SilentServerIsGivenUpWithoutError) {
    LoopbackServer server([](ServerConnection& c, const Request&) { c.Pause(10000); });
    const Outcome outcome = UploadWithTimeout(server, 1);
    EXPECT_EQ(outcome.error, "");
    EXPECT_TRUE(outcome.lines.empty());
    EXPECT_GE(outcome.seconds, 0.95);
    EXPECT_LT(outcome.seconds, 1.5);
}

TEST(TIEHTTPTimeLimit, SilenceAfterTheHeaderLinesIsGivenUp) {
    // A limit of 2 s and header lines 0.6 s after the request: on a loaded
    // machine the request may reach the server late, but not 1.4 s late.
    std::promise<Clock::time_point> headersSent;
    std::future<Clock::time_point> headersSentAt = headersSent.get_future();
    LoopbackServer server([&](ServerConnection& c, const Request&) {
        c.Pause(600);
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nOK");
        headersSent.set_value(Clock::now());
        c.Pause(10000);
    });
    const Outcome outcome = UploadWithTimeout(server, 2);
    const auto givenUp = Clock::now();
    EXPECT_EQ(outcome.error, "");
    EXPECT_TRUE(outcome.lines.empty());
    // The header lines set the deadline again: the request is given up the
    // limit after them, however late they came.
    ASSERT_EQ(headersSentAt.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const double afterHeaders = std::chrono::duration<double>(givenUp - headersSentAt.get()).count();
    EXPECT_GE(afterHeaders, 1.95);
    EXPECT_LT(afterHeaders, 3.0);
}

TEST(TIEHTTPTimeLimit, ABlockEverySecondKeepsTheRequestAlive) {
    LoopbackServer server([](ServerConnection& c, const Request&) {
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 25\r\n\r\n");
        for (int i = 0; i < 4; ++i) {
            if (!c.Pause(1000)) return;
            c.Send("OK" + std::to_string(i) + "\r\n");
        }
        c.Pause(1000);
        c.Send("END\r\n");
    });
    const Outcome outcome = UploadWithTimeout(server, 2);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.lines, (Lines{"OK0", "OK1", "OK2", "OK3", "END"}));
    EXPECT_GE(outcome.seconds, 4.5);
}

TEST(TIEHTTPTimeLimit, NoLimitAtZeroOrBelow) {
    for (int timeout : {0, -1}) {
        LoopbackServer server([](ServerConnection& c, const Request&) {
            c.Pause(1300);
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK");
        });
        const Outcome outcome = UploadWithTimeout(server, timeout);
        EXPECT_EQ(outcome.error, "") << timeout;
        EXPECT_EQ(outcome.lines, Lines{"OK"}) << timeout;
    }
}

// A server whose first request ("late") is answered only after the client's
// time limit, with a reply of its own; every other request gets "OK". The
// given-up request has run its course once the client lets go of its
// connection: LateRequestEnded() waits for that. The late reply says it ends
// the connection, so that no stack keeps it for a later request (Wine's
// WinINet otherwise keeps it open after the request is done with it).
class GivenUpRequest : public ::testing::Test {
protected:
    bool LateRequestEnded() {
        return ended_.wait_for(std::chrono::seconds(30)) == std::future_status::ready && ended_.get();
    }

    // Sends the "late" request with a limit of 1 s, which gives it up.
    void GiveUpLateRequest(TIEHTTP& client) {
        test::MakeUploadClient(client);
        client.SetTimeout(1);
        client.AddFormField("cmd", "late");
        client.Execute(server_.Url("/vask/upload.php"));
        EXPECT_TRUE(client.ResponseLines().empty());
    }

    std::promise<bool> endedPromise_;
    std::future<bool> ended_ = endedPromise_.get_future();
    LoopbackServer server_{[this](ServerConnection& c, const Request& request) {
        if (request.body.find("late") == std::string::npos) {
            c.Send("HTTP/1.1 200 OK\r\nX-Reply: next\r\nContent-Length: 2\r\n\r\nOK");
            return;
        }
        c.Pause(1500);
        c.Send("HTTP/1.1 200 OK\r\nX-Reply: late\r\nConnection: close\r\nContent-Length: 200000\r\n\r\n");
        c.Send(std::string(200000, 'x'));
        endedPromise_.set_value(c.WaitForClientClose(20000));
    }};
};

TEST_F(GivenUpRequest, TouchesNothingAfterwards) {
    TIEHTTP client;
    GiveUpLateRequest(client);
    EXPECT_FALSE(client.Busy());

    // The same client serves the next request at once.
    client.AddFormField("cmd", "next");
    client.Execute(server_.Url("/vask/upload.php"));
    EXPECT_EQ(client.ResponseLines(), Lines{"OK"});
    const std::string headers = client.ResponseHeaders();
    EXPECT_NE(headers.find("X-Reply: next"), std::string::npos) << headers;

    // Once the late reply has been offered whole and its request has ended,
    // the client still holds the next request's reply.
    ASSERT_TRUE(LateRequestEnded());
    EXPECT_EQ(client.ResponseLines(), Lines{"OK"});
    EXPECT_EQ(client.ResponseHeaders(), headers);
    EXPECT_FALSE(client.Busy());
}

TEST_F(GivenUpRequest, EndsOnItsOwnOnceItsClientIsGone) {
    {
        TIEHTTP client;
        GiveUpLateRequest(client);
    }
    // The client is gone; the given-up request lets go of its connection by
    // itself.
    EXPECT_TRUE(LateRequestEnded());
}

TEST(TIEHTTPTimeLimit, BusyClientRefusesChanges) {
    LoopbackServer server([](ServerConnection& c, const Request&) {
        c.Pause(1000);
        c.Send("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nOK");
    });
    TIEHTTP client;
    test::MakeUploadClient(client);
    client.AddFormField("cmd", "start");
    std::thread caller([&] { client.Execute(server.Url("/vask/upload.php")); });
    ASSERT_TRUE(server.WaitForRequests(1, 5000));
    EXPECT_TRUE(client.Busy());
    EXPECT_EQ(test::ErrorOf([&] { client.SetMultipartPOST(false); }),
              "tiehttp: Cannot change parameters while processing request");
    EXPECT_EQ(test::ErrorOf([&] { client.SetPostStr("x"); }),
              "tiehttp: Cannot change parameters while processing request");
    EXPECT_EQ(test::ErrorOf([&] { client.SetRequestMethod("GET"); }),
              "Cannot change parameters while processing request");
    // A second Execute meanwhile returns at once, without a request.
    const auto start = Clock::now();
    client.Execute(server.Url("/vask/upload.php"));
    EXPECT_LT(SecondsSince(start), 0.5);
    caller.join();
    EXPECT_FALSE(client.Busy());
    EXPECT_EQ(client.ResponseLines(), Lines{"OK"});
    EXPECT_EQ(client.RequestMethod(), "POST");
    EXPECT_TRUE(client.MultipartPOST());
    EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
}  // namespace vask
