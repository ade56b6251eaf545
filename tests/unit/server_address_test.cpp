/*
 * Checks that a link's server is accepted only as a bare http: or https: protocol with a plain
 * host name or IP address. The two predicates are tried on lists of good and bad values;
 * ServerRefusal takes whole LaunchParams and answers with an empty string or a message for the
 * user. The last test starts from ParseLaunchLink, to cover the way from link text to refusal.
 */
#include <gtest/gtest.h>

#include "app/server_address.h"

namespace vask {
namespace {

TEST(ServerAddress, ProtocolIsHttpOrHttpsInAnyCase) {
    for (const char* good : {"http:", "https:", "HTTP:", "HttpS:"}) EXPECT_TRUE(IsServerProtocol(good)) << good;
    for (const char* bad : {"", "http", "https", "http://", "ftp:", "file:", "http:/", " http:", "http: ",
                            "http://10.0.0.5:8080/x?a=", "javascript:", "httpss:", "htt:"})
        EXPECT_FALSE(IsServerProtocol(bad)) << bad;
}

TEST(ServerAddress, PlainHosts) {
    for (const char* good : {"imgserver", "IMG-Server.example.org", "pacs_01", "a", "127.0.0.1", "10.0.0.5",
                             "255.255.255.255", "0.0.0.0", "3com.example", "xn--bcher-kva.example", "[::1]",
                             "[::]", "[fe80::1]", "[2001:DB8:0:0:8:800:200C:417A]", "[1:2:3:4:5:6:7::]",
                             "[::ffff:192.0.2.1]", "[1:2:3:4:5:6:1.2.3.4]"})
        EXPECT_TRUE(IsPlainHost(good)) << good;
}

TEST(ServerAddress, HostsThatCarryMoreOrAreNoHost) {
    // One byte over the 63 that DNS allows in a label.
    const std::string tooLongLabel(64, 'a');
    for (const std::string& bad : std::vector<std::string>{
             "", "imgserver:8080", "imgserver/x", "imgserver?userid=7&rec=1", "imgserver#top", "user@imgserver",
             "img server", "img\tserver", "img\"server", "img%2Eserver", ".imgserver", "imgserver.", "a..b",
             "img\\server", "ser\xc3\xa9", "256.1.1.1", "1.2.3", "1.2.3.4.5", "01.2.3.4", "2130706433", "1.2.3.",
             tooLongLabel + ".example", std::string(254, 'a'), "[", "[]", "[::1", "::1", "[::1]:80", "[:::]",
             "[1::2::3]", "[12345::]", "[1:2:3:4:5:6:7:8:9]", "[1:2:3:4:5:6:7]", "[fe80::1%25eth0]",
             "[::1.2.3]", "[:1::]", "[1:]", "[g::1]"})
        EXPECT_FALSE(IsPlainHost(bad)) << bad;
}

TEST(ServerAddress, RefusalNamesTheValueAtFault) {
    LaunchParams params;
    params.host = "imgserver";
    params.protocol = "https:";
    EXPECT_EQ(ServerRefusal(params), "");

    // One value is wrong at a time, so the message shows which of the two was refused.
    params.protocol = "http://10.0.0.5:8080/x?a=";
    EXPECT_EQ(ServerRefusal(params),
              "No se abre el enlace: el protocolo \"http://10.0.0.5:8080/x?a=\" del enlace no es http: ni "
              "https:. Los dictados quedan en el equipo.");

    params.protocol = "http:";
    params.host = "x --evil y";
    EXPECT_EQ(ServerRefusal(params),
              "No se abre el enlace: el servidor \"x --evil y\" del enlace no es un nombre de servidor ni una "
              "direccion IP. Los dictados quedan en el equipo.");
}

// The injected protocol of a real link: the link's parse gives it whole.
TEST(ServerAddress, InjectedProtocolFromALinkIsRefused) {
    // The value runs from the first "=" of its item to the next "&", so its own "?", "=" and
    // slashes stay in it.
    const LaunchParams params =
        ParseLaunchLink("vask://imgserver/open?userid=7&protocol=http://10.0.0.5:8080/x?a=&rec=1&uid=2");
    EXPECT_EQ(params.protocol, "http://10.0.0.5:8080/x?a=");
    EXPECT_NE(ServerRefusal(params), "");
}

}  // namespace
}  // namespace vask
