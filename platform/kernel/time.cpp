// time.cpp -- GetLocalTime, Sleep and the performance counter; tests can fix the local time.
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>

#include "testing.h"

namespace {

std::mutex& TimeLock() {
  static std::mutex lock;
  return lock;
}
bool time_fixed = false;
SYSTEMTIME fixed_time;

}  // namespace

void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime) {
  if (lpSystemTime == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(TimeLock());
    if (time_fixed) {
      *lpSystemTime = fixed_time;
      return;
    }
  }
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  localtime_r(&now.tv_sec, &local);
  lpSystemTime->wYear = static_cast<WORD>(local.tm_year + 1900);
  lpSystemTime->wMonth = static_cast<WORD>(local.tm_mon + 1);
  lpSystemTime->wDayOfWeek = static_cast<WORD>(local.tm_wday);  // 0 is Sunday on both sides
  lpSystemTime->wDay = static_cast<WORD>(local.tm_mday);
  lpSystemTime->wHour = static_cast<WORD>(local.tm_hour);
  lpSystemTime->wMinute = static_cast<WORD>(local.tm_min);
  lpSystemTime->wSecond =
      static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);  // Windows has no leap second
  lpSystemTime->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

void WINAPI Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == INFINITE) {
    for (;;) pause();
  }
  if (dwMilliseconds == 0) {
    sched_yield();  // gives up the rest of the time slice, as on Windows
    return;
  }
  timespec rest{static_cast<time_t>(dwMilliseconds / 1000),
                static_cast<long>(dwMilliseconds % 1000) * 1000000};
  while (nanosleep(&rest, &rest) == -1 && errno == EINTR) {
  }
}

// The performance counter counts 100 ns ticks of the monotonic clock, the frequency Windows
// reports on most machines; it is real time whatever clock timeGetTime follows.
constexpr LONGLONG kPerformanceFrequency = 10000000;

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  if (lpPerformanceCount == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  lpPerformanceCount->QuadPart =
      static_cast<LONGLONG>(now.tv_sec) * kPerformanceFrequency + now.tv_nsec / (1000000000 / kPerformanceFrequency);
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  if (lpFrequency == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lpFrequency->QuadPart = kPerformanceFrequency;
  return TRUE;
}

namespace platform::testing {

void SetLocalTime(const SYSTEMTIME& time) {
  std::lock_guard<std::mutex> guard(TimeLock());
  fixed_time = time;
  time_fixed = true;
}

}  // namespace platform::testing
