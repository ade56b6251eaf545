#pragma once
// A fresh folder of a test's own (a TempDir), made the current directory for
// the test's life; beside it a folder that stands for the account's runtime
// folder, so that the upload's chunk folder is the test's own too
// (ChunkFolder()).
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace vask::test {

class ScratchFolder {
public:
    ScratchFolder()
        : previous_(std::filesystem::current_path()), chunkBase_(kChunkBaseVariable, runtime_.Path().string()) {
        std::filesystem::current_path(folder_.Path());
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return folder_.Path(); }
    // Names of the files the folder holds, sorted.
    std::vector<std::string> FileNames() const { return folder_.FileNames(); }

    // The account's chunk folder, as the upload finds it during the test.
    std::filesystem::path ChunkFolder() const { return runtime_.Path() / "vask"; }
    // Names of the files the chunk folder holds, sorted.
    std::vector<std::string> ChunkFileNames() const {
        std::vector<std::string> names;
        std::error_code missing;
        for (const auto& entry : std::filesystem::directory_iterator(ChunkFolder(), missing))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path previous_;
    TempDir folder_;
    TempDir runtime_;
    ScopedEnvironment chunkBase_;
};

// The chunk file's name without folder: up to four hexadecimal digits and
// ".TMP". Wine's temporary-name call writes it in lower case; Windows and
// the Linux build in capitals.
inline std::regex ChunkFileNamePattern() {
#ifdef _WIN32
    return std::regex("[0-9A-F]{1,4}\\.TMP", std::regex::icase);
#else
    return std::regex("[0-9A-F]{1,4}\\.TMP");
#endif
}

}  // namespace vask::test
