// depth.cpp -- the desktop's colour depth, the window mode, the windowed-depth check and the
// system layer's start-up step.
#include <cstring>

#include "draw/zo_draw.h"
#include "system/zo_system.h"

namespace zoSystem {
namespace {

// Checks whether the drawing depth can be used in a window on the present desktop.
// CheckWindowDepth compares the two depths and, when the desktop has too few colours, warns and
// then either switches to full screen or shuts the program down. The outcome stays in FullScreen,
// which Start also reads to decide whether to confine the cursor.
const char* const ColourCountNames[4] = {"16", "256", "65536", "1670万"};

}  // namespace

int GetDesktopDepth() {
  HDC dc = GetDC(MainWindow);
  int bits = GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(MainWindow, dc);
  return bits;
}

int IsWindowed() { return FullScreen == 0 ? 1 : 0; }

int CheckWindowDepth(const char* settingName) {
  int level;
  switch (zoDraw::DisplayDepth) {
    case 8:
      level = 1;
      break;
    case 16:
      level = 2;
      break;
    case 24:
    case 32:
      level = 3;
      break;
    default:
      return 1;
  }
  if (!IsWindowed() || GetDesktopDepth() >= zoDraw::DisplayDepth) return 1;
  // The first name is one level below the needed one: depth 16 gives level 2, so the text names
  // 256 and 65536.
  Message(
      "　ウィンドウ状態で実行しようとしていますが、"
      "画面が%s色以下に設定されています。\n"
      "正しく動作させるには、%s色以上に設定するか、"
      "フルスクリーンで実行させて下さい。",
      ColourCountNames[level - 1], ColourCountNames[level]);
  const char* question = nullptr;
  // An empty name asks nothing and goes straight to End. A yes to "*" changes this run only; with
  // another name it is also saved as 1.
  if (settingName[0] == '\0')
    question = nullptr;
  else if (std::strcmp(settingName, "*") == 0)
    question = "フルスクリーンに切り換えますか？";
  else
    question = "フルスクリーンに設定し直しますか？";
  if (question != nullptr && YesNo("%s", question)) {
    if (std::strcmp(settingName, "*") != 0) SaveNumber(settingName, 1);
    FullScreen = 1;
    return 1;
  }
  End();
  return 0;
}

int Start() {
  ResetWaits();
  EndCapture();
  if (FullScreen) ClipCursorToWindow();
  return 1;
}

}  // namespace zoSystem
