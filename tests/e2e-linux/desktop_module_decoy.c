/* Stands where a wrong lookup of vask's desktop module would find it (the
 * working directory, the library search path): once loaded, it writes the
 * file named by VASK_TEST_DECOY_MARK, so the test sees that it was. */
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void mark_loaded(void) {
    const char* mark = getenv("VASK_TEST_DECOY_MARK");
    FILE* out = mark ? fopen(mark, "w") : NULL;
    if (out) fclose(out);
}

int vask_run_on_desktop(int* argc, char** argv) {
    (void)argc;
    (void)argv;
    return 99;
}
