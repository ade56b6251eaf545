/*
 * Makes a uniquely named folder for a test and deletes it when the object goes. The name joins a
 * random number and a clock reading, and creating the folder is itself the test of whether the
 * name is free. Files written through Write lie inside it and vanish with it.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <stdexcept>

#include "support/files.h"

namespace vask::test {

TempDir::TempDir() : TempDir(std::filesystem::temp_directory_path()) {}

TempDir::TempDir(const std::filesystem::path& base) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = base / ("vask-test-" + std::to_string(random()) + "-" +
                                       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        // False means the name already exists, so another is tried; other failures, such as a
        // missing base, throw from here.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder in " + base.string());
}

TempDir::~TempDir() {
    // The error_code overloads report failures without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
    const auto file = path_ / name;
    WriteFileBytes(file, bytes);
    return file.string();
}

std::vector<std::string> TempDir::FileNames() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so sorting makes comparisons in tests repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vask::test
