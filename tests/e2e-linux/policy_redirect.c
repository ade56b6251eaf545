/* Preloaded into the real vask by the policy tests: opening the fixed policy
 * path /etc/vask/policy.conf opens the file named by VASK_TEST_POLICY_FILE
 * instead, so that the tests never touch the machine's own policy. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

static const char* redirected(const char* path) {
    const char* replacement = getenv("VASK_TEST_POLICY_FILE");
    return replacement && path && strcmp(path, "/etc/vask/policy.conf") == 0 ? replacement : path;
}

static mode_t mode_of(int flags, va_list arguments) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(arguments, int) : 0;
}

typedef int (*open_function)(const char*, int, ...);
typedef int (*openat_function)(int, const char*, int, ...);

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    const open_function real = (open_function)dlsym(RTLD_NEXT, "open");
    return real(redirected(path), flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    const open_function real = (open_function)dlsym(RTLD_NEXT, "open64");
    return real(redirected(path), flags, mode);
}

int openat(int directory, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    const openat_function real = (openat_function)dlsym(RTLD_NEXT, "openat");
    return real(directory, redirected(path), flags, mode);
}
