// scene_rows.cpp -- the copies built row by row on the clipped copies: waves, scrolling tiles,
// pixelated rows, scan lines, jitter, the accordion and the stretches, each held to its panel
// by the clip window.
#include "draw/zo_draw.h"
#include "examples/tour/tour.h"

namespace {

// Shows a table of row effects in a grid of panels, one table entry to a panel. Opening makes the
// two source sprites, and each frame walks the table, narrows the clip window to a panel, runs the
// entry's function and widens the window again. The functions read the sprite numbers when called,
// so opening must have run before the first draw.
int Card = 0;
int Tile = 0;
constexpr int CardWidth = 128, CardHeight = 80;

struct RowEffect {
  const char* label;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*draw)(const RECT& panel, int x, int y);
};

// Stands for five arguments, the sprite and its source rectangle, and so can only end a call's
// argument list.
#define CARD Card, 0, 0, CardWidth, CardHeight

const RowEffect Effects[] = {
    {"TileScroll", [](const RECT&, int, int) { zoDraw::TileScroll(24.0f, 12.0f, Tile, 0, 0, 48, 48); }},
    {"WaveRows", [](const RECT&, int x, int y) { zoDraw::WaveRows(x, y, 14.0f, 0, 180.0f, 0, CARD); }},
    {"WaveRows alternate",
     [](const RECT&, int x, int y) { zoDraw::WaveRows(x, y, 5.0f, 6, 90.0f, 1, CARD); }},
    {"WaveScroll", [](const RECT&, int x, int y) { zoDraw::WaveScroll(x, y, 9.0f, 2, 120.0f, 30.0f, CARD); }},
    {"WaveTiles",
     [](const RECT& panel, int, int y) {
       // Takes the panel's bottom edge because the tiles run down to it, not just over one card's
       // height.
       zoDraw::WaveTiles(y, static_cast<int>(panel.bottom) - 4, 10.0f, 3, 90.0f, 20.0f, CARD);
     }},
    {"PixelateRows 6", [](const RECT&, int x, int y) { zoDraw::PixelateRows(x, y, 6, CARD); }},
    {"Scanlines 3", [](const RECT&, int x, int y) { zoDraw::Scanlines(x, y, 3, CARD); }},
    {"Scanlines -5", [](const RECT&, int x, int y) { zoDraw::Scanlines(x, y, -5, CARD); }},
    {"JitterRows 4", [](const RECT&, int x, int y) { zoDraw::JitterRows(x, y, 4, CARD); }},
    {"RowAccordion", [](const RECT&, int x, int y) { zoDraw::RowAccordion(x, y, 1, 20.0f, CARD); }},
    {"StretchPut", [](const RECT&, int x, int y) { zoDraw::StretchPut(x - 30, y + 10, 188, 60, CARD); }},
    {"StretchPutOpaque",
     [](const RECT&, int x, int y) { zoDraw::StretchPutOpaque(x + 24, y - 4, 80, 90, CARD); }},
};
constexpr int EffectCount = sizeof Effects / sizeof Effects[0];

}  // namespace

int OpenRows() {
  zoDraw::SetKeyColor(0);
  Card = MakeCard(CardWidth, CardHeight);
  Tile = MakeBadge(48);
  return Card != 0 && Tile != 0;
}

void DrawRows() {
  zoDraw::Clear();
  for (int i = 0; i < EffectCount; ++i) {
    RECT panel;
    // The 12 effects fill the 3 by 4 grid exactly; another entry needs a larger grid.
    PanelRect(i, 3, 4, &panel);
    zoDraw::FillRect(panel.left + 2, panel.top + 2, panel.right - 2, panel.bottom - 2, 0x1082);
    zoDraw::SetClip(panel.left + 2, panel.top + 2, panel.right - 2, panel.bottom - 2);
    // Centres a card of the normal width: a panel from 213 to 426 gives x = (639 - 128) / 2 = 255.
    Effects[i].draw(panel, (panel.left + panel.right - CardWidth) / 2, panel.top + 22);
    // Opened to the whole screen again so that the label and later drawing are not held to this
    // panel.
    zoDraw::SetClip(0, 0, zoDraw::ScreenWidth, zoDraw::ScreenHeight);
    PictureLabel(panel.left + 6, panel.top + 5, Effects[i].label);
  }
}

void CloseRows() {
  zoDraw::SetClip(0, 0, zoDraw::ScreenWidth, zoDraw::ScreenHeight);
  zoDraw::ReleaseObject(Tile);
  zoDraw::ReleaseObject(Card);
}
