#include "upload/open_viewers.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "base/failure_texts.h"
#include "platform/folder_lock.h"
#include "platform/private_folders.h"
#include "platform/recording_file.h"
#include "platform/system.h"
#include "upload/record_lines.h"
#include "upload/recording_fate.h"

namespace vask {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "vask-viewer 1";
// The name of an entry being made: no run takes it for an open viewer, and
// only one left so long that its run must have died is removed.
constexpr const char* kMaking = ".making-";
constexpr auto kAbandonedAfter = std::chrono::minutes(10);

std::string ViewersFolder() {
    const std::string folder = OwnersFolder() + PathSeparator() + "viewers";
    std::error_code error;
    fs::create_directory(folder, error);
    if (error) throw FileError(FileAction::Create, folder, error.message());
    return folder;
}

std::string EntryFile(const std::string& entry) { return entry + PathSeparator() + "viewer"; }

// On false, `viewer` may be partly filled, so the caller must drop it.
bool ReadEntry(const std::string& entry, OpenViewer& viewer) {
    std::ifstream in(EntryFile(entry), std::ios::binary);
    std::string header, user, server, started;
    if (!std::getline(in, header) || header != kHeader || !std::getline(in, user) || !std::getline(in, server) ||
        !std::getline(in, started))
        return false;
    // A user "a b" is stored as "a%20b" and restored here; since line breaks are escaped too, a
    // value can't spill into the next line.
    if (!UnescapedLine(user, viewer.userId) || !UnescapedLine(server, viewer.serverBase)) return false;
    try {
        viewer.started = std::stoll(started);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// An entry still being made long after it was begun belongs to a run that
// died meanwhile; younger ones are not even looked at, so that their own
// run's lock is never kept from them.
void RemoveIfAbandoned(const fs::directory_entry& entry) {
    std::error_code error;
    const auto begun = entry.last_write_time(error);
    if (error || fs::file_time_type::clock::now() - begun < kAbandonedAfter) return;
    try {
        FolderLock lock(entry.path().string());
        if (lock.TryFor(std::chrono::milliseconds(0))) fs::remove_all(entry.path(), error);
    } catch (const std::runtime_error&) {
        // removed by its run meanwhile
    }
}

// The modification time of a file made now: the time on the recordings' scale.
std::int64_t StampOfNewFile(const std::string& file) {
    { std::ofstream(file, std::ios::binary | std::ios::trunc) << ""; }
    const auto stamp = OwnRecordingStamp(RecordingFile(file, WritersCheck::Skip).Facts());
    if (!stamp) throw FileError(FileAction::Create, file, FileProblem::ViewerEntryNotMade);
    return stamp->modified;
}

}  // namespace

ViewerEntry::ViewerEntry(const std::string& userId, const std::string& serverBase,
                         const std::function<void()>& beforeLocked) {
    const std::string viewers = ViewersFolder();
    std::random_device random;
    std::string unique, making;
    for (int attempt = 0; making.empty(); ++attempt) {
        unique = std::to_string(random()) + std::to_string(random());
        const std::string candidate = viewers + PathSeparator() + kMaking + unique;
        std::error_code error;
        if (fs::create_directory(candidate, error)) making = candidate;
        if (error || attempt > 100) throw FileError(FileAction::Create, candidate, error.message());
    }
    try {
        Enter(making, viewers + PathSeparator() + unique, userId, serverBase, beforeLocked);
    } catch (const std::exception&) {
        lock_.reset();
        std::error_code ignored;
        fs::remove_all(making, ignored);
        throw;
    }
}

void ViewerEntry::Enter(const std::string& making, const std::string& named, const std::string& userId,
                        const std::string& serverBase, const std::function<void()>& beforeLocked) {
    // Locked, written, and only then given its own name: a run that finds
    // an entry unlocked takes it for the remains of a run that died.
    if (beforeLocked) beforeLocked();
    lock_ = std::make_unique<FolderLock>(making);
    if (!lock_->TryFor(std::chrono::milliseconds(0))) throw FileError(FileAction::Lock, making, FileProblem::AnotherRunHoldsIt);
    // The entry's own time is the viewer's start, on the scale of the
    // recordings' modification times.
    const std::string file = EntryFile(making);
    viewer_ = OpenViewer{userId, serverBase, StampOfNewFile(file)};
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << kHeader << '\n'
            << EscapedLine(userId) << '\n'
            << EscapedLine(serverBase) << '\n'
            << viewer_.started << '\n';
        out.close();
        if (!out) throw FileError(FileAction::Write, file, FileProblem::ViewerEntryNotWritten);
    }
    // The lock is the folder's own (its inode, or its file ID), which the
    // rename keeps.
    std::error_code error;
    fs::rename(making, named, error);
    if (error) throw FileError(FileAction::Create, named, error.message());
    folder_ = named;
}

std::int64_t ViewerEntry::Now() const { return StampOfNewFile(folder_ + PathSeparator() + "now"); }

ViewerEntry::~ViewerEntry() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

std::vector<OpenViewer> OtherOpenViewers(const std::string& except) {
    std::vector<OpenViewer> open;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(ViewersFolder(), error)) {
        const std::string folder = entry.path().string();
        if (folder == except || !entry.is_directory()) continue;
        if (entry.path().filename().string().rfind(kMaking, 0) == 0) {
            RemoveIfAbandoned(entry);
            continue;
        }
        std::unique_ptr<FolderLock> lock;
        try {
            lock = std::make_unique<FolderLock>(folder);
        } catch (const std::runtime_error&) {
            continue;  // removed by its run meanwhile
        }
        if (lock->TryFor(std::chrono::milliseconds(0))) {
            // Its run ended without removing it.
            std::error_code ignored;
            fs::remove_all(folder, ignored);
            continue;
        }
        OpenViewer viewer;
        // An entry being written right now has its viewer not started yet.
        if (ReadEntry(folder, viewer)) open.push_back(viewer);
    }
    if (error) throw FileError(FileAction::Read, ViewersFolder(), error.message());
    return open;
}

}  // namespace vask
