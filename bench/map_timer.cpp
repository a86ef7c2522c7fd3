// Starts a GUI program on the current X display and measures how long it takes from the process
// start to the map of its first top-level window, the processor time it has used by then, and
// its peak resident memory once it is idle.
//
//     bench-map-timer [--timeout-ms N] [--log FILE] -- PROGRAM [ARGUMENTS...]
//
// Prints one line, "map_ms=<milliseconds> hwm_kb=<VmHWM> rss_kb=<VmRSS> cpu_ms=<milliseconds>",
// and exits 0; or prints the reason on stderr and exits 1 (no window within the time-out, the
// program exited first). The processor time (all threads, from the scheduler's own account)
// depends less on what else the machine runs than the wall-clock time does.
// The program is always stopped before this one returns: SIGTERM, then SIGKILL.
//
// "Mapped" is taken from the X server itself rather than by polling: the root window's
// SubstructureNotify events are selected before the program is started, so the MapNotify of its
// window arrives as an event, with no polling interval in the figure. Only a window that is not
// override-redirect and whose _NET_WM_PID is the started process counts, so a window of another
// client on the same display cannot end the measurement.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    int timeoutMs = 20000;
    std::string logPath = "/dev/null";
    std::vector<char*> command;
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--timeout-ms" && i + 1 < argc)
            options.timeoutMs = std::atoi(argv[++i]);
        else if (arg == "--log" && i + 1 < argc)
            options.logPath = argv[++i];
        else
            return false;
    }
    for (; i < argc; ++i)
        options.command.push_back(argv[i]);
    options.command.push_back(nullptr);
    return options.command.size() > 1 && options.timeoutMs > 0;
}

// A window can be destroyed between its MapNotify and the property query; that is no error here.
int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

// The _NET_WM_PID of a window, or 0 when it has none (or is gone).
unsigned long WindowPid(Display* display, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    unsigned long pid = 0;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        if (type == XA_CARDINAL && format == 32 && count == 1)
            pid = *reinterpret_cast<unsigned long*>(data);  // Xlib hands 32-bit items over as longs
        XFree(data);
    }
    return pid;
}

// The value in kB of one "Name:   N kB" line of /proc/PID/status; 0 when absent.
long StatusKb(pid_t pid, const std::string& name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, name.size() + 1, name + ":") == 0)
            return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
    }
    return 0;
}

// User plus system CPU time of a process in clock ticks; nullopt once it is gone.
std::optional<long long> CpuTicks(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name is in parentheses and may hold spaces; the fields after it are plain.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int index = 3; fields >> field; ++index) {
        if (index == 14)
            utime = std::atoll(field.c_str());
        if (index == 15) {
            stime = std::atoll(field.c_str());
            return utime + stime;
        }
    }
    return std::nullopt;
}

// Processor time in milliseconds that all threads of a process have run so far, from the first
// field (nanoseconds on a processor) of each /proc/PID/task/TID/schedstat; 0 when unavailable.
double RunTimeMs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (dir == nullptr)
        return 0;
    double ms = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream schedstat(tasks + "/" + entry->d_name + "/schedstat");
        long long ns = 0;
        if (schedstat >> ns)
            ms += static_cast<double>(ns) / 1e6;
    }
    closedir(dir);
    return ms;
}

// Waits until the process has used no CPU time for a while, so that the memory figure is the one
// of a window that has finished its start-up work (first paint, idle handlers). Bounded.
void WaitUntilIdle(pid_t pid)
{
    constexpr auto kStep = std::chrono::milliseconds(50);
    constexpr int kQuietSteps = 6;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    std::optional<long long> last = CpuTicks(pid);
    int quiet = 0;
    while (quiet < kQuietSteps && Clock::now() < deadline) {
        std::this_thread::sleep_for(kStep);
        const std::optional<long long> now = CpuTicks(pid);
        if (!now)
            return;
        quiet = (last && *now == *last) ? quiet + 1 : 0;
        last = now;
    }
}

bool Reaped(pid_t pid, std::chrono::milliseconds within)
{
    const auto deadline = Clock::now() + within;
    do {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done == -1 && errno == ECHILD))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (Clock::now() < deadline);
    return false;
}

void Stop(pid_t pid)
{
    kill(pid, SIGTERM);
    if (!Reaped(pid, std::chrono::seconds(3))) {
        kill(pid, SIGKILL);
        Reaped(pid, std::chrono::seconds(3));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--timeout-ms N] [--log FILE] -- PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "bench-map-timer: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(IgnoreXErrors);
    const Window root = DefaultRootWindow(display);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    XSelectInput(display, root, SubstructureNotifyMask);
    // The selection must be in force at the server before the program can map anything.
    XSync(display, False);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t child = 0;
    const auto started = Clock::now();
    const int spawnError = posix_spawn(&child, options.command[0], &actions, nullptr, options.command.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) {
        std::fprintf(stderr, "bench-map-timer: cannot start %s: %s\n", options.command[0], std::strerror(spawnError));
        return 1;
    }

    const auto deadline = started + std::chrono::milliseconds(options.timeoutMs);
    std::optional<Clock::time_point> mapped;
    const int fd = ConnectionNumber(display);
    while (!mapped) {
        while (!mapped && XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect &&
                WindowPid(display, event.xmap.window, pidAtom) == static_cast<unsigned long>(child))
                mapped = Clock::now();
        }
        if (mapped)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            std::fprintf(stderr, "bench-map-timer: no window within %d ms\n", options.timeoutMs);
            Stop(child);
            return 1;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "bench-map-timer: the program exited before mapping a window\n");
            return 1;
        }
        pollfd wait = {fd, POLLIN, 0};
        poll(&wait, 1, static_cast<int>(left < 100 ? left : 100));
    }

    const double cpuMs = RunTimeMs(child);
    WaitUntilIdle(child);
    const long hwmKb = StatusKb(child, "VmHWM");
    const long rssKb = StatusKb(child, "VmRSS");
    Stop(child);
    XCloseDisplay(display);

    const double mapMs = std::chrono::duration<double, std::milli>(*mapped - started).count();
    std::printf("map_ms=%.2f hwm_kb=%ld rss_kb=%ld cpu_ms=%.2f\n", mapMs, hwmKb, rssKb, cpuMs);
    return hwmKb > 0 ? 0 : 1;
}
