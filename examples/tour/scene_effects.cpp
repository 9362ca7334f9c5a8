// scene_effects.cpp -- the screen-area effects, each on its own panel of a drawn frame: blur and
// its fade, the two zooms plain and sparse, the mosaic and the grain.
#include <cmath>

#include "draw/zo_draw.h"
#include "examples/tour/tour.h"

namespace {

// Applies each screen-area effect to pixels already drawn in its own panel. A frame is built in
// layers: the backdrop, then for each panel a badge, the effect over both, and last a frame and
// label. The effects come from a table of functions that share one signature, and the sprites made
// on opening serve each frame until closing releases them.
int Backdrop = 0;
int Badge = 0;
constexpr int BadgeSize = 88;

// The zooms enlarge the top-left part of their panel over all of it: their badge sits there.
struct AreaEffect {
  const char* label;
  // A flag, not a factor: nonzero puts the badge in the panel's top left corner, zero centres it.
  int zoom;
  void (*apply)(int x, int y, int width, int height);
};

// The repeated blurs each work on the result of the pass before. The mosaic's size argument swings
// between 20 and 60, once in about 126 frames. Zoom4 passes a quarter of the panel's width, 205 /
// 4 = 51 pixels, so only part of the 88 pixel badge is enlarged.
const AreaEffect Effects[] = {
    {"Blur x8", 0,
     [](int x, int y, int w, int h) {
       for (int i = 0; i < 8; ++i) zoDraw::Blur(x, y, w, h);
     }},
    {"BlurFade red x8", 0,
     [](int x, int y, int w, int h) {
       for (int i = 0; i < 8; ++i) zoDraw::BlurFade(1, 0, 0, x, y, w, h);
     }},
    {"Mosaic", 0,
     [](int x, int y, int w, int h) {
       zoDraw::Mosaic(x + w / 2, y + h / 2, 40 + static_cast<int>(20 * std::sin(SceneFrames * 0.05)), 8);
     }},
    {"Zoom2", 1, [](int x, int y, int w, int h) { zoDraw::Zoom2(x, y, w / 2, h / 2, 0); }},
    {"Zoom2 sparse", 1, [](int x, int y, int w, int h) { zoDraw::Zoom2(x, y, w / 2, h / 2, 1); }},
    {"Grain", 0, [](int x, int y, int w, int h) { zoDraw::Grain(1, x, y, w, h); }},
    {"Zoom4", 1, [](int x, int y, int w, int h) { zoDraw::Zoom4(x, y, w / 4, h / 4, 0); }},
    {"Zoom4 sparse", 1, [](int x, int y, int w, int h) { zoDraw::Zoom4(x, y, w / 4, h / 4, 1); }},
    {"GrainRGB green", 0, [](int x, int y, int w, int h) { zoDraw::GrainRGB(0, 1, 0, 2, x, y, w, h); }},
};
constexpr int EffectCount = sizeof Effects / sizeof Effects[0];

}  // namespace

int OpenEffects() {
  zoDraw::SetKeyColor(0);
  Backdrop = MakeBackdrop();
  Badge = MakeBadge(BadgeSize);
  return Backdrop != 0 && Badge != 0;
}

void DrawEffects() {
  const SpriteObject& back = zoDraw::SpriteTable[Backdrop];
  zoDraw::PutOpaque(0, 0, Backdrop, 0, 0, back.width, back.height);
  for (int i = 0; i < EffectCount; ++i) {
    RECT panel;
    PanelRect(i, 3, 3, &panel);
    // The 4 pixel margin on each side keeps the area handed to an effect off the panel's border.
    const int x = panel.left + 4, y = panel.top + 4, w = panel.right - panel.left - 8,
              h = panel.bottom - panel.top - 8;
    if (Effects[i].zoom)
      zoDraw::Put(x, y, Badge, 0, 0, BadgeSize, BadgeSize);
    else
      zoDraw::Put(x + (w - BadgeSize) / 2, y + (h - BadgeSize) / 2, Badge, 0, 0, BadgeSize, BadgeSize);
    // The badge must be down before this call, as the effect changes what is on the screen; the
    // border and label follow so that they stay sharp.
    Effects[i].apply(x, y, w, h);
    zoDraw::FrameRect(panel.left, panel.top, panel.right, panel.bottom);
    PictureLabel(panel.left + 6, panel.top + 5, Effects[i].label);
  }
}

void CloseEffects() {
  zoDraw::ReleaseObject(Badge);
  zoDraw::ReleaseObject(Backdrop);
}
