// winmain.cpp -- the life of the program: run mode, window, start-up, message and frame loop.
#include <windows.h>

#include <crt.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/app.h"
#include "d3d/zo_4d.h"
#include "draw/zo_draw.h"
#include "sound/zo_sound.h"
#include "system/zo_system.h"
#include "text/zo_text.h"

namespace {

// Runs the program from its command line to WM_QUIT. The command line picks the show, a preview
// inside a host's window or the settings dialog, and that choice is kept in shared flags which
// window creation, start-up and the main loop all read. The mode must therefore be known before
// the window is made, and the window must exist before InitApp sets up drawing. After that
// MainLoopPass alternates between messages and frames.
const char WindowName[] = "Quillamorvestane";
const char ClassName[] = "DEFAULT";

void RegisterWindowClass(HINSTANCE instance) {
  WNDCLASSA wc;
  // Without CS_DBLCLKS the window would get no double-click messages, which WindowProc handles.
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = WindowProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, "MAIN");
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszMenuName = ClassName;
  wc.lpszClassName = ClassName;
  RegisterClassA(&wc);
}

}  // namespace

int MainLoopPass() {
  MSG msg;
  // One message is taken per pass, and a frame is drawn only when the queue is empty, so input
  // goes before drawing.
  if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) return 0;
    if (DialogOpen == 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      return 1;
    }
    // The hidden dialog is taken down once it has been closed.
    if (AppActive) DestroyWindow(zoDialog::Dialog);
    // IsDialogMessageA handles the dialog's keyboard navigation and dispatches what it accepts;
    // such a message must not be dispatched twice.
    if (!IsDialogMessageA(zoDialog::Dialog, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    } else if (CursorShown == 0) {
      ShowCursor(TRUE);
      CursorShown = 1;
    }
  } else if (AppActive || (WindowFlags & 2)) {
    FrameStep();
  } else {
    // Sleeps until a message arrives, so an inactive program doesn't spin.
    WaitMessage();
  }
  return 1;
}

int ReadRunMode(const char* commandLine) {
  zoSystem::CopyText(CommandLine, sizeof CommandLine, commandLine);
  EndOnMouse = 1;
  EndOnKey = 1;
  PreviewShrink = 1;
  MouseMoveCount = 0;
  ConfigMode = 0;
  PreviewMode = 0;
  // The mode is the letter after the switch character: "/s" gives 's'. An empty line means
  // configuration, and other letters leave the show's defaults in place.
  char mode = CommandLine[0] != '\0' ? CommandLine[1] : '\0';
  if (CommandLine[0] == '\0' || mode == 'c' || mode == 'C') ConfigMode = 1;
  if (mode == 'p' || mode == 'P') {
    // The handle starts at the fourth character; a shorter line holds none. strtol keeps
    // out-of-range numbers defined (they name no window).
    const char* number = std::strlen(CommandLine) > 3 ? CommandLine + 3 : "";
    HWND handle = reinterpret_cast<HWND>(static_cast<LONG_PTR>(std::strtol(number, nullptr, 10)));
    // GetWindow returns null for a handle that names no window, which ends the run here.
    PreviewParent = GetWindow(handle, GW_HWNDFIRST);
    if (PreviewParent == nullptr) {
      char text[96];
      std::snprintf(text, sizeof text, "Quillamorvestane: the preview window %ld does not exist\n",
                    static_cast<long>(reinterpret_cast<LONG_PTR>(handle)));
      OutputDebugStringA(text);
      return 0;
    }
    RECT client;
    GetClientRect(PreviewParent, &client);
    PreviewWidth = client.right - client.left;
    PreviewHeight = client.bottom - client.top;
    PreviewMode = 1;
    // A preview must not end on input, which belongs to the user working in the host.
    zoSystem::SetEndOnKey(0);
    zoSystem::SetEndOnMouse(0);
    // Flags 1 and 2: the window is not made topmost, and frames go on without activation.
    WindowFlags = 3;
    FullScreen = 0;
  }
  return 1;
}

HWND CreateMainWindow(HINSTANCE instance) {
  if (FullScreen && !PreviewMode)
    return CreateWindowExA(0, ClassName, WindowName, WS_POPUP | WS_SYSMENU, 0, 0,
                           GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                           instance, nullptr);
  if (PreviewMode)
    return CreateWindowExA(0, ClassName, WindowName, WS_CHILD, 0, 0, PreviewWidth, PreviewHeight,
                           PreviewParent, nullptr, instance, nullptr);
  // The size passed to CreateWindowExA includes the frame and caption, so these are added to the
  // drawing area before centring. On a 1920-pixel-wide screen a 650-pixel window starts at (1920 -
  // 650) / 2 = 635.
  int width = zoDraw::ScreenWidth + GetSystemMetrics(SM_CXBORDER) + GetSystemMetrics(SM_CXEDGE) +
              GetSystemMetrics(SM_CXDLGFRAME);
  int height = zoDraw::ScreenHeight + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYEDGE) +
               GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYDLGFRAME);
  int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
  int y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  return CreateWindowExA(0, ClassName, WindowName, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, x, y, width,
                         height, nullptr, nullptr, instance, nullptr);
}

void InitApp() {
  // A failed Screen is fatal only if no 3D device exists.
  if (!zoDraw::Screen(640, 480, 1)) {
    // Without a 3D device there is nothing the light show could draw on: end with a message.
    if (zo4D::Device == nullptr) {
      zoSystem::Message("画面を初期化できません。");
      zoSystem::End();
      return;
    }
    // The set-up stopped at a sound device that could not start: the layers after it still
    // start, so the show (and its readout) run without sound.
    zoSound::InitMidi();
    zoSystem::Start();
    zoText::Init();
  }
  if (ConfigMode) zoDialog::Open(IDD_SETTINGS);
  for (int i = 0; i < 10; ++i) {
    char name[16];
    // Index 0 loads IDB_BITMAP1 and so on; index 9, IDB_BITMAP10, is the logo.
    std::snprintf(name, sizeof name, "IDB_BITMAP%d", i + 1);
    LightFlats[i] = zo4D::Flat::Load(name);
  }
  // Relies on ReadSettings for LightCount and on srand for a different layout from run to run;
  // WinMain calls both earlier.
  InitLights();
  InitTarget();
  SceneNo = 1;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nShowCmd) {
  char name[32];
  zoSystem::CopyText(name, sizeof name, WindowName);
  if (!zoSystem::CheckInstance(name)) {
    OutputDebugStringA("Quillamorvestane: another instance is already running\n");
    return 0;
  }
  if (!ReadRunMode(lpCmdLine)) return 0;
  RegisterWindowClass(hInstance);
  ReadSettings();
  if (ConfigMode) {
    // Flags 1 and 4: the main window stays hidden and is not made topmost, since only the dialog
    // is to be seen. Input must not end the run while settings are edited.
    WindowFlags = 5;
    FullScreen = 0;
    zoDraw::ScreenWidth = 640;
    zoDraw::ScreenHeight = 480;
    DefaultScreenWidth = 640;
    DefaultScreenHeight = 480;
    ClipToWindow = 0;
    EndOnKey = 0;
    EndOnMouse = 0;
  }
  MainWindow = CreateMainWindow(hInstance);
  if (MainWindow == nullptr) return 0;
  ShowWindow(MainWindow, (WindowFlags & 4) ? SW_HIDE : nShowCmd);
  UpdateWindow(MainWindow);
  if (FullScreen == 0) {
    if (WindowFlags & 1)
      SetWindowPos(MainWindow, MainWindow, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    else
      SetWindowPos(MainWindow, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  }
  AppInstance = hInstance;
  crt::srand(static_cast<unsigned>(std::time(nullptr)));
  zoSystem::EnableIME(0);
  InitApp();
  // Loading time would otherwise count towards the first frame.
  zoSystem::ResetFrameTime();
  while (MainLoopPass()) {
  }
  return 0;
}
