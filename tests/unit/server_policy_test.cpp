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
    };
    for (const auto& c : cases) {
        const ServerPolicy policy = PolicyFromAllowedServers(c.value, "where");
        EXPECT_EQ(policy.state, State::List) << c.value;
        EXPECT_EQ(policy.hosts, c.hosts) << c.value;
    }
}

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
    };
    for (const auto& c : cases) {
        const ServerPolicy policy = PolicyFromAllowedServers(c.value, "where");
        EXPECT_EQ(policy.state, State::Broken) << c.value;
        EXPECT_EQ(policy.problem, c.problem) << c.value;
    }
}

TEST(ServerPolicy, File) {
    const ServerPolicy policy = PolicyFromFile(
        "# Servers that vask:// links may name\n"
        "\n"
        "   # indented comment\r\n"
        "  allowedservers = pacs1 ; pacs2  \r\n",
        "/etc/vask/policy.conf");
    EXPECT_EQ(policy.state, State::List);
    EXPECT_EQ(policy.hosts, (std::vector<std::string>{"pacs1", "pacs2"}));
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
    EXPECT_EQ(PolicyRefusal(list, "pacs1"), "");
    EXPECT_EQ(PolicyRefusal(list, "PACS1"), "");
    EXPECT_EQ(PolicyRefusal(list, "10.1.2.3"), "");
    for (const char* other : {"pacs2", "pacs1.example.org", "pacs", "10.1.2.30", "", "pacs1 "})
        EXPECT_EQ(PolicyRefusal(list, other),
                  "El servidor \"" + std::string(other) +
                      "\" no esta entre los servidores permitidos por el administrador (/etc/vask/policy.conf). "
                      "No se abre el enlace.")
            << other;

    EXPECT_EQ(PolicyRefusal(ServerPolicy(), "anything"), "");
    EXPECT_EQ(PolicyRefusal(UnreadablePolicy("/etc/vask/policy.conf", "Permission denied"), "pacs1"),
              "La politica de servidores del administrador (/etc/vask/policy.conf) no se puede aplicar: no se puede "
              "leer (Permission denied). No se abre ningun enlace.");
}

}  // namespace
}  // namespace vask
