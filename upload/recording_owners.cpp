#include "upload/recording_owners.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/report_rules.h"
#include "platform/system.h"

namespace vask {
namespace {

constexpr const char* kHeader = "vask-owner 1";

// One value a line: a `userid` comes from a link and may hold anything.
std::string Escaped(const std::string& value) {
    std::string out;
    for (const char c : value) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 33 || byte == 127 || c == '%') {
            char code[4];
            std::snprintf(code, sizeof code, "%%%02X", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

bool Unescaped(const std::string& value, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            out += value[i];
            continue;
        }
        if (i + 2 >= value.size()) return false;
        unsigned byte = 0;
        if (std::sscanf(value.substr(i + 1, 2).c_str(), "%2X", &byte) != 1) return false;
        out += static_cast<char>(byte);
        i += 2;
    }
    return true;
}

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
            << Escaped(owner.name) << '\n'
            << Escaped(owner.userId) << '\n'
            << Escaped(owner.serverBase) << '\n';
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
        if (!std::getline(in, lines[i]) || !Unescaped(lines[i], *values[i])) return std::nullopt;
    // Another file that took the identity of a gone recording is not its.
    if (owner.name != name) return std::nullopt;
    return owner;
}

void RecordingOwners::Forget(const RecordingStamp& stamp) { DeleteFileAt(PathOf(stamp)); }

}  // namespace vask
