// The Windows build's side of bench/run-wan-bench: uploads FILE to URL as
// vask does (deleted on success), and prints the seconds the upload took, so
// that the benchmark can leave out the time Wine takes to start a program.
//
//   vask_upload_client URL FILE
#include <chrono>
#include <cstdio>

#include "console_upload.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: vask_upload_client URL FILE\n", stderr);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const int status = vask::bench::ConsoleUpload(argv[1], argv[2]);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.6f\n", took.count());
    return status;
}
