// session_end.cpp -- SIGTERM, SIGINT and SIGHUP end the program as a session end would on
// Windows: WM_CLOSE to the main window. The handlers only write the signal number into a pipe
// that the message queue reads.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "user/window_manager.h"

namespace user {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
int pipe_fds[2] = {-1, -1};
bool installed = false;
struct sigaction previous[3];
bool handled[3];

void OnSignal(int sig) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(sig);
  [[maybe_unused]] ssize_t written = write(pipe_fds[1], &byte, 1);
  errno = saved;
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
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) {
    // A signal the program was started to ignore (nohup) stays ignored.
    sigaction(kSignals[i], nullptr, &previous[i]);
    handled[i] = previous[i].sa_handler != SIG_IGN;
    if (handled[i]) sigaction(kSignals[i], &action, nullptr);
  }
  installed = true;
}

void UninstallSessionEnd() {
  if (!installed) return;
  for (int i = 0; i < 3; ++i)
    if (handled[i]) sigaction(kSignals[i], &previous[i], nullptr);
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
  return any;
}

}  // namespace user
