// app.h -- the screensaver: entry point, window procedure, scene and settings.
#pragma once

#include <windows.h>

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void InitApp();
// Reads the run mode from the command line; 0 when the program must end at once.
int ReadRunMode(const char* commandLine);
// Creates the main window for the run mode; NULL on failure.
HWND CreateMainWindow(HINSTANCE instance);
// One pass of the main loop's frame.
void FrameStep();
