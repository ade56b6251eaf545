#include "php_upload_server.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "test_files.h"

#include "support/sockets.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/scoped_handle.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

#ifndef VASK_UPLOAD_SCRIPT
#error VASK_UPLOAD_SCRIPT must name tests/server/upload.php
#endif

namespace vask::test {
namespace fs = std::filesystem;

namespace {

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// What PHP's built-in server says of its start on standard error, which goes
// to its log: listening on the port it was given, or not. The port was free
// a moment before PHP's bind, and may be another test's server's by then:
// only PHP's own word says the server on that port is this test's.
enum class PhpStart { Unknown, Listening, PortTaken };
PhpStart PhpStartIn(const fs::path& log, int port) {
    std::ifstream in(log, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("(http://127.0.0.1:" + std::to_string(port) + ") started") != std::string::npos)
        return PhpStart::Listening;
    if (text.find("Failed to listen") != std::string::npos) return PhpStart::PortTaken;
    return PhpStart::Unknown;
}

#ifdef _WIN32
// Under Wine the Linux PHP is started as a Unix program through a shell that
// notes its process id, since Wine hands out no handle to such a process.
// The host's root is Wine's drive Z:.
const char* const kHostRoot = "Z:\\";

bool RunUnix(const std::string& commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::string command = commandLine;
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    const ScopedHandle processHandle(process.hProcess);
    const ScopedHandle threadHandle(process.hThread);
    return true;
}

struct StartedPhp {
    long pid;
    int port;
};

// Where the shell that started PHP looks for the word to stop it: a file
// the test writes, so that stopping starts no Unix program from Windows.
// Each such start forks the Wine process, and a fork may take a handle of
// the test's with it (the registry's cached HKEY_LOCAL_MACHINE, say).
std::string StopFile(long pid) { return "/tmp/vask-php-stop-" + std::to_string(pid); }
fs::path WindowsPath(const std::string& unixPath) { return fs::path(kHostRoot) / fs::path(unixPath).relative_path(); }

void StopShell(long pid) { std::ofstream(WindowsPath(StopFile(pid))) << "stop\n"; }

StartedPhp StartPhp(const std::string& unixStore) {
    const std::string pidFile = unixStore + ".pid";
    const fs::path windowsPidFile = WindowsPath(pidFile);
    const std::string logFile = unixStore + "/php-server.log";
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = FreeLoopbackPort();
        fs::remove(windowsPidFile);
        fs::remove(WindowsPath(logFile));
        // The shell stays as PHP's keeper: it ends PHP when the stop file
        // appears, or ends with it (and then signals nothing: PHP's number
        // may be another process's by then).
        const std::string script = "VASK_UPLOAD_STORE='" + unixStore + "' php -S 127.0.0.1:" + std::to_string(port) +
                                   " '" VASK_UPLOAD_SCRIPT "' </dev/null >/dev/null 2>'" + logFile + "' & php=$!; "
                                   "stop=/tmp/vask-php-stop-$php; rm -f $stop; echo $php > '" + pidFile + "'; "
                                   "while [ ! -e $stop ] && kill -0 $php 2>/dev/null; do sleep 0.05; done; "
                                   "[ -e $stop ] && kill -9 $php 2>/dev/null; rm -f $stop";
        if (!RunUnix("Z:\\bin\\sh -c \"" + script + "\"")) throw std::runtime_error("cannot start php under Wine");
        PhpStart start = PhpStart::Unknown;
        WaitFor([&] { return (start = PhpStartIn(WindowsPath(logFile), port)) != PhpStart::Unknown; },
                std::chrono::seconds(10));
        const bool up = start == PhpStart::Listening;
        WaitFor([&] { return fs::exists(windowsPidFile) && fs::file_size(windowsPidFile) > 0; },
                std::chrono::seconds(5));
        long pid = 0;
        std::ifstream(windowsPidFile) >> pid;
        fs::remove(windowsPidFile);
        if (up && pid > 0) return {pid, port};
        if (pid > 0) StopShell(pid);
    }
    throw std::runtime_error("php -S did not come up");
}

void StopPhp(long pid, int port) {
    StopShell(pid);
    WaitFor([&] { return !test::LoopbackAccepts(port); }, std::chrono::seconds(5));
    // The shell removes it as it ends; one it did not end in time must not
    // stop a later PHP that gets the same process number.
    std::error_code ignored;
    fs::remove(WindowsPath(StopFile(pid)), ignored);
}
#else
void StopProcess(pid_t pid) {
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
}

struct StartedPhp {
    long pid;
    int port;
};

// Starts PHP on a free port; the port may be taken between the test and
// PHP's bind, so a start that PHP does not report listening is tried again.
StartedPhp StartPhp(const std::string& store) {
    const std::string log = store + "/php-server.log";
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int port = FreeLoopbackPort();
        const std::string address = "127.0.0.1:" + std::to_string(port);
        std::vector<std::string> environment = {"VASK_UPLOAD_STORE=" + store};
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
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = 0;
        const int error = posix_spawnp(&pid, "php", &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) throw std::runtime_error("cannot start php");

        int status = 0;
        bool ended = false;
        PhpStart start = PhpStart::Unknown;
        WaitFor(
            [&] {
                ended = ended || waitpid(pid, &status, WNOHANG) == pid;
                start = PhpStartIn(log, port);
                return ended || start != PhpStart::Unknown;
            },
            std::chrono::seconds(10));
        if (start == PhpStart::Listening && !ended) return {pid, port};
        if (!ended) StopProcess(pid);
    }
    throw std::runtime_error("php -S did not come up");
}

void StopPhp(long pid, int) { StopProcess(static_cast<pid_t>(pid)); }
#endif

}  // namespace

bool PhpUploadServer::Available() {
#ifdef _WIN32
    return GetFileAttributesA("Z:\\usr\\bin\\php") != INVALID_FILE_ATTRIBUTES &&
           GetFileAttributesA("Z:\\bin\\sh") != INVALID_FILE_ATTRIBUTES;
#else
    return true;
#endif
}

// The store is a folder the Unix PHP and the test both reach: under Wine
// one in the host's /tmp, through drive Z:.
#ifdef _WIN32
PhpUploadServer::PhpUploadServer() : store_(fs::path(kHostRoot) / "tmp") {
    const std::string unixStore = "/tmp/" + store_.Path().filename().string();
#else
PhpUploadServer::PhpUploadServer() {
    const std::string unixStore = store_.Path().string();
#endif
    const StartedPhp started = StartPhp(unixStore);
    pid_ = started.pid;
    port_ = started.port;
    base_ = "http://127.0.0.1:" + std::to_string(port_);
}

PhpUploadServer::~PhpUploadServer() { StopPhp(pid_, port_); }

void PhpUploadServer::Control(int requestNumber, const std::string& action) {
    std::ofstream out(store_.Path() / "control", std::ios::app | std::ios::binary);
    out << requestNumber << ' ' << action << '\n';
}

void PhpUploadServer::EnableGzip() { std::ofstream(store_.Path() / "gzip").put('1'); }

std::vector<LoggedRequest> PhpUploadServer::Requests() const {
    std::vector<LoggedRequest> requests;
    if (!fs::exists(store_.Path() / "requests.log")) return requests;
    std::istringstream lines(ReadFileBytes(store_.Path() / "requests.log"));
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
    return fs::is_regular_file(store_.Path() / "users" / userid / fs::u8path(name));
}

std::string PhpUploadServer::Recording(const std::string& userid, const std::string& name) const {
    return ReadFileBytes(store_.Path() / "users" / userid / fs::u8path(name));
}

}  // namespace vask::test
