// app.h -- the screensaver: entry point, window procedure, scene and settings.
#pragma once

#include <windows.h>

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void InitApp();
// Reads the run mode from the command line; 0 when the program must end at once.
int ReadRunMode(const char* commandLine);
// Creates the main window for the run mode; NULL on failure.
HWND CreateMainWindow(HINSTANCE instance);
// One pass of the main loop: a queued message, a frame, or a wait for the next message; 0 once
// WM_QUIT came.
int MainLoopPass();
// One pass of the main loop's frame.
void FrameStep();

// The settings, stored in the file byte for byte.
#pragma pack(push, 1)
struct SettingsRecord {
  int LightCountCode;  // 0 few, 1 normal, 2 many
  int LightSpeed;      // 0 slow, 1 normal, 2 fast
  BYTE ShowLogo;
  BYTE ShowFps;
  BYTE Flicker;
  BYTE Reserved;
};
#pragma pack(pop)
static_assert(sizeof(SettingsRecord) == 12, "the settings file holds 12 bytes");

extern SettingsRecord Settings;
extern int LightCount;

// Controls of the settings dialog (resource 113).
enum {
  IDD_SETTINGS = 113,
  IDC_FEW = 1001,
  IDC_NORMALCOUNT = 1002,
  IDC_MANY = 1003,
  IDC_SLOW = 1004,
  IDC_NORMALSPEED = 1005,
  IDC_FAST = 1006,
  IDC_SHOWFPS = 1008,
  IDC_SHOWLOGO = 1009,
  IDC_ADDRESS = 1011,
  IDC_FLICKER = 1012,
};

void ReadSettings();
void WriteSettings();

// One light of the light show.
struct LightSprite {
  float x, y;
  float vx, vy;
  BYTE alive;
  int texture;  // 0 to 8, into LightFlats
};

constexpr int MaxLights = 70;
extern LightSprite LightTable[MaxLights];
extern LightSprite LightTarget;
extern int LightFlats[10];

void InitLights();
void InitTarget();
void LightShowFrame();
void MoveLights();
void DrawFps();
