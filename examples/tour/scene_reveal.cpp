// scene_reveal.cpp -- formatted text: a Japanese paragraph in a game's text window, laid out
// with shadow and extra line spacing, revealed a character at a time by the frame time, with
// its punctuation hanging past the window's right margin.
#include <cmath>
#include <cstdio>

#include "draw/zo_draw.h"
#include "examples/tour/tour.h"
#include "system/zo_system.h"
#include "text/zo_text.h"

namespace {

const char Paragraph[] =
    "夜明け前の港町は、まだ深い眠りの中にあった。灯台の光が回り、黒い海の上に細い道を描いて消していく。"
    "少女は古い地図を広げ、「北へ3km、岬の先に塔がある」と小さくつぶやいた。\n"
    "風は冷たい。それでも、彼女の足取りは軽かった。";

constexpr int WindowLeft = 36, WindowTop = 250, WindowRight = 604, WindowBottom = 452;
constexpr int TextLeft = 58, TextTop = 272, TextRight = 582, TextBottom = 444;
constexpr int TextFlags = 0x0104;  // shadow, 4 pixels between lines
constexpr float SecondsPerCharacter = 0.04f;
constexpr float SecondsShown = 4.0f;

float ShownFor = 0.0f;

DWORD Pixel(int r, int g, int b) {
  const PixelFormatInfo& f = zoDraw::PixelInfo;
  return (static_cast<DWORD>(r) * f.RedMax / 255) << f.RedShift |
         (static_cast<DWORD>(g) * f.GreenMax / 255) << f.GreenShift |
         (static_cast<DWORD>(b) * f.BlueMax / 255) << f.BlueShift;
}

void LayOut() {
  zoText::SetFont(1, 18, 0, 0, 0, 0);
  zoText::SetColor(RGB(255, 255, 255), RGB(8, 8, 24), 1);
  zoText::WriteHidden(TextLeft, TextTop, TextRight, TextBottom, Paragraph, TextFlags);
  zoText::EndFont();
  ShownFor = 0.0f;
}

// A harbour before dawn: sky, sea, and the lighthouse's beam sweeping over them.
void DrawHarbour() {
  const int horizon = 170;
  for (int y = 0; y < horizon; y += 2) {
    int t = y * 255 / horizon;
    zoDraw::FillRect(0, y, 640, y + 2, Pixel(10 + t / 5, 12 + t / 6, 40 + t / 3));
  }
  for (int y = horizon; y < 480; y += 2) {
    int t = (y - horizon) * 255 / (480 - horizon);
    zoDraw::FillRect(0, y, 640, y + 2, Pixel(4, 16 + t / 10, 34 + t / 8));
  }
  float angle = static_cast<float>(SceneFrames) * 0.02f;
  int beam = 520 + static_cast<int>(std::cos(angle) * 300.0f);
  zoDraw::Line(560, 112, beam, horizon + 40, RGB(120, 110, 60), 5);
  zoDraw::Box(552, 112, 568, horizon, RGB(200, 200, 210), RGB(90, 90, 110), 1);
  zoDraw::Box(548, 100, 572, 114, RGB(255, 230, 140), RGB(90, 90, 110), 1);
  for (int i = 0; i < 24; ++i) {
    int x = (i * 97 + SceneFrames / 3) % 640;
    int y = 196 + (i * 37) % 40;
    zoDraw::Line(x, y, x + 18, y, RGB(50, 80, 120), 1);
  }
}

}  // namespace

int OpenReveal() {
  LayOut();
  return 1;
}

void DrawReveal() {
  DrawHarbour();
  zoDraw::Box(WindowLeft, WindowTop, WindowRight, WindowBottom, RGB(44, 56, 120), RGB(190, 200, 255), 2);
  zoDraw::Box(TextRight, TextTop, TextRight + 1, TextBottom, RGB(110, 120, 190), RGB(110, 120, 190), 1);
  int done = zoText::Reveal(SecondsPerCharacter);

  zoText::SetFont(1, 14, 0, 0, 0, 0);
  zoText::SetColor(RGB(230, 230, 255), RGB(0, 0, 0), 1);
  zoText::Print(WindowLeft, 16, "zoText::WriteHidden, then zoText::Reveal (0.04 s a character) every frame");
  zoText::SetColor(RGB(170, 180, 220), RGB(0, 0, 0), 1);
  zoText::Print(WindowLeft, 34, "shadow and 4 px line spacing (flags 0x0104); the thin line is the right margin:");
  zoText::Print(WindowLeft, 52, "、 and 。 that reach it hang past it instead of starting a line");
  // Revealed counts the entries being shown, plus one; entry 0 is the whole text.
  int characters = zoText::CharRectCount - 1;
  int shown = zoText::Revealed - 1 < 0 ? 0 : zoText::Revealed - 1 > characters ? characters : zoText::Revealed - 1;
  char progress[48];
  std::snprintf(progress, sizeof progress, "%3d of %d characters", shown, characters);
  zoText::Print(WindowRight - 150, WindowTop - 20, progress);
  if (done) {
    ShownFor += zoSystem::FrameTime;
    if (std::fmod(ShownFor, 0.8f) < 0.5f) zoText::Print(WindowRight - 26, WindowBottom - 22, "▼");
  }
  zoText::EndFont();
  if (done && ShownFor >= SecondsShown) LayOut();
}

void CloseReveal() {}
