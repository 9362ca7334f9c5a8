// mutex_holder.cpp -- a second process for the mutex tests: creates the named mutex given on its
// command line, then answers one line on standard output per command read from standard input.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

LRESULT CALLBACK HolderWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

// mutex_holder NAME INITIAL-OWNER
//   prints "created <handle valid> <GetLastError>", then obeys:
//   wait MS   -> "<WaitForSingleObject result>"
//   release   -> "1", or "0 <GetLastError>" when it failed
//   window    -> "1" once it has a window (a stop signal now closes it, as in a program)
//   serve MS  -> "1", then runs a message loop; when the window has gone, takes MS to end
//   stall MS  -> "1", then sleeps MS without looking at its messages, and exits
//   exit      -> ends at once without releasing or closing anything
int main(int argc, char** argv) {
  if (argc != 3) return 2;
  HANDLE mutex = CreateMutexA(nullptr, std::atoi(argv[2]), argv[1]);
  std::printf("created %d %lu\n", mutex != nullptr, static_cast<unsigned long>(GetLastError()));
  std::fflush(stdout);
  char line[64];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    if (std::strncmp(line, "wait ", 5) == 0) {
      std::printf("%lu\n", static_cast<unsigned long>(WaitForSingleObject(mutex, std::atoi(line + 5))));
    } else if (std::strncmp(line, "release", 7) == 0) {
      if (ReleaseMutex(mutex))
        std::printf("1\n");
      else
        std::printf("0 %lu\n", static_cast<unsigned long>(GetLastError()));
    } else if (std::strncmp(line, "window", 6) == 0) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = HolderWindowProc;
      wc.lpszClassName = "HOLDER";
      RegisterClassA(&wc);
      HWND window =
          CreateWindowExA(0, "HOLDER", "holder", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
      std::printf("%d\n", window != nullptr);
    } else if (std::strncmp(line, "serve ", 6) == 0) {
      std::printf("1\n");
      std::fflush(stdout);
      MSG msg;
      while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
      Sleep(static_cast<DWORD>(std::atoi(line + 6)));
      return 0;
    } else if (std::strncmp(line, "stall ", 6) == 0) {
      std::printf("1\n");
      std::fflush(stdout);
      Sleep(static_cast<DWORD>(std::atoi(line + 6)));
      return 0;
    } else if (std::strncmp(line, "exit", 4) == 0) {
      _exit(0);
    }
    std::fflush(stdout);
  }
  return 0;
}
