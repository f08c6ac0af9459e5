/*
 * Test support for end-to-end runs: it starts child processes with a chosen environment, an output
 * pipe and a process descriptor, runs an Xvfb server, drives windows through xdotool, and waits on
 * X events through its own XCB connections. Most waits turn a bound into a steady-clock deadline
 * and poll descriptors with Remaining, so they end when the bound passes. The XCB helpers usually
 * ask for events before reading the state they wait on, and use a get-input-focus round trip
 * either to know a request took effect or to have every earlier event queued. The watch classes
 * keep one connection open across calls and keep state drawn from the events they read.
 */
#include "e2e/Harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <system_error>
#include <utility>

// The process's own environment, read by Environment as the base for a child's.
extern char** environ;

namespace quorin::e2e {

namespace {

using Clock = std::chrono::steady_clock;

int Remaining(Clock::time_point deadline)
{
    // Clamped at 0, since a negative poll timeout would wait forever.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until the descriptor is readable or the deadline passes.
bool Readable(int fd, Clock::time_point deadline)
{
    // poll is repeated only when a signal interrupted it, and Remaining is worked out again each
    // time, so interruptions do not stretch the deadline. A timeout or any other error gives
    // false.
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int n = ::poll(&p, 1, Remaining(deadline));
        if (n > 0) {
            return true;
        }
        if (n == 0 || errno != EINTR) {
            return false;
        }
    }
}

std::vector<std::string> Environment(const SpawnOptions& options)
{
    // A sorted map: inherited variables first, then the unset names removed, then the given ones
    // set. A name both unset and given ends up set.
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos) {
            // An entry without "=" is dropped; the value is everything after the first "=", so
            // "A=b=c" gives A the value "b=c".
            merged[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
    }
    for (const std::string& name : options.unset) {
        merged.erase(name);
    }
    for (const auto& [name, value] : options.environment) {
        merged[name] = value;
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : merged) {
        result.push_back(name + "=" + value);
    }
    return result;
}

// The pointers point into `texts`, which must outlive the result and stay unchanged; the null at
// the end is what exec expects.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& t : texts) {
        result.push_back(t.data());
    }
    result.push_back(nullptr);
    return result;
}

// Escapes a title for xdotool's regular expressions.
std::string Literal(const std::string& text)
{
    std::string result;
    for (char c : text) {
        // Each listed character gets a backslash, so "Save (1)" becomes "Save \(1\)".
        if (std::strchr("\\^$.|?*+()[]{}", c) != nullptr) {
            result += '\\';
        }
        result += c;
    }
    return result;
}

// Titles as one alternative of xdotool's regular expressions.
std::string Pattern(const std::vector<std::string>& titles)
{
    std::string pattern;
    for (const std::string& title : titles) {
        if (!pattern.empty()) {
            pattern += '|';
        }
        // {"A", "B"} gives "A|B"; an empty list gives an empty pattern.
        pattern += Literal(title);
    }
    return pattern;
}

} // namespace

std::chrono::milliseconds Bound(std::chrono::milliseconds base)
{
    // Read once, on the first call. Values below 1 or text strtod cannot read (which gives 0)
    // count as 1. With "2.5", a base of 400 ms becomes 1000 ms.
    static const double factor = [] {
        const char* text = std::getenv("QUORIN_E2E_SLOWDOWN");
        const double f = text != nullptr ? std::strtod(text, nullptr) : 1.0;
        return f > 1.0 ? f : 1.0;
    }();
    return std::chrono::duration_cast<std::chrono::milliseconds>(base * factor);
}

Child::Child(const std::vector<std::string>& argv, const SpawnOptions& options)
{
    // Everything the child needs is made before the fork: only async-signal-safe calls follow.
    std::vector<std::string> args = argv;
    std::vector<std::string> env = Environment(options);
    std::vector<char*> argp = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    const std::string folder = options.workingFolder.string();
    // Privileges are dropped only when running as root.
    const bool drop = options.unprivileged && ::geteuid() == 0;
    int pipeFds[2] = {-1, -1};
    // If the pipe cannot be made, the constructor returns before forking and no process is
    // started.
    if (options.captureOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return;
    }
    // Opened close-on-exec; the copies dup2 makes on descriptors 0 and 2 do not carry that flag,
    // so they stay open in the child after exec.
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    pid_ = ::fork();
    // The child from here on: it sets its descriptors, folder and identity, then execs.
    if (pid_ == 0) {
        ::dup2(devNull, 0);
        if (options.captureOutput) {
            ::dup2(pipeFds[1], 1);
        }
        if (options.quiet) {
            ::dup2(devNull, 2);
        }
        // Clearing close-on-exec lets this one descriptor survive the exec, as Xvfb's -displayfd
        // needs.
        if (options.keepFd >= 0) {
            ::fcntl(options.keepFd, F_SETFD, 0);
        }
        // 126 means setting up failed and 127 means the program could not run, as shells report
        // them.
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
            ::_exit(126);
        }
        // Groups first, then the group, then the user: once the user id is no longer root, the
        // other two could not be changed.
        if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(126);
        }
        ::execvpe(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    // The parent closes its copy; the child keeps its own.
    if (devNull >= 0) {
        ::close(devNull);
    }
    // The parent closes the write end, so reads see end of file once the child and everything it
    // started close theirs.
    if (options.captureOutput) {
        ::close(pipeFds[1]);
        out_ = pipeFds[0];
    }
    if (pid_ > 0) {
        // Waits are for the process descriptor to turn readable; every kernel since 5.3 has one.
        pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        // A child the harness cannot wait on is killed and reaped at once, so it is not left
        // behind, and the error goes to the caller.
        if (pidfd_ < 0) {
            const int error = errno;
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            throw std::system_error(error, std::generic_category(), "pidfd_open");
        }
    }
}

Child::~Child()
{
    // A child not yet collected is killed and reaped, so a test that fails early leaves no process
    // running.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (pidfd_ >= 0) {
        ::close(pidfd_);
    }
    if (out_ >= 0) {
        ::close(out_);
    }
}

std::optional<int> Child::Wait(std::chrono::milliseconds bound, rusage* usage)
{
    // The status is kept once collected; later calls, and calls with no process, return at once.
    if (status_ || pid_ <= 0) {
        return status_;
    }
    // The process descriptor becomes readable when the process ends.
    int status = 0;
    // wait4 runs only after the descriptor turned readable, so it does not block. When the bound
    // passes first, status_ stays empty.
    if (Readable(pidfd_, Clock::now() + bound) && ::wait4(pid_, &status, 0, usage) == pid_) {
        status_ = status;
    }
    return status_;
}

void Child::Signal(int signal)
{
    // No signal goes to a process already collected, whose id the system may have given to
    // another.
    if (pid_ > 0 && !status_) {
        ::kill(pid_, signal);
    }
}

void Child::Stop()
{
    if (pid_ <= 0 || status_) {
        return;
    }
    ::kill(pid_, SIGSTOP);
    // Waits for the stop, or for an end, which WNOWAIT leaves for Wait to collect.
    siginfo_t info{};
    // Retries only when a signal interrupted the wait.
    while (::waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
}

void Child::Continue() { Signal(SIGCONT); }

std::string Child::Output(std::chrono::milliseconds bound)
{
    std::string text;
    const auto deadline = Clock::now() + bound;
    // Reads until end of file, a read error, or the deadline; what arrived before then is kept.
    while (out_ >= 0 && Readable(out_, deadline)) {
        std::array<char, 4096> buffer{};
        const ssize_t n = ::read(out_, buffer.data(), buffer.size());
        // 0 is end of file: every writer has closed.
        if (n <= 0) {
            break;
        }
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return text;
}

std::string DescribeStatus(std::optional<int> status)
{
    if (!status) {
        return "still running";
    }
    // For example, exit code 3 gives "exited 3" and SIGKILL gives "killed by signal 9".
    if (WIFEXITED(*status)) {
        return "exited " + std::to_string(WEXITSTATUS(*status));
    }
    if (WIFSIGNALED(*status)) {
        return "killed by signal " + std::to_string(WTERMSIG(*status));
    }
    return "status " + std::to_string(*status);
}

bool ExitedWith(std::optional<int> status, int code)
{
    // A process still running never matches.
    return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

XServer::XServer()
{
    // The pipe Xvfb writes its display number into.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    SpawnOptions options;
    // keepFd makes this write end survive the exec, although the pipe was made close-on-exec.
    options.keepFd = fds[1];
    options.quiet = true;
    // -noreset: the server stays as it is when its last client goes, so a window id stays valid.
    server_ = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]),
                                                               "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24"},
                                      options);
    ::close(fds[1]);
    // The server writes its display number once it takes connections.
    std::string number;
    const auto deadline = Clock::now() + kWindowBound;
    // Reads one byte at a time until a newline, end of file, or kWindowBound.
    while (number.find('\n') == std::string::npos && Readable(fds[0], deadline)) {
        char c = 0;
        if (::read(fds[0], &c, 1) != 1) {
            break;
        }
        number += c;
    }
    ::close(fds[0]);
    // With no newline display_ stays empty; "1\n" gives ":1".
    if (number.find('\n') != std::string::npos) {
        display_ = ':';
        display_ += number.substr(0, number.find('\n'));
    }
}

XServer::~XServer()
{
    // SIGTERM first, then SIGKILL if the server has not ended within kExitBound; Child's
    // destructor reaps it.
    if (server_) {
        server_->Signal(SIGTERM);
        if (!server_->Wait(kExitBound)) {
            server_->Signal(SIGKILL);
        }
    }
}

std::optional<std::string> Xdo::Run(const std::vector<std::string>& arguments, std::chrono::milliseconds bound) const
{
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    SpawnOptions options;
    options.environment["DISPLAY"] = display_;
    options.captureOutput = true;
    // Output and exit share one deadline: Output may use the whole bound, and Wait gets only what
    // is left of it.
    const auto deadline = Clock::now() + bound;
    Child xdo(argv, options);
    std::string output = xdo.Output(bound);
    if (!ExitedWith(xdo.Wait(std::chrono::milliseconds(Remaining(deadline))), 0)) {
        return std::nullopt; // the destructor ends one that hangs
    }
    return output;
}

WindowId Xdo::FindAny(const std::vector<std::string>& titles, std::chrono::milliseconds bound) const
{
    // A pid of 0 searches every process's windows.
    return Search(titles, bound, 0);
}

WindowId Xdo::Search(const std::vector<std::string>& titles, std::chrono::milliseconds bound, pid_t pid,
                      bool visible) const
{
    // Anchored, so a title matches only when the whole of it equals one of the alternatives.
    std::vector<std::string> arguments{"search", "--sync", "--name", "^(" + Pattern(titles) + ")$"};
    if (visible) {
        // Goes in after "--sync", giving "search --sync --onlyvisible --name ...".
        arguments.insert(arguments.begin() + 2, "--onlyvisible");
    }
    if (pid > 0) {
        // The program's own windows, by the _NET_WM_PID that Qt sets on each.
        arguments.insert(arguments.begin() + 1, {"--all", "--pid", std::to_string(pid)});
    }
    // xdotool ends on an X error when a window it walks past goes meanwhile (a box or form that
    // closed): that is no answer, so it looks again while the bound lasts.
    const auto deadline = Clock::now() + bound;
    WindowId window;
    do {
        if (const auto output = Run(arguments, std::chrono::milliseconds(Remaining(deadline)))) {
            std::istringstream lines(*output);
            // The first number xdotool printed is the window; output that does not start with a
            // number leaves it unset.
            lines >> window.id;
        }
    } while (!window && Remaining(deadline) > 0);
    return window;
}

bool Xdo::Focus(WindowId window) const
{
    // Without focusFirst_ nothing is focused, and the call counts as done.
    return !focusFirst_ || Run({"windowfocus", "--sync", window.text()}).has_value();
}

bool Xdo::Keys(WindowId window, const std::vector<std::string>& keys) const
{
    // --clearmodifiers keeps modifiers that are held down from mixing into the keys sent.
    std::vector<std::string> arguments{"key", "--clearmodifiers"};
    if (noDelay_) {
        arguments.insert(arguments.end(), {"--delay", "0"});
    }
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    return Focus(window) && Run(arguments).has_value();
}

bool Xdo::Type(WindowId window, const std::string& text) const
{
    // The characters go 20 ms apart unless noDelay_ is set.
    return Focus(window) && Run({"type", "--clearmodifiers", "--delay", noDelay_ ? "0" : "20", text}).has_value();
}

bool Xdo::Click(WindowId window, double fx, double fy) const
{
    const auto geometry = Run({"getwindowgeometry", "--shell", window.text()});
    if (!geometry) {
        return false;
    }
    int width = 0;
    int height = 0;
    std::istringstream lines(*geometry);
    for (std::string line; std::getline(lines, line);) {
        // rfind at position 0 tests whether the line starts with the key.
        if (line.rfind("WIDTH=", 0) == 0) {
            width = std::atoi(line.c_str() + 6);
        } else if (line.rfind("HEIGHT=", 0) == 0) {
            height = std::atoi(line.c_str() + 7);
        }
    }
    // A window whose size could not be read is not clicked.
    if (width <= 0 || height <= 0) {
        return false;
    }
    // Fractions of the size: 0.5 and 0.25 on a 200x100 window click at (100, 25).
    return ClickAt(window, static_cast<int>(fx * width), static_cast<int>(fy * height));
}

bool Xdo::ClickAt(WindowId window, int x, int y, int button) const
{
    if (!Focus(window)) {
        return false;
    }
    // The move reports where it put the pointer on the screen, as the double click is judged
    // there, among the clicks one program takes (by the _NET_WM_PID of the window); the click then
    // comes from a second connection, after the move was done. --sync would wait some seconds for
    // a move to a place where the pointer already is.
    const auto moved = Run({"getwindowpid", window.text(), "mousemove", "--window", window.text(), std::to_string(x),
                            std::to_string(y), "getmouselocation", "--shell"});
    if (!moved) {
        return false;
    }
    // The pid line is the one starting with a digit; X= and Y= give the pointer's place on the
    // screen. Anything not found keeps -1.
    Press press{-1, -1, button, 0};
    std::istringstream lines(*moved);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("X=", 0) == 0) {
            press.x = std::atoi(line.c_str() + 2);
        } else if (line.rfind("Y=", 0) == 0) {
            press.y = std::atoi(line.c_str() + 2);
        } else if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
            press.pid = std::atoi(line.c_str());
        }
    }
    constexpr int kApart = 5; // the toolkit's double-click distance, in pixels on each axis
    // Refused only for buttons 1 to 3, the same button, the same process, and at most 5 pixels
    // apart on both axes. After a press at (100, 100), one at (104, 97) is refused and one at
    // (106, 100) goes through.
    if (button <= 3 && lastPress_ && lastPress_->button == button && lastPress_->pid == press.pid && std::abs(press.x - lastPress_->x) <= kApart
        && std::abs(press.y - lastPress_->y) <= kApart) {
        std::fprintf(stderr, "click at (%d, %d) refused: within %d pixels of the click before, at (%d, %d), it "
                     "would join it into a double click on a fast machine\n",
                     press.x, press.y, kApart, lastPress_->x, lastPress_->y);
        return false;
    }
    // Clicks wherever the pointer now is, which the move just set.
    if (!Run({"click", std::to_string(button)})) {
        return false;
    }
    // Only buttons 1 to 3 are remembered, so the wheel's buttons never block a later click.
    if (button <= 3) {
        lastPress_ = press;
    }
    return true;
}

std::unique_ptr<Child> Xdo::Watch(const std::vector<std::string>& titles) const
{
    SpawnOptions options;
    options.environment["DISPLAY"] = display_;
    options.captureOutput = true;
    // The search runs on in the background and prints a window once a visible one matches; the
    // caller owns the child and reads its output.
    return std::make_unique<Child>(
        std::vector<std::string>{"xdotool", "search", "--sync", "--onlyvisible", "--name", "^(" + Pattern(titles) + ")$"},
        options);
}

std::string Xdo::Name(WindowId window) const
{
    auto name = Run({"getwindowname", window.text()});
    if (!name) {
        return {};
    }
    // Trailing newlines are stripped from the title.
    while (!name->empty() && name->back() == '\n') {
        name->pop_back();
    }
    return *name;
}

namespace {

xcb_atom_t Atom(xcb_connection_t* x, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        std::free);
    // XCB_ATOM_NONE when the server gave no reply.
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

} // namespace

bool PressCloseBox(const std::string& display, WindowId window)
{
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> x(xcb_connect(display.c_str(), nullptr),
                                                                    xcb_disconnect);
    if (xcb_connection_has_error(x.get()) != 0) {
        return false;
    }
    xcb_client_message_event_t message{};
    // The WM_DELETE_WINDOW message a window manager sends when its close box is pressed.
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window.id);
    message.type = Atom(x.get(), "WM_PROTOCOLS");
    message.data.data32[0] = Atom(x.get(), "WM_DELETE_WINDOW");
    message.data.data32[1] = XCB_CURRENT_TIME;
    // Sent checked, so an error from the server, e.g. for a window id that no longer exists, is
    // returned to the request check below.
    const xcb_void_cookie_t sent = xcb_send_event_checked(x.get(), 0, message.window, XCB_EVENT_MASK_NO_EVENT,
                                                          reinterpret_cast<const char*>(&message));
    // xcb_request_check flushes and waits for the server's answer to the send.
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(xcb_request_check(x.get(), sent), std::free);
    return error == nullptr;
}

namespace {

using XConnection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;
using XEvent = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;

XConnection Connect(const std::string& display)
{
    return XConnection(xcb_connect(display.c_str(), nullptr), xcb_disconnect);
}

// The next event, waited for until the deadline; null when none came or the connection broke.
XEvent NextEvent(xcb_connection_t* x, Clock::time_point deadline)
{
    for (;;) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            return XEvent(event, std::free);
        }
        // Null when the connection broke, or the deadline passed with nothing to read.
        if (xcb_connection_has_error(x) != 0 || !Readable(xcb_get_file_descriptor(x), deadline)) {
            return XEvent(nullptr, std::free);
        }
    }
}

// Masks off the high bit that marks an event sent by another client.
int EventType(const XEvent& event) { return event->response_type & 0x7F; }

// The root of the first screen.
xcb_window_t Root(xcb_connection_t* x) { return xcb_setup_roots_iterator(xcb_get_setup(x)).data->root; }

// Events of `mask` from the window, asked for and in force when this returns.
void Listen(xcb_connection_t* x, xcb_window_t window, std::uint32_t mask)
{
    xcb_change_window_attributes(x, window, XCB_CW_EVENT_MASK, &mask);
    // The reply can come only after the server handled the change sent before it.
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr)); // a round trip
}

} // namespace

bool WaitWindowGone(const std::string& display, WindowId window, std::chrono::milliseconds bound)
{
    const XConnection x = Connect(display);
    if (xcb_connection_has_error(x.get()) != 0) {
        return false;
    }
    const auto id = static_cast<xcb_window_t>(window.id);
    // Ask for its structure events first, then look at it: an unmap in between is not missed.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // No separate round trip is needed: the attributes request right after it is one.
    xcb_change_window_attributes(x.get(), id, XCB_CW_EVENT_MASK, &mask);
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), id), nullptr), std::free);
    // A window that is gone, or not viewable, already counts as gone.
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        return true;
    }
    const auto deadline = Clock::now() + bound;
    while (const XEvent event = NextEvent(x.get(), deadline)) {
        if (EventType(event) == XCB_UNMAP_NOTIFY || EventType(event) == XCB_DESTROY_NOTIFY) {
            return true;
        }
    }
    // The deadline passed with the window still mapped.
    return false;
}

bool WaitFocus(const std::string& display, WindowId window, std::chrono::milliseconds bound)
{
    const XConnection x = Connect(display);
    if (xcb_connection_has_error(x.get()) != 0) {
        return false;
    }
    const auto id = static_cast<xcb_window_t>(window.id);
    const xcb_window_t root = Root(x.get());
    // Events are asked for before the first look, so a focus change in between is not missed.
    Listen(x.get(), id, XCB_EVENT_MASK_FOCUS_CHANGE);
    const auto focused = [&] {
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
            xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr), std::free);
        // The focus window, then its parents up to the root.
        for (xcb_window_t at = focus ? focus->focus : XCB_NONE; at != XCB_NONE && at != root &&
                                                                at != XCB_INPUT_FOCUS_POINTER_ROOT;) {
            // The focus may sit on a child of the window, so each parent is tried in turn.
            if (at == id) {
                return true;
            }
            std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
                xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), at), nullptr), std::free);
            // A failed query ends the walk.
            at = tree ? tree->parent : XCB_NONE;
        }
        return false;
    };
    const auto deadline = Clock::now() + bound;
    if (focused()) {
        return true;
    }
    while (const XEvent event = NextEvent(x.get(), deadline)) {
        // Each FocusIn reads the focus again; other events are skipped.
        if (EventType(event) == XCB_FOCUS_IN && focused()) {
            return true;
        }
    }
    return false;
}

bool WaitForWindowManager(const std::string& display, std::chrono::milliseconds bound)
{
    const XConnection x = Connect(display);
    if (xcb_connection_has_error(x.get()) != 0) {
        return false;
    }
    const xcb_window_t root = Root(x.get());
    const xcb_atom_t check = Atom(x.get(), "_NET_SUPPORTING_WM_CHECK");
    Listen(x.get(), root, XCB_EVENT_MASK_PROPERTY_CHANGE);
    // A manager that ended leaves its name behind (openbox does): the window named must still be.
    const auto named = [&] {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(x.get(), xcb_get_property(x.get(), 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr),
            std::free);
        // A missing property, or one shorter than a window id, means no manager yet.
        if (!reply || xcb_get_property_value_length(reply.get()) < static_cast<int>(sizeof(xcb_window_t))) {
            return false;
        }
        const xcb_window_t support = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> alive(
            xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), support), nullptr), std::free);
        // No attributes reply means the named window does not exist.
        return alive != nullptr;
    };
    const auto deadline = Clock::now() + bound;
    if (named()) {
        return true;
    }
    while (const XEvent event = NextEvent(x.get(), deadline)) {
        // Only changes to the check property lead to a new look.
        if (EventType(event) == XCB_PROPERTY_NOTIFY &&
            reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->atom == check && named()) {
            return true;
        }
    }
    return false;
}

namespace {

// Tells one who asks for the clipboard while this process holds it that there is nothing.
void Refuse(xcb_connection_t* x, const xcb_selection_request_event_t& request)
{
    // A notify whose property is None tells the requestor the conversion failed, so it does not
    // wait on this process.
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = XCB_ATOM_NONE;
    xcb_send_event(x, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(x);
}

} // namespace

std::optional<std::string> CopiedText(const std::string& display, const std::function<bool()>& copy,
                                      std::chrono::milliseconds bound)
{
    const XConnection connection = Connect(display);
    xcb_connection_t* x = connection.get();
    if (xcb_connection_has_error(x) != 0) {
        return std::nullopt;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    // A 1x1 input-only window to own the clipboard and receive the converted text.
    const xcb_window_t own = xcb_generate_id(x);
    xcb_create_window(x, XCB_COPY_FROM_PARENT, own, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      screen->root_visual, 0, nullptr);
    const xcb_atom_t clipboard = Atom(x, "CLIPBOARD");
    const xcb_atom_t utf8 = Atom(x, "UTF8_STRING");
    const xcb_atom_t into = Atom(x, "QUORIN_E2E_COPIED");
    // The clipboard is taken first, so the copy taking it back shows as a SelectionClear.
    xcb_set_selection_owner(x, own, clipboard, XCB_CURRENT_TIME);
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(x, xcb_get_selection_owner(x, clipboard), nullptr), std::free);
    // Ownership is read back before `copy` runs; failing either gives no text.
    if (!owner || owner->owner != own || !copy()) {
        return std::nullopt;
    }
    // The copy takes the clipboard from this process: then it holds the text.
    const auto deadline = Clock::now() + bound;
    // Waits for the clear of CLIPBOARD in particular; requests that arrive meanwhile are refused
    // so the requester is not left waiting.
    for (bool taken = false; !taken;) {
        const XEvent event = NextEvent(x, deadline);
        if (!event) {
            return std::nullopt;
        }
        if (EventType(event) == XCB_SELECTION_CLEAR) {
            taken = reinterpret_cast<const xcb_selection_clear_event_t*>(event.get())->selection == clipboard;
        } else if (EventType(event) == XCB_SELECTION_REQUEST) {
            Refuse(x, *reinterpret_cast<const xcb_selection_request_event_t*>(event.get()));
        }
    }
    // Asks the new owner for UTF-8 text, put into this window's property.
    xcb_convert_selection(x, own, clipboard, utf8, into, XCB_CURRENT_TIME);
    xcb_flush(x);
    while (const XEvent event = NextEvent(x, deadline)) {
        if (EventType(event) != XCB_SELECTION_NOTIFY) {
            continue;
        }
        // A None property means the owner refused the conversion.
        if (reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->property == XCB_ATOM_NONE) {
            return std::nullopt;
        }
        // Deletes the property after reading it, and reads at most 1<<16 32-bit units, i.e. 256
        // KiB.
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(x, xcb_get_property(x, 1, own, into, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 16), nullptr),
            std::free);
        if (!reply) {
            return std::nullopt;
        }
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }
    return std::nullopt;
}

bool Repainted(const std::string& display, WindowId window, Area area, std::chrono::milliseconds bound)
{
    const XConnection connection = Connect(display);
    xcb_connection_t* x = connection.get();
    if (xcb_connection_has_error(x) != 0) {
        return false;
    }
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(x, &xcb_damage_id);
    // Without the damage extension there is no way to watch drawing.
    if (damage == nullptr || damage->present == 0) {
        return false;
    }
    // The extension's version is settled before its other requests are made.
    std::free(xcb_damage_query_version_reply(x, xcb_damage_query_version(x, 1, 1), nullptr));
    const auto id = static_cast<xcb_window_t>(window.id);
    // Raw rectangles: each drawing operation is reported on its own.
    xcb_damage_create(x, xcb_generate_id(x), id, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    // A new damage object reports the whole window at once: what came before the round trip's
    // reply is that, and goes.
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    // Only events already queued are dropped; nothing more is read from the socket.
    while (xcb_generic_event_t* initial = xcb_poll_for_queued_event(x)) {
        std::free(initial);
    }
    // A sent expose: the program draws the area, the server paints nothing of its own there.
    xcb_expose_event_t expose{};
    expose.response_type = XCB_EXPOSE;
    expose.window = id;
    expose.x = static_cast<std::uint16_t>(area.x);
    expose.y = static_cast<std::uint16_t>(area.y);
    expose.width = static_cast<std::uint16_t>(area.width);
    expose.height = static_cast<std::uint16_t>(area.height);
    // Sent to the window's exposure listeners, as a server-made expose would be.
    xcb_send_event(x, 0, id, XCB_EVENT_MASK_EXPOSURE, reinterpret_cast<const char*>(&expose));
    xcb_flush(x);
    // Drawn in one piece, or in several when the program draws more with it. Whatever it draws from
    // now on it drew after all it had done before this call.
    std::vector<bool> drawn(static_cast<std::size_t>(area.width) * area.height);
    // Counts the area's pixels not reported yet: a 10x4 area starts at 40, and a report covering
    // columns 0 to 4 of every row brings it to 20.
    std::size_t left = drawn.size();
    const auto deadline = Clock::now() + bound;
    while (left > 0) {
        const XEvent event = NextEvent(x, deadline);
        if (!event) {
            return false;
        }
        const auto* notify = reinterpret_cast<const xcb_damage_notify_event_t*>(event.get());
        // Other events, and damage on other drawables, are skipped.
        if (EventType(event) != damage->first_event + XCB_DAMAGE_NOTIFY || notify->drawable != id) {
            continue;
        }
        const xcb_rectangle_t& r = notify->area;
        // Walks only the part of the reported rectangle that lies inside the area.
        for (int y = std::max<int>(r.y, area.y); y < std::min(r.y + r.height, area.y + area.height); ++y) {
            for (int x0 = std::max<int>(r.x, area.x); x0 < std::min(r.x + r.width, area.x + area.width); ++x0) {
                const std::size_t at = static_cast<std::size_t>(y - area.y) * area.width + (x0 - area.x);
                // A pixel reported again is counted only once.
                left -= drawn[at] ? 0 : 1;
                drawn[at] = true;
            }
        }
    }
    return true;
}

struct PopupWatch::Connection {
    // Null until the constructor connects.
    XConnection x{nullptr, xcb_disconnect};
};

PopupWatch::PopupWatch(const std::string& display) : x_(std::make_unique<Connection>())
{
    x_->x = Connect(display);
    if (xcb_connection_has_error(x_->x.get()) == 0) {
        // Substructure events of the root report maps of its children, the top-level windows.
        Listen(x_->x.get(), Root(x_->x.get()), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    }
}

PopupWatch::~PopupWatch() = default;

bool PopupWatch::Wait(std::chrono::milliseconds bound)
{
    const auto deadline = Clock::now() + bound;
    while (const XEvent event = NextEvent(x_->x.get(), deadline)) {
        // Override-redirect windows are the ones a window manager leaves alone, such as popup
        // menus.
        if (EventType(event) == XCB_MAP_NOTIFY &&
            reinterpret_cast<const xcb_map_notify_event_t*>(event.get())->override_redirect != 0) {
            return true;
        }
    }
    return false;
}

std::optional<Image> Grab(const std::string& display, WindowId window)
{
    const XConnection x = Connect(display);
    if (xcb_connection_has_error(x.get()) != 0) {
        return std::nullopt;
    }
    // With no window given, the whole screen is grabbed through the root.
    const auto id = window ? static_cast<xcb_window_t>(window.id) : Root(x.get());
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), id), nullptr), std::free);
    if (!geometry) {
        return std::nullopt;
    }
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(x.get(),
                            xcb_get_image(x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, id, 0, 0, geometry->width,
                                          geometry->height, ~0u),
                            nullptr),
        std::free);
    // The size comes from the geometry; the pixels are filled below only if the data has the size
    // checked next.
    Image image{geometry->width, geometry->height, {}};
    const std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    // Xvfb's 24-bit screen: four bytes a pixel, blue first.
    if (!reply || static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) != count * 4) {
        return std::nullopt;
    }
    const std::uint8_t* data = xcb_get_image_data(reply.get());
    image.pixels.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Each pixel becomes 0xRRGGBB from its blue, green and red bytes.
        image.pixels[i] = static_cast<std::uint32_t>(data[4 * i + 2]) << 16 |
                          static_cast<std::uint32_t>(data[4 * i + 1]) << 8 | data[4 * i];
    }
    return image;
}

bool SavePicture(const Image& image, const std::filesystem::path& path)
{
    std::ofstream out(path, std::ios::binary);
    // A binary PPM header: "P6", the width and height, and 255 as the largest sample.
    out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
    for (const std::uint32_t pixel : image.pixels) {
        // Red, green and blue bytes, taken back out of 0xRRGGBB.
        const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
        out.write(rgb, 3);
    }
    // False if the file could not be opened or any write failed.
    return static_cast<bool>(out);
}

FolderWatch::FolderWatch(const std::filesystem::path& folder)
{
    // Non-blocking, so Drain's read returns when no events are left instead of waiting for more.
    fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd_ >= 0) {
        ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_MOVED_TO);
    }
}

FolderWatch::~FolderWatch()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void FolderWatch::Drain()
{
    // Aligned so that the cast to inotify_event below is valid.
    alignas(inotify_event) std::array<char, 8192> buffer{};
    for (;;) {
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        // An empty queue makes read fail with EAGAIN, which ends the drain.
        if (n <= 0) {
            return;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
            // Only events that name an entry, and not one for a directory.
            if (event->len > 0 && (event->mask & IN_ISDIR) == 0) {
                events_.push_back({event->name, (event->mask & IN_OPEN) != 0,
                                   (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0});
            }
            // Each record is the header followed by `len` bytes of name, padding included.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

std::vector<FolderWatch::Event> FolderWatch::Take()
{
    Drain();
    // Hands over everything collected so far and starts a new list.
    return std::exchange(events_, {});
}

std::optional<std::size_t> WaitReadable(const std::vector<int>& fds, std::chrono::milliseconds bound)
{
    std::vector<pollfd> polled;
    for (int fd : fds) {
        polled.push_back({fd, POLLIN, 0});
    }
    const auto deadline = Clock::now() + bound;
    for (;;) {
        const int n = ::poll(polled.data(), polled.size(), Remaining(deadline));
        if (n > 0) {
            for (std::size_t i = 0; i < polled.size(); ++i) {
                // The lowest ready index; revents also reports errors and hangups, which count as
                // ready.
                if (polled[i].revents != 0) {
                    return i;
                }
            }
        }
        // Retries when a signal interrupted poll; a timeout or other error gives nothing.
        if (n == 0 || (n < 0 && errno != EINTR)) {
            return std::nullopt;
        }
    }
}

bool WaitForFile(const std::filesystem::path& path, std::chrono::milliseconds bound)
{
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0) {
        return false;
    }
    ::inotify_add_watch(watch, path.parent_path().c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    const auto deadline = Clock::now() + bound;
    bool found = false;
    for (;;) {
        std::error_code ec;
        // The watch is set before the first check, so a file made right after a check still wakes
        // the wait below.
        if (std::filesystem::exists(path, ec)) {
            found = true;
            break;
        }
        if (!Readable(watch, deadline)) {
            break;
        }
        std::array<char, 4096> events{};
        // Drains the non-blocking queue; any event leads to another existence check.
        while (::read(watch, events.data(), events.size()) > 0) {
        }
    }
    ::close(watch);
    return found;
}

std::string Python()
{
    static const std::string python = [] {
        // Probed once: python3 from PATH if it can import pypdf, else /usr/bin/python3.
        Child probe({"python3", "-c", "import pypdf"}, SpawnOptions{.quiet = true});
        return ExitedWith(probe.Wait(kExitBound), 0) ? std::string("python3") : std::string("/usr/bin/python3");
    }();
    return python;
}

std::optional<std::string> RunPython(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{Python(), "-c", program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    SpawnOptions options;
    options.captureOutput = true;
    Child python(argv, options);
    // Output and exit each have their own kExitBound.
    std::string output = python.Output(kExitBound);
    if (!ExitedWith(python.Wait(kExitBound), 0)) {
        return std::nullopt;
    }
    return output;
}

struct MapWaitWatch::Connection {
    XConnection x{nullptr, xcb_disconnect};
    xcb_window_t root = XCB_NONE;
    xcb_atom_t wait = XCB_ATOM_NONE;
    xcb_atom_t protocols = XCB_ATOM_NONE;
    xcb_atom_t ping = XCB_ATOM_NONE;
};

MapWaitWatch::MapWaitWatch(const std::string& display) : x_(std::make_unique<Connection>())
{
    x_->x = Connect(display);
    xcb_connection_t* x = x_->x.get();
    if (xcb_connection_has_error(x) != 0) {
        return;
    }
    x_->root = Root(x);
    x_->wait = Atom(x, "_QUORIN20_MAP_WAIT");
    x_->protocols = Atom(x, "WM_PROTOCOLS");
    x_->ping = Atom(x, "_NET_WM_PING");
    // The program answers a ping by an event sent to the root for the clients that take its
    // structure events (the toolkit) or its children's (the manager, as the protocol says).
    Listen(x, x_->root,
           XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> now(
        xcb_get_property_reply(x, xcb_get_property(x, 0, x_->root, x_->wait, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr),
        std::free);
    // A property that does not exist reads back with type None.
    present_ = now && now->type != XCB_ATOM_NONE;
}

MapWaitWatch::~MapWaitWatch() = default;

bool MapWaitWatch::ReadUntil(const std::function<bool(const void* event)>& done, std::chrono::milliseconds bound)
{
    const auto deadline = Clock::now() + bound;
    while (const XEvent event = NextEvent(x_->x.get(), deadline)) {
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(event.get());
        // Each change of the property on the root counts; a new value marks it present and a
        // deletion absent.
        if (EventType(event) == XCB_PROPERTY_NOTIFY && p->window == x_->root && p->atom == x_->wait) {
            ++changes_;
            present_ = p->state == XCB_PROPERTY_NEW_VALUE;
        }
        // `done` sees every event, after the bookkeeping above.
        if (done(event.get())) {
            return true;
        }
    }
    return false;
}

bool MapWaitWatch::CaughtUp(WindowId window, std::chrono::milliseconds bound)
{
    xcb_connection_t* x = x_->x.get();
    xcb_client_message_event_t ping{};
    ping.response_type = XCB_CLIENT_MESSAGE;
    ping.format = 32;
    ping.window = static_cast<xcb_window_t>(window.id);
    ping.type = x_->protocols;
    ping.data.data32[0] = x_->ping;
    ping.data.data32[1] = XCB_CURRENT_TIME;
    ping.data.data32[2] = ping.window;
    // The answer carries this serial back, which tells it apart from any other.
    ping.data.data32[3] = ++pings_; // tells this answer from any other
    xcb_send_event(x, 0, ping.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ping));
    xcb_flush(x);
    return ReadUntil(
        [&](const void* event) {
            const auto* m = static_cast<const xcb_client_message_event_t*>(event);
            // The answer is the ping returned to the root with the same serial.
            return (m->response_type & 0x7F) == XCB_CLIENT_MESSAGE && m->window == x_->root && m->type == x_->protocols
                   && m->data.data32[0] == x_->ping && m->data.data32[3] == pings_;
        },
        bound);
}

bool MapWaitWatch::Put(std::chrono::milliseconds bound)
{
    // True at once when the property is already there; otherwise waits for it to appear.
    return present_ || ReadUntil([&](const void*) { return present_; }, bound);
}

bool MapWaitWatch::Taken(std::chrono::milliseconds bound)
{
    // Needs a change made after this call that leaves the property absent: with `before` at 2, a
    // deletion raising changes_ to 3 with present_ false succeeds.
    const int before = changes_;
    return ReadUntil([&](const void*) { return changes_ > before && !present_; }, bound);
}

bool MapWaitWatch::Settle()
{
    xcb_connection_t* x = x_->x.get();
    // Whatever the server sent before its answer to a round trip is in the queue after it.
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    // With a zero bound only what is already readable is taken; it still updates present_ and
    // changes_.
    ReadUntil([](const void*) { return false; }, std::chrono::milliseconds(0));
    // False when the connection has broken.
    return xcb_connection_has_error(x) == 0;
}

std::optional<std::uint32_t> WaitManagedState(const std::string& display, WindowId window,
                                              std::chrono::milliseconds bound)
{
    const XConnection x = Connect(display);
    if (xcb_connection_has_error(x.get()) != 0) {
        return std::nullopt;
    }
    const auto id = static_cast<xcb_window_t>(window.id);
    const xcb_atom_t wmState = Atom(x.get(), "WM_STATE");
    Listen(x.get(), id, XCB_EVENT_MASK_PROPERTY_CHANGE);
    const auto state = [&]() -> std::optional<std::uint32_t> {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(x.get(), xcb_get_property(x.get(), 0, id, wmState, wmState, 0, 2), nullptr), std::free);
        // No property yet, or one shorter than the state value.
        if (!reply || xcb_get_property_value_length(reply.get()) < static_cast<int>(sizeof(std::uint32_t))) {
            return std::nullopt;
        }
        return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    };
    const auto deadline = Clock::now() + bound;
    // Reads the state again after each event until the property exists; a deadline with none gives
    // nothing.
    for (auto now = state(); !now; now = state()) {
        const XEvent event = NextEvent(x.get(), deadline);
        if (!event) {
            return std::nullopt;
        }
    }
    return state();
}

namespace {

// The window's corner on the screen and the frame extents around it (left, right, top, bottom).
struct Framed {
    Point corner;
    std::array<std::uint32_t, 4> extents{};
};

std::optional<Framed> FramedOf(xcb_connection_t* x, xcb_window_t window)
{
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
        xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, window, Root(x), 0, 0), nullptr), std::free);
    if (!at) {
        return std::nullopt;
    }
    Framed framed{{at->dst_x, at->dst_y}};
    const xcb_atom_t extents = Atom(x, "_NET_FRAME_EXTENTS");
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, extents, XCB_ATOM_CARDINAL, 0, 4), nullptr),
        std::free);
    // The extents are used only when all four values are there; otherwise they stay 0.
    if (reply && xcb_get_property_value_length(reply.get()) == static_cast<int>(sizeof(framed.extents))) {
        std::memcpy(framed.extents.data(), xcb_get_property_value(reply.get()), sizeof(framed.extents));
    }
    return framed;
}

} // namespace

std::optional<Point> FrameCorner(const std::string& display, WindowId window)
{
    const XConnection x = Connect(display);
    if (xcb_connection_has_error(x.get()) != 0) {
        return std::nullopt;
    }
    const std::optional<Framed> framed = FramedOf(x.get(), static_cast<xcb_window_t>(window.id));
    if (!framed) {
        return std::nullopt;
    }
    // The frame corner is the client corner less the left and top extents: a client at (105, 130)
    // with extents left 5 and top 30 gives (100, 100).
    return Point{framed->corner.x - static_cast<int>(framed->extents[0]),
                 framed->corner.y - static_cast<int>(framed->extents[2])};
}

bool DragByTitleBar(const std::string& display, const Xdo& xdo, WindowId window, Point to,
                    std::chrono::milliseconds bound)
{
    const XConnection x = Connect(display);
    if (xcb_connection_has_error(x.get()) != 0) {
        return false;
    }
    const auto id = static_cast<xcb_window_t>(window.id);
    Listen(x.get(), id, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    const std::optional<Framed> framed = FramedOf(x.get(), id);
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), id), nullptr), std::free);
    // A top extent of 0 means there is no title bar to drag by.
    if (!framed || !geometry || framed->extents[2] == 0) {
        return false; // no title bar to drag by
    }
    const int left = static_cast<int>(framed->extents[0]);
    const int top = static_cast<int>(framed->extents[2]);
    // Grabs the middle of the title bar: the window's horizontal centre, halfway into the top
    // extent.
    const Point from{framed->corner.x + geometry->width / 2, framed->corner.y - top / 2};
    // How far to move so the frame corner lands on `to`: corner (105, 130), left 5, top 30 and
    // `to` (200, 50) give (100, -50).
    const Point moved{to.x + left - framed->corner.x, to.y + top - framed->corner.y};
    const auto text = [](int value) { return std::to_string(value); };
    // Pressed, then moved past the manager's drag threshold, then to the place, then let go.
    const bool dragged =
        xdo.Run({"mousemove", "--sync", text(from.x), text(from.y)}) && xdo.Run({"mousedown", "1"})
        && xdo.Run({"mousemove", "--sync", text(from.x + (moved.x > 0 ? 20 : -20)), text(from.y + (moved.y > 0 ? 20 : -20))})
        && xdo.Run({"mousemove", "--sync", text(from.x + moved.x), text(from.y + moved.y)}) && xdo.Run({"mouseup", "1"});
    if (!dragged) {
        return false;
    }
    // Where the client corner ends up once the frame is at `to`.
    const Point client{to.x + left, to.y + top};
    const auto deadline = Clock::now() + bound;
    while (const XEvent event = NextEvent(x.get(), deadline)) {
        const bool synthetic = (event->response_type & 0x80) != 0;
        // Only a synthetic ConfigureNotify counts, since that is the one carrying root
        // coordinates.
        if (synthetic && EventType(event) == XCB_CONFIGURE_NOTIFY) {
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get());
            if (configure->x == client.x && configure->y == client.y) {
                return true;
            }
        }
    }
    return false;
}

struct FirstMaps::Connection {
    XConnection x{nullptr, xcb_disconnect};
    std::map<xcb_window_t, Point> places;     // of the root's children, as last told
    std::map<xcb_window_t, Point> firstMaps;  // at their first map
};

FirstMaps::FirstMaps(const std::string& display) : x_(std::make_unique<Connection>())
{
    x_->x = Connect(display);
    if (xcb_connection_has_error(x_->x.get()) == 0) {
        // Substructure events of the root report its children's creation, moves and maps.
        Listen(x_->x.get(), Root(x_->x.get()), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    }
}

FirstMaps::~FirstMaps() = default;

void FirstMaps::Take(const void* event)
{
    const auto* e = static_cast<const xcb_generic_event_t*>(event);
    switch (e->response_type & 0x7F) {
    case XCB_CREATE_NOTIFY: {
        const auto* created = static_cast<const xcb_create_notify_event_t*>(event);
        x_->places[created->window] = {created->x, created->y};
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configured = static_cast<const xcb_configure_notify_event_t*>(event);
        // Only events reported through the root are used; a window's own ConfigureNotify has
        // `event` equal to `window`.
        if (configured->event != configured->window) {
            x_->places[configured->window] = {configured->x, configured->y};
        }
        break;
    }
    case XCB_MAP_NOTIFY: {
        const auto* mapped = static_cast<const xcb_map_notify_event_t*>(event);
        // emplace keeps the first entry, so later maps never replace the place of the first; a
        // window with no known place is skipped.
        if (mapped->event != mapped->window && x_->places.count(mapped->window) != 0) {
            x_->firstMaps.emplace(mapped->window, x_->places[mapped->window]);
        }
        break;
    }
    default: break;
    }
}

xcb_window_t FirstMaps::Top(WindowId window)
{
    xcb_connection_t* x = x_->x.get();
    const auto id = static_cast<xcb_window_t>(window.id);
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(x, xcb_query_tree(x, id), nullptr), std::free);
    // A window reparented into a frame is looked up by that frame, the root's child; otherwise by
    // itself. Only one level is checked.
    return tree && tree->parent != tree->root ? tree->parent : id;
}

std::optional<Point> FirstMaps::At(WindowId window, std::chrono::milliseconds bound)
{
    xcb_connection_t* x = x_->x.get();
    if (xcb_connection_has_error(x) != 0) {
        return std::nullopt;
    }
    const auto deadline = Clock::now() + bound;
    for (;;) {
        // Looked up before each read, so a map already seen answers at once.
        if (const auto found = x_->firstMaps.find(Top(window)); found != x_->firstMaps.end()) {
            return found->second;
        }
        const XEvent event = NextEvent(x, deadline);
        if (!event) {
            return std::nullopt;
        }
        Take(event.get());
    }
}

bool FirstMaps::EverMapped(WindowId window)
{
    xcb_connection_t* x = x_->x.get();
    // A round trip: every event the server made before it is read after it.
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
        Take(event);
        std::free(event);
    }
    // Whether any first map was seen for the window or its frame, after every event queued so far
    // was taken in.
    return x_->firstMaps.count(Top(window)) != 0;
}

bool WaitMapped(const std::string& display, WindowId window, std::chrono::milliseconds bound)
{
    const XConnection x = Connect(display);
    if (xcb_connection_has_error(x.get()) != 0) {
        return false;
    }
    const auto id = static_cast<xcb_window_t>(window.id);
    // Ask for its structure events first, then look at it: a map in between is not missed.
    Listen(x.get(), id, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), id), nullptr), std::free);
    if (!attributes) {
        return false;
    }
    // Viewable or unviewable both count, as either means it was mapped.
    if (attributes->map_state != XCB_MAP_STATE_UNMAPPED) {
        return true;
    }
    const auto deadline = Clock::now() + bound;
    while (const XEvent event = NextEvent(x.get(), deadline)) {
        // Any MapNotify on this window's structure ends the wait.
        if (EventType(event) == XCB_MAP_NOTIFY) {
            return true;
        }
    }
    return false;
}

struct TestWindowManager::Connection {
    XConnection x{nullptr, xcb_disconnect};
    xcb_window_t root = XCB_NONE;
    bool holds = false;
};

TestWindowManager::TestWindowManager(const std::string& display) : x_(std::make_unique<Connection>())
{
    x_->x = Connect(display);
    xcb_connection_t* x = x_->x.get();
    if (xcb_connection_has_error(x) != 0) {
        return;
    }
    x_->root = Root(x);
    // Only one client redirects a window's children: an error tells another manager holds the root.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(x, xcb_change_window_attributes_checked(x, x_->root, XCB_CW_EVENT_MASK, &mask)), std::free);
    // Holds the root only when the redirect request drew no error.
    x_->holds = error == nullptr;
}

TestWindowManager::~TestWindowManager() = default;

bool TestWindowManager::ok() const { return x_->holds; }

bool TestWindowManager::ReadUntil(const std::function<bool(const void* event)>& done, std::chrono::milliseconds bound)
{
    const auto deadline = Clock::now() + bound;
    while (const XEvent event = NextEvent(x_->x.get(), deadline)) {
        // Every MapRequest read is counted, whatever `done` decides.
        requests_ += EventType(event) == XCB_MAP_REQUEST ? 1 : 0;
        if (done(event.get())) {
            return true;
        }
    }
    return false;
}

WindowId TestWindowManager::TakeMapRequest(std::chrono::milliseconds bound)
{
    WindowId window;
    ReadUntil(
        [&](const void* event) {
            const auto* request = static_cast<const xcb_map_request_event_t*>(event);
            if ((request->response_type & 0x7F) == XCB_MAP_REQUEST) {
                // The first MapRequest's window ends the read.
                window.id = request->window;
            }
            return static_cast<bool>(window);
        },
        bound);
    return window;
}

bool TestWindowManager::SleepUntilWoken(std::chrono::milliseconds bound)
{
    MapRequests(); // what came while it started
    const auto deadline = Clock::now() + bound;
    const auto rootChanged = [&](const void* event) {
        const auto* p = static_cast<const xcb_property_notify_event_t*>(event);
        return (p->response_type & 0x7F) == XCB_PROPERTY_NOTIFY && p->window == x_->root;
    };
    const auto left = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()); };
    // Two property changes on the root must arrive one after the other, both within the one
    // deadline.
    return ReadUntil(rootChanged, left()) && ReadUntil(rootChanged, left());
}

void TestWindowManager::Map(WindowId window)
{
    // Maps the window the way a manager would, and flushes at once.
    xcb_map_window(x_->x.get(), static_cast<xcb_window_t>(window.id));
    xcb_flush(x_->x.get());
}

bool TestWindowManager::WaitWithdrawn(WindowId window, std::chrono::milliseconds bound)
{
    return ReadUntil(
        [&](const void* event) {
            const auto* unmap = static_cast<const xcb_unmap_notify_event_t*>(event);
            // The unmap of that window in particular.
            return (unmap->response_type & 0x7F) == XCB_UNMAP_NOTIFY && unmap->window == window.id;
        },
        bound);
}

int TestWindowManager::MapRequests()
{
    xcb_connection_t* x = x_->x.get();
    // Whatever the server sent before its answer to a round trip is in the queue after it.
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    ReadUntil([](const void*) { return false; }, std::chrono::milliseconds(0));
    // The count includes every MapRequest read so far, these as well.
    return requests_;
}

void TestWindowManager::Quit()
{
    // Closing the connection gives up its event selections, the redirect on the root included, so
    // another client can take it.
    x_->x.reset();
    x_->holds = false;
}

} // namespace quorin::e2e
