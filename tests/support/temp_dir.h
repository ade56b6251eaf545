#pragma once
// A fresh folder for one test's files, removed with everything in it (its
// own permissions restored first, for tests that take them away).
#include <filesystem>
#include <string>
#include <vector>

namespace vask::test {

class TempDir {
public:
    // A new folder in the system's temporary folder, or in `base`.
    TempDir();
    explicit TempDir(const std::filesystem::path& base);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Writes `bytes` into the file `name` of the folder; its full path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // Names of what the folder holds, sorted.
    std::vector<std::string> FileNames() const;

private:
    std::filesystem::path path_;
};

}  // namespace vask::test
