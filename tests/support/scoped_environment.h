#pragma once
// Sets an environment variable for the life of the object ("" unsets it).
#include <cstdlib>
#include <string>

namespace vask::test {

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        Set(value);
    }
    ~ScopedEnvironment() { Set(old_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void Set(const std::string& value) {
#ifdef _WIN32
        _putenv_s(name_, value.c_str());
#else
        value.empty() ? unsetenv(name_) : setenv(name_, value.c_str(), 1);
#endif
    }
    const char* name_;
    std::string old_;
};

// The variable that places the account's chunk folder: its vask folder is
// the chunk folder.
#ifdef _WIN32
inline const char* const kChunkBaseVariable = "TMP";
#else
inline const char* const kChunkBaseVariable = "XDG_RUNTIME_DIR";
#endif

}  // namespace vask::test
