// shutdown.cpp -- the single-instance guard, the orderly shutdown, error reports and the
// general message boxes.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "d3d/zo_4d.h"
#include "draw/zo_draw.h"
#include "sound/zo_sound.h"
#include "system/zo_system.h"
#include "text/zo_text.h"

namespace zoSystem {

int Ended = 0;
int CloseState = 0;

namespace {

HANDLE InstanceMutex = nullptr;
char ScratchText[2048];

// The two general message boxes: the formatted text with a line break (cut to the 256-byte
// buffer on a character boundary), over the GDI surface, with the cursor shown; the time the box
// was open does not count as frame time.
int ShowMessageBox(const char* format, va_list args, UINT type) {
  char formatted[2048];
  std::vsnprintf(formatted, sizeof formatted, format, args);
  char text[256];
  CutText(formatted, sizeof text - 3);
  CopyText(text, sizeof text, formatted);
  AppendText(text, sizeof text, "\r\n");
  if (zoDraw::DirectDraw != nullptr) zoDraw::DirectDraw->FlipToGDISurface();
  if (CursorShown == 0) {
    ShowCursor(TRUE);
    CursorShown = 1;
  }
  MessageBoxShown = 1;
  int answer = MessageBoxA(MainWindow, text, "メッセージ", type);
  MessageBoxShown = 0;
  ResetFrameTime();
  return answer;
}

}  // namespace

int CheckInstance(const char* windowName) {
  CopyText(ScratchText, sizeof ScratchText, windowName);
  AppendText(ScratchText, sizeof ScratchText, ":ZoMutex");
  InstanceMutex = CreateMutexA(nullptr, TRUE, ScratchText);
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    SetForegroundWindow(FindWindowA("DEFAULT", windowName));
    return 0;
  }
  return 1;
}

int End() {
  if (Ended) return 1;
  Ended = 1;
  zo4D::Release();
  FreeCursor();
  zoText::Release();
  zoSound::Release();
  zoDraw::Release();
  if (InstanceMutex != nullptr) {
    ReleaseMutex(InstanceMutex);
    InstanceMutex = nullptr;
  }
  if (CloseState == 0) PostMessageA(MainWindow, WM_CLOSE, 0, 0);
  CloseState = 2;
  return 1;
}

void Message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ShowMessageBox(format, args, MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
  va_end(args);
}

int YesNo(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int answer = ShowMessageBox(format, args, MB_YESNO | MB_ICONQUESTION);
  va_end(args);
  return answer == IDYES ? 1 : 0;
}

}  // namespace zoSystem

int ReportError(const char* where, const char* what) {
  char text[256];
  zoSystem::CopyText(text, sizeof text, where);
  zoSystem::AppendText(text, sizeof text, " : ");
  zoSystem::AppendText(text, sizeof text, what);
  if (zoDraw::DirectDraw != nullptr) zoDraw::DirectDraw->FlipToGDISurface();
  zoSound::Beep();
  MessageBoxA(MainWindow, text, "エラー発生", MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
  return 0;
}
