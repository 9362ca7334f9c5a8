// session_end.cpp -- SIGTERM, SIGINT and SIGHUP end the program as a session end would on
// Windows: WM_CLOSE to the main window. The handlers only write the signal number into a pipe
// that the message queue reads. A program that does not take the request in its message loop
// soon (it hangs before the loop, or in it) is ended by the signal itself: at a second request
// that comes a moment after the first, or when a short time has passed.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "kernel/named_objects.h"
#include "user/window_manager.h"

namespace user {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// How long the message loop has to take a request before the signal ends the program.
constexpr unsigned kLoopGraceSeconds = 2;
// A repeat closer than this to the first request is the same request (a host that signals the
// process group and the process, a key held down) and waits for the loop too.
constexpr long kRepeatGapMs = 250;

int pipe_fds[2] = {-1, -1};
bool installed = false;
struct sigaction previous[3];
struct sigaction previous_alarm;
bool handled[3];
// The first request that the message loop has not taken yet, and when it came.
volatile sig_atomic_t untaken = 0;
volatile sig_atomic_t untaken_since_ms = 0;

long NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long>(now.tv_sec % 1000000) * 1000 + now.tv_nsec / 1000000;
}

// The signal's own action (ending the process) once this handler returns.
void EndBySignal(int sig) {
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(sig, &plain, nullptr);
  raise(sig);
}

void OnSignal(int sig) {
  const int saved = errno;
  named_objects::MarkProcessEnding();
  if (untaken != 0) {
    if (NowMs() - untaken_since_ms >= kRepeatGapMs) EndBySignal(sig);
  } else {
    untaken_since_ms = NowMs();
    untaken = sig;
    alarm(kLoopGraceSeconds);
  }
  const unsigned char byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] ssize_t written = write(pipe_fds[1], &byte, 1);
  errno = saved;
}

void OnAlarm(int) {
  if (untaken != 0) EndBySignal(untaken);
}

// Without a window to close the signal does what it did before we took it over.
void EndNow(int sig) {
  UninstallSessionEnd();
  raise(sig);
}

}  // namespace

void InstallSessionEnd() {
  if (installed) return;
  if (pipe_fds[0] < 0 && pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // While one request is being noted, the others wait.
  for (int sig : kSignals) sigaddset(&action.sa_mask, sig);
  sigaddset(&action.sa_mask, SIGALRM);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) {
    // A signal the program was started to ignore (nohup) stays ignored.
    sigaction(kSignals[i], nullptr, &previous[i]);
    handled[i] = previous[i].sa_handler != SIG_IGN;
    if (handled[i]) sigaction(kSignals[i], &action, nullptr);
  }
  action.sa_handler = OnAlarm;
  sigaction(SIGALRM, &action, &previous_alarm);
  installed = true;
}

void UninstallSessionEnd() {
  if (!installed) return;
  alarm(0);
  untaken = 0;
  for (int i = 0; i < 3; ++i)
    if (handled[i]) sigaction(kSignals[i], &previous[i], nullptr);
  sigaction(SIGALRM, &previous_alarm, nullptr);
  installed = false;
  // A request to end that came before the last window went still ends the program.
  unsigned char byte;
  while (read(pipe_fds[0], &byte, 1) == 1) raise(byte);
}

int SessionEndFd() {
  return installed ? pipe_fds[0] : -1;
}

bool DrainSessionEnd() {
  if (!installed) return false;
  bool any = false;
  unsigned char byte;
  while (read(pipe_fds[0], &byte, 1) == 1) {
    any = true;
    if (HWND main = MainWindow())
      PostToQueue(main, WM_CLOSE, 0, 0);
    else
      EndNow(byte);
  }
  if (any && installed) {
    // The loop has the request: the program ends its own way now.
    alarm(0);
    untaken = 0;
  }
  return any;
}

}  // namespace user
