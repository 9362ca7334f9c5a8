// debug_output.cpp -- OutputDebugStringA: what a Windows debugger would show goes to standard
// error, one write per call, in UTF-8.
#include <windows.h>
#include <unistd.h>

#include <string>

#include "kernel/cp932.h"

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
  if (lpOutputString == nullptr) return;
  std::string text = cp932::ToUtf8(lpOutputString);
  for (size_t done = 0; done < text.size();) {
    ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}
