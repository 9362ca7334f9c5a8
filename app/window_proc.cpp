// window_proc.cpp -- the main window's procedure: input state, ending inputs, activation,
// window position and the cursor.
#include <windows.h>

#include "app/app.h"
#include "draw/zo_draw.h"
#include "sound/zo_sound.h"
#include "system/zo_system.h"

namespace {

// The answer of the MIDI status query.
char MciAnswer[32];

// A 16-bit word of lParam as a signed value.
int SignedWord(WORD w) {
  // Windows left of or above the primary screen's origin have negative coordinates: 65535 becomes
  // -1 and 32767 stays as it is.
  return w >= 32768 ? static_cast<int>(w) - 65536 : static_cast<int>(w);
}

// While the scroll view is on, its arrow keys go to it rather than to the scene.
void RecordKey(int code) {
  if (zoDraw::ScrollViewOn) {
    InputState.ScrollKey = code;
  } else {
    InputState.KeyHeld = code;
    InputState.LastKey = code;
  }
  // Escape ends the program even when EndOnKey is off, as long as the key comes here and not to
  // CaptureKey.
  if (code == VK_ESCAPE) zoSystem::End();
}

}  // namespace

// Turns window messages into the shared state that FrameStep and the scene read. Cases that break
// also go on to DefWindowProcA; those that return have dealt with the message completely.
LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_MOUSEMOVE:
      InputState.MouseX = LOWORD(lParam);
      InputState.MouseY = HIWORD(lParam);
      if (EndOnMouse && InputState.MouseX != zoDraw::ScreenWidth / 2 &&
          InputState.MouseY != zoDraw::ScreenHeight / 2) {
        // A few stray mouse messages are tolerated: the third counted one ends the program.
        // Positions on either centre line of the screen are not counted.
        MouseMoveCount += 1;
        if (MouseMoveCount == 3) zoSystem::End();
      }
      break;
    case WM_LBUTTONDOWN:
      if (EndOnMouse) zoSystem::End();
      // In capture mode a click sets CaptureClick alone, so the scene's button state stays
      // untouched.
      if (CaptureMode == 0) {
        InputState.LeftHeld = 1;
        InputState.LeftPressed = 1;
        InputState.LeftClicked = 1;
        InputState.DragButton = 1;
        InputState.LastButton = 1;
      } else {
        InputState.CaptureClick = 1;
      }
      break;
    case WM_RBUTTONDOWN:
      if (EndOnMouse) zoSystem::End();
      if (CaptureMode == 0) {
        InputState.RightHeld = 1;
        InputState.RightPressed = 1;
        InputState.RightClicked = 1;
        InputState.DragButton = 2;
        InputState.LastButton = 2;
      }
      break;
    case WM_LBUTTONUP:
      InputState.LeftHeld = 0;
      // Releasing a button ends the drag only if that button was the last one pressed.
      if (InputState.DragButton == 1) InputState.DragButton = 0;
      InputState.CaptureClick = 0;
      break;
    case WM_RBUTTONUP:
      InputState.RightHeld = 0;
      if (InputState.DragButton == 2) InputState.DragButton = 0;
      break;
    case WM_LBUTTONDBLCLK:
      // Windows sends this message in place of the second button-down, so LeftPressed is not set
      // again by a double-click.
      if (CaptureMode == 0) InputState.LeftDouble = 1;
      return 0;
    case WM_RBUTTONDBLCLK:
      if (CaptureMode == 0) InputState.RightDouble = 1;
      if (ClipToWindow) {
        if (CursorClipped)
          zoSystem::FreeCursor();
        else
          zoSystem::ClipCursorToWindow();
      }
      return 0;
    case WM_KEYDOWN:
    // Keys pressed with Alt arrive as WM_SYSKEYDOWN. They still reach DefWindowProcA, which turns
    // Alt+F4 into WM_CLOSE.
    case WM_SYSKEYDOWN:
      if (EndOnKey) zoSystem::End();
      if (CaptureMode == 0)
        RecordKey(static_cast<int>(wParam));
      else
        InputState.CaptureKey = static_cast<int>(wParam);
      break;
    case WM_KEYUP: {
      int code = static_cast<int>(wParam);
      // Only the release of the recorded key clears a slot; if another key was pressed since, that
      // one stays held.
      if (InputState.KeyHeld == code) InputState.KeyHeld = 0;
      if (InputState.ScrollKey == code) InputState.ScrollKey = 0;
      if (InputState.CaptureKey == code) InputState.CaptureKey = 0;
      if (code == VK_SHIFT) InputState.ShiftToggle ^= 1;
      if (code == InputState.WatchedKey) InputState.WatchCount += 1;
      break;
    }
    case WM_MOVE:
      ClientX = SignedWord(LOWORD(lParam));
      ClientY = SignedWord(HIWORD(lParam));
      // The target rectangle is in screen coordinates and must follow the window, or frames would
      // be presented at its old place.
      zoDraw::PresentTarget = {ClientX, ClientY, ClientX + zoDraw::ScreenWidth,
                               ClientY + zoDraw::ScreenHeight};
      if (ClipToWindow) zoSystem::ClipCursorToWindow();
      break;
    case WM_ACTIVATEAPP:
      if (wParam != 0) {
        if (DialogOpen) return 0;
        AppActive = 1;
        // Restarts the frame clock, so the time spent inactive does not count as one long frame.
        zoSystem::ResetFrameTime();
        if (ClipToWindow) zoSystem::ClipCursorToWindow();
      } else {
        AppActive = 0;
        // FrameStep may not run while the program is inactive, so a hidden cursor has to be
        // brought back here.
        if (CursorShown == 0) {
          ShowCursor(TRUE);
          CursorShown = 1;
        }
        if (ClipToWindow) zoSystem::FreeCursor();
      }
      return 0;
    case WM_SETCURSOR:
      if (FullScreen && MessageBoxShown == 0) {
        // Returning TRUE keeps DefWindowProcA from putting the class's arrow cursor back.
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_CLOSE:
      if (zoSystem::CloseState == 0) zoSystem::CloseState = 1;
      if (zoSystem::CloseState < 2) zoSystem::End();
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // Posts the WM_QUIT on which MainLoopPass returns 0.
      PostQuitMessage(0);
      return 0;
    case MM_MCINOTIFY:
      if (wParam == MCI_NOTIFY_SUCCESSFUL && zoSound::MidiOpen) {
        mciSendStringA("status midi mode", MciAnswer, sizeof MciAnswer, nullptr);
        // The mode "stopped" is recognised by its first two letters; the music is then started
        // again.
        if (MciAnswer[0] == 's' && MciAnswer[1] == 't') zoSound::ReplayMidi();
      }
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}
