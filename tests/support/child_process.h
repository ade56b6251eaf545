#pragma once
// Starting helper programs of the tests (openssl), without a shell. A
// Windows test program under Wine starts them as Linux programs, but can't
// wait for them or stop them: such helpers must end by themselves.
#include <string>
#include <vector>

namespace vask::test {

// Whether this build can start such programs at all.
bool CanStartPrograms();

// What RunProgram gives when the program started but its end can't be told.
constexpr int kExitUnknown = -2;

// Runs the program (an absolute path) to its end, its output discarded; its
// exit code, -1 when it could not start, or kExitUnknown.
int RunProgram(const std::vector<std::string>& arguments);

// A path of this program's file system as the helper programs name it.
std::string PathForPrograms(const std::string& path);

// A program that runs in the background until this object goes, where the
// system lets it be stopped.
class BackgroundProgram {
public:
    explicit BackgroundProgram(const std::vector<std::string>& arguments);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;
    bool Started() const { return started_; }

private:
    bool started_ = false;
    long id_ = 0;
    void* handle_ = nullptr;
};

}  // namespace vask::test
