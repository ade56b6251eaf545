// Redirects, which the client follows itself: a target is checked before any
// byte goes to it, a POST is sent again only with its body, and a refusal is
// a failed request that names the target.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/server_policy.h"
#include "http/tiehttp.h"
#include "support/http_client_checks.h"
#include "support/loopback_server.h"

namespace vask {
namespace {

using test::ErrorOf;
using test::LoopbackServer;
using test::ServerConnection;
using Request = test::CapturedRequest;
using Lines = std::vector<std::string>;

// Answers every request with `status` to `location`.
LoopbackServer::Script RedirectTo(int status, const std::string& location) {
    // The script runs after this function has returned, so it holds copies of both arguments. The
    // body `moved` would show up in the client's lines if a redirect were taken for the answer.
    return [=](ServerConnection& c, const Request&) {
        c.Send("HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " + location +
               "\r\nContent-Length: 5\r\n\r\nmoved");
    };
}

void StartUpload(TIEHTTP& client) {
    test::MakeUploadClient(client);
    client.SetTimeout(10);
    client.AddFormField("cmd", "save");
    // `reader7` is the mark by which a test tells that the form reached the second server.
    client.AddFormField("userid", "reader7");
}

TEST(TIEHTTPRedirect, TemporaryAndPermanentSendTheSamePostAgain) {
    for (int status : {307, 308}) {
        // The target comes first because its port, known once it runs, goes into the other
        // server's Location.
        LoopbackServer target(LoopbackServer::Reply("END"));
        LoopbackServer first(RedirectTo(status, target.Url("/vask/upload.php")));
        TIEHTTP client;
        StartUpload(client);
        client.Execute(first.Url("/vask/upload.php"));
        EXPECT_EQ(client.ResponseLines(), Lines{"END"}) << status;
        EXPECT_FALSE(client.RedirectRefused()) << status;
        // The headers kept are those of the last reply, not of the redirect before it.
        EXPECT_EQ(client.ResponseHeaders().substr(0, 15), "HTTP/1.1 200 OK") << status;
        ASSERT_EQ(first.Requests().size(), 1u) << status;
        ASSERT_EQ(target.Requests().size(), 1u) << status;
        EXPECT_EQ(target.Requests()[0].RequestLine(), "POST /vask/upload.php HTTP/1.0") << status;
        // Equality of the whole body covers the multipart boundary as well, so the second server
        // gets the form byte for byte as the first did.
        EXPECT_EQ(target.Requests()[0].body, first.Requests()[0].body) << status;
        EXPECT_NE(target.Requests()[0].body.find("reader7"), std::string::npos) << status;
    }
}

TEST(TIEHTTPRedirect, APostIsNeverSentAgainWithoutItsBody) {
    for (int status : {301, 302, 303}) {
        LoopbackServer target(LoopbackServer::Reply("END"));
        LoopbackServer first(RedirectTo(status, target.Url("/vask/upload.php")));
        TIEHTTP client;
        StartUpload(client);
        // By custom, following these codes turns a POST into a GET, which would reach the server
        // without the form. The client refuses, and the message names the target's host and the
        // code.
        EXPECT_EQ(ErrorOf([&] { client.Execute(first.Url("/vask/upload.php")); }),
                  "tiehttp error: Redirect to \"127.0.0.1\" refused: a " + std::to_string(status) +
                      " reply to a POST would send it again without its body");
        EXPECT_TRUE(client.ResponseLines().empty());
        EXPECT_TRUE(client.RedirectRefused()) << status;
        EXPECT_TRUE(target.Requests().empty()) << status;
    }
}

TEST(TIEHTTPRedirect, AGetFollowsEveryKind) {
    for (int status : {301, 302, 303, 307, 308}) {
        LoopbackServer target(LoopbackServer::Reply("here"));
        // The query must survive the redirect. A GET has no body to lose, so 301 to 303 are
        // followed here.
        LoopbackServer first(RedirectTo(status, target.Url("/list.php?rec=1")));
        TIEHTTP client;
        client.Execute(first.Url("/old"));
        EXPECT_EQ(client.ResponseLines(), Lines{"here"}) << status;
        ASSERT_EQ(target.Requests().size(), 1u) << status;
        EXPECT_EQ(target.Requests()[0].RequestLine(), "GET /list.php?rec=1 HTTP/1.0") << status;
    }
}

// Every hop of a chain is checked: the first two targets are allowed, the
// third is not, and nothing reaches it.
TEST(TIEHTTPRedirect, TheCheckDecidesBeforeAnythingIsSent) {
    LoopbackServer elsewhere(LoopbackServer::Reply("END"));
    const std::string forbidden = "http://localhost:" + std::to_string(elsewhere.Port()) + "/vask/upload.php";
    LoopbackServer third(RedirectTo(307, forbidden));
    LoopbackServer second(RedirectTo(308, third.Url("/vask/upload.php")));
    LoopbackServer first(RedirectTo(307, second.Url("/vask/upload.php")));

    std::vector<std::pair<std::string, std::string>> asked;
    TIEHTTP client;
    StartUpload(client);
    client.SetRedirectCheck([&](const std::string& scheme, const std::string& host, int) {
        asked.emplace_back(scheme, host);
        // An empty string allows the target; other text refuses it and becomes the end of the
        // error message.
        return host == "localhost" ? std::string("it is not on the list") : std::string();
    });
    EXPECT_EQ(ErrorOf([&] { client.Execute(first.Url("/vask/upload.php")); }),
              "tiehttp error: Redirect to \"localhost\" refused: it is not on the list");
    // The refusal is the redirect's, and the client's next request starts
    // without it.
    EXPECT_TRUE(client.RedirectRefused());
    // The address given to Execute isn't asked about: four servers make three questions, for the
    // second, the third and the forbidden one.
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{
                         {"http", "127.0.0.1"}, {"http", "127.0.0.1"}, {"http", "localhost"}}));
    EXPECT_EQ(third.Requests().size(), 1u);
    EXPECT_TRUE(elsewhere.Requests().empty());
    client.AddFormField("cmd", "save");
    // The request must fail, with whatever message. What counts is that an ordinary failure
    // doesn't keep the mark left by the refusal.
    EXPECT_NE(ErrorOf([&] { client.Execute("http://127.0.0.1:1/vask/upload.php"); }), "");
    EXPECT_FALSE(client.RedirectRefused());
}

// A link carries no port and the administrator's list names none: under a
// list, a redirect to the listed host on another port than its scheme's is
// refused before anything goes there; without one it is followed.
TEST(TIEHTTPRedirect, AnotherPortIsRefusedUnderTheAdministratorsList) {
    for (const bool listed : {true, false}) {
        LoopbackServer otherPort(LoopbackServer::Reply("END"));
        LoopbackServer first(RedirectTo(307, otherPort.Url("/vask/upload.php")));
        const ServerPolicy policy =
            listed ? PolicyFromAllowedServers("127.0.0.1", "/etc/vask/policy.conf") : ServerPolicy();
        TIEHTTP client;
        StartUpload(client);
        // `policy` is held by reference and is declared before the client, so it outlives the
        // check that uses it.
        client.SetRedirectCheck([&policy](const std::string& scheme, const std::string& host, int port) {
            return RedirectRefusal(policy, scheme, host, port);
        });
        if (listed) {
            // Port 80 is the default of http. The host is the listed one, so the port alone causes
            // the refusal; the starting address isn't put to this check, and the first server gets
            // its request.
            EXPECT_EQ(ErrorOf([&] { client.Execute(first.Url("/vask/upload.php")); }),
                      "tiehttp error: Redirect to \"127.0.0.1\" refused: the administrator allows it on port 80 "
                      "only, and the redirect leads to port " +
                          std::to_string(otherPort.Port()) + " (/etc/vask/policy.conf)");
            EXPECT_TRUE(otherPort.Requests().empty());
        } else {
            client.Execute(first.Url("/vask/upload.php"));
            EXPECT_EQ(client.ResponseLines(), Lines{"END"});
            ASSERT_EQ(otherPort.Requests().size(), 1u);
            EXPECT_EQ(otherPort.Requests()[0].body, first.Requests()[0].body);
        }
        EXPECT_EQ(first.Requests().size(), 1u) << listed;
    }
}

TEST(TIEHTTPRedirect, RelativeTargetsStayOnTheServer) {
    LoopbackServer server([](ServerConnection& c, const Request& request) {
        // One server plays both parts: upload.php redirects to save.php, and another path gets the
        // answer. The relative name replaces the last part of /vask/upload.php, which gives
        // /vask/save.php.
        if (request.RequestLine().find("/vask/upload.php") != std::string::npos)
            c.Send("HTTP/1.1 307 Moved\r\nLocation: save.php\r\nContent-Length: 0\r\n\r\n");
        else
            c.Send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nEND");
    });
    TIEHTTP client;
    StartUpload(client);
    client.Execute(server.Url("/vask/upload.php"));
    EXPECT_EQ(client.ResponseLines(), Lines{"END"});
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].RequestLine(), "POST /vask/save.php HTTP/1.0");
}

}  // namespace
}  // namespace vask
