// main.cpp -- the tour's life: its command line, window, start-up, scene changes and loop.
//
//   tour [--scene N|KEY] [--frames K] [--capture picture.png]
//   tour --capture-all FOLDER
//
// --scene starts at scene N (0 is the contents page) or the scene named KEY; --frames ends the
// tour after K frames of that scene; --capture writes the last of them as a PNG picture.
// --capture-all runs every scene for its own number of frames and writes FOLDER\KEY.png for
// each. Without a display the platform's headless host runs it, so every scene has a picture
// made the same way.
#include <windows.h>

#include <crt.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "d3d/zo_4d.h"
#include "draw/zo_draw.h"
#include "examples/tour/tour.h"
#include "sound/zo_sound.h"
#include "system/zo_system.h"
#include "text/zo_text.h"

int CurrentScene = -1;
int SceneFrames = 0;

namespace {

const char WindowName[] = "Quillamorvestane tour";
const char ClassName[] = "ZOTOUR";

int FirstScene = 0;
int FrameLimit = 0;
char CapturePath[MAX_PATH] = "";
char CaptureFolder[MAX_PATH] = "";
int CaptureAll = 0;
int SceneReady = 0;
int ExitCode = 0;

void ReportCaptureFailure() {
  zoSystem::Message("%s を書き込めません。", CapturePath);
  ExitCode = 1;
}

// A scene number or key; -1 when it names no scene.
int FindScene(const char* name) {
  for (int i = 0; i < SceneTotal; ++i)
    if (std::strcmp(name, Scenes[i].key) == 0) return i;
  char* end = nullptr;
  long number = std::strtol(name, &end, 10);
  if (*name == '\0' || *end != '\0' || number < 0 || number >= SceneTotal) return -1;
  return static_cast<int>(number);
}

// Names the capture of the current scene in --capture-all mode; 0 when it does not fit.
int NameSceneCapture() {
  zoSystem::CopyText(CapturePath, sizeof CapturePath, CaptureFolder);
  zoSystem::AppendText(CapturePath, sizeof CapturePath, "\\");
  zoSystem::AppendText(CapturePath, sizeof CapturePath, Scenes[CurrentScene].key);
  zoSystem::AppendText(CapturePath, sizeof CapturePath, ".png");
  return std::strlen(CaptureFolder) + std::strlen(Scenes[CurrentScene].key) + 6 <= sizeof CapturePath;
}

// Takes the next word of the command line (quotes group words); 0 at its end.
int NextWord(const char** line, char* word, size_t size) {
  const char* p = *line;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == '\0') return 0;
  size_t n = 0;
  int quoted = 0;
  for (; *p != '\0' && (quoted || (*p != ' ' && *p != '\t')); ++p) {
    if (*p == '"') {
      quoted ^= 1;
      continue;
    }
    if (n + 1 < size) word[n++] = *p;
  }
  word[n] = '\0';
  *line = p;
  return 1;
}

// 0 when the command line holds something the tour does not know.
int ReadCommandLine(const char* line) {
  char word[MAX_PATH];
  while (NextWord(&line, word, sizeof word)) {
    char value[MAX_PATH];
    if (std::strcmp(word, "--scene") == 0 && NextWord(&line, value, sizeof value)) {
      FirstScene = FindScene(value);
      if (FirstScene < 0) return 0;
    } else if (std::strcmp(word, "--frames") == 0 && NextWord(&line, value, sizeof value)) {
      FrameLimit = std::atoi(value);
    } else if (std::strcmp(word, "--capture") == 0 && NextWord(&line, value, sizeof value)) {
      zoSystem::CopyText(CapturePath, sizeof CapturePath, value);
    } else if (std::strcmp(word, "--capture-all") == 0 && NextWord(&line, value, sizeof value)) {
      zoSystem::CopyText(CaptureFolder, sizeof CaptureFolder, value);
      CaptureAll = 1;
    } else {
      return 0;
    }
  }
  return FrameLimit >= 0;
}

void DrawCaption() {
  char line[128];
  std::snprintf(line, sizeof line, " %d/%d  %s%s", CurrentScene, SceneTotal - 1, Scenes[CurrentScene].title,
                SceneReady ? "" : "  (cannot run here)");
  zoDraw::FillRect(0, zoDraw::ScreenHeight - CaptionHeight, zoDraw::ScreenWidth, zoDraw::ScreenHeight, 0);
  zoText::SetFont(1, 14, 0, 0, 0, 0);
  zoText::SetColor(RGB(255, 255, 255), RGB(0, 0, 0), 1);
  zoText::Print(4, zoDraw::ScreenHeight - CaptionHeight + 2, line);
  zoText::SetColor(RGB(150, 150, 150), RGB(0, 0, 0), 1);
  zoText::Print(zoDraw::ScreenWidth - 224, zoDraw::ScreenHeight - CaptionHeight + 2,
                "Left/Right: scenes  Esc: end");
  zoText::EndFont();
}

// The stick walks the scenes as Left and Right do, unless the scene reads it itself. A stick
// plugged in after start-up has its rest position taken when it appears.
void FollowJoystick() {
  static int lastDx = 0;
  if (zoInput::CenterX[0] == 0 && JoystickPresent(0)) zoInput::Init();
  int dx, dy;
  zoInput::Direction(0, &dx, &dy);
  if (!SceneReadsJoystick && dx != 0 && dx != lastDx) ShowScene(CurrentScene + dx);
  lastDx = dx;
}

void TourFrame() {
  zoSystem::UpdateFrameTime();
  FollowJoystick();
  InputState.MouseDX = InputState.MouseX - InputState.PrevMouseX;
  InputState.MouseDY = InputState.MouseY - InputState.PrevMouseY;
  if (zoDraw::TransitionDirection == 1) {
    zoDraw::Present();
  } else {
    if (SceneReady)
      Scenes[CurrentScene].frame();
    else
      zoDraw::Clear();
    DrawCaption();
    SceneFrames += 1;
    if (CaptureAll && SceneFrames >= Scenes[CurrentScene].captureFrames) {
      if (!NameSceneCapture() || !WriteBackBufferPng(CapturePath)) ReportCaptureFailure();
      if (CurrentScene + 1 == SceneTotal)
        zoSystem::End();
      else
        ShowScene(CurrentScene + 1);
      return;
    }
    if (FrameLimit > 0 && SceneFrames >= FrameLimit) {
      if (CapturePath[0] != '\0' && !WriteBackBufferPng(CapturePath)) ReportCaptureFailure();
      zoSystem::End();
      return;
    }
    zoDraw::Present();
  }
  InputState.PrevMouseX = InputState.MouseX;
  InputState.PrevMouseY = InputState.MouseY;
  InputState.LeftPressed = 0;
  InputState.RightPressed = 0;
  InputState.LeftDouble = 0;
  InputState.RightDouble = 0;
}

void RunLoop() {
  MSG msg;
  for (;;) {
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) return;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else if (AppActive && zoSystem::Ended == 0) {
      TourFrame();
    } else {
      WaitMessage();
    }
  }
}

LRESULT CALLBACK TourWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      InputState.KeyHeld = static_cast<int>(wParam);
      InputState.LastKey = static_cast<int>(wParam);
      if (wParam == VK_ESCAPE) zoSystem::End();
      if (wParam == VK_RIGHT) ShowScene(CurrentScene + 1);
      if (wParam == VK_LEFT) ShowScene(CurrentScene - 1);
      return 0;
    case WM_KEYUP:
      if (InputState.KeyHeld == static_cast<int>(wParam)) InputState.KeyHeld = 0;
      return 0;
    case WM_MOUSEMOVE:
      InputState.MouseX = LOWORD(lParam);
      InputState.MouseY = HIWORD(lParam);
      break;
    case WM_LBUTTONDOWN:
      InputState.LeftHeld = 1;
      InputState.LeftPressed = 1;
      break;
    case WM_LBUTTONUP:
      InputState.LeftHeld = 0;
      break;
    case WM_ACTIVATEAPP:
      AppActive = wParam != 0 ? 1 : 0;
      if (AppActive) zoSystem::ResetFrameTime();
      return 0;
    case WM_SETCURSOR:
      if (FullScreen && MessageBoxShown == 0) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_CLOSE:
      if (zoSystem::CloseState == 0) zoSystem::CloseState = 1;
      if (zoSystem::CloseState < 2) {
        if (SceneReady) Scenes[CurrentScene].close();
        SceneReady = 0;
        zoSystem::End();
      }
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void ShowScene(int index) {
  if (zoSystem::Ended) return;
  index = (index % SceneTotal + SceneTotal) % SceneTotal;
  if (CurrentScene >= 0 && SceneReady) Scenes[CurrentScene].close();
  CurrentScene = index;
  SceneFrames = 0;
  SceneReady = Scenes[index].open();
  // A capture of a scene that cannot run would show nothing of it.
  if (!SceneReady && CaptureAll) {
    zoSystem::Message("%s : このシーンは実行できません。", Scenes[index].key);
    ExitCode = 1;
  }
  zoSystem::ResetFrameTime();
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd) {
  if (!ReadCommandLine(lpCmdLine)) {
    zoSystem::Message(
        "使い方: tour [--scene 0-%d|名前] [--frames 枚数] [--capture 画像.png] | --capture-all フォルダ",
        SceneTotal - 1);
    return 1;
  }
  WNDCLASSA wc;
  wc.style = CS_VREDRAW | CS_HREDRAW;
  wc.lpfnWndProc = TourWindowProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = hInstance;
  wc.hIcon = LoadIconA(hInstance, "MAIN");
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszMenuName = nullptr;
  wc.lpszClassName = ClassName;
  RegisterClassA(&wc);

  // The tour runs full screen at 640 x 480 in 16 bits, the display the software effects are
  // written for.
  FullScreen = 1;
  EndOnKey = 0;
  EndOnMouse = 0;
  MainWindow =
      CreateWindowExA(0, ClassName, WindowName, WS_POPUP | WS_SYSMENU, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                      GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, hInstance, nullptr);
  if (MainWindow == nullptr) return 1;
  AppInstance = hInstance;
  ShowWindow(MainWindow, nShowCmd);
  UpdateWindow(MainWindow);
  crt::srand(static_cast<unsigned>(std::time(nullptr)));
  zoSystem::EnableIME(0);
  if (!zoDraw::Screen(640, 480, 1)) {
    if (zo4D::Device == nullptr) {
      zoSystem::Message("画面を初期化できません。");
      zoSystem::End();
      RunLoop();
      return 1;
    }
    // The set-up stopped at a sound device that could not start: the layers after it still
    // start, and the scenes without sound run.
    zoSound::InitMidi();
    zoSystem::Start();
    zoText::Init();
    zoInput::Init();
  }
  ShowScene(CaptureAll ? 0 : FirstScene);
  zoSystem::ResetFrameTime();
  RunLoop();
  return ExitCode;
}
