#pragma once
// Small helpers for the recordings of the upload tests: their bytes, and
// another program that writes to one (and, from support/files.h, a file's
// bytes read or written whole).
#include <cstddef>
#include <filesystem>
#include <string>

#include "support/files.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win32/scoped_handle.h"
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace vask::test {

// Bytes that differ from chunk to chunk and hold CR LF pairs, zero bytes and
// bytes above 127, so that a shifted, dropped or doubled chunk shows.
inline std::string RecordingBytes(std::size_t size, unsigned seed = 1) {
    std::string bytes(size, '\0');
    std::uint32_t state = 2463534242u ^ seed;
    for (std::size_t i = 0; i < size; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<char>(i % 997 == 0 ? '\r' : i % 997 == 1 ? '\n' : state & 0xFF);
    }
    return bytes;
}

// Another program that holds a file open for writing (on Windows sharing
// everything, as a recorder may) and appends to it.
class Writer {
public:
#ifdef _WIN32
    explicit Writer(const std::filesystem::path& path)
        : file_(CreateFileA(path.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr)) {}
    bool Open() const { return file_.valid(); }
    bool Append(const std::string& text) {
        SetFilePointer(file_.get(), 0, nullptr, FILE_END);
        DWORD written = 0;
        return WriteFile(file_.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
               written == text.size();
    }

private:
    ScopedHandle file_;
#else
    explicit Writer(const std::filesystem::path& path) : fd_(open(path.c_str(), O_WRONLY | O_APPEND)) {}
    ~Writer() {
        if (fd_ >= 0) close(fd_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    bool Open() const { return fd_ >= 0; }
    bool Append(const std::string& text) {
        return write(fd_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }

private:
    int fd_;
#endif
};

}  // namespace vask::test
