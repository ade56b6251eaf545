// Sends one GET request for each address read from standard input, each with
// a client of its own as the upload makes them, all in this one process, and
// prints a line per request: "ok" and the reply's line that tells how the TLS
// session began (openssl s_server's "New, ..." or "Reused, ..."), or the
// client's error message. After the last one it prints how often the
// system's CA bundle was opened meanwhile.
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "http/tiehttp.h"

namespace {

const char* const kBundle = "/etc/ssl/certs/ca-certificates.crt";

std::string Outcome(const std::string& url) {
    vask::TIEHTTP client;
    client.SetRequestMethod("GET");
    client.SetTimeout(20);
    try {
        client.Execute(url);
    } catch (const vask::TIEHTTPError& error) {
        return error.what();
    }
    for (const std::string& line : client.ResponseLines()) {
        if (line.rfind("New, ", 0) == 0 || line.rfind("Reused, ", 0) == 0) return "ok " + line;
    }
    return "ok";
}

// Opens of the bundle seen by the watch so far.
int CountOpens(int watch) {
    int opens = 0;
    alignas(inotify_event) char events[4096];
    for (ssize_t size; (size = read(watch, events, sizeof events)) > 0;) {
        for (char* at = events; at < events + size;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->mask & IN_OPEN) ++opens;
            at += sizeof(inotify_event) + event->len;
        }
    }
    return opens;
}

}  // namespace

int main() {
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, kBundle, IN_OPEN) < 0) {
        std::perror("inotify on the CA bundle");
        return 2;
    }
    int opens = 0;
    for (std::string url; std::getline(std::cin, url);) {
        std::cout << Outcome(url) << std::endl;
        opens += CountOpens(watch);
    }
    std::cout << "CA bundle opened " << opens << " times" << std::endl;
    close(watch);
    return 0;
}
