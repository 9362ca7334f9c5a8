// run_state.cpp -- the run-mode, loop and input state that the application sets and every
// layer reads.
#include "system/zo_system.h"

// Defines the shared run state with the values that hold until other code changes them, starting
// in full screen with both end switches on; the setters simply store their argument.
int ConfigMode = 0;
int PreviewMode = 0;
HWND PreviewParent = nullptr;
int PreviewWidth = 0;
int PreviewHeight = 0;
int PreviewShrink = 1;
int WindowFlags = 0;
int FullScreen = 1;
int EndOnKey = 1;
int EndOnMouse = 1;
int MouseMoveCount = 0;
char CommandLine[256] = "";
int DefaultScreenWidth = 0;
int DefaultScreenHeight = 0;
HWND MainWindow = nullptr;
HINSTANCE AppInstance = nullptr;
int AppActive = 0;
int DialogOpen = 0;
// Message boxes call ShowCursor(TRUE) only when this is 0 and then set it, so the display count is
// not raised twice.
int CursorShown = 1;
int MessageBoxShown = 0;
int ClientX = 0;
int ClientY = 0;
int SceneNo = 0;
int NextSceneNo = 0;

int ClipToWindow = 0;
int CursorClipped = 0;
int CaptureMode = 0;

InputRecord InputState = {};

namespace zoSystem {

void SetEndOnMouse(int on) {
  EndOnMouse = on;
}
void SetEndOnKey(int on) {
  EndOnKey = on;
}
void SetPreviewShrink(int on) {
  PreviewShrink = on;
}

}  // namespace zoSystem
