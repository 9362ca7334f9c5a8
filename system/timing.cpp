// timing.cpp -- frame time, numbered waits and the blocking delay.
#include "system/zo_system.h"

// Static initialisers of this file run in order: 2 pi, then the frame-time base.
const double TwoPi = 2.0 * 3.141592653589793;

namespace zoSystem {

DWORD LastFrameTime = timeGetTime();
float FrameTime = 0.0f;
DWORD WaitTable[12] = {};

namespace {

constexpr DWORD NotYet = 999999999;
constexpr int DelaySlot = 11;

bool IsWaitNumber(int number) {
  return number >= 1 && number <= 10;
}

}  // namespace

void ResetFrameTime() {
  FrameTime = 0.0f;
  LastFrameTime = timeGetTime();
}

void UpdateFrameTime() {
  DWORD now = timeGetTime();
  FrameTime = static_cast<float>(now - LastFrameTime) / 1000.0f;
  LastFrameTime = timeGetTime();
}

int SetWait(int number, int ms) {
  if (!IsWaitNumber(number)) return ReportError("zoSystem::SetWait", "ウェイトNoが範囲外です");
  WaitTable[number] = timeGetTime() + static_cast<DWORD>(ms);
  return 1;
}

int InitWait(int number) {
  if (!IsWaitNumber(number)) return ReportError("zoSystem::InitWait", "ウェイトNoが範囲外です");
  WaitTable[number] = NotYet;
  return 1;
}

// A number outside the ten waits names no wait, so it is never over.
int IsWaitOver(int number) {
  if (!IsWaitNumber(number)) return 0;
  return timeGetTime() >= WaitTable[number] ? 1 : 0;
}

// Counts the time that has passed instead of comparing readings with the deadline, so a
// deadline past the wrap of the millisecond count (or at its very top) waits its full time.
void Delay(DWORD ms) {
  DWORD last = timeGetTime();
  WaitTable[DelaySlot] = last + ms;
  unsigned long long waited = 0;
  while (waited <= ms) {
    DWORD now = timeGetTime();
    waited += now - last;
    last = now;
  }
  ResetFrameTime();
}

void ResetWaits() {
  for (int slot = 1; slot <= DelaySlot; ++slot) WaitTable[slot] = NotYet;
}

}  // namespace zoSystem
