#include "php_upload_server.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "test_files.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#ifndef VASK_UPLOAD_SCRIPT
#error VASK_UPLOAD_SCRIPT must name tests/server/upload.php
#endif

namespace vask::testing {
namespace fs = std::filesystem;

namespace {

const char* Env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

void EmptyFolder(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
}

#ifndef _WIN32
int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("no free loopback port");
    }
    close(fd);
    return ntohs(address.sin_port);
}

bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    return ok;
}

void StopProcess(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

// Starts PHP on a free port; the port may be taken between the test and
// PHP's bind, so a start that does not come up is tried again.
long StartPhp(const fs::path& store, std::string& base) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = FreeLoopbackPort();
        const std::string address = "127.0.0.1:" + std::to_string(port);
        std::vector<std::string> environment = {"VASK_UPLOAD_STORE=" + store.string()};
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("VASK_UPLOAD_", 0) != 0) environment.push_back(*e);
        std::vector<char*> envp;
        for (auto& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string php = "php", flag = "-S", script = VASK_UPLOAD_SCRIPT;
        char* argv[] = {php.data(), flag.data(), const_cast<char*>(address.c_str()), script.data(), nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int error = posix_spawnp(&pid, "php", &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) throw std::runtime_error("cannot start php");

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Accepts(port)) {
                base = "http://" + address;
                return pid;
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) break;  // it ended: port taken
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        StopProcess(pid);
    }
    throw std::runtime_error("php -S did not come up");
}
#endif

}  // namespace

bool PhpUploadServer::Available() {
#ifdef _WIN32
    return Env("VASK_TEST_PHP_URL") && Env("VASK_TEST_PHP_STORE");
#else
    return true;
#endif
}

PhpUploadServer::PhpUploadServer() {
    if (const char* url = Env("VASK_TEST_PHP_URL")) {
        const char* store = Env("VASK_TEST_PHP_STORE");
        if (!store) throw std::runtime_error("VASK_TEST_PHP_STORE is not set");
        base_ = url;
        store_ = store;
        EmptyFolder(store_);
        return;
    }
#ifdef _WIN32
    throw std::runtime_error("no PHP upload server: set VASK_TEST_PHP_URL and VASK_TEST_PHP_STORE");
#else
    std::random_device random;
    store_ = fs::temp_directory_path() / ("vask-php-store-" + std::to_string(random()) + std::to_string(random()));
    fs::create_directories(store_);
    ownStore_ = true;
    try {
        pid_ = StartPhp(store_, base_);
    } catch (...) {
        fs::remove_all(store_);
        throw;
    }
#endif
}

PhpUploadServer::~PhpUploadServer() {
#ifndef _WIN32
    if (pid_) StopProcess(static_cast<pid_t>(pid_));
#endif
    std::error_code ignored;
    if (ownStore_) fs::remove_all(store_, ignored);
}

void PhpUploadServer::Control(int requestNumber, const std::string& action) {
    std::ofstream out(store_ / "control", std::ios::app | std::ios::binary);
    out << requestNumber << ' ' << action << '\n';
}

void PhpUploadServer::EnableGzip() { std::ofstream(store_ / "gzip").put('1'); }

std::vector<LoggedRequest> PhpUploadServer::Requests() const {
    std::vector<LoggedRequest> requests;
    if (!fs::exists(store_ / "requests.log")) return requests;
    std::istringstream lines(ReadFileBytes(store_ / "requests.log"));
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        if (fields.size() != 6) throw std::runtime_error("bad log line: " + line);
        LoggedRequest r;
        r.number = std::stoi(fields[0]);
        r.cmd = fields[1];
        r.filename = fields[2];
        r.chunkSize = fields[3] == "-" ? -1 : std::stol(fields[3]);
        r.partFileName = fields[4];
        r.userid = fields[5];
        requests.push_back(r);
    }
    return requests;
}

bool PhpUploadServer::HasRecording(const std::string& userid, const std::string& name) const {
    return fs::is_regular_file(store_ / "users" / userid / name);
}

std::string PhpUploadServer::Recording(const std::string& userid, const std::string& name) const {
    return ReadFileBytes(store_ / "users" / userid / name);
}

std::vector<std::string> PhpUploadServer::PartialNames() const {
    std::vector<std::string> names;
    if (!fs::is_directory(store_ / "partial")) return names;
    for (const auto& entry : fs::directory_iterator(store_ / "partial")) names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace vask::testing
