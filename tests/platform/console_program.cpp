// console_program.cpp -- a console program of its own main, linked as every program is (with the
// platform's entry): it prints the performance counter's frequency and ends through ExitProcess
// from inside a function, with its exit handlers run.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

void Finish() {
  ExitProcess(3);
}

}  // namespace

int main() {
  std::atexit([] { std::printf("exit handlers ran\n"); });
  LARGE_INTEGER frequency;
  if (!QueryPerformanceFrequency(&frequency)) return 1;
  std::printf("frequency %lld\n", static_cast<long long>(frequency.QuadPart));
  Finish();
}
