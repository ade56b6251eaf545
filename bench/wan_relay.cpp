// A wide-area network on the loopback, for bench/run-wan-bench: a TCP relay
// that delays every byte by half the round trip in each direction, and makes
// each new connection pay one round trip, counted from the moment it accepts
// it, before the client's first byte goes on. A connection opened well ahead
// of its request has paid its round trip when the request comes, as over a
// real network.
//
//   vask_wan_relay RTT_MS BACKEND_PORT
//
// Listens on a free port of 127.0.0.1, prints it, and relays every connection
// to 127.0.0.1:BACKEND_PORT, which it connects to as soon as it has accepted
// the client. Ends when its standard input ends.
//
// One thread, ppoll with nanosecond time-outs: a relay whose own delays are
// off by a millisecond a hop would add several per HTTPS request.
// Left out: bandwidth limits, loss, delayed acknowledgements, and slow
// start's restart after an idle time.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <list>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Item {
    Clock::time_point due;
    std::string data;  // empty: the end of the sender's data
};

// One direction of one connection: bytes read from `from`, written to `to`
// when due.
struct Direction {
    int from = -1;
    int to = -1;
    Clock::time_point notBefore;
    // Slow start: the window, the start of the flight being sent and the
    // bytes it holds so far.
    std::size_t window = 0;
    Clock::time_point flightStart;
    std::size_t inFlight = 0;
    bool readDone = false;   // the end was read
    bool writeDone = false;  // the end was passed on
    std::deque<Item> items;
    std::size_t written = 0;  // of the first item
};

struct Connection {
    Direction up;    // client to server
    Direction down;  // server to client
    bool broken = false;
    bool Done() const { return broken || (up.writeDone && down.writeDone); }
};

constexpr std::size_t kSegment = 1448;
constexpr std::size_t kInitialWindow = 10 * kSegment;

Clock::duration halfTrip;
Clock::duration roundTrip;
bool slowStart = false;

void SetNoDelay(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Queues bytes that the sender has ready at `ready`: each arrives half a
// round trip after the flight that carries it leaves. Without slow start
// they all leave at once.
void Queue(Direction& d, Clock::time_point ready, const char* data, std::size_t size) {
    if (!slowStart) {
        d.items.push_back({ready + halfTrip, std::string(data, size)});
        return;
    }
    while (size > 0) {
        // The acknowledgements of the flight before are back: a full flight
        // doubles the window, and the next flight starts now.
        if (d.window == 0) {
            d.window = kInitialWindow;
            d.flightStart = ready;
            d.inFlight = 0;
        } else if (ready - d.flightStart >= roundTrip) {
            if (d.inFlight >= d.window) d.window *= 2;
            d.flightStart = ready;
            d.inFlight = 0;
        }
        if (d.inFlight >= d.window) {
            ready = d.flightStart + roundTrip;
            continue;
        }
        const std::size_t part = std::min(size, d.window - d.inFlight);
        d.items.push_back({ready + halfTrip, std::string(data, part)});
        d.inFlight += part;
        data += part;
        size -= part;
    }
}

// Reads what there is; false when the connection broke.
bool ReadSome(Direction& d) {
    char block[65536];
    const ssize_t n = read(d.from, block, sizeof block);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    const Clock::time_point ready = std::max(Clock::now(), d.notBefore);
    if (n <= 0) {
        // The end follows the last of the data.
        Clock::time_point due = ready + halfTrip;
        if (!d.items.empty()) due = std::max(due, d.items.back().due);
        d.readDone = true;
        d.items.push_back({due, {}});
        return n == 0;
    }
    Queue(d, ready, block, static_cast<std::size_t>(n));
    return true;
}

// Writes what is due; false when the connection broke.
bool WriteDue(Direction& d, Clock::time_point now) {
    while (!d.items.empty() && d.items.front().due <= now) {
        Item& item = d.items.front();
        if (item.data.empty()) {
            shutdown(d.to, SHUT_WR);
            d.writeDone = true;
            d.items.pop_front();
            return true;
        }
        const ssize_t n = send(d.to, item.data.data() + d.written, item.data.size() - d.written, MSG_NOSIGNAL);
        if (n < 0) return errno == EAGAIN || errno == EINTR;
        d.written += static_cast<std::size_t>(n);
        if (d.written < item.data.size()) return true;
        d.written = 0;
        d.items.pop_front();
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--slow-start") {
        slowStart = true;
        --argc;
        ++argv;
    }
    if (argc != 3) {
        std::fputs("usage: vask_wan_relay [--slow-start] RTT_MS BACKEND_PORT\n", stderr);
        return 2;
    }
    halfTrip = std::chrono::microseconds(std::atol(argv[1]) * 500);
    roundTrip = 2 * halfTrip;
    const sockaddr_in backend = Loopback(std::atoi(argv[2]));

    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 128) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        std::perror("vask_wan_relay: listen");
        return 1;
    }
    SetNonBlocking(listener);
    std::printf("%d\n", ntohs(address.sin_port));
    std::fflush(stdout);

    std::list<Connection> connections;
    std::vector<pollfd> polled;
    std::vector<Direction*> readers;
    for (;;) {
        const Clock::time_point now = Clock::now();
        for (auto c = connections.begin(); c != connections.end();) {
            if (!WriteDue(c->up, now) || !WriteDue(c->down, now)) c->broken = true;
            if (c->Done()) {
                close(c->up.from);
                close(c->up.to);
                c = connections.erase(c);
            } else {
                ++c;
            }
        }

        polled.assign({{0, POLLIN, 0}, {listener, POLLIN, 0}});
        readers.clear();
        Clock::time_point next = Clock::time_point::max();
        for (Connection& c : connections) {
            for (Direction* d : {&c.up, &c.down}) {
                if (!d->readDone) {
                    polled.push_back({d->from, POLLIN, 0});
                    readers.push_back(d);
                }
                if (!d->items.empty()) {
                    if (d->items.front().due <= now) {
                        polled.push_back({d->to, POLLOUT, 0});  // a write that would block
                        readers.push_back(nullptr);
                    } else {
                        next = std::min(next, d->items.front().due);
                    }
                }
            }
        }
        timespec wait{};
        timespec* timeout = nullptr;
        if (next != Clock::time_point::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(next - Clock::now());
            const long long ns = std::max<long long>(left.count(), 0);
            wait.tv_sec = static_cast<time_t>(ns / 1000000000);
            wait.tv_nsec = static_cast<long>(ns % 1000000000);
            timeout = &wait;
        }
        if (ppoll(polled.data(), polled.size(), timeout, nullptr) < 0 && errno != EINTR) {
            std::perror("vask_wan_relay: ppoll");
            return 1;
        }
        if (polled[0].revents) {
            char ignored[256];
            if (read(0, ignored, sizeof ignored) <= 0) return 0;
        }
        if (polled[1].revents & POLLIN) {
            for (int client; (client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
                const Clock::time_point accepted = Clock::now();
                const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (server < 0 || connect(server, reinterpret_cast<const sockaddr*>(&backend), sizeof backend) != 0) {
                    if (server >= 0) close(server);
                    close(client);
                    continue;
                }
                SetNonBlocking(server);
                SetNoDelay(client);
                SetNoDelay(server);
                Connection& c = connections.emplace_back();
                c.up.from = c.down.to = client;
                c.up.to = c.down.from = server;
                c.up.notBefore = accepted + roundTrip;
                c.down.notBefore = accepted;
            }
        }
        for (std::size_t i = 2; i < polled.size(); ++i) {
            Direction* d = readers[i - 2];
            if (d && (polled[i].revents & (POLLIN | POLLHUP | POLLERR)) && !ReadSome(*d)) {
                for (Connection& c : connections) {
                    if (&c.up == d || &c.down == d) c.broken = true;
                }
            }
        }
    }
}
