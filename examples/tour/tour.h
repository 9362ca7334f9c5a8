// tour.h -- the library's demo program: one scene per facility, the scene table and what the
// scenes share.
#pragma once

#include <windows.h>

// One scene of the tour. key names it on the command line and its capture file; open loads
// what the scene needs and answers 0 when the scene cannot run here (the tour then says so
// instead of drawing it); frame draws one frame into the back buffer (the tour presents it);
// close releases what open loaded; captureFrames is the frame its picture is taken at.
struct TourScene {
  const char* key;
  const char* title;
  int (*open)();
  void (*frame)();
  void (*close)();
  int captureFrames;
};

extern const TourScene Scenes[];
extern const int SceneTotal;

// The scene on screen (an index into Scenes) and the frames it has drawn since it opened.
extern int CurrentScene;
extern int SceneFrames;

// The caption line's height at the bottom of the screen, which scenes may leave free.
constexpr int CaptionHeight = 18;

// Switches to another scene (wrapping around the table).
void ShowScene(int index);

// Writes the back buffer as a PNG picture; 1 on success.
int WriteBackBufferPng(const char* path);

// The contents page, scene 0.
int OpenContents();
void DrawContents();
void CloseContents();

// Pictures: packs, software blits, screen effects.
int OpenPack();
void DrawPack();
void ClosePack();
int OpenBlends();
void DrawBlends();
void CloseBlends();
int OpenRows();
void DrawRows();
void CloseRows();
int OpenTurns();
void DrawTurns();
void CloseTurns();
int OpenTunnel();
void DrawTunnel();
void CloseTunnel();
int OpenWipe();
void DrawWipe();
void CloseWipe();
int OpenFire();
void DrawFire();
void CloseFire();
int OpenEffects();
void DrawEffects();
void CloseEffects();
// What the picture scenes share (picture_art.cpp): sprites drawn with GDI, black being their
// transparent colour, labels, and the panels the screen above the caption is cut into.
int MakeBadge(int size);
int MakeCard(int width, int height);
int MakeBackdrop();
void Label(int x, int y, const char* text);
void PanelRect(int index, int columns, int rows, RECT* panel);
