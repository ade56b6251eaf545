#pragma once
// The account's state folder, under which its records, waiting entries and
// lock files lie (OwnersFolder), placed by a test program. A real run finds
// that folder from the account itself and nothing outside the process can
// move it: this is a call, not a variable, file or argument, and the
// program never makes it. A test program gives each test a folder of its
// own with it, so that tests side by side never meet in a record or a lock.
#include <optional>
#include <string>

namespace vask {

class StateFolderForTests {
public:
    // The state folder is `folder` (which need not exist, nor be usable)
    // for the object's life; the one it replaced comes back after it.
    explicit StateFolderForTests(std::string folder);
    ~StateFolderForTests();
    StateFolderForTests(const StateFolderForTests&) = delete;
    StateFolderForTests& operator=(const StateFolderForTests&) = delete;

private:
    std::optional<std::string> replaced_;
};

// The folder a test program placed, if any.
std::optional<std::string> StateFolderSetByTest();

}  // namespace vask
