#include "upload/recording_owners.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/private_folders.h"
#include "platform/report_rules.h"
#include "platform/system.h"
#include "upload/record_lines.h"

namespace vask {
namespace {

constexpr const char* kHeader = "vask-owner 1";

}  // namespace

RecordingOwners::RecordingOwners() : folder_(OwnersFolder()) {}

std::string RecordingOwners::PathOf(const RecordingStamp& stamp) const {
    return folder_ + PathSeparator() + stamp.key + ".owner";
}

void RecordingOwners::Note(const RecordingStamp& stamp, const OwnerRecord& owner) {
    // Written aside and renamed into place: a reader never meets half a record.
    const std::string path = PathOf(stamp);
    const std::string written = path + ".new";
    {
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        out << kHeader << '\n'
            << EscapedLine(owner.name) << '\n'
            << EscapedLine(owner.userId) << '\n'
            << EscapedLine(owner.serverBase) << '\n'
            << (owner.ambiguous ? "ambiguous" : "one") << '\n';
        out.close();
        if (!out) throw FileError("Cannot write", written, "The record of a recording's owner was not written");
    }
    std::error_code error;
    std::filesystem::rename(written, path, error);
    if (error) {
        std::filesystem::remove(written, error);
        throw FileError("Cannot write", path, "The record of a recording's owner was not written");
    }
}

std::optional<OwnerRecord> RecordingOwners::Find(const RecordingStamp& stamp, const std::string& name) const {
    std::ifstream in(PathOf(stamp), std::ios::binary);
    if (!in) return std::nullopt;
    std::string header, lines[3];
    if (!std::getline(in, header) || header != kHeader) return std::nullopt;
    OwnerRecord owner;
    std::string* values[3] = {&owner.name, &owner.userId, &owner.serverBase};
    for (int i = 0; i < 3; ++i)
        if (!std::getline(in, lines[i]) || !UnescapedLine(lines[i], *values[i])) return std::nullopt;
    std::string count;
    if (!std::getline(in, count) || (count != "one" && count != "ambiguous")) return std::nullopt;
    owner.ambiguous = count == "ambiguous";
    // Another file that took the identity of a gone recording is not its.
    if (owner.name != name) return std::nullopt;
    return owner;
}

void RecordingOwners::Forget(const RecordingStamp& stamp) { DeleteFileAt(PathOf(stamp)); }

}  // namespace vask
