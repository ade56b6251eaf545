#pragma once
// Starting helper programs of the tests (openssl), without a shell.
#include <string>
#include <vector>

namespace vask::test {

// Whether this build can start such programs at all.
bool CanStartPrograms();

// Runs the program to its end, its output discarded; its exit code, or -1.
int RunProgram(const std::vector<std::string>& arguments);

// A program that runs in the background until this object goes.
class BackgroundProgram {
public:
    explicit BackgroundProgram(const std::vector<std::string>& arguments);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;
    bool Started() const { return id_ > 0; }

private:
    long id_ = 0;
};

}  // namespace vask::test
