// A viewer stand-in for the start-up benchmark: first thing, it writes the
// monotonic clock (nanoseconds) to viewer.clock in the program folder above
// its own bin/, then ends.
#include <time.h>

#include <cstdio>
#include <string>

int main(int, char** argv) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::string path = argv[0];
    path = path.substr(0, path.rfind('/') + 1) + "../viewer.clock";
    std::FILE* out = std::fopen(path.c_str(), "w");
    if (!out) return 1;
    std::fprintf(out, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    return std::fclose(out) == 0 ? 0 : 1;
}
