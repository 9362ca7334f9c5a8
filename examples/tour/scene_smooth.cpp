// scene_smooth.cpp -- the double-size text renderer: each row drawn twice as large in the font
// buffer sprite and reduced 2:1 over whatever the back buffer shows, beside the same text
// drawn plainly, on a background that keeps moving under both.
#include <cmath>

#include "draw/zo_draw.h"
#include "examples/tour/tour.h"
#include "system/zo_system.h"
#include "text/zo_text.h"

namespace {

const char Line[] = "滑らかな文字、Smooth text。";

DWORD Pixel(int r, int g, int b) {
  const PixelFormatInfo& f = zoDraw::PixelInfo;
  return (static_cast<DWORD>(r) * f.RedMax / 255) << f.RedShift |
         (static_cast<DWORD>(g) * f.GreenMax / 255) << f.GreenShift |
         (static_cast<DWORD>(b) * f.BlueMax / 255) << f.BlueShift;
}

// Diagonal bands of colour that drift a little every frame.
void DrawBands() {
  const float shift = static_cast<float>(SceneFrames) * 0.03f;
  for (int x = 0; x < 640; x += 8) {
    float a = static_cast<float>(x) * 0.012f + shift;
    int r = 128 + static_cast<int>(std::sin(a) * 110.0f);
    int g = 128 + static_cast<int>(std::sin(a + 2.1f) * 110.0f);
    int b = 128 + static_cast<int>(std::sin(a + 4.2f) * 110.0f);
    zoDraw::FillRect(x, 0, x + 8, 480 - CaptionHeight, Pixel(r, g, b));
  }
}

void Label(int y, const char* text) {
  zoText::SetFont(1, 14, 0, 0, 0, 0);
  zoText::SetColor(RGB(255, 255, 255), RGB(0, 0, 0), 0);
  zoText::Print(24, y, text);
  zoText::EndFont();
}

}  // namespace

int OpenSmooth() {
  return 1;
}

void DrawSmooth() {
  DrawBands();

  Label(40, " zoText::Write: one pixel per glyph pixel, shadow (flags 0x0100) ");
  zoText::SetFont(1, 30, 0, 0, 0, 0);
  zoText::SetColor(RGB(255, 255, 255), RGB(30, 20, 60), 1);
  zoText::Write(24, 66, 616, 140, Line, 0x0100);
  zoText::EndFont();

  Label(160, " zoText::WriteSmooth: drawn at double size, reduced 2:1 over the background ");
  zoText::SetBufferFont(1, 30);
  zoText::SetColor(RGB(255, 255, 255), RGB(30, 20, 60), 1);
  zoText::WriteSmooth(24, 186, 616, 260, Line, 0x0100);
  zoText::EndBufferFont();

  Label(290, " smooth again, with shadow, widened and thickened (flags 0x0700) ");
  zoText::SetBufferFont(1, 40);
  zoText::SetColor(RGB(255, 250, 200), RGB(60, 20, 20), 1);
  zoText::WriteSmooth(24, 316, 616, 440, "夜明けの灯台へ", 0x0700);
  zoText::EndBufferFont();
}

void CloseSmooth() {}
