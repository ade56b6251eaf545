// One GET request through the client, for tests that must run it in a
// setting of their own (another trust store): prints "error: " and the
// message, or "reply: " and the reply's lines joined by "|".
#include <cstdio>
#include <string>

#include "http/tiehttp.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: request_probe URL\n");
        return 2;
    }
    vask::TIEHTTP client;
    client.SetTimeout(20);
    try {
        client.Execute(argv[1]);
    } catch (const vask::TIEHTTPError& e) {
        std::printf("error: %s\n", e.what());
        return 0;
    }
    std::string joined;
    for (const std::string& line : client.ResponseLines()) joined += (joined.empty() ? "" : "|") + line;
    std::printf("reply: %s\n", joined.c_str());
    return 0;
}
