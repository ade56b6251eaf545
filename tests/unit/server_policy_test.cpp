/*
 * Checks how an administrator's list of allowed servers is read, from a bare value or from the
 * text of a file, and how the resulting policy rules on links and on redirects. Text and origin go
 * in as strings, so no test here reads a real policy file, and the origin comes back inside the
 * refusal messages. Input that cannot be understood must give a Broken policy with a stated
 * problem, not a shorter list. For the refusal functions an empty string means allowed, and any
 * other result is compared word for word.
 */
#include <gtest/gtest.h>

#include "app/server_policy.h"

namespace vask {
namespace {

using State = ServerPolicy::State;

TEST(ServerPolicy, ListOfHosts) {
    const struct {
        const char* value;
        std::vector<std::string> hosts;
    } cases[] = {
        {"pacs1", {"pacs1"}},
        {"pacs1;pacs2.example.org", {"pacs1", "pacs2.example.org"}},
        {"  pacs1 ;\t10.1.2.3 ; [::1]  ", {"pacs1", "10.1.2.3", "[::1]"}},
        {";pacs1;;pacs2;", {"pacs1", "pacs2"}},
        {"https://pacs1; HTTPS://[::1];pacs2", {"https://pacs1", "HTTPS://[::1]", "pacs2"}},
    };
    for (const auto& c : cases) {
        const ServerPolicy policy = PolicyFromAllowedServers(c.value, "where");
        EXPECT_EQ(policy.state, State::List) << c.value;
        EXPECT_EQ(policy.hosts, c.hosts) << c.value;
    }
}

// One bad entry spoils the whole value: "pacs1;pacs2:8080" yields Broken although pacs1 alone is
// good, so a typing error does not leave part of the list in force. A comma separates nothing,
// which makes "pacs1, pacs2" a single entry with a blank inside.
TEST(ServerPolicy, ValueThatCannotBeUnderstoodAllowsNone) {
    const struct {
        const char* value;
        const char* problem;
    } cases[] = {
        {"", "AllowedServers no nombra ningun servidor"},
        {" ; ;", "AllowedServers no nombra ningun servidor"},
        {"pacs1;pacs2:8080", "\"pacs2:8080\" no es un nombre de servidor ni una direccion IP"},
        {"http://pacs1", "\"http://pacs1\" no es un nombre de servidor ni una direccion IP"},
        {"pacs1, pacs2", "\"pacs1, pacs2\" no es un nombre de servidor ni una direccion IP"},
        // https:// takes a plain host alone: no path, port or trailing slash.
        {"https://pacs1/", "\"https://pacs1/\" no es un nombre de servidor ni una direccion IP"},
        {"https://pacs1:8443", "\"https://pacs1:8443\" no es un nombre de servidor ni una direccion IP"},
        {"https://pacs1/vask", "\"https://pacs1/vask\" no es un nombre de servidor ni una direccion IP"},
        {"https://", "\"https://\" no es un nombre de servidor ni una direccion IP"},
        {"ftp://pacs1", "\"ftp://pacs1\" no es un nombre de servidor ni una direccion IP"},
        {"https:pacs1", "\"https:pacs1\" no es un nombre de servidor ni una direccion IP"},
    };
    for (const auto& c : cases) {
        const ServerPolicy policy = PolicyFromAllowedServers(c.value, "where");
        EXPECT_EQ(policy.state, State::Broken) << c.value;
        EXPECT_EQ(policy.problem, c.problem) << c.value;
    }
}

// The key matches in any case, and blanks around key and value are dropped. So is the carriage
// return of a CR LF line end, which would otherwise end up in the last host's name.
TEST(ServerPolicy, File) {
    const ServerPolicy policy = PolicyFromFile(
        "# Servers that vask:// links may name\n"
        "\n"
        "   # indented comment\r\n"
        "  allowedservers = pacs1 ; pacs2  \r\n",
        "/etc/vask/policy.conf");
    EXPECT_EQ(policy.state, State::List);
    EXPECT_EQ(policy.hosts, (std::vector<std::string>{"pacs1", "pacs2"}));
    // The last line counts even without a line end.
    EXPECT_EQ(PolicyFromFile("AllowedServers=pacs1", "p").hosts, std::vector<std::string>{"pacs1"});
}

TEST(ServerPolicy, FileThatCannotBeUnderstoodAllowsNone) {
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"", "no tiene ninguna linea AllowedServers="},
        {"# AllowedServers=pacs1\n\n", "no tiene ninguna linea AllowedServers="},
        {"AllowedServer=pacs1\n", "la linea 1 no es un comentario ni una linea AllowedServers="},
        {"# x\nAllowedServers pacs1\n", "la linea 2 no es un comentario ni una linea AllowedServers="},
        {"AllowedServers=pacs1\nAllowedServers=pacs2\n", "la linea 2 repite AllowedServers"},
        {"AllowedServers=\n", "AllowedServers no nombra ningun servidor"},
        {"AllowedServers=pacs1 # main\n", "\"pacs1 # main\" no es un nombre de servidor ni una direccion IP"},
    };
    for (const auto& c : cases) {
        const ServerPolicy policy = PolicyFromFile(c.text, "p");
        EXPECT_EQ(policy.state, State::Broken) << c.text;
        EXPECT_EQ(policy.problem, c.problem) << c.text;
    }
}

TEST(ServerPolicy, Refusal) {
    const ServerPolicy list = PolicyFromAllowedServers("pacs1;10.1.2.3", "/etc/vask/policy.conf");
    // Protocols carry their colon here, and a plain entry admits both of them.
    for (const char* protocol : {"http:", "https:", "HTTPS:"}) {
        EXPECT_EQ(PolicyRefusal(list, protocol, "pacs1"), "");
        EXPECT_EQ(PolicyRefusal(list, protocol, "PACS1"), "");
        EXPECT_EQ(PolicyRefusal(list, protocol, "10.1.2.3"), "");
    }
    for (const char* other : {"pacs2", "pacs1.example.org", "pacs", "10.1.2.30", "", "pacs1 ", "pacs1."})
        EXPECT_EQ(PolicyRefusal(list, "https:", other),
                  "El servidor \"" + std::string(other) +
                      "\" no esta entre los servidores permitidos por el administrador (/etc/vask/policy.conf). "
                      "No se abre el enlace.")
            << other;

    // A default policy refuses nothing, while one that could not be read refuses every link;
    // mixing up the two would open what the administrator meant to close.
    EXPECT_EQ(PolicyRefusal(ServerPolicy(), "http:", "anything"), "");
    EXPECT_EQ(PolicyRefusal(UnreadablePolicy("/etc/vask/policy.conf", "Permission denied"), "https:", "pacs1"),
              "La politica de servidores del administrador (/etc/vask/policy.conf) no se puede aplicar: no se puede "
              "leer (Permission denied). No se abre ningun enlace.");
}

TEST(ServerPolicy, HttpsEntriesAllowTlsOnly) {
    const ServerPolicy list = PolicyFromAllowedServers("Https://pacs1; pacs2; https://pacs2", "HKLM");
    EXPECT_EQ(PolicyRefusal(list, "https:", "pacs1"), "");
    EXPECT_EQ(PolicyRefusal(list, "HTTPS:", "PACS1"), "");
    // The message repeats the protocol as the link spelled it, capitals included.
    EXPECT_EQ(PolicyRefusal(list, "Http:", "pacs1"),
              "El administrador solo permite el servidor \"pacs1\" por https: (HKLM), y el enlace pide el protocolo "
              "\"Http:\". No se abre el enlace.");
    // A plain entry beside an https:// one still allows both.
    EXPECT_EQ(PolicyRefusal(list, "http:", "pacs2"), "");
    // CheckPolicy takes the scheme without its colon and gives the bare verdict, which keeps a
    // listed host asked for over http apart from a host that is not listed.
    EXPECT_EQ(CheckPolicy(list, "http", "pacs1"), PolicyVerdict::HttpsOnly);
    EXPECT_EQ(CheckPolicy(list, "https", "pacs3"), PolicyVerdict::NotListed);
}

// A redirect is held to the port its scheme implies, 80 for http and 443 for https, so http on 443
// is refused as well as http on 8080. The host's form is judged before the list: "pacs1." is
// reported as no plain name, where PolicyRefusal calls it not listed.
TEST(ServerPolicy, RedirectTargets) {
    const ServerPolicy list = PolicyFromAllowedServers("pacs1; https://pacs2; [::1]", "/etc/vask/policy.conf");
    const struct {
        const char* scheme;
        const char* host;
        int port;
        const char* reason;
    } cases[] = {
        {"http", "pacs1", 80, ""},
        {"https", "PACS1", 443, ""},
        {"https", "pacs2", 443, ""},
        {"https", "::1", 443, ""},  // an address gives an IPv6 host without its brackets
        {"http", "pacs2", 80, "the administrator allows it over https only (/etc/vask/policy.conf)"},
        {"https", "pacs3", 443, "it is not among the servers the administrator allows (/etc/vask/policy.conf)"},
        {"https", "pacs1.", 443, "it is not a plain host name or address"},
        {"https", "a b", 443, "it is not a plain host name or address"},
        // Links carry no port and the list names none: a listed host on
        // another port is refused, and one not listed is named as that.
        {"http", "pacs1", 8080,
         "the administrator allows it on port 80 only, and the redirect leads to port 8080 (/etc/vask/policy.conf)"},
        {"https", "pacs2", 80,
         "the administrator allows it on port 443 only, and the redirect leads to port 80 (/etc/vask/policy.conf)"},
        {"http", "pacs1", 443,
         "the administrator allows it on port 80 only, and the redirect leads to port 443 (/etc/vask/policy.conf)"},
        {"https", "pacs3", 8443, "it is not among the servers the administrator allows (/etc/vask/policy.conf)"},
    };
    for (const auto& c : cases) EXPECT_EQ(RedirectRefusal(list, c.scheme, c.host, c.port), c.reason) << c.host;
    // Without a policy every plain host may be reached, on any port.
    EXPECT_EQ(RedirectRefusal(ServerPolicy(), "http", "elsewhere.example", 80), "");
    EXPECT_EQ(RedirectRefusal(ServerPolicy(), "http", "elsewhere.example", 8080), "");
    // The form of the host is checked even when no policy is set.
    EXPECT_EQ(RedirectRefusal(ServerPolicy(), "http", "elsewhere.example/x", 80),
              "it is not a plain host name or address");
}

}  // namespace
}  // namespace vask
