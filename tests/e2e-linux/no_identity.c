// Stands in for statx() in the real program (LD_PRELOAD) as on a file system
// that tells no file's inode: asked of an open recording (a name ending in
// ".mp3"), the answer leaves out STATX_INO; everything else goes to the C
// library.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int is_recording(int dirfd, const char* path, int flags) {
    char name[4096];
    if ((flags & AT_EMPTY_PATH) && path[0] == '\0') {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        const ssize_t n = readlink(link, name, sizeof name - 1);
        if (n <= 0) return 0;
        name[n] = '\0';
    } else {
        snprintf(name, sizeof name, "%s", path);
    }
    const size_t length = strlen(name);
    return length > 4 && strcmp(name + length - 4, ".mp3") == 0;
}

int statx(int dirfd, const char* path, int flags, unsigned int mask, struct statx* buffer) {
    int (*real)(int, const char*, int, unsigned int, struct statx*) =
        (int (*)(int, const char*, int, unsigned int, struct statx*))dlsym(RTLD_NEXT, "statx");
    const int result = real(dirfd, path, flags, mask, buffer);
    if (result == 0 && is_recording(dirfd, path, flags)) buffer->stx_mask &= ~(unsigned int)STATX_INO;
    return result;
}
