#include "upload/recording_owners.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "base/ascii.h"
#include "base/failure_texts.h"
#include "platform/private_folders.h"
#include "platform/recording_file.h"
#include "platform/system.h"
#include "upload/record_lines.h"

namespace vask {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "vask-owner 2";
// A recording noted as one user's, and one noted as neither's: two files,
// so that no note of the first kind ever undoes one of the second.
constexpr const char* kOwner = ".owner";
constexpr const char* kAmbiguous = ".ambiguous";
// Records being written or removed, left by a run that died meanwhile, go
// once nobody can still be at them.
constexpr const char* kWriting = ".new";
constexpr const char* kRemoving = ".gone-";
constexpr auto kLeftoverAge = std::chrono::minutes(10);

struct StoredRecord {
    std::string dictationFolder;
    OwnerRecord owner;
};

// A name no other run of this or another process makes.
std::string UniqueSuffix() {
    static const std::string process = [] {
        std::random_device random;
        return std::to_string(random()) + std::to_string(random());
    }();
    static std::atomic<unsigned> count{0};
    return process + "-" + std::to_string(count++);
}

std::optional<std::string> ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::optional<StoredRecord> Parsed(const std::string& text) {
    std::istringstream in(text);
    std::string header, lines[4];
    if (!std::getline(in, header) || header != kHeader) return std::nullopt;
    StoredRecord record;
    std::string* values[4] = {&record.dictationFolder, &record.owner.name, &record.owner.userId,
                              &record.owner.serverBase};
    for (int i = 0; i < 4; ++i)
        if (!std::getline(in, lines[i]) || !UnescapedLine(lines[i], *values[i])) return std::nullopt;
    return record;
}

// A rename over a record that a reader holds open fails on Windows for that
// moment: it is tried again a few times.
bool PutInPlace(const std::string& written, const std::string& path) {
    std::error_code error;
    for (int attempt = 0; attempt < 20; ++attempt) {
        fs::rename(written, path, error);
        if (!error) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Removes the record at path if it still reads as judged: taken away under
// a name of its own first, it is put back when a run noted it anew between
// the judgement and the removal (unless a newer record took its place).
void RemoveIfStill(const std::string& path, const std::string& judged) {
    const std::string removing = path + kRemoving + UniqueSuffix();
    std::error_code error;
    fs::rename(path, removing, error);
    if (error) return;
    if (ReadText(removing) != judged) fs::create_hard_link(removing, path, error);
    fs::remove(removing, error);
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool Leftover(const fs::directory_entry& entry) {
    std::error_code error;
    const auto written = entry.last_write_time(error);
    return !error && fs::file_time_type::clock::now() - written > kLeftoverAge;
}

}  // namespace

bool Noted(const std::optional<OwnerRecord>& record) { return record && !record->ambiguous; }

bool NotedFor(const std::optional<OwnerRecord>& record, const std::string& serverBase) {
    return Noted(record) && SameServer(record->serverBase, serverBase);
}

bool SameServer(const std::string& a, const std::string& b) { return EqualsIgnoringAsciiCase(a, b); }

RecordingOwners::RecordingOwners(std::string dictationFolder)
    : dictationFolder_(std::move(dictationFolder)), folder_(OwnersFolder()) {}

std::string RecordingOwners::PathOf(const RecordingStamp& stamp, const char* kind) const {
    return folder_ + PathSeparator() + stamp.key + kind;
}

void RecordingOwners::Note(const RecordingStamp& stamp, const OwnerRecord& owner,
                           const std::function<void()>& beforeInPlace) {
    // Written aside under a name of its own and renamed into place: a reader
    // never meets half a record, and two writers never share one.
    const std::string path = PathOf(stamp, owner.ambiguous ? kAmbiguous : kOwner);
    const std::string written = path + "." + UniqueSuffix() + kWriting;
    {
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        out << kHeader << '\n'
            << EscapedLine(dictationFolder_) << '\n'
            << EscapedLine(owner.name) << '\n'
            << EscapedLine(owner.userId) << '\n'
            << EscapedLine(owner.serverBase) << '\n';
        out.close();
        if (!out) {
            std::error_code ignored;
            fs::remove(written, ignored);
            throw FileError(FileAction::Write, written, FileProblem::RecordNotWritten);
        }
    }
    if (beforeInPlace) beforeInPlace();
    if (!PutInPlace(written, path)) {
        std::error_code ignored;
        fs::remove(written, ignored);
        throw FileError(FileAction::Write, path, FileProblem::RecordNotWritten);
    }
}

std::optional<OwnerRecord> RecordingOwners::Find(const RecordingStamp& stamp, const std::string& name) const {
    // Another file under the name, or the file under another name or in
    // another folder, is not the one noted.
    const auto noted = [&](const char* kind) -> std::optional<OwnerRecord> {
        const std::optional<std::string> text = ReadText(PathOf(stamp, kind));
        if (!text) return std::nullopt;
        const std::optional<StoredRecord> record = Parsed(*text);
        if (!record || record->dictationFolder != dictationFolder_ || record->owner.name != name) return std::nullopt;
        return record->owner;
    };
    if (stamp.key.empty()) return std::nullopt;
    if (std::optional<OwnerRecord> neither = noted(kAmbiguous)) {
        neither->ambiguous = true;
        return neither;
    }
    return noted(kOwner);
}

void RecordingOwners::Forget(const RecordingStamp& stamp) {
    DeleteFileAt(PathOf(stamp, kOwner));
    DeleteFileAt(PathOf(stamp, kAmbiguous));
}

void RecordingOwners::RemoveStale() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder_, error)) {
        if (!entry.is_regular_file(error)) continue;
        const std::string file = entry.path().filename().string();
        const std::string path = entry.path().string();
        if ((EndsWith(file, kWriting) || file.find(kRemoving) != std::string::npos) && Leftover(entry)) {
            fs::remove(path, error);
            continue;
        }
        const char* kind = EndsWith(file, kOwner) ? kOwner : EndsWith(file, kAmbiguous) ? kAmbiguous : nullptr;
        if (!kind) continue;
        const std::optional<std::string> text = ReadText(path);
        if (!text) continue;
        const std::optional<StoredRecord> record = Parsed(*text);
        if (record && record->dictationFolder != dictationFolder_) continue;  // another folder's run judges it
        if (record) {
            const std::string key = file.substr(0, file.size() - std::string(kind).size());
            const RecordingFacts facts =
                RecordingFile(dictationFolder_ + PathSeparator() + record->owner.name, WritersCheck::Skip).Facts();
            // A file the system would not open, or whose identity it can't
            // tell, can't be judged: its record stays.
            const bool judged = facts.kind == EntryKind::Gone || facts.kind == EntryKind::Other ||
                                facts.kind == EntryKind::Link || facts.kind == EntryKind::Fifo ||
                                (facts.kind == EntryKind::Regular && !facts.identity.empty());
            if (!judged || facts.identity == key) continue;
        }
        // Gone, another file under its name, or a record of an earlier version.
        RemoveIfStill(path, *text);
    }
}

}  // namespace vask
