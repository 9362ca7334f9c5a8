// process.cpp -- ExitProcess: the end of the process from anywhere in it.
#include <windows.h>

#include <cstdlib>

// As a return from WinMain: the C runtime's exit handlers and static destructors run, open files
// are flushed. Linux keeps only the low 8 bits of the exit code (Windows keeps 32).
void WINAPI ExitProcess(UINT uExitCode) {
  std::exit(static_cast<int>(uExitCode & 0xFF));
}
