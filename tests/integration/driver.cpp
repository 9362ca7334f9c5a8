// driver.cpp -- child processes, window look-ups and xdotool input for the integration tests.
#include "driver.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <thread>

// Starts child processes and talks to them through pipes, finds and watches X windows, and sends
// keys and mouse input by running xdotool. Process is the base of the rest: RunCommand wraps it
// for one command with a time limit, Key, MoveTo and Click go through RunCommand, and PreviewHost
// and SecondDisplay each hold a Process for as long as they live. Waiting is done by polling
// against a steady clock, so a child or window that does not respond costs a test its timeout and
// not a hang.
extern char** environ;

namespace itest {

namespace {

using Clock = std::chrono::steady_clock;

// The environment of this process with the given changes.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  // "NAME=value" replaces the variable and a bare "NAME" removes it. The match needs the '=' right
  // after the name, so a change of HOME leaves HOMEDRIVE alone.
  for (const std::string& change : changes) {
    std::string name = change.substr(0, change.find('='));
    std::erase_if(env, [&](const std::string& entry) {
      return entry.compare(0, name.size(), name) == 0 && entry.size() > name.size() &&
             entry[name.size()] == '=';
    });
    if (change.find('=') != std::string::npos) env.push_back(change);
  }
  return env;
}

// The pointers lead into the strings, so the vector passed in must stay alive and unchanged until
// execve has used them. The null at the end is how execve finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// A bare command name is looked up on PATH, as a shell would.
std::string Resolve(const std::string& command) {
  if (command.find('/') != std::string::npos) return command;
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  // With <= an empty last entry still counts: in "/bin:" the second pass starts at 5, the length,
  // and tries the current folder.
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = (end > start ? dirs.substr(start, end - start) : ".") + "/" + command;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return command;
}

std::vector<std::string> PreviewHostArgs(int width, int height, bool report) {
  std::vector<std::string> args = {PREVIEW_HOST_PATH};
  if (report) args.push_back("--report");
  args.push_back(std::to_string(width));
  args.push_back(std::to_string(height));
  return args;
}

Outcome OutcomeOf(int status) {
  if (WIFEXITED(status)) return Outcome::Exit(WEXITSTATUS(status));
  return Outcome::Signal(WTERMSIG(status));
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  switch (outcome.kind) {
    case Outcome::Kind::NotStarted:
      return out << "not started";
    case Outcome::Kind::Running:
      return out << "still running";
    case Outcome::Kind::Exited:
      return out << "exit " << outcome.value;
    case Outcome::Kind::Killed:
      return out << "killed by signal " << outcome.value << " (" << strsignal(outcome.value) << ")";
  }
  return out;
}

// A third pipe tells whether the program started: a successful exec closes it, which reads as end
// of file, while a failed one sends its errno through it. Strings and pointer lists are built
// before fork, since the child must not allocate memory.
Process::Process(const std::vector<std::string>& argv, const Options& options) {
  std::vector<std::string> args = argv;
  if (args.empty()) {
    error_ = "no command";
    return;
  }
  args[0] = Resolve(args[0]);
  std::vector<std::string> env = ChildEnvironment(options.env);
  std::vector<char*> argp = Pointers(args);
  std::vector<char*> envp = Pointers(env);

  int in[2] = {-1, -1}, out[2] = {-1, -1}, report[2] = {-1, -1};
  if ((options.pipeStdin && pipe2(in, O_CLOEXEC) != 0) ||
      (options.pipeStdout && pipe2(out, O_CLOEXEC) != 0) || pipe2(report, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    for (int fd : {in[0], in[1], out[0], out[1], report[0], report[1]})
      if (fd >= 0) close(fd);
    return;
  }
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would come; a changed parent id
    // shows that.
    if (getppid() != parent) _exit(127);
    // dup2 gives a copy without the close-on-exec flag, so the copies survive exec while the
    // originals close.
    if (in[0] >= 0) dup2(in[0], STDIN_FILENO);
    if (out[1] >= 0) dup2(out[1], STDOUT_FILENO);
    if (options.stderrToStdout) dup2(STDOUT_FILENO, STDERR_FILENO);
    execve(argp[0], argp.data(), envp.data());
    int code = errno;
    ssize_t ignored = write(report[1], &code, sizeof code);
    (void)ignored;
    _exit(127);
  }
  // If this process kept the write end, the read below would not see end of file after a
  // successful exec.
  close(report[1]);
  if (in[0] >= 0) close(in[0]);
  if (out[1] >= 0) close(out[1]);
  stdin_ = in[1];
  stdout_ = out[0];
  if (pid < 0) {
    error_ = std::string("fork: ") + std::strerror(errno);
    close(report[0]);
    return;
  }
  int code = 0;
  ssize_t n;
  do n = read(report[0], &code, sizeof code);
  while (n < 0 && errno == EINTR);
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof code)) {
    error_ = "cannot run " + argv[0] + ": " + std::strerror(code);
    // A child that failed to exec has to be reaped here, because pid_ stays unset and Wait would
    // not do it.
    waitpid(pid, nullptr, 0);
    return;
  }
  pid_ = pid;
}

Process::~Process() {
  // Once ended_ is set the child has been reaped and its number may belong to another process, so
  // it must not be signalled.
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (stdin_ >= 0) close(stdin_);
  if (stdout_ >= 0) close(stdout_);
}

// Polls every 5 ms. waitpid is tried before the deadline is looked at, so a timeout of zero still
// checks once. The result is kept in ended_ because a child can be reaped only once.
Outcome Process::Wait(Ms timeout) {
  if (ended_) return *ended_;
  if (pid_ <= 0) return Outcome::NotStarted();
  Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      ended_ = OutcomeOf(status);
      return *ended_;
    }
    if (Clock::now() >= deadline) return Outcome::StillRunning();
    std::this_thread::sleep_for(Ms(5));
  }
}

bool Process::Signal(int signal) {
  return pid_ > 0 && !ended_ && kill(pid_, signal) == 0;
}

bool Process::WriteLine(const std::string& line) {
  if (stdin_ < 0) return false;
  std::string text = line + "\n";
  // A child that has gone must not take the test down with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  for (size_t done = 0; done < text.size();) {
    ssize_t n = write(stdin_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void Process::CloseStdin() {
  if (stdin_ >= 0) close(stdin_);
  // The -1 makes WriteLine return false and keeps the destructor from closing the descriptor
  // again.
  stdin_ = -1;
}

// Returns one line without its newline. A line already buffered is returned even when the time is
// up; text at the end of the output without a newline stays in buffered_ and is not returned.
std::optional<std::string> Process::ReadLine(Ms timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    size_t end = buffered_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    if (stdout_ < 0) return std::nullopt;
    auto left = std::chrono::duration_cast<Ms>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd fd = {stdout_, POLLIN, 0};
    int ready = poll(&fd, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char chunk[512];
    ssize_t n = read(stdout_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      close(stdout_);
      stdout_ = -1;
      continue;
    }
    buffered_.append(chunk, static_cast<size_t>(n));
  }
}

// One deadline covers reading and waiting. Output is read before the wait, so a child that writes
// a lot does not block on a full pipe. A command still running at the deadline is killed, and the
// caller then gets the outcome of that kill.
Outcome RunCommand(const std::vector<std::string>& argv, Ms timeout, std::string* output) {
  Process::Options options;
  options.pipeStdout = output != nullptr;
  Process process(argv, options);
  if (!process.Started()) return Outcome::NotStarted();
  Clock::time_point deadline = Clock::now() + timeout;
  if (output != nullptr) {
    while (std::optional<std::string> line =
               process.ReadLine(std::chrono::duration_cast<Ms>(deadline - Clock::now())))
      *output += *line + "\n";
  }
  Outcome outcome = process.Wait(std::chrono::duration_cast<Ms>(deadline - Clock::now()));
  if (outcome == Outcome::StillRunning()) {
    process.Signal(SIGKILL);
    return process.Wait(kPrompt);
  }
  return outcome;
}

// The condition is tried before the clock, so it runs at least once even with a timeout of zero.
bool WaitFor(const std::function<bool()>& condition, Ms timeout) {
  Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(Ms(10));
  }
}

Window WaitForWindow(::Display* display, const std::string& className, const std::string& title, Ms timeout) {
  Window found = None;
  WaitFor(
      [&] {
        for (Window w : xw::Find(display, className, title))
          if (xw::Viewable(display, w)) {
            found = w;
            return true;
          }
        return false;
      },
      timeout);
  return found;
}

void Focus(::Display* display, Window window) {
  XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
  // Waits until the server has handled the request; a key sent by xdotool uses another connection
  // and could otherwise arrive first.
  XSync(display, False);
}

void Raise(::Display* display, Window window) {
  XRaiseWindow(display, window);
  XSync(display, False);
}

MapWatch::MapWatch() {
  if (!x_.Opened()) return;
  XSelectInput(x_.display(), x_.Root(), SubstructureNotifyMask);
  // Once this returns the server has the selection, so windows mapped after the constructor are
  // reported.
  XSync(x_.display(), False);
}

// Adds to shown_ at each call, so the list covers the time since construction; a window mapped
// twice is listed twice.
std::vector<Window> MapWatch::Shown() {
  if (!x_.Opened()) return shown_;
  XSync(x_.display(), False);
  while (XPending(x_.display()) > 0) {
    XEvent event;
    XNextEvent(x_.display(), &event);
    if (event.type != MapNotify) continue;
    // Input-only windows (a pointer confinement, say) show nothing.
    XWindowAttributes attributes;
    // A zero return means the attributes could not be read, as for a window already destroyed, and
    // it is counted as shown.
    bool visible = XGetWindowAttributes(x_.display(), event.xmap.window, &attributes) == 0 ||
                   attributes.c_class != InputOnly;
    if (visible) shown_.push_back(event.xmap.window);
  }
  return shown_;
}

bool Key(const std::string& keys) {
  return RunCommand({"xdotool", "key", keys}, kPrompt) == Outcome::Exit(0);
}

bool MoveTo(int x, int y) {
  return RunCommand({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}, kPrompt) ==
         Outcome::Exit(0);
}

bool Click(int button) {
  return RunCommand({"xdotool", "click", std::to_string(button)}, kPrompt) == Outcome::Exit(0);
}

const char* PreviewHostPath() {
  return PREVIEW_HOST_PATH;
}
const char* SendClosePath() {
  return SEND_CLOSE_PATH;
}
const char* XqueryPath() {
  return XQUERY_PATH;
}

PreviewHost::PreviewHost(int width, int height, bool report)
    : process_(PreviewHostArgs(width, height, report), Process::Options{{}, true, true}) {
  // The host's first line carries the preview window's id, so the constructor waits for it, up to
  // kStartUp.
  std::optional<std::string> line = process_.ReadLine(kStartUp);
  if (line) xw::ParseWindowId(*line, &preview_);
}

bool PreviewHost::DestroyPreview() {
  return process_.WriteLine("destroy child") && process_.ReadLine(kPrompt) == "child destroyed";
}

bool PreviewHost::DestroyEverything() {
  return process_.WriteLine("destroy") && process_.Wait(kPrompt) == Outcome::Exit(0);
}

// Tries display numbers 200 to 299, skipping those with a socket or lock file, until an Xvfb
// started here accepts a connection.
SecondDisplay::SecondDisplay(const std::string& size) {
  for (int n = 200; n < 300 && display_ == nullptr; ++n) {
    struct stat st;
    std::string socket = "/tmp/.X11-unix/X" + std::to_string(n),
                lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (stat(socket.c_str(), &st) == 0 || stat(lock.c_str(), &st) == 0) continue;
    name_ = ":" + std::to_string(n);
    server_.emplace(
        std::vector<std::string>{"Xvfb", name_, "-screen", "0", size + "x24", "-nolisten", "tcp"});
    WaitFor(
        [&] {
          // Checked before connecting: if this Xvfb has quit because another server took the
          // number, that other display must not be opened.
          return server_->Wait(Ms(0)) == Outcome::StillRunning() &&
                 (display_ = XOpenDisplay(name_.c_str())) != nullptr;
        },
        kStartUp);
    if (display_ == nullptr) server_.reset();
  }
}

SecondDisplay::~SecondDisplay() {
  // The connection is closed while the server still runs, because the member server_ is destroyed
  // after this body and takes Xvfb with it.
  if (display_ != nullptr) XCloseDisplay(display_);
}

const char* SetMonitorsPath() {
  return SET_MONITORS_PATH;
}

}  // namespace itest
