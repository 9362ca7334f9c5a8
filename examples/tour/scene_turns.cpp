// scene_turns.cpp -- the geometric software blits: rotations with and without zoom, tiling and
// blending, ripples and the glow, turning a little further every frame.
#include <cmath>

#include "draw/zo_draw.h"
#include "examples/tour/tour.h"

namespace {

// SpriteTable indices shared by the table's draw functions, which capture nothing and so reach the
// sprites through file scope; OpenTurns fills them, and 0 means the sprite could not be made.
int Card = 0;
int Badge = 0;
constexpr int CardWidth = 128, CardHeight = 80, BadgeSize = 96;

// Expands to five arguments, the sprite and its whole source rectangle, so it has to end a blit's
// argument list.
#define CARD Card, 0, 0, CardWidth, CardHeight
#define BADGE Badge, 0, 0, BadgeSize, BadgeSize

struct Turn {
  const char* label;
  void (*draw)(const RECT& area, int angle, float wave);
};

int Width(const RECT& r) {
  return static_cast<int>(r.right - r.left);
}
int Height(const RECT& r) {
  return static_cast<int>(r.bottom - r.top);
}

const Turn Turns[] = {
    {"Rotate", [](const RECT& a, int angle,
                  float) { zoDraw::Rotate(a.left, a.top, Width(a), Height(a), angle, CARD); }},
    {"RotateZoom",
     [](const RECT& a, int angle, float wave) {
       // The negated angle turns against the Rotate panel, while the zoom swings between 0.6 and
       // 1.4.
       zoDraw::RotateZoom(a.left, a.top, Width(a), Height(a), -angle, 1.0f + 0.4f * wave, CARD);
     }},
    {"RotateTiled", [](const RECT& a, int angle,
                       float) { zoDraw::RotateTiled(a.left, a.top, Width(a), Height(a), angle / 3, CARD); }},
    {"RotateZoomTiled",
     [](const RECT& a, int angle, float wave) {
       zoDraw::RotateZoomTiled(a.left, a.top, Width(a), Height(a), angle, 0.45f + 0.1f * wave, BADGE);
     }},
    {"RotateZoomBlend",
     [](const RECT& a, int angle, float) {
       zoDraw::RotateZoomBlend(a.left, a.top, Width(a), Height(a), angle, 1.3f, 0.5f, 0.5f, 0.5f, BADGE);
     }},
    {"Ripple",
     [](const RECT& a, int, float wave) {
       zoDraw::Ripple(a.left + (Width(a) - CardWidth) / 2, a.top + 40, 6.0f * wave, 14.0f, 1, 1.0f, 0.0f,
                      CARD);
     }},
    {"Ripple step 2, slant",
     [](const RECT& a, int, float wave) {
       // With wave between -1 and 1 this argument runs from 2 to 18, so it never reaches zero.
       zoDraw::Ripple(a.left + (Width(a) - CardWidth) / 2, a.top + 40, 5.0f, 10.0f + 8.0f * wave, 2, 1.2f,
                      0.3f, CARD);
     }},
    {"Glow across",
     [](const RECT& a, int, float) {
       zoDraw::Glow(a.left + (Width(a) - BadgeSize) / 2, a.top + 50, 2, 2, 2, 12, 1, BADGE);
     }},
};
// DrawTurns lays the rows out in a 4 by 2 grid, which these eight fill; a ninth needs a larger
// grid.
constexpr int TurnCount = sizeof Turns / sizeof Turns[0];

}  // namespace

int OpenTurns() {
  zoDraw::SetKeyColor(0);
  Card = MakeCard(CardWidth, CardHeight);
  Badge = MakeBadge(BadgeSize);
  return Card != 0 && Badge != 0;
}

void DrawTurns() {
  zoDraw::Clear();
  const int angle = SceneFrames * 3;
  // One swing takes about 126 frames. At frame 40 the angle is 120 and wave is sin(2.0), about
  // 0.91, so RotateZoom draws at about 1.36.
  const float wave = static_cast<float>(std::sin(SceneFrames * 0.05));
  for (int i = 0; i < TurnCount; ++i) {
    RECT panel, area;
    PanelRect(i, 4, 2, &panel);
    zoDraw::FillRect(panel.left + 2, panel.top + 2, panel.right - 2, panel.bottom - 2, 0x1082);
    area = {panel.left + 6, panel.top + 24, panel.right - 6, panel.bottom - 6};
    // Turned and zoomed pictures can reach past their area, so the clip keeps them off the label
    // strip and the neighbouring panels.
    zoDraw::SetClip(area.left, area.top, area.right, area.bottom);
    Turns[i].draw(area, angle, wave);
    // Undone before the label, which lies above the area and would otherwise be drawn under this
    // panel's clip.
    zoDraw::SetClip(0, 0, zoDraw::ScreenWidth, zoDraw::ScreenHeight);
    PictureLabel(panel.left + 6, panel.top + 5, Turns[i].label);
  }
}

void CloseTurns() {
  zoDraw::SetClip(0, 0, zoDraw::ScreenWidth, zoDraw::ScreenHeight);
  zoDraw::ReleaseObject(Badge);
  zoDraw::ReleaseObject(Card);
}
