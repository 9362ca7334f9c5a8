// frame.cpp -- one frame of the main loop: frame time, mouse movement, the scene, cursor.
#include <windows.h>

#include "app/app.h"
#include "draw/zo_draw.h"
#include "system/zo_system.h"

// Advances the program by one frame: it works out the elapsed time and mouse movement, runs a
// transition or the light show, then settles the cursor. The one-shot press and double-click flags
// are cleared after the scene has run, so each lasts for one frame at most.
void FrameStep() {
  DWORD now = timeGetTime();
  zoSystem::FrameTime = static_cast<float>(now - zoSystem::LastFrameTime) / 1000.0f;
  zoSystem::LastFrameTime = timeGetTime();

  InputState.MouseDX = InputState.MouseX - InputState.PrevMouseX;
  InputState.MouseDY = InputState.MouseY - InputState.PrevMouseY;

  if (zoDraw::TransitionDirection == 1) {
    zoDraw::Present();
    // When this Present leaves the direction at 0, the scene number changes now and the new scene
    // is first drawn on the next pass.
    if (zoDraw::TransitionDirection == 0) SceneNo = NextSceneNo;
  } else {
    if (PreviewMode) {
      RECT host;
      GetWindowRect(PreviewParent, &host);
      ClientX = host.left;
      ClientY = host.top;
    }
    if (SceneNo == 1) LightShowFrame();
  }

  InputState.PrevMouseX = InputState.MouseX;
  InputState.PrevMouseY = InputState.MouseY;
  InputState.LeftPressed = 0;
  InputState.RightPressed = 0;
  InputState.LeftDouble = 0;
  InputState.RightDouble = 0;

  // ShowCursor keeps a counter, so CursorShown makes sure that it is called just once per change.
  if (FullScreen == 0 && MessageBoxShown == 0) {
    POINT cursor;
    GetCursorPos(&cursor);
    bool inside = cursor.x >= ClientX && cursor.x < ClientX + zoDraw::ScreenWidth && cursor.y >= ClientY &&
                  cursor.y < ClientY + zoDraw::ScreenHeight;
    if (inside) {
      if (CursorShown && !PreviewMode) {
        ShowCursor(FALSE);
        CursorShown = 0;
      }
    } else if (CursorShown == 0) {
      ShowCursor(TRUE);
      CursorShown = 1;
    }
  }
}
