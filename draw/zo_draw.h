// zo_draw.h -- the 2D display layer: screen set-up, sprites, pack files, presentation, fills,
// the frame-rate meter, the software blits and the screen-area effects.
#pragma once

#include <windows.h>
#include <ddraw.h>

// The pixel format of the back buffer, analysed once by zoDraw::Screen.
struct PixelFormatInfo {
  DWORD RedMask, GreenMask, BlueMask;
  DWORD RedMax, GreenMax, BlueMax;
  WORD RedShift, GreenShift, BlueShift;
  WORD RedShift5, GreenShift5, BlueShift5;
  DWORD HalfMask;
  DWORD White;
};

// One named surface of the sprite table.
struct SpriteObject {
  IDirectDrawSurface7* surface;
  char name[32];
  int fromPack;
  int reloadType;
  int colorKey;
  WORD width;
  WORD height;
};

// SpriteType codes.
enum { SpriteSystem = 1, SpriteVideo = 2, SpriteTexture = 3 };

namespace zoDraw {

constexpr int SpriteCount = 1024;

// Display state.
extern IDirectDraw7* DirectDraw;
extern IDirectDrawSurface7* PrimarySurface;
extern IDirectDrawSurface7* BackSurface;
extern IDirectDrawClipper* Clipper;
// The logical screen size set by Screen (0 before it).
extern int ScreenWidth;
extern int ScreenHeight;
// Full screen: the depth asked of the display mode; windowed: the desktop's depth.
extern int DisplayDepth;
extern int SecondDepth;
extern int ThirdDepth;
extern int Adapter3D;
extern char AdapterName[128];
extern int HardwareStretch;
extern int ClipRect[4];  // left, top, right, bottom of the 2D blits
extern RECT PresentSource;
// Where the presentation shows the frame: the client origin plus the screen size.
extern RECT PresentTarget;
extern HDC BackDC;
extern PixelFormatInfo PixelInfo;

// Lookup tables of the software pixel operations.
extern int SineTable[450];
extern BYTE PixelSplitTable[65536][3];
extern WORD FadeMixTable[3 * 32 * 32 * 32];
extern WORD FadeAddTable[3 * 32 * 32 * 32];
extern WORD SubtractTable[3 * 32 * 32];
extern WORD ThirdTable[94];
extern BYTE NoiseTable[10000];

extern SpriteObject SpriteTable[SpriteCount];

// Presentation and transitions.
extern int VSyncWait;
extern int TransitionStep;
extern int TransitionDirection;
extern int TransitionType;
extern int BandCount;
extern int ScrollViewOn;

// Frame-rate counters, shared with the screensaver's readout.
extern int FrameCount;
extern float FrameRate;
extern float FrameRateMax;
extern float FrameRateMin;
extern DWORD FrameRateNextUpdate;

// Screen set-up.
int Screen(int width, int height, int placement);
void SetClip(int left, int top, int right, int bottom);
void SetDepth(int first, int second, int third);
HRESULT GetBackDC();
HRESULT ReleaseBackDC();
void Release();

// Sprite objects.
int LoadObject(const char* name, int type);
int CreateObject(int width, int height, int type);
int SwapObject(const char* name, int index, int type);
void ReleaseObject(int index);
void SetKeyColor(COLORREF colour);
void SetKeyFromPixel();
HRESULT SetObjectKey(int index, COLORREF colour);
HRESULT SetObjectKeyFromPixel(int index);
HRESULT CopyColorKey(int destination, int source);
void EmptySprite(SpriteObject& sprite);
extern int AlphaTextureRequest;
// The colour-key setting applied to the entry's surface; its colorKey follows.
void ApplyKeySetting(SpriteObject& sprite);
// A blank surface of the type made in the entry, named "*"; 1, or 0 when it cannot be made.
int CreateBlank(int index, int width, int height, int type);

// Pack files of pictures.
void SetPackFile(const char* name);
int LoadPack(const char* name, int type);
int SwapPack(const char* name, int index, int type);
int Convert(const char* packName, const char* folder, int fresh);

// Presentation, transitions and restore.
void Present();
void RestoreAll();
void Put(int x, int y, int index, int left, int top, int right, int bottom);
void PutOpaque(int x, int y, int index, int left, int top, int right, int bottom);
void PutTo(int destination, int x, int y, int index, int left, int top, int right, int bottom);
void PutOpaqueTo(int destination, int x, int y, int index, int left, int top, int right, int bottom);
void SetVSync(int on);
void TransitionForward();
void TransitionBackward();
int SetTransition(int type, int bands);
int LoadTransitionTiles(const char* name);
void SetScrollView(const char* pictureName, const char* tileName, int height);
void ToggleScrollView();
void ResetScrollView();

// Fills, GDI drawing, capture, text shortcuts and the meter.
HRESULT Clear();
HRESULT ClearObject(int index);
HRESULT ClearRect(int left, int top, int right, int bottom);
HRESULT FrameRect(int left, int top, int right, int bottom);
HRESULT White();
HRESULT WhiteRect(int left, int top, int right, int bottom);
HRESULT FillRect(int left, int top, int right, int bottom, DWORD pixel);
HRESULT Line(int x1, int y1, int x2, int y2, COLORREF colour, int width);
HRESULT Box(int left, int top, int right, int bottom, COLORREF fill, COLORREF pen, int width);
HRESULT Polygon(const POINT* points, int count, COLORREF colour, COLORREF background, int width, int mode);
HRESULT Bezier(const POINT* points, int count, COLORREF colour, int width);
HRESULT SetPixel(int x, int y, COLORREF colour);
HRESULT Invert(int left, int top, int right, int bottom);
void GetPixel(int x, int y, int* red, int* green, int* blue);
void Capture(int index, int left, int top, int right, int bottom);
void Print(int x, int y, const char* text);
void PrintF(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The frame-rate counters' update, once per frame (the meter and the screensaver's readout).
void CountFrame();
void ShowFrameRate();

}  // namespace zoDraw

// Surface operations of the sprite loader.
HRESULT CopyBitmapToSurface(IDirectDrawSurface7* surface, HBITMAP bitmap, int x, int y, int width,
                            int height);
DWORD MatchColor(IDirectDrawSurface7* surface, COLORREF colour);
HRESULT SetSurfaceColorKey(IDirectDrawSurface7* surface, COLORREF colour);
IDirectDrawSurface7* LoadBitmapSurface(const char* path, WORD* width, WORD* height, int type,
                                       DWORD adjustments);
