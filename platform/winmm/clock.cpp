// clock.cpp -- timeGetTime: milliseconds since the machine started, wrapping at 2^32; tests
// can put a virtual clock in its place.
#include <windows.h>

#include <atomic>
#include <ctime>

#include "testing.h"

namespace {

std::atomic<bool> virtual_clock{false};
std::atomic<DWORD> virtual_now{0};
std::atomic<DWORD> step_per_read{0};

DWORD MachineMilliseconds() {
  timespec ts;
  clock_gettime(CLOCK_BOOTTIME, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<DWORD>(ms);
}

}  // namespace

DWORD WINAPI timeGetTime(void) {
  if (!virtual_clock.load()) return MachineMilliseconds();
  return virtual_now.fetch_add(step_per_read.load());
}

// The clock already has millisecond resolution.
MMRESULT WINAPI timeBeginPeriod(UINT uPeriod) {
  return uPeriod == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}
MMRESULT WINAPI timeEndPeriod(UINT uPeriod) {
  return uPeriod == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR;
}

namespace platform::testing {

void UseVirtualClock(DWORD startMs) {
  virtual_now = startMs;
  step_per_read = 0;
  virtual_clock = true;
}
void UseRealClock() {
  virtual_clock = false;
}
void SetClock(DWORD ms) {
  virtual_now = ms;
}
void AdvanceClock(DWORD ms) {
  virtual_now += ms;
}
void SetClockStepPerRead(DWORD ms) {
  step_per_read = ms;
}

}  // namespace platform::testing
