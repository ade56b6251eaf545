// The floor of bench/run-startup-bench: what any Qt program doing vask's job
// must at least cost from its start to the viewer's. It makes the widgets
// application, shows a tray icon when there is a display, starts the viewer the way vask does
// (posix_spawn, then waitpid in steps of 100 ms with the pending events
// handled between them) and ends when the viewer has.
//
// usage: vask_startup_floor VIEWER [ARGUMENT ...]
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

// Starts the viewer with a clean signal state, as vask does; its pid, or -1.
pid_t StartViewer(char** argv) {
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(spawned));
        return -1;
    }
    return pid;
}

// The viewer's exit code once it has ended, handling the events meanwhile;
// -1 if it cannot be waited for or was ended by a signal.
int WaitForViewer(pid_t pid) {
    const int descriptor = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        if (descriptor >= 0) {
            pollfd p{descriptor, POLLIN, 0};
            poll(&p, 1, 100);
        } else {
            const timespec step{0, 100 * 1000000L};
            nanosleep(&step, nullptr);
        }
        QCoreApplication::processEvents();
    }
    if (descriptor >= 0) close(descriptor);
    return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s VIEWER [ARGUMENT ...]\n", argv[0]);
        return 2;
    }
    // Without a display the job still has to be done: Qt's offscreen
    // platform, chosen at once rather than after a failed connection.
    if (!HasDisplay() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // A notification area needs a display; offscreen there is none to show in.
    QSystemTrayIcon tray;
    if (QGuiApplication::platformName() != "offscreen") {
        QPixmap image(32, 32);
        image.fill(Qt::darkBlue);
        tray.setIcon(QIcon(image));
        tray.show();
        // The icon's requests reach the display server before the viewer starts.
        QCoreApplication::processEvents();
    }

    const pid_t viewer = StartViewer(argv + 1);
    if (viewer < 0) return 1;
    return WaitForViewer(viewer) == 0 ? 0 : 1;
}
