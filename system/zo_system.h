// zo_system.h -- the system layer: instance guard, shutdown, reports, timing, input, files and
// joysticks; and the run-mode and loop state that the application sets and every layer reads.
#pragma once

#include <windows.h>

// Run-mode and loop state (set by the application's WinMain and window procedure).
extern int ConfigMode;
extern int PreviewMode;
extern HWND PreviewParent;
extern int PreviewWidth;
extern int PreviewHeight;
extern int PreviewShrink;
extern int WindowFlags;
extern int FullScreen;
extern int EndOnKey;
extern int EndOnMouse;
extern int MouseMoveCount;
extern char CommandLine[256];
extern int DefaultScreenWidth;
extern int DefaultScreenHeight;
extern HWND MainWindow;
extern HINSTANCE AppInstance;
extern int AppActive;
extern int DialogOpen;
extern int CursorShown;
extern int MessageBoxShown;
extern int ClientX;
extern int ClientY;
extern int SceneNo;
extern int NextSceneNo;

// Cursor confinement and key capture.
extern int ClipToWindow;
extern int CursorClipped;
extern int CaptureMode;

// The keyboard and mouse record that the window procedure fills.
struct InputRecord {
  int MouseX, MouseY;
  int PrevMouseX, PrevMouseY;
  int MouseDX, MouseDY;
  int LeftHeld, RightHeld;
  int LeftClicked, RightClicked;
  int LeftPressed, RightPressed;
  int LeftDouble, RightDouble;
  int DragButton;
  int LastButton;
  int KeyHeld;
  int LastKey;
  int ScrollKey;
  int CaptureKey;
  int CaptureClick;
  int ShiftToggle;
  int WatchedKey, WatchCount;
};
extern InputRecord InputState;

// 2 pi, set before the entry point runs.
extern const double TwoPi;

// Fails a library operation: shows "where : what" and returns 0.
int ReportError(const char* where, const char* what);

namespace zoSystem {

// Shutdown state.
extern int Ended;
extern int CloseState;  // 0 running, 1 WM_CLOSE came first, 2 the shutdown has run

// Frame time and waits.
extern float FrameTime;
extern DWORD LastFrameTime;
extern DWORD WaitTable[12];  // slots 1 to 10: numbered waits; slot 11: the delay

// Instance guard, shutdown and message boxes.
int CheckInstance(const char* windowName);
int End();
void Message(const char* format, ...) __attribute__((format(printf, 1, 2)));
int YesNo(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Mode switches.
void SetEndOnMouse(int on);
void SetEndOnKey(int on);
void SetPreviewShrink(int on);

// Input operations.
void KeyState(int vk, int* state);
int PollTrigger(const int* codes);
void BeginCapture();
void EndCapture();
void WatchKey(int vk);
int GetWatchCount();
BOOL SetMousePos(int x, int y);
void ClipCursor(int left, int top, int right, int bottom);
void ClipCursorToWindow();
void FreeCursor();
int IsCursorClipped();

// Frame timing and waits.
void ResetFrameTime();
void UpdateFrameTime();
int SetWait(int number, int ms);
int InitWait(int number);
int IsWaitOver(int number);
void Delay(DWORD ms);
// Every wait back to "not yet" (the system start-up step).
void ResetWaits();

// Display depth check and window mode.
int GetDesktopDepth();
int IsWindowed();
int CheckWindowDepth(const char* settingName);
int Start();

// Files, paths and system queries.
// The program's folder (or its data folder) with a trailing backslash; empty when it does not
// fit the buffer.
char* GetModulePath(int useDataDir);
// path = that folder followed by name; 1, or 0 with an empty path when the whole does not fit
// `size` (a path is refused, never cut).
int BuildPath(char* path, size_t size, int useDataDir, const char* name);
void ReadDataDir(const char* fileName);
void SaveNumber(const char* fileName, int value);
int LoadNumber(const char* fileName);
void GetDate(int* year, int* month, int* day, char* weekday);
void GetTime(int* hour, int* minute, int* second);
DWORD GetDiskFree(char drive);
DWORD GetFreeMemory();
int GetWindowsVersion();
void EnableIME(int on);
int GetIMEState();
char* GetCommandLine();

// Bounded copies into the library's fixed text buffers: a text that does not fit is cut,
// never between the two bytes of a double-byte character.
char* CopyText(char* buffer, size_t size, const char* text);
char* AppendText(char* buffer, size_t size, const char* text);
void CutText(char* text, size_t length);

}  // namespace zoSystem

// One joystick's smoothed values and button edges.
struct JoyState {
  float AxisX, AxisY;  // -100.0 to 100.0
  float AxisRate;      // growth of the axis values per second of frame time
  float Hold[4];       // buttons 1 to 4, 0.0 to 100.0
  float ButtonRate;    // growth of the hold values per second of frame time
  int State[4];        // buttons 1 to 4: 0 up, 1 just pressed, 3 held, 2 just released
};

// Joystick input: joysticks 0 and 1, buttons numbered from 1.
namespace zoInput {

constexpr int JoystickCount = 2;

extern JoyState JoyStates[JoystickCount];
// The rest position read by Init (0, 0 for a joystick that did not answer then).
extern int CenterX[JoystickCount];
extern int CenterY[JoystickCount];

void Init();
void Reset();
void SetRates(int joy, float axisRate, float buttonRate);
void GetCenter(int joy, int* x, int* y);
void Position(int joy, int* x, int* y);
int Button(int joy, int button);
void Buttons(int joy, int* b1, int* b2, int* b3, int* b4);
int ButtonState(int joy, int button);
void ButtonStates(int joy, int* s1, int* s2, int* s3, int* s4);
int ButtonHold(int joy, int button);
void ButtonHolds(int joy, int* h1, int* h2, int* h3, int* h4);
void Direction(int joy, int* dx, int* dy);
int Direction8(int joy);
void Analog(int joy, int* x, int* y);

}  // namespace zoInput

// The library's modeless dialog and its control accessors. The application supplies the
// dialog procedure and the function that fills the controls.
INT_PTR CALLBACK SettingsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
void FillSettingsDialog();

namespace zoDialog {

extern HWND Dialog;

int Open(int resource);
void Close();
LRESULT SetText(int id, const char* text);
LRESULT GetText(int id, char* buffer);
LRESULT SetCheck(int id, int state);
LRESULT GetCheck(int id);
BOOL CheckRadio(int firstId, int lastId, int checkId);
LRESULT AddComboString(int id, const char* text);
LRESULT DeleteComboString(int id, int index);
LRESULT ResetCombo(int id);
LRESULT GetComboText(int id, char* buffer);
LRESULT AddListString(int id, const char* text);
LRESULT DeleteListString(int id, int index);
LRESULT ResetList(int id);
LRESULT GetListText(int id, int index, char* buffer);
LRESULT GetListCount(int id);

}  // namespace zoDialog
