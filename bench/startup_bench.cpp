// startup_bench: the time from exec to the program's main window mapped on an X server, against
// mpv opening its window on the same server. Both start with an empty home (fresh HOME and XDG
// folders for every run), on the same three cores (the bench pins itself; children inherit it),
// the runs alternating program and mpv after one warm-up run of each. The end of a start is the
// MapNotify of the first top-level window that carries the child's _NET_WM_PID. The program
// has no first-run dialog before its main window, so that is the first window the user sees.
//
//   startup_bench [--runs N] [--cores A,B,C] [--program PATH]
// Uses the X server in DISPLAY, or a private Xvfb (1920x1080) when there is none.
#include "CorePinning.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStartLimitMs = 30000;
constexpr int kEndLimitMs = 5000;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/// Ends a child: SIGTERM, then SIGKILL when it has not gone within the limit.
void endChild(pid_t pid)
{
    kill(pid, SIGTERM);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kEndLimitMs);
    while (waitpid(pid, nullptr, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            return;
        }
        usleep(10000);
    }
}

/// A private Xvfb on a display it picks itself; ends with the object.
class PrivateXServer
{
public:
    PrivateXServer()
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(pipeFds[0]);
            const std::string fd = std::to_string(pipeFds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-noreset",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        // The server writes its display number and a newline once it accepts clients.
        std::string number;
        char c = 0;
        while (m_pid > 0 && c != '\n') {
            const ssize_t got = read(pipeFds[0], &c, 1);
            if (got == 1)
                number += c;
            else if (got == 0 || errno != EINTR)
                break;
        }
        close(pipeFds[0]);
        if (!number.empty())
            m_display = ":" + std::to_string(std::atoi(number.c_str()));
    }
    ~PrivateXServer()
    {
        if (m_pid > 0)
            endChild(m_pid);
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const std::string& display() const { return m_display; }

private:
    pid_t m_pid = -1;
    std::string m_display;
};

/// A fresh home for one start: HOME and the XDG folders inside one temporary folder.
class EmptyHome
{
public:
    EmptyHome()
    {
        char pattern[] = "/tmp/zr-startup-XXXXXX";
        if (mkdtemp(pattern))
            m_root = pattern;
        mkdir((m_root + "/runtime").c_str(), 0700);
    }
    ~EmptyHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    EmptyHome(const EmptyHome&) = delete;
    EmptyHome& operator=(const EmptyHome&) = delete;

    /// This process's environment with the home, the XDG folders and the display replaced.
    std::vector<std::string> environment(const std::string& display) const
    {
        const std::vector<std::string> replaced = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                                   "XDG_RUNTIME_DIR", "XDG_STATE_HOME", "DISPLAY", "jx_log_instance"};
        std::vector<std::string> result;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            if (std::find(replaced.begin(), replaced.end(), name) == replaced.end())
                result.push_back(text);
        }
        result.insert(result.end(), {"HOME=" + m_root, "XDG_CONFIG_HOME=" + m_root + "/.config",
                                     "XDG_DATA_HOME=" + m_root + "/.local/share", "XDG_CACHE_HOME=" + m_root + "/.cache",
                                     "XDG_STATE_HOME=" + m_root + "/.local/state", "XDG_RUNTIME_DIR=" + m_root + "/runtime",
                                     "DISPLAY=" + display});
        return result;
    }

private:
    std::string m_root;
};

std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

/// Watches the X server for top-level windows being mapped. Every top-level window created
/// is watched itself, so that a mapping is seen also where a window manager reparents it.
class MapWatcher
{
public:
    explicit MapWatcher(const std::string& display)
    {
        int screenNumber = 0;
        m_connection = xcb_connect(display.c_str(), &screenNumber);
        if (xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screens.data->root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr);
        m_pidAtom = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(atom);
        xcb_flush(m_connection);
    }
    ~MapWatcher() { xcb_disconnect(m_connection); }
    MapWatcher(const MapWatcher&) = delete;
    MapWatcher& operator=(const MapWatcher&) = delete;

    bool connected() const { return m_pidAtom != XCB_ATOM_NONE; }

    /// Waits until a window of `pid` is mapped; false when the limit passes or the child ends.
    bool waitForWindowOf(pid_t pid, Clock::time_point deadline)
    {
        pollfd x{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const bool mapped = isWindowOfMapped(event, pid);
                std::free(event);
                if (mapped)
                    return true;
            }
            const double left = msBetween(Clock::now(), deadline);
            if (left <= 0 || xcb_connection_has_error(m_connection) || waitpid(pid, nullptr, WNOHANG) == pid)
                return false;
            poll(&x, 1, static_cast<int>(std::min(left, 100.0)));
        }
    }

private:
    bool isWindowOfMapped(const xcb_generic_event_t* event, pid_t pid)
    {
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event);
            return !created->override_redirect && watch(created->window) && belongsTo(created->window, pid);
        }
        case XCB_MAP_NOTIFY: {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            return !map->override_redirect && belongsTo(map->window, pid);
        }
        default:
            return false;
        }
    }

    /// Asks for the window's own map events; true when it is already mapped.
    bool watch(xcb_window_t window)
    {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
        std::free(attributes);
        return mapped;
    }

    bool belongsTo(xcb_window_t window, pid_t pid)
    {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        const bool ours = property && xcb_get_property_value_length(property) == 4
                          && *static_cast<const uint32_t*>(xcb_get_property_value(property)) == static_cast<uint32_t>(pid);
        std::free(property);
        return ours;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
};

/// Milliseconds from exec to the first window of the started command mapped; -1 on failure.
double timeToWindow(std::vector<std::string> command, const std::string& display, MapWatcher* watcher)
{
    const EmptyHome home;
    std::vector<std::string> environment = home.environment(display);
    std::vector<char*> argv = pointersTo(command);
    std::vector<char*> envp = pointersTo(environment);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid < 0)
        return -1;
    const bool shown = watcher->waitForWindowOf(pid, start + std::chrono::milliseconds(kStartLimitMs));
    const double ms = msBetween(start, Clock::now());
    endChild(pid);
    return shown ? ms : -1;
}

std::string pathOf(const std::string& command)
{
    for (std::stringstream folders(std::getenv("PATH") ? std::getenv("PATH") : ""); !folders.eof();) {
        std::string folder;
        std::getline(folders, folder, ':');
        const std::string path = folder + "/" + command;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

bool canConnect(const std::string& display)
{
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    const bool ok = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return ok;
}

void printFigures(const char* name, const std::vector<double>& ms)
{
    const auto [low, high] = std::minmax_element(ms.begin(), ms.end());
    std::printf("%-9s median %6.1f ms (range %.1f to %.1f) over %zu runs\n", name, median(ms), *low, *high, ms.size());
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 7;
    std::string cores;
    std::string program = ZR_PROGRAM;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--cores") && i + 1 < argc)
            cores = argv[++i];
        else if (!std::strcmp(argv[i], "--program") && i + 1 < argc)
            program = argv[++i];
    }
    const std::string mpv = pathOf("mpv");
    if (mpv.empty()) {
        std::fprintf(stderr, "mpv is not installed: no comparison\n");
        return 1;
    }
    std::string pinned;
    if (!pinToThreeCores(cores, &pinned)) {
        std::fprintf(stderr, "cannot pin to three cores (%s)\n", pinned.c_str());
        return 1;
    }
    const char* given = std::getenv("DISPLAY");
    std::unique_ptr<PrivateXServer> privateServer;
    std::string display = given && *given && canConnect(given) ? given : "";
    if (display.empty()) {
        privateServer = std::make_unique<PrivateXServer>();
        display = privateServer->display();
    }
    MapWatcher watcher(display);
    if (!watcher.connected()) {
        std::fprintf(stderr, "no X server (DISPLAY unset and Xvfb did not start)\n");
        return 1;
    }
    std::printf("X server %s%s; program and mpv run on cores %s\n", display.c_str(),
                privateServer ? " (private Xvfb)" : "", pinned.c_str());
    std::printf("program: %s, to its main window (no dialog comes before it)\n", program.c_str());

    const std::vector<std::string> programCommand = {program};
    // mpv's plain X11 output draws in software into an ordinary window, as the program does.
    const std::vector<std::string> mpvCommand = {mpv, "--no-config", "--idle=yes", "--force-window=immediate",
                                                 "--vo=x11", "--ao=null"};
    std::string mpvShown;
    for (const std::string& word : mpvCommand)
        mpvShown += (mpvShown.empty() ? "" : " ") + word;
    std::printf("mpv: %s, to its window\n", mpvShown.c_str());
    std::fflush(stdout);

    // The first start of each reads its libraries from disk; only warm starts are compared.
    timeToWindow(programCommand, display, &watcher);
    timeToWindow(mpvCommand, display, &watcher);
    std::vector<double> programMs;
    std::vector<double> mpvMs;
    for (int i = 0; i < runs; ++i) {
        const double programRun = timeToWindow(programCommand, display, &watcher);
        const double mpvRun = timeToWindow(mpvCommand, display, &watcher);
        if (programRun < 0 || mpvRun < 0) {
            std::fprintf(stderr, "run %d: %s showed no window within %d ms\n", i + 1,
                         programRun < 0 ? "the program" : "mpv", kStartLimitMs);
            return 1;
        }
        programMs.push_back(programRun);
        mpvMs.push_back(mpvRun);
    }
    printFigures("program", programMs);
    printFigures("mpv", mpvMs);
    std::printf("program / mpv: %.2f (target <= 1.00)\n", median(programMs) / median(mpvMs));
    return 0;
}
