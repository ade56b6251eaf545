// Stands in for fwrite() in the real program (LD_PRELOAD): the session ends
// (SIGTERM) the moment the program has written a line of standard error that
// says it waits, as a script that ends the run once it reads that line may
// end it; everything else goes to the C library.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>

static const char kWaiting[] = "vask: waiting: ";

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
    size_t (*real)(const void*, size_t, size_t, FILE*) =
        (size_t (*)(const void*, size_t, size_t, FILE*))dlsym(RTLD_NEXT, "fwrite");
    const size_t written = real(data, size, count, stream);
    if (stream == stderr && size * count >= sizeof kWaiting - 1 &&
        memcmp(data, kWaiting, sizeof kWaiting - 1) == 0) {
        fflush(stream);
        raise(SIGTERM);
    }
    return written;
}
