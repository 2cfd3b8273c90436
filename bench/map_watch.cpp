// map_watch TITLE PROGRAM [ARGS...]: starts PROGRAM and prints, in milliseconds from just before
// its start, when its first top-level window was mapped and when a window whose title holds TITLE
// was ("first <ms> titled <ms>"), then ends the program. Run on a display without a window manager
// (Xvfb), where every top-level window is a child of the root window. Exit code 2 when no such
// window came within 30 seconds.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double MsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string TitleOf(Display* display, Window window)
{
    XTextProperty property{};
    std::string title;
    if (XGetWMName(display, window, &property) && property.value) {
        title.assign(reinterpret_cast<const char*>(property.value), property.nitems);
        XFree(property.value);
    }
    return title;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: map_watch TITLE PROGRAM [ARGS...]\n");
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "map_watch: no X display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror("map_watch: exec");
        _exit(127);
    }
    const std::string wanted = argv[1];
    double first = -1, titled = -1;
    const int fd = ConnectionNumber(display);
    while (titled < 0 && MsSince(start) < 30000) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.event != root)
                continue;
            const double at = MsSince(start);
            if (first < 0)
                first = at;
            if (TitleOf(display, event.xmap.window).find(wanted) != std::string::npos) {
                titled = at;
                break;
            }
        }
        if (titled >= 0)
            break;
        fd_set read;
        FD_ZERO(&read);
        FD_SET(fd, &read);
        timeval wait{0, 100000};
        select(fd + 1, &read, nullptr, nullptr, &wait);
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            break;
    }
    kill(child, SIGTERM);
    for (int i = 0; i < 50 && waitpid(child, nullptr, WNOHANG) == 0; ++i)
        usleep(20000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    std::printf("first %.1f titled %.1f\n", first, titled);
    return titled < 0 ? 2 : 0;
}
