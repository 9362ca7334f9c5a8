// input.cpp -- the input operations beside the window procedure: key edges, triggers, key
// capture, a watched key, the mouse position and cursor confinement.
#include "draw/zo_draw.h"
#include "system/zo_system.h"

namespace zoSystem {
namespace {

// The trigger of PollTrigger: 0 idle, 1 armed, 2 caught.
int TriggerPhase = 0;
int TriggerCode = 0;

bool IsButtonCode(int code) {
  return code == 1 || code == 2;
}

}  // namespace

void KeyState(int vk, int* state) {
  if (GetKeyState(vk) & 0x80)
    *state = *state == 0 ? 1 : 3;
  else
    *state = (*state == 1 || *state == 3) ? 2 : 0;
  // Keys belong to the transition, the scroll view or the key capture while they run.
  if (zoDraw::TransitionStep != 0 || zoDraw::ScrollViewOn || CaptureMode) *state = 0;
}

int PollTrigger(const int* codes) {
  if (TriggerPhase == 0 && InputState.KeyHeld == 0 && InputState.DragButton == 0) TriggerPhase = 1;
  if (TriggerPhase == 1) {
    for (const int* code = codes; *code != 0; ++code) {
      if (*code == InputState.LastKey || *code == InputState.LastButton) {
        TriggerCode = *code;
        TriggerPhase = 2;
        break;
      }
    }
  }
  if (TriggerPhase == 2) {
    int k = TriggerCode;
    if (IsButtonCode(k) ? InputState.LastButton != k : InputState.LastKey != k) TriggerPhase = 0;
    if (IsButtonCode(k) ? InputState.DragButton == 0 : InputState.KeyHeld == 0) {
      TriggerPhase = 0;
      InputState.LastKey = 0;
      InputState.LastButton = 0;
      return k;
    }
  }
  return 0;
}

void BeginCapture() {
  CaptureMode = 1;
}

void EndCapture() {
  CaptureMode = 0;
  InputState.KeyHeld = 0;
}

void WatchKey(int vk) {
  InputState.WatchedKey = vk;
  InputState.WatchCount = 0;
}

int GetWatchCount() {
  return InputState.WatchCount;
}

BOOL SetMousePos(int x, int y) {
  return SetCursorPos(x + ClientX, y + ClientY);
}

void ClipCursor(int left, int top, int right, int bottom) {
  RECT area = {left, top, right, bottom};
  ::ClipCursor(&area);
  CursorClipped = 1;
}

void ClipCursorToWindow() {
  int w = zoDraw::ScreenWidth;
  int h = zoDraw::ScreenHeight;
  if (FullScreen)
    ClipCursor(0, 0, w, h);
  else
    ClipCursor(ClientX, ClientY, ClientX + w, ClientY + h);
}

void FreeCursor() {
  ::ClipCursor(nullptr);
  CursorClipped = 0;
}

int IsCursorClipped() {
  return CursorClipped;
}

}  // namespace zoSystem
