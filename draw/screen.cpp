// screen.cpp -- the DirectDraw display: its set-up with the start of every other layer, the
// pixel-format analysis and lookup tables, and its release.
#include <crt.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "d3d/zo_4d.h"
#include "draw/zo_draw.h"
#include "sound/zo_sound.h"
#include "system/zo_system.h"
#include "text/zo_text.h"

namespace zoDraw {

// Brings the display up and takes it down, and holds the state the drawing code shares in between.
// Screen looks for a 3D adapter, creates the DirectDraw object, the primary and back surfaces and
// four work sprites, works out the back buffer's pixel layout, fills the lookup tables from it and
// then starts the 3D, sound, text and input layers. SetDepth has to run before Screen to influence
// the full-screen mode. Release gives the surfaces back before the DirectDraw object that made
// them.
IDirectDraw7* DirectDraw = nullptr;
IDirectDrawSurface7* PrimarySurface = nullptr;
IDirectDrawSurface7* BackSurface = nullptr;
IDirectDrawClipper* Clipper = nullptr;
int ScreenWidth = 0;
int ScreenHeight = 0;
int DisplayDepth = 16;
int SecondDepth = 0;
int ThirdDepth = 0;
int Adapter3D = 0;
char AdapterName[128] = "不明";
int HardwareStretch = 0;
int ClipRect[4] = {0, 0, 0, 0};
RECT PresentSource = {0, 0, 0, 0};
RECT PresentTarget = {0, 0, 0, 0};
HDC BackDC = nullptr;
PixelFormatInfo PixelInfo = {};

int SineTable[450];
BYTE PixelSplitTable[65536][3];
// Indexed by channel * 32768 + level * 1024 + first * 32 + second, the last three being 0 to 31.
// Entries are already shifted to their channel's place, so the results for red, green and blue
// combine into a pixel without further shifts.
WORD FadeMixTable[3 * 32 * 32 * 32];
WORD FadeAddTable[3 * 32 * 32 * 32];
WORD SubtractTable[3 * 32 * 32];
WORD ThirdTable[94];
BYTE NoiseTable[10000];

namespace {

const char* const InternalSpriteNames[4] = {"内部用１", "内部用２", "内部用３", "内部用４"};
const char* const InternalSpriteFailures[4] = {"Bufferスプライトが生成できません", "Screenスプライトが生成できません",
                                               "Fontスプライトが生成できません",
                                               "Fontバッファスプライトが生成できません"};

// Enumeration callback: TRUE asks for the next device, FALSE stops at the first one with both 3D
// and texture support. Adapter3D is cleared on each call, so it stays 1 only if the search stopped
// on a match; without one, AdapterName keeps its initial text.
BOOL WINAPI ProbeDevice(GUID* guid, LPSTR description, LPSTR driverName, LPVOID context, HMONITOR monitor) {
  Adapter3D = 0;
  IDirectDraw7* probe = nullptr;
  if (FAILED(DirectDrawCreateEx(guid, reinterpret_cast<LPVOID*>(&probe), IID_IDirectDraw7, nullptr))) return TRUE;
  DDCAPS driverCaps, emulationCaps;
  std::memset(&driverCaps, 0, sizeof driverCaps);
  std::memset(&emulationCaps, 0, sizeof emulationCaps);
  driverCaps.dwSize = sizeof driverCaps;
  emulationCaps.dwSize = sizeof emulationCaps;
  probe->GetCaps(&driverCaps, &emulationCaps);
  if ((driverCaps.dwCaps & DDCAPS_3D) && (driverCaps.ddsCaps.dwCaps & DDSCAPS_TEXTURE)) {
    Adapter3D = 1;
    DDDEVICEIDENTIFIER2 identifier;
    std::memset(&identifier, 0, sizeof identifier);
    probe->GetDeviceIdentifier(&identifier, 0);
    zoSystem::CopyText(AdapterName, sizeof AdapterName, identifier.szDescription);
    probe->Release();
    return FALSE;
  }
  probe->Release();
  return TRUE;
}

// The test for zero keeps an empty mask from looping for ever and gives 0 for it. A mask of 0x07E0
// gives 5.
int TrailingZeros(DWORD mask) {
  int n = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++n;
  }
  return n;
}

// Splits a mask into its largest value and its shift. The second shift places a 5-bit value, so a
// 6-bit channel gets one more: 0x07E0 gives max 63, shift 5 and shift5 6, while 0xF800 gives 31,
// 11 and 11.
void AnalyseChannel(DWORD mask, DWORD* max, WORD* shift, WORD* shift5) {
  *shift = static_cast<WORD>(TrailingZeros(mask));
  *max = mask >> *shift;
  *shift5 = static_cast<WORD>(*shift + (*max == 63 ? 1 : 0));
}

// Sine in whole degrees, scaled by 360 and cut toward zero, so 45 degrees holds 254. The 90
// entries past a full turn let index + 90 serve as the cosine.
void BuildSineTable() {
  for (int i = 0; i < 450; ++i) SineTable[i] = static_cast<int>(360.0 * std::sin(TwoPi * i / 360.0));
}

void Build16BitTables() {
  const PixelFormatInfo& p = PixelInfo;
  DWORD rLimit = p.RedMax == 63 ? 64 : 32;
  DWORD gLimit = p.GreenMax == 63 ? 64 : 32;
  DWORD bLimit = p.BlueMax == 63 ? 64 : 32;
  for (DWORD r = 0; r < rLimit; ++r)
    for (DWORD g = 0; g < gLimit; ++g)
      for (DWORD b = 0; b < bLimit; ++b) {
        // Each channel is brought to 0..31 whatever its width. In a 5-6-5 format r=31, g=63, b=31
        // gives index 63488 + 2016 + 31 = 65535, which is stored as 31, 31, 31.
        DWORD index = (r << p.RedShift) + (g << p.GreenShift) + b;
        if (index >= 65536) continue;
        PixelSplitTable[index][0] = static_cast<BYTE>(p.RedMax == 63 ? r >> 1 : r);
        PixelSplitTable[index][1] = static_cast<BYTE>(p.GreenMax == 63 ? g >> 1 : g);
        PixelSplitTable[index][2] = static_cast<BYTE>(p.BlueMax == 63 ? b >> 1 : b);
      }
  const WORD shifts[3] = {p.RedShift5, p.GreenShift5, p.BlueShift5};
  for (int c = 0; c < 3; ++c)
    for (int t = 0; t < 32; ++t)
      for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b) {
          // Cross-fade by subtraction: level 0 gives a, level 31 gives b. With t=10, a=20, b=25 it
          // is 10 + 4 = 14. The two parts can reach at most (31 - t) + t = 31, so no clamp is
          // needed.
          int mix = (a - t > 0 ? a - t : 0) + (b - (31 - t) > 0 ? b - (31 - t) : 0);
          FadeMixTable[c * 32768 + t * 1024 + a * 32 + b] = static_cast<WORD>(mix << shifts[c]);
        }
  for (int c = 0; c < 3; ++c)
    for (int t = 0; t < 32; ++t)
      for (int a = 0; a < 32; ++a)
        for (int b = 0; b < 32; ++b) {
          // The first value is darkened by t, then the second is added. With t=5, a=20, b=25 the
          // sum is 40 and is held at 31; a larger value would spill into the neighbouring channel
          // once shifted.
          int sum = (a - t > 0 ? a - t : 0) + b;
          FadeAddTable[c * 32768 + t * 1024 + a * 32 + b] = static_cast<WORD>((sum < 31 ? sum : 31) << shifts[c]);
        }
  for (int c = 0; c < 3; ++c)
    for (int a = 0; a < 32; ++a)
      for (int b = 0; b < 32; ++b) SubtractTable[c * 1024 + a * 32 + b] = static_cast<WORD>((a - b > 0 ? a - b : 0) << shifts[c]);
  // Division by three for sums of up to three 5-bit components, whose largest sum is 93.
  for (int s = 0; s < 94; ++s) ThirdTable[s] = static_cast<WORD>(s / 3);
  // Values are 0, 1 or 2. The fire filter uses them as spacing between sparks, the grain as the
  // amount to brighten.
  for (int i = 0; i < 10000; ++i) NoiseTable[i] = static_cast<BYTE>(crt::rand() % 3);
}

int ScreenDepthFromGDI() {
  HDC dc = GetDC(MainWindow);
  int bits = GetDeviceCaps(dc, BITSPIXEL);
  ReleaseDC(MainWindow, dc);
  return bits;
}

}  // namespace

int Screen(int width, int height, int placement) {
  // A width of -1 selects the default size, and the height passed with it is ignored.
  if (width == -1) {
    width = DefaultScreenWidth;
    height = DefaultScreenHeight;
  }
  ScreenWidth = width;
  ScreenHeight = height;
  SetClip(0, 0, width, height);

  DirectDrawEnumerateExA(ProbeDevice, &DirectDraw,
                         DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES);
  if (FAILED(DirectDrawCreateEx(nullptr, reinterpret_cast<LPVOID*>(&DirectDraw), IID_IDirectDraw7, nullptr))) {
    DirectDraw = nullptr;
    return 0;
  }
  // Placements 1 and 3 leave the choice of memory to DirectDraw; the others force the primary and
  // back surfaces into system memory.
  DWORD memory = (placement == 1 || placement == 3) ? 0 : DDSCAPS_SYSTEMMEMORY;

  DWORD level = FullScreen ? (DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE) : DDSCL_NORMAL;
  if (FAILED(DirectDraw->SetCooperativeLevel(MainWindow, level))) return 0;
  if (FullScreen) {
    // Changing the mode needs the exclusive level set just above. The depths are tried in order, a
    // 0 ends the list, and DisplayDepth is left at the one tried last. The third is reached only
    // if a second was given.
    HRESULT hr = DirectDraw->SetDisplayMode(width, height, DisplayDepth, 0, 0);
    if (FAILED(hr) && SecondDepth != 0) {
      DisplayDepth = SecondDepth;
      hr = DirectDraw->SetDisplayMode(width, height, DisplayDepth, 0, 0);
      if (FAILED(hr) && ThirdDepth != 0) {
        DisplayDepth = ThirdDepth;
        hr = DirectDraw->SetDisplayMode(width, height, DisplayDepth, 0, 0);
      }
    }
    if (FAILED(hr)) return 0;
  } else {
    DisplayDepth = ScreenDepthFromGDI();
  }

  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  // The primary surface takes its size from the display mode, so only the caps are filled in.
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | memory;
  if (FAILED(DirectDraw->CreateSurface(&desc, &PrimarySurface, nullptr))) {
    PrimarySurface = nullptr;
    return ReportError("zoDraw::Screen", "表画面が生成できません");
  }

  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.dwWidth = width;
  desc.dwHeight = height;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | memory;
  if (FAILED(DirectDraw->CreateSurface(&desc, &BackSurface, nullptr))) {
    BackSurface = nullptr;
    return ReportError("zoDraw::Screen", "裏画面が生成できません");
  }

  // In a window the primary surface is the whole desktop, so the clipper confines blits to the
  // visible part of the window.
  if (!FullScreen) {
    if (FAILED(DirectDraw->CreateClipper(0, &Clipper, nullptr))) {
      Clipper = nullptr;
      return ReportError("zoDraw::Screen", "クリップが生成できません");
    }
    if (FAILED(Clipper->SetHWnd(0, MainWindow)))
      return ReportError("zoDraw::Screen", "クリップにウィンドウハンドルを設定できません");
    if (FAILED(PrimarySurface->SetClipper(Clipper))) return ReportError("zoDraw::Screen", "表画面をクリップできません");
  }

  // Entries 0 to 3 are screen-sized work sprites in system memory, where the CPU reads and writes
  // quickly; the zoom effects build their picture in entry 0. ClaimEntry starts at 4, so loading
  // never hands them out.
  for (int i = 0; i < 4; ++i) {
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    SpriteObject& sprite = SpriteTable[i];
    if (FAILED(DirectDraw->CreateSurface(&desc, &sprite.surface, nullptr))) {
      sprite.surface = nullptr;
      return ReportError("zoDraw::Screen", InternalSpriteFailures[i]);
    }
    SetSurfaceColorKey(sprite.surface, 0);
    zoSystem::CopyText(sprite.name, sizeof sprite.name, InternalSpriteNames[i]);
    sprite.fromPack = 0;
    sprite.reloadType = 2;
    sprite.colorKey = 0;
    sprite.width = static_cast<WORD>(width);
    sprite.height = static_cast<WORD>(height);
  }

  DDCAPS driverCaps, emulationCaps;
  std::memset(&driverCaps, 0, sizeof driverCaps);
  std::memset(&emulationCaps, 0, sizeof emulationCaps);
  driverCaps.dwSize = sizeof driverCaps;
  emulationCaps.dwSize = sizeof emulationCaps;
  DirectDraw->GetCaps(&driverCaps, &emulationCaps);
  HardwareStretch = ((Adapter3D == 1 ? driverCaps.dwCaps : emulationCaps.dwCaps) & DDCAPS_BLTSTRETCH) ? 1 : 0;

  DDPIXELFORMAT format;
  std::memset(&format, 0, sizeof format);
  format.dwSize = sizeof format;
  // An indexed format has no channel masks to analyse.
  if (FAILED(BackSurface->GetPixelFormat(&format)) || format.dwRBitMask == 0 || format.dwGBitMask == 0 ||
      format.dwBBitMask == 0)
    return ReportError("zoDraw::Screen", "ピクセル情報が取得できません");
  PixelInfo.RedMask = format.dwRBitMask;
  PixelInfo.GreenMask = format.dwGBitMask;
  PixelInfo.BlueMask = format.dwBBitMask;
  AnalyseChannel(format.dwRBitMask, &PixelInfo.RedMax, &PixelInfo.RedShift, &PixelInfo.RedShift5);
  AnalyseChannel(format.dwGBitMask, &PixelInfo.GreenMax, &PixelInfo.GreenShift, &PixelInfo.GreenShift5);
  AnalyseChannel(format.dwBBitMask, &PixelInfo.BlueMax, &PixelInfo.BlueShift, &PixelInfo.BlueShift5);
  // Each channel's maximum without its top bit: 0x7BEF for 5-6-5. A pixel shifted right by one and
  // masked with this has every channel halved, with no bit leaking in from its neighbour.
  PixelInfo.HalfMask = ((PixelInfo.RedMax >> 1) << PixelInfo.RedShift) |
                       ((PixelInfo.GreenMax >> 1) << PixelInfo.GreenShift) |
                       ((PixelInfo.BlueMax >> 1) << PixelInfo.BlueShift);
  PixelInfo.White = (PixelInfo.RedMax << PixelInfo.RedShift) | (PixelInfo.GreenMax << PixelInfo.GreenShift) |
                    (PixelInfo.BlueMax << PixelInfo.BlueShift);

  BuildSineTable();
  // Has to follow the channel analysis, as the tables are built from PixelInfo. At other depths
  // they are left unfilled.
  if (ScreenDepthFromGDI() == 16) Build16BitTables();

  for (int i = 4; i < SpriteCount; ++i) EmptySprite(SpriteTable[i]);

  ResetScrollView();
  PresentSource = {0, 0, width, height};
  PresentTarget = {ClientX, ClientY, ClientX + width, ClientY + height};

  // These layers start last, once the display objects exist. A sound failure makes Screen return 0
  // with the surfaces already created; Release gives those back.
  zo4D::Init();
  if (!zoSound::Init()) return 0;
  zoSound::EmptyTable();
  zoSound::InitMidi();
  zoSystem::Start();
  zoText::Init();
  zoInput::Init();
  if (ClipToWindow) zoSystem::ClipCursorToWindow();
  return 1;
}

void SetClip(int left, int top, int right, int bottom) {
  ClipRect[0] = left;
  ClipRect[1] = top;
  ClipRect[2] = right;
  ClipRect[3] = bottom;
}

// Order of preference for full screen, 0 meaning no further choice. In a window Screen replaces
// DisplayDepth with the desktop's depth.
void SetDepth(int first, int second, int third) {
  DisplayDepth = first;
  SecondDepth = second;
  ThirdDepth = third;
}

// Pair each successful call with ReleaseBackDC before locking or blitting the back buffer, since
// DirectDraw keeps the surface locked while its DC is out.
HRESULT GetBackDC() { return BackSurface->GetDC(&BackDC); }

HRESULT ReleaseBackDC() { return BackSurface->ReleaseDC(BackDC); }

// Each object is checked before its release, so this also works after a Screen that stopped
// half-way, and a second call finds DirectDraw null and skips the block.
void Release() {
  if (DirectDraw != nullptr) {
    for (int i = 0; i < SpriteCount; ++i) {
      SpriteObject& sprite = SpriteTable[i];
      if (sprite.surface == nullptr) continue;
      sprite.surface->Release();
      EmptySprite(sprite);
    }
    if (!FullScreen && Clipper != nullptr) {
      Clipper->Release();
      Clipper = nullptr;
    }
    if (PrimarySurface != nullptr) {
      PrimarySurface->Release();
      PrimarySurface = nullptr;
    }
    if (BackSurface != nullptr) {
      BackSurface->Release();
      BackSurface = nullptr;
    }
    if (FullScreen) {
      // The mode is restored while the exclusive level is still held, and only then is the level
      // lowered.
      DirectDraw->RestoreDisplayMode();
      DirectDraw->SetCooperativeLevel(MainWindow, DDSCL_NORMAL);
    }
    DirectDraw->Release();
    DirectDraw = nullptr;
  }
  // CloseWindow minimises the window and does not destroy it. This runs even if DirectDraw was
  // never created.
  if (FullScreen) CloseWindow(MainWindow);
}

}  // namespace zoDraw
