#include "upload/open_viewers.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "platform/folder_lock.h"
#include "platform/private_folders.h"
#include "platform/recording_file.h"
#include "platform/report_rules.h"
#include "platform/system.h"
#include "upload/record_lines.h"
#include "upload/recording_fate.h"

namespace vask {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "vask-viewer 1";

std::string ViewersFolder() {
    const std::string folder = OwnersFolder() + PathSeparator() + "viewers";
    std::error_code error;
    fs::create_directory(folder, error);
    if (error) throw FileError("Cannot create", folder, error.message());
    return folder;
}

std::string EntryFile(const std::string& entry) { return entry + PathSeparator() + "viewer"; }

bool ReadEntry(const std::string& entry, OpenViewer& viewer) {
    std::ifstream in(EntryFile(entry), std::ios::binary);
    std::string header, user, server, started;
    if (!std::getline(in, header) || header != kHeader || !std::getline(in, user) || !std::getline(in, server) ||
        !std::getline(in, started))
        return false;
    if (!UnescapedLine(user, viewer.userId) || !UnescapedLine(server, viewer.serverBase)) return false;
    try {
        viewer.started = std::stoll(started);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

ViewerEntry::ViewerEntry(const std::string& userId, const std::string& serverBase) {
    const std::string viewers = ViewersFolder();
    std::random_device random;
    for (int attempt = 0; folder_.empty(); ++attempt) {
        const std::string candidate = viewers + PathSeparator() + std::to_string(random()) + std::to_string(random());
        std::error_code error;
        if (fs::create_directory(candidate, error)) folder_ = candidate;
        if (error || attempt > 100) throw FileError("Cannot create", candidate, error.message());
    }
    // Held from the start: a run that finds the entry unlocked takes it for
    // the remains of a run that died.
    lock_ = std::make_unique<FolderLock>(folder_);
    if (!lock_->TryFor(std::chrono::milliseconds(0))) throw FileError("Cannot lock", folder_, "Another run holds it");
    // The entry's own time is the viewer's start, on the scale of the
    // recordings' modification times.
    const std::string file = EntryFile(folder_);
    { std::ofstream(file, std::ios::binary) << ""; }
    const auto stamp = OwnRecordingStamp(RecordingFile(file, WritersCheck::Skip).Facts());
    if (!stamp) throw FileError("Cannot create", file, "The entry of the open viewer was not made");
    viewer_ = OpenViewer{userId, serverBase, stamp->modified};
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << kHeader << '\n'
        << EscapedLine(userId) << '\n'
        << EscapedLine(serverBase) << '\n'
        << viewer_.started << '\n';
    out.close();
    if (!out) throw FileError("Cannot write", file, "The entry of the open viewer was not written");
}

ViewerEntry::~ViewerEntry() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::vector<OpenViewer> OtherOpenViewers(const std::string& except) {
    std::vector<OpenViewer> open;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(ViewersFolder(), error)) {
        const std::string folder = entry.path().string();
        if (folder == except || !entry.is_directory()) continue;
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
    if (error) throw FileError("Cannot read", ViewersFolder(), error.message());
    return open;
}

}  // namespace vask
