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

// Formats into a 256-byte message buffer, cut on a character boundary so that `reserve`
// bytes stay free after the text.
void FormatMessageText(char* buffer, size_t size, size_t reserve, const char* format, va_list args) {
  char formatted[2048];
  std::vsnprintf(formatted, sizeof formatted, format, args);
  CutText(formatted, size - 1 - reserve);
  CopyText(buffer, size, formatted);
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
  char text[256];
  va_list args;
  va_start(args, format);
  FormatMessageText(text, sizeof text, 2, format, args);
  va_end(args);
  AppendText(text, sizeof text, "\r\n");
  if (zoDraw::DirectDraw != nullptr) zoDraw::DirectDraw->FlipToGDISurface();
  if (CursorShown == 0) {
    ShowCursor(TRUE);
    CursorShown = 1;
  }
  MessageBoxShown = 1;
  MessageBoxA(MainWindow, text, "メッセージ", MB_SYSTEMMODAL | MB_ICONEXCLAMATION);
  MessageBoxShown = 0;
  ResetFrameTime();
}

int YesNo(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  FormatMessageText(text, sizeof text, 2, format, args);
  va_end(args);
  AppendText(text, sizeof text, "\r\n");
  if (zoDraw::DirectDraw != nullptr) zoDraw::DirectDraw->FlipToGDISurface();
  if (CursorShown == 0) {
    ShowCursor(TRUE);
    CursorShown = 1;
  }
  MessageBoxShown = 1;
  int answer = MessageBoxA(MainWindow, text, "メッセージ", MB_YESNO | MB_ICONQUESTION);
  MessageBoxShown = 0;
  ResetFrameTime();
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
