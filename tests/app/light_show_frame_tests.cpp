// The light show's frames on the headless display: flat sizes and opacities, the readout, the
// draws per frame and the presented picture against our own replay of the rules.
#include <crt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/app.h"
#include "d3d/zo_4d.h"
#include "sound/zo_sound.h"
#include "tests/draw/draw_support.h"

namespace {

constexpr int LogoFlat = 9;

class LightShow : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    // A 640 x 480 desktop, so the presented frame maps one to one onto the back buffer.
    pt::SetScreenSize(640, 480);
    ASSERT_EQ(StartFullScreen(), 1);
    for (int i = 0; i < 10; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "IDB_BITMAP%d", i + 1);
      LightFlats[i] = zo4D::Flat::Load(name);
      ASSERT_GE(LightFlats[i], 0) << name;
    }
    Settings = {1, 1, 1, 0, 1, 0};
    LightCount = 50;
    InitTarget();
  }
  // Lights 0 to 8 with textures 0 to 8, so every flat's last rectangle is one light's.
  void PlaceOnePerTexture() {
    LightCount = 9;
    for (int i = 0; i < 9; ++i) LightTable[i] = {100.0f + 50.0f * i, 100.0f + 30.0f * i, 1.0f, -1.0f, 1, i};
  }
  static int DrawCount() {
    int draws = 0;
    for (const pt::D3DDeviceCall& call : pt::Direct3DCalls())
      if (call.method.rfind("Draw", 0) == 0) ++draws;
    return draws;
  }
};

TEST_F(LightShow, WithoutFlickerEveryLightIsAFullSquareAtFullOpacity) {
  Settings.Flicker = 0;
  PlaceOnePerTexture();
  LightSprite before[9];
  std::copy(LightTable, LightTable + 9, before);
  LightShowFrame();
  for (int i = 0; i < 9; ++i) {
    const RenderObject& flat = zo4D::RenderTable[LightFlats[i]];
    EXPECT_FLOAT_EQ(flat.x, before[i].x - 100.0f) << i;
    EXPECT_FLOAT_EQ(flat.y, before[i].y - 100.0f) << i;
    EXPECT_FLOAT_EQ(flat.width, 200.0f) << i;
    EXPECT_FLOAT_EQ(flat.height, 200.0f) << i;
    for (float a : flat.alpha) EXPECT_FLOAT_EQ(a, 1.0f) << i;
  }
  const RenderObject& logo = zo4D::RenderTable[LightFlats[LogoFlat]];
  EXPECT_FLOAT_EQ(logo.x, 490.0f);
  EXPECT_FLOAT_EQ(logo.width, 150.0f);
  EXPECT_FLOAT_EQ(logo.height, 163.0f);
  EXPECT_FLOAT_EQ(logo.alpha[0], 1.0f);
}

// Each light draws one number for its flicker; the logo takes the last light's.
TEST_F(LightShow, FlickerJittersSizeAndOpacityWithinItsRange) {
  PlaceOnePerTexture();
  float smallest = 100.0f, largest = 0.0f;
  for (int frame = 0; frame < 40; ++frame) {
    LightSprite before[9];
    std::copy(LightTable, LightTable + 9, before);
    const unsigned seed = 77u + frame;
    crt::srand(seed);
    LightShowFrame();
    crt::srand(seed);
    float f = 0.0f;
    for (int i = 0; i < 9; ++i) {
      f = static_cast<float>((crt::rand() % 15) / 100.0);
      const RenderObject& flat = zo4D::RenderTable[LightFlats[i]];
      const float h = flat.width / 2.0f;
      EXPECT_NEAR(h, 100.0f - 30.0f * f, 1e-4) << frame << "," << i;
      EXPECT_NEAR(flat.x, before[i].x - h, 1e-4) << frame << "," << i;
      EXPECT_GE(h, 95.8f - 1e-4f);
      EXPECT_LE(h, 100.0f + 1e-4f);
      EXPECT_GE(flat.alpha[0], 0.86f - 1e-6f);
      EXPECT_LE(flat.alpha[0], 1.0f);
      EXPECT_FLOAT_EQ(flat.alpha[0], 1.0f - f);
      smallest = std::min(smallest, h);
      largest = std::max(largest, h);
    }
    EXPECT_FLOAT_EQ(zo4D::RenderTable[LightFlats[LogoFlat]].alpha[0], 1.0f - f) << frame;
  }
  // 360 draws of 15 values: both ends of the range turn up.
  EXPECT_NEAR(smallest, 95.8f, 1e-4);
  EXPECT_NEAR(largest, 100.0f, 1e-4);
}

TEST_F(LightShow, DrawsOneFlatPerLightAndOneForTheLogo) {
  struct Case {
    int lights;
    BYTE logo;
    int draws;
  } cases[] = {{30, 1, 31}, {30, 0, 30}, {50, 1, 51}, {70, 1, 71}, {70, 0, 70}};
  for (const Case& c : cases) {
    LightCount = c.lights;
    Settings.ShowLogo = c.logo;
    crt::srand(5);
    InitLights();
    pt::ClearDirect3DCalls();
    pt::RecordDirect3DCalls(true);
    LightShowFrame();
    pt::RecordDirect3DCalls(false);
    EXPECT_EQ(DrawCount(), c.draws) << c.lights << " lights, logo " << int(c.logo);
  }
}

// Without a scene nothing is drawn, but the lights move, the readout shows and the frame goes out.
TEST_F(LightShow, AFailedBeginSceneStillMovesShowsTheReadoutAndPresents) {
  PlaceOnePerTexture();
  Settings.ShowFps = 1;
  LightSprite before[9];
  std::copy(LightTable, LightTable + 9, before);
  // A scene already begun makes the frame's own BeginScene fail.
  ASSERT_EQ(zo4D::Device->BeginScene(), D3D_OK);
  unsigned frames = pt::PresentedFrameCount();
  pt::ClearDirect3DCalls();
  pt::RecordDirect3DCalls(true);
  LightShowFrame();
  pt::RecordDirect3DCalls(false);
  ASSERT_EQ(zo4D::Device->EndScene(), D3D_OK);
  EXPECT_EQ(DrawCount(), 0);
  for (int i = 0; i < 9; ++i) {
    EXPECT_NE(LightTable[i].x, before[i].x) << i;
    EXPECT_NE(LightTable[i].y, before[i].y) << i;
  }
  EXPECT_EQ(pt::PresentedFrameCount(), frames + 1);
  int lit = 0;
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 60; ++x) lit += BackPixel(x, y) != 0;
  EXPECT_GT(lit, 10) << "no readout";
  EXPECT_EQ(BackPixel(320, 240), 0u);
}

TEST_F(LightShow, ThirtyLightsLeaveTheOtherEntriesAlone) {
  LightCount = 70;
  crt::srand(9);
  InitLights();
  LightSprite before[MaxLights];
  std::copy(LightTable, LightTable + MaxLights, before);
  LightCount = 30;
  for (int frame = 0; frame < 5; ++frame) LightShowFrame();
  EXPECT_NE(LightTable[0].x, before[0].x);
  EXPECT_NE(LightTable[29].y, before[29].y);
  for (int i = 30; i < MaxLights; ++i) {
    EXPECT_EQ(LightTable[i].x, before[i].x) << i;
    EXPECT_EQ(LightTable[i].y, before[i].y) << i;
    EXPECT_EQ(LightTable[i].vx, before[i].vx) << i;
  }
}

// The readout alone on a black screen: the rightmost lit column of its text row.
class Readout : public LightShow {
 protected:
  void SetUp() override {
    LightShow::SetUp();
    LightCount = 0;
    Settings.ShowLogo = 0;
    Settings.ShowFps = 1;
    // The counters' first update is due at start-up, on the real clock: carry on from there.
    pt::UseVirtualClock(timeGetTime());
  }
  static int TextRight() {
    pt::PresentedFrame frame;
    EXPECT_TRUE(pt::LastPresentedFrame(&frame));
    int right = -1;
    for (int y = 0; y < 20 && y < frame.height; ++y)
      for (int x = 0; x < 200 && x < frame.width; ++x)
        if ((frame.pixels[y * frame.width + x] & 0xFFFFFF) != 0) right = std::max(right, x);
    return right;
  }
};

TEST_F(Readout, ShowsZeroForTheFirstTwoSeconds) {
  for (int frame = 0; frame < 100; ++frame) {
    LightShowFrame();
    pt::AdvanceClock(19);
  }
  EXPECT_FLOAT_EQ(zoDraw::FrameRate, 0.0f);
  EXPECT_GT(TextRight(), 0);
  pt::AdvanceClock(2000 - 100 * 19);
  LightShowFrame();
  EXPECT_FLOAT_EQ(zoDraw::FrameRate, 50.0f);
}

TEST_F(Readout, MoreThan999FramesInTwoSecondsRead499Point5) {
  LightShowFrame();
  const int zeroRight = TextRight();
  for (int frame = 0; frame < 1200; ++frame) {
    LightShowFrame();
    pt::AdvanceClock(1);
  }
  pt::AdvanceClock(2000);
  LightShowFrame();
  EXPECT_FLOAT_EQ(zoDraw::FrameRate, 499.5f);
  // "FPS : 499.5" runs two digits further right than "FPS : 0.0".
  EXPECT_GT(TextRight(), zeroRight + 8);
}

// The readout against the same text drawn by hand with GDI into a surface of the back buffer's
// format: the light-blue shadow at (1, 1) first, then the white text at (0, 0) over it, both
// without a background box.
TEST_F(Readout, IsWhiteTextOverALightBlueShadowOnePixelDownAndRight) {
  constexpr int Width = 160, Height = 20;
  zoDraw::Clear();
  DrawFps();
  char text[64];
  std::snprintf(text, sizeof text, "FPS : %3.1f", zoDraw::FrameRate);

  int reference = zoDraw::CreateObject(Width, Height, 1);
  ASSERT_GE(reference, 4);
  IDirectDrawSurface7* surface = zoDraw::SpriteTable[reference].surface;
  DDBLTFX fx = {};
  fx.dwSize = sizeof fx;
  ASSERT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  HDC dc;
  ASSERT_EQ(surface->GetDC(&dc), DD_OK);
  HFONT font = CreateFontA(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "標準ゴシック");
  HGDIOBJ previous = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0x37, 0x37, 0xFF));
  TextOutA(dc, 1, 1, text, static_cast<int>(std::strlen(text)));
  SetTextColor(dc, RGB(0xFF, 0xFF, 0xFF));
  TextOutA(dc, 0, 0, text, static_cast<int>(std::strlen(text)));
  SelectObject(dc, previous);
  DeleteObject(font);
  surface->ReleaseDC(dc);

  DDSURFACEDESC2 desc = {};
  desc.dwSize = sizeof desc;
  ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  std::vector<WORD> expected(Width * Height);
  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      expected[y * Width + x] =
          reinterpret_cast<const WORD*>(static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch)[x];
  surface->Unlock(nullptr);
  const WORD white = 0xFFFF, shadow = (0x37 >> 3) << 11 | (0x37 >> 2) << 5 | (0xFF >> 3);
  int whites = 0, shadows = 0;
  for (WORD p : expected) {
    whites += p == white;
    shadows += p == shadow;
  }
  ASSERT_GT(whites, 20);
  ASSERT_GT(shadows, 20);

  for (int y = 0; y < Height; ++y)
    for (int x = 0; x < Width; ++x)
      ASSERT_EQ(BackPixel(x, y), expected[y * Width + x]) << x << "," << y;
}

// Our own replay of seeding, flicker draws and movement, with the same float maths.
struct Replayed {
  float x, y, vx, vy;
};

void ReplayFrames(Replayed* lights, int count, int frames) {
  for (int i = 0; i < count; ++i) {
    Replayed& l = lights[i];
    l.x = static_cast<float>(crt::rand() % 600 + 20);
    l.y = static_cast<float>(crt::rand() % 400 + 40);
    l.vx = static_cast<float>((crt::rand() % 100 - 50) / 10.0);
    l.vy = static_cast<float>((crt::rand() % 100 - 50) / 10.0);
    crt::rand();  // texture
  }
  // The last frame draws the positions after frames - 1 steps.
  for (int frame = 0; frame < frames - 1; ++frame) {
    for (int i = 0; i < count; ++i) crt::rand();  // flicker
    for (int i = 0; i < count; ++i) {
      Replayed& l = lights[i];
      l.vx += static_cast<float>((320.0f - l.x) / 5000.0);
      l.vy += static_cast<float>((240.0f - l.y) / 5000.0);
      if (l.x > 640.0f) l.vx = -l.vx, l.x = 639.0f;
      if (l.x < 0.0f) l.vx = -l.vx, l.x = 1.0f;
      if (l.y > 480.0f) l.vy = -l.vy, l.y = 479.0f;
      if (l.y < 0.0f) l.vy = -l.vy, l.y = 1.0f;
      l.x += l.vx;
      l.y += l.vy;
    }
  }
}

// A glow at every replayed centre (within a pixel) and pure black more than 101 pixels (the
// largest half size and a pixel of rounding) from every centre. The faintest glow's core sums to
// 92 over its three channels; at the lowest opacity and 16 bits that is still above 60.
TEST_F(LightShow, ThePresentedFrameHasTheGlowsWhereTheRulesPutThem) {
  constexpr int Count = 12, Frames = 25;
  Settings.ShowLogo = 0;
  Settings.ShowFps = 0;
  LightCount = Count;
  crt::srand(4242);
  InitLights();
  for (int frame = 0; frame < Frames; ++frame) LightShowFrame();
  Replayed lights[Count];
  crt::srand(4242);
  ReplayFrames(lights, Count, Frames);

  pt::PresentedFrame frame;
  ASSERT_TRUE(pt::LastPresentedFrame(&frame));
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  auto pixel = [&](int x, int y) { return frame.pixels[y * frame.width + x] & 0xFFFFFF; };
  auto brightness = [&](int x, int y) {
    const uint32_t p = pixel(x, y);
    return int(p >> 16 & 0xFF) + int(p >> 8 & 0xFF) + int(p & 0xFF);
  };
  int centresOnScreen = 0;
  for (const Replayed& l : lights) {
    const int cx = int(std::lround(l.x)), cy = int(std::lround(l.y));
    if (cx < 1 || cx > 638 || cy < 1 || cy > 478) continue;
    ++centresOnScreen;
    int best = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) best = std::max(best, brightness(cx + dx, cy + dy));
    EXPECT_GE(best, 60) << "no glow at " << l.x << "," << l.y;
  }
  EXPECT_GT(centresOnScreen, Count / 2);
  int blackChecked = 0;
  for (int y = 0; y < 480; y += 4) {
    for (int x = 0; x < 640; x += 4) {
      bool far = true;
      for (const Replayed& l : lights)
        if (std::fabs(x - l.x) <= 101.0f && std::fabs(y - l.y) <= 101.0f) far = false;
      if (!far) continue;
      ++blackChecked;
      EXPECT_EQ(pixel(x, y), 0u) << x << "," << y;
    }
  }
  EXPECT_GT(blackChecked, 0);
}

// The screensaver starts the sound layer but plays nothing: from its start through a run of
// frames to its shutdown no audio device is opened, although DirectSound is up all along.
class ShowStart : public DisplayTest {};

TEST_F(ShowStart, StartingAndEndingTheShowOpensNoAudioDevice) {
  pt::SetScreenSize(640, 480);
  pt::UseVirtualClock(1000);
  FullScreen = 1;
  MainWindow = CreateWindowExA(0, "DEFAULT", "Quillamorvestane", WS_POPUP | WS_SYSMENU, 0, 0, 640, 480, nullptr,
                               nullptr, nullptr, nullptr);
  ShowWindow(MainWindow, SW_SHOW);
  Settings = {1, 1, 1, 1, 1, 0};
  InitApp();
  ASSERT_EQ(zoSound::Ready, 1);
  ASSERT_NE(zoSound::DirectSound, nullptr);
  for (int frame = 0; frame < 30; ++frame) {
    pt::AdvanceClock(16);
    FrameStep();
  }
  pt::RenderAudio(44100);
  EXPECT_EQ(zoSystem::End(), 1);
  EXPECT_EQ(pt::AudioOutputsOpened(), 0u);
  EXPECT_TRUE(pt::MessageBoxCalls().empty());
}

}  // namespace
