// scene_blends.cpp -- the software pixel blits: the same badge drawn onto the same backdrop by
// each blend, fade, colour change, blur, displacement, smear and mirror, one panel each.
#include "draw/zo_draw.h"
#include "examples/tour/tour.h"

namespace {

// Shows the software blits side by side by running a table of small drawing functions, one to a
// panel. Opening makes the two sprites, whose indices are kept here for the drawing functions to
// read; each frame lays down the backdrop, then lets each table entry draw over it and labels the
// result. Closing releases both sprites, so drawing is valid only between a successful open and
// the close.
int Backdrop = 0;
int Badge = 0;
constexpr int BadgeSize = 88;

// One panel: its label and how it draws the badge at (x, y).
struct Blend {
  const char* label;
  void (*draw)(int x, int y);
};

// Expands to the trailing arguments that select the whole badge. Badge is read when an entry runs,
// not when the table is built, so a badge made later is found.
#define BADGE Badge, 0, 0, BadgeSize, BadgeSize

// The lambdas capture nothing, which lets them convert to plain function pointers. The 21 entries
// exactly fill the 7 by 3 grid in DrawBlends; a longer table needs a larger grid there.
const Blend Blends[] = {
    {"Put", [](int x, int y) { zoDraw::Put(x, y, BADGE); }},
    {"HalfBlend", [](int x, int y) { zoDraw::HalfBlend(x, y, BADGE); }},
    {"AlphaBlend", [](int x, int y) { zoDraw::AlphaBlend(x, y, 0.3f, BADGE); }},
    {"AlphaBlendRGB", [](int x, int y) { zoDraw::AlphaBlendRGB(x, y, 1.0f, 0.4f, 0.1f, BADGE); }},
    {"FadeBlend", [](int x, int y) { zoDraw::FadeBlend(x, y, 10, BADGE); }},
    {"FadeBlendRGB", [](int x, int y) { zoDraw::FadeBlendRGB(x, y, 31, 8, 20, BADGE); }},
    {"GradientBlend", [](int x, int y) { zoDraw::GradientBlend(x, y, 0.0f, 0.0f, 0.0f, 1, 0, 3, BADGE); }},
    {"GradientFade", [](int x, int y) { zoDraw::GradientFade(x, y, 0, 0, 0, 0, 0, 3, BADGE); }},
    {"AddBlend", [](int x, int y) { zoDraw::AddBlend(x, y, BADGE); }},
    {"AddBlendLevel", [](int x, int y) { zoDraw::AddBlendLevel(x, y, 0.4f, BADGE); }},
    {"SubtractBlend", [](int x, int y) { zoDraw::SubtractBlend(x, y, BADGE); }},
    {"EdgeSmooth", [](int x, int y) { zoDraw::EdgeSmooth(x, y, BADGE); }},
    {"ChannelMask", [](int x, int y) { zoDraw::ChannelMask(x, y, 1, 0, 1, BADGE); }},
    {"Brightness", [](int x, int y) { zoDraw::Brightness(x, y, 0.5f, BADGE); }},
    {"DarkenRGB", [](int x, int y) { zoDraw::DarkenRGB(x, y, 0, 20, 20, BADGE); }},
    {"BoxBlur", [](int x, int y) { zoDraw::BoxBlur(x, y, 6, BADGE); }},
    {"Greyscale", [](int x, int y) { zoDraw::Greyscale(x, y, BADGE); }},
    {"Displace", [](int x, int y) { zoDraw::Displace(x, y, 0.8f, BADGE); }},
    {"Smear right", [](int x, int y) { zoDraw::Smear(x, y, 1, 30, BADGE); }},
    {"PutMirror 3", [](int x, int y) { zoDraw::PutMirror(x, y, 3, BADGE); }},
    {"HalfBlendRect",
     [](int x, int y) { zoDraw::HalfBlendRect(x, y, x + BadgeSize, y + BadgeSize, 0xF800); }},
};
constexpr int BlendCount = sizeof Blends / sizeof Blends[0];

}  // namespace

// Key colour 0 matches the black that BlankSprite leaves around the badge.
int OpenBlends() {
  zoDraw::SetKeyColor(0);
  Backdrop = MakeBackdrop();
  Badge = MakeBadge(BadgeSize);
  return Backdrop != 0 && Badge != 0;
}

void DrawBlends() {
  const SpriteObject& back = zoDraw::SpriteTable[Backdrop];
  // Repainting the backdrop each frame gives the blends fresh pixels to work on; otherwise their
  // results would build up from frame to frame.
  zoDraw::PutOpaque(0, 0, Backdrop, 0, 0, back.width, back.height);
  for (int i = 0; i < BlendCount; ++i) {
    RECT panel;
    PanelRect(i, 7, 3, &panel);
    // Centres the badge across its panel: the first spans 0 to 91, so x = (0 + 91 - 88) / 2 = 1.
    // The 36 rows above it leave room for the label.
    int x = (panel.left + panel.right - BadgeSize) / 2, y = panel.top + 36;
    Blends[i].draw(x, y);
    PictureLabel(panel.left + 4, panel.top + 3, Blends[i].label);
  }
}

void CloseBlends() {
  zoDraw::ReleaseObject(Badge);
  zoDraw::ReleaseObject(Backdrop);
}
