// Stands in for fcntl() in the real program (LD_PRELOAD) as on a file system
// without leases (NFS, some FUSE file systems): a read lease is refused with
// EINVAL; everything else goes to the C library.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>

static int forward(const char* name, int fd, int cmd, void* arg) {
    int (*real)(int, int, ...) = (int (*)(int, int, ...))dlsym(RTLD_NEXT, name);
    return real(fd, cmd, arg);
}

static int refuse_leases(const char* name, int fd, int cmd, va_list args) {
    void* arg = va_arg(args, void*);
    if (cmd == F_SETLEASE && (long)arg == F_RDLCK) {
        errno = EINVAL;
        return -1;
    }
    return forward(name, fd, cmd, arg);
}

int fcntl(int fd, int cmd, ...) {
    va_list args;
    va_start(args, cmd);
    const int result = refuse_leases("fcntl", fd, cmd, args);
    va_end(args);
    return result;
}

int fcntl64(int fd, int cmd, ...) {
    va_list args;
    va_start(args, cmd);
    const int result = refuse_leases("fcntl64", fd, cmd, args);
    va_end(args);
    return result;
}
