#pragma once
// A fresh folder of a test's own, made the current directory for the test's
// life, and removed afterwards; beside it a folder that stands for the
// account's runtime folder, so that the upload's chunk folder is the test's
// own too (ChunkFolder()).
#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "scoped_environment.h"

namespace vask::testing {

class ScratchFolder {
public:
    ScratchFolder() : previous_(std::filesystem::current_path()) {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() /
                ("vask-test-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
        std::filesystem::current_path(path_);
        runtime_ = path_;
        runtime_ += "-run";
        std::filesystem::create_directories(runtime_);
        chunkBase_ = std::make_unique<ScopedEnvironment>(kChunkBaseVariable, runtime_.string());
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
        std::filesystem::remove_all(runtime_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Names of the files the folder holds, sorted.
    std::vector<std::string> FileNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // The account's chunk folder, as the upload finds it during the test.
    std::filesystem::path ChunkFolder() const { return runtime_ / "vask"; }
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
    std::filesystem::path runtime_;
    std::unique_ptr<ScopedEnvironment> chunkBase_;
    std::filesystem::path path_;
};

}  // namespace vask::testing
