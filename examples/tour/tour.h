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
void PictureLabel(int x, int y, const char* text);
void PanelRect(int index, int columns, int rows, RECT* panel);

// What the 3D scenes share (space.cpp). The camera at (x, y, z) looking along +z, tilted down by
// `down` radians; an object
// turned by yaw about y, then by pitch about x, then placed at (x, y, z); an object's material
// handed to the device; a texture of the given size painted texel by texel (its SpriteTable
// index, 0 when it cannot be made); world, view and the render states the scenes change put
// back as the tour starts with them.
void LookFrom(float x, float y, float z, float down);
void PlaceObject(float yaw, float pitch, float x, float y, float z);
void UseMaterialOf(int object);
int PaintTexture(int width, int height, COLORREF (*colour)(int x, int y));
void ResetSpace();

// 3D: primitives, lights, transforms.
int OpenPrimitives();
void DrawPrimitives();
void ClosePrimitives();
int OpenLights();
void DrawLights();
void CloseLights();
int OpenSphere();
void DrawSphere();
void CloseSphere();
int OpenColorKey();
void DrawColorKey();
void CloseColorKey();
// Text and input: formatted text and its reveal, the smooth renderer, the joystick.
int OpenReveal();
void DrawReveal();
void CloseReveal();
int OpenSmooth();
void DrawSmooth();
void CloseSmooth();
int OpenJoystick();
void DrawJoystick();
void CloseJoystick();
// 1 while the scene on screen reads the joystick itself (the stick then does not walk the scenes).
extern int SceneReadsJoystick;
// 1 when joyGetPosEx answers for that joystick.
int JoystickPresent(int joy);
// Sound: streams, playback controls, echo.
int OpenStream();
void DrawStream();
void CloseStream();
int OpenEcho();
void DrawEcho();
void CloseEcho();
// Holds a sound scene to about 60 frames a second where the display does not (the headless
// host draws as fast as it can), so that its sound, which plays in real time, and its echo,
// which follows the frame time, look as they do in a game.
void PaceSoundScene();
// Writes 16-bit mono samples as a WAV file beside the program; 1 on success.
int WriteWaveFile(const char* name, const short* samples, int frames, int rate);
