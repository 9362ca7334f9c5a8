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
// The type the restore of lost surfaces reloads an entry of the given type with.
int ReloadTypeFor(int type);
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

// Copies and row effects built on the clipped copies.
void WaveRows(int x, int y, float amplitude, int period, float speed, int alternate, int index, int left, int top,
              int right, int bottom);
void TileScroll(float xSpeed, float ySpeed, int index, int left, int top, int right, int bottom);
void WaveScroll(int x, int y, float amplitude, int period, float waveSpeed, float scrollSpeed, int index, int left,
                int top, int right, int bottom);
void WaveTiles(int firstRow, int lastRow, float amplitude, int period, float waveSpeed, float scrollSpeed, int index,
               int left, int top, int right, int bottom);
void PixelateRows(int x, int y, int step, int index, int left, int top, int right, int bottom);
void StretchPut(int x, int y, int width, int height, int index, int left, int top, int right, int bottom);
void StretchPutOpaque(int x, int y, int width, int height, int index, int left, int top, int right, int bottom);
void Scanlines(int x, int y, int step, int index, int left, int top, int right, int bottom);
void JitterRows(int x, int y, int amplitude, int index, int left, int top, int right, int bottom);
void RowAccordion(int x, int y, int forward, float speed, int index, int left, int top, int right, int bottom);

// Software pixel blits onto the back buffer: 1 when done or clipped away, 0 when a surface does
// not lock (or is not 16 bits a pixel). Source pixels of value 0 are not drawn.
int PutMirror(int x, int y, int mode, int index, int left, int top, int right, int bottom);
int HalfBlendRect(int left, int top, int right, int bottom, DWORD colour);
int HalfBlend(int x, int y, int index, int left, int top, int right, int bottom);
int AlphaBlend(int x, int y, float alpha, int index, int left, int top, int right, int bottom);
int AlphaBlendRGB(int x, int y, float red, float green, float blue, int index, int left, int top, int right,
                  int bottom);
int FadeBlend(int x, int y, int level, int index, int left, int top, int right, int bottom);
int FadeBlendRGB(int x, int y, int red, int green, int blue, int index, int left, int top, int right, int bottom);
int GradientBlend(int x, int y, float red, float green, float blue, int vertical, int start, int step, int index,
                  int left, int top, int right, int bottom);
int GradientFade(int x, int y, int red, int green, int blue, int vertical, int start, int step, int index, int left,
                 int top, int right, int bottom);
int AddBlend(int x, int y, int index, int left, int top, int right, int bottom);
int AddBlendLevel(int x, int y, float alpha, int index, int left, int top, int right, int bottom);
int SubtractBlend(int x, int y, int index, int left, int top, int right, int bottom);
int EdgeSmooth(int x, int y, int index, int left, int top, int right, int bottom);
int ChannelMask(int x, int y, int red, int green, int blue, int index, int left, int top, int right, int bottom);
int Brightness(int x, int y, float factor, int index, int left, int top, int right, int bottom);
int BrightnessRGB(int x, int y, float red, float green, float blue, int index, int left, int top, int right,
                  int bottom);
int Darken(int x, int y, int amount, int index, int left, int top, int right, int bottom);
int DarkenRGB(int x, int y, int red, int green, int blue, int index, int left, int top, int right, int bottom);
int BoxBlur(int x, int y, int size, int index, int left, int top, int right, int bottom);
int Greyscale(int x, int y, int index, int left, int top, int right, int bottom);
int Displace(int x, int y, float alpha, int index, int left, int top, int right, int bottom);
int Smear(int x, int y, int type, int length, int index, int left, int top, int right, int bottom);

// Geometric software blits: angles in whole degrees through SineTable.
int Rotate(int x, int y, int width, int height, int angle, int index, int left, int top, int right, int bottom);
int RotateTiled(int x, int y, int width, int height, int angle, int index, int left, int top, int right, int bottom);
int RotateZoom(int x, int y, int width, int height, int angle, float zoom, int index, int left, int top, int right,
               int bottom);
int RotateZoomTiled(int x, int y, int width, int height, int angle, float zoom, int index, int left, int top,
                    int right, int bottom);
int RotateZoomBlend(int x, int y, int width, int height, int angle, float zoom, float red, float green, float blue,
                    int index, int left, int top, int right, int bottom);
int Ripple(int x, int y, float amplitude, float frequency, int step, float zoom, float slant, int index, int left,
           int top, int right, int bottom);
int BuildTunnelMap(int textureSize, int mapWidth, int mapHeight, int centreX, int centreY, int depth, int movement,
                   int metric);
int TunnelMap(int x, int y, int u, int v, int index);
int Glow(int x, int y, int redShift, int greenShift, int blueShift, int directions, int copy, int index, int left,
         int top, int right, int bottom);

// The wipe of the clip window.
extern int WipeState;     // -1 hidden, 0 idle, 1 running
extern int WipeFinished;  // set when a wipe has closed or reopened the window
extern int SavedClip[4];
int StartWipe(int closing, int type, float speed, int size);
int Wipe();
void HideAll();

// Screen-area effects on a rectangle (x, y, width, height) of the back buffer: 1, or 0 when a
// surface does not lock.
int Fire(int x, int y, int width, int height);
int FireFade(int red, int green, int blue, int x, int y, int width, int height);
int Blur(int x, int y, int width, int height);
int BlurFade(int red, int green, int blue, int x, int y, int width, int height);
int Zoom2(int x, int y, int width, int height, int sparse);
int Zoom4(int x, int y, int width, int height, int sparse);
int Mosaic(int centreX, int centreY, int radius, int blockSize);
int Grain(int shift, int x, int y, int width, int height);
int GrainRGB(int red, int green, int blue, int shift, int x, int y, int width, int height);

// What the software pixel operations share.
// A surface locked for them: 16-bit pixels, the pitch counted in pixels.
struct PixelLock {
  IDirectDrawSurface7* surface;
  WORD* bits;
  int pitch;
  int width, height;
};
// The part of a blit that is drawn: destination point, source origin and size.
struct BlitArea {
  int x, y, left, top, width, height;
};
// Locks the whole surface (DDLOCK_WAIT); 0 when it does not lock or is not 16 bits a pixel.
int LockPixels(IDirectDrawSurface7* surface, PixelLock* lock);
void UnlockPixels(const PixelLock& lock);
// Locks the entry's surface and the back buffer; 0 (nothing locked) when either fails.
int LockBlit(int index, PixelLock* source, PixelLock* back);
void UnlockBlit(const PixelLock& source, const PixelLock& back);
// Clips a blit of the source rectangle to (x, y) to ClipRect and the screen; 0 when nothing is left.
int ClipToScreen(int x, int y, int left, int top, int right, int bottom, BlitArea* area);
// Clips the area further to the source surface; 0 when nothing is left.
int ClipToSource(const PixelLock& source, BlitArea* area);
// Clips the area's destination to the locked back buffer (which is the screen's size).
int ClipToBack(const PixelLock& back, BlitArea* area);
// ClipRect as far as it lies on the screen; 0 when that is empty.
int ScreenClip(RECT* bounds);
// A pixel of the display's format from three 5-bit components.
WORD JoinComponents(int red, int green, int blue);
// One channel (0 red, 1 green, 2 blue) of a pixel in its own width, and a pixel from three such
// values, each kept within its channel's range.
DWORD ChannelOf(WORD pixel, int channel);
WORD FromChannels(const int (&values)[3]);
// trunc(alpha * s + (1 - alpha) * d) in each channel's own width.
WORD AlphaMix(WORD s, WORD d, const float (&alpha)[3]);
// A level or amount kept within 0 to 31, the tables' range.
int ClampLevel(int level);
// A length in pixels from a float of any size, cut at ten million either way (0 for NaN).
int ToPixels(double value);
// A phase or offset wrapped into [0, limit).
float WrapPhase(float phase, float limit);

}  // namespace zoDraw

// Surface operations of the sprite loader.
HRESULT CopyBitmapToSurface(IDirectDrawSurface7* surface, HBITMAP bitmap, int x, int y, int width,
                            int height);
DWORD MatchColor(IDirectDrawSurface7* surface, COLORREF colour);
HRESULT SetSurfaceColorKey(IDirectDrawSurface7* surface, COLORREF colour);
IDirectDrawSurface7* LoadBitmapSurface(const char* path, WORD* width, WORD* height, int type,
                                       DWORD adjustments);
