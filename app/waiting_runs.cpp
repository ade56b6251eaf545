#include "app/waiting_runs.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>

#include "base/ascii.h"
#include "base/failure_texts.h"
#include "platform/folder_lock.h"
#include "platform/private_folders.h"
#include "platform/system.h"
#include "upload/record_lines.h"

namespace vask {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "vask-waiting 1";

std::string WaitingFolder() { return OwnersFolder() + PathSeparator() + "waiting"; }

// A server's folder is named by a hash of its address, which may hold any
// byte a link gives, in the letter case that SameServer disregards; it
// stays, so that every run locks the same folder.
std::string ServerFolder(const std::string& serverBase) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : LowerAscii(serverBase)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return WaitingFolder() + PathSeparator() + name;
}

std::string StateFile(const std::string& folder) { return folder + PathSeparator() + "run"; }

bool ReadState(const std::string& folder, WaitingRun& run) {
    std::ifstream in(StateFile(folder), std::ios::binary);
    std::string header, server, user, next, count;
    if (!std::getline(in, header) || header != kHeader || !std::getline(in, server) || !std::getline(in, user) ||
        !std::getline(in, next) || !std::getline(in, count))
        return false;
    if (!UnescapedLine(server, run.serverBase) || !UnescapedLine(user, run.userId)) return false;
    try {
        run.nextAttempt = std::stoll(next);
        const long long recordings = std::stoll(count);
        for (long long i = 0; i < recordings; ++i) {
            std::string name, why;
            WaitingRecording recording;
            if (!std::getline(in, name) || !std::getline(in, why) || !UnescapedLine(name, recording.name) ||
                !UnescapedLine(why, recording.why))
                return false;
            run.recordings.push_back(recording);
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// The entries this process holds: the system's lock may let the thread
// that holds it take it again (a Windows mutex does).
std::mutex takenMutex;
std::set<std::string> taken;

}  // namespace

WaitingRunEntry::WaitingRunEntry(std::string folder, std::unique_ptr<FolderLock> lock)
    : folder_(std::move(folder)), lock_(std::move(lock)) {}

std::unique_ptr<WaitingRunEntry> WaitingRunEntry::Take(const std::string& serverBase) {
    const std::string folder = ServerFolder(serverBase);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) throw FileError(FileAction::Create, folder, error.message());
    const std::lock_guard<std::mutex> guard(takenMutex);
    if (taken.count(folder) != 0) return nullptr;
    auto lock = std::make_unique<FolderLock>(folder);
    if (!lock->TryFor(std::chrono::milliseconds(0))) return nullptr;
    std::unique_ptr<WaitingRunEntry> entry(new WaitingRunEntry(folder, std::move(lock)));
    taken.insert(folder);
    // What a run that died left there is no run's any more.
    entry->Clear();
    return entry;
}

WaitingRunEntry::~WaitingRunEntry() {
    Clear();
    const std::lock_guard<std::mutex> guard(takenMutex);
    taken.erase(folder_);
}

void WaitingRunEntry::Write(const WaitingRun& run) {
    const std::string file = StateFile(folder_);
    const std::string written = file + ".new";
    {
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        out << kHeader << '\n'
            << EscapedLine(run.serverBase) << '\n'
            << EscapedLine(run.userId) << '\n'
            << run.nextAttempt << '\n'
            << run.recordings.size() << '\n';
        for (const WaitingRecording& recording : run.recordings)
            out << EscapedLine(recording.name) << '\n' << EscapedLine(recording.why) << '\n';
        out.close();
        if (!out) return;
    }
    std::error_code error;
    fs::rename(written, file, error);
    if (error) fs::remove(written, error);
}

void WaitingRunEntry::Clear() {
    std::error_code ignored;
    fs::remove(StateFile(folder_), ignored);
    fs::remove(StateFile(folder_) + ".new", ignored);
}

std::vector<WaitingRun> WaitingRuns() {
    std::vector<WaitingRun> runs;
    std::error_code error;
    const std::string waiting = WaitingFolder();
    if (!fs::is_directory(waiting, error)) return runs;  // no run ever waited
    for (const auto& entry : fs::directory_iterator(waiting, error)) {
        const std::string folder = entry.path().string();
        if (!entry.is_directory()) continue;
        WaitingRun run;
        if (!ReadState(folder, run)) continue;
        // Only a run that holds its folder waits; a killed run's remains
        // are passed over (and removed by the next run for that server).
        bool ours = false;
        {
            const std::lock_guard<std::mutex> guard(takenMutex);
            ours = taken.count(folder) != 0;
        }
        FolderLock lock(folder);
        if (!ours && lock.TryFor(std::chrono::milliseconds(0))) continue;
        runs.push_back(run);
    }
    if (error) throw FileError(FileAction::Read, waiting, error.message());
    return runs;
}

}  // namespace vask
