// scene_fire.cpp -- the fire filter over the screen: embers along the bottom and a badge in them
// rise and blur, and FireFade lets them die from yellow through red to black.
#include <crt.h>

#include "draw/zo_draw.h"
#include "examples/tour/tour.h"

namespace {

int Badge = 0;

}  // namespace

int OpenFire() {
  zoDraw::SetKeyColor(0);
  Badge = MakeBadge(80);
  zoDraw::Clear();
  return Badge != 0;
}

void DrawFire() {
  const int bottom = zoDraw::ScreenHeight - CaptionHeight;
  // Embers: short bright dashes along the bottom rows, new every frame.
  zoDraw::FillRect(0, bottom - 4, zoDraw::ScreenWidth, bottom, 0);
  for (int i = 0; i < 48; ++i) {
    int x = crt::rand() % zoDraw::ScreenWidth;
    zoDraw::FillRect(x, bottom - 4, x + 6 + crt::rand() % 24, bottom, (crt::rand() & 1) ? 0xFFE0 : 0xFD20);
  }
  // Two passes a frame: the flames rise two rows, losing green and blue on one of them and red
  // on one in three, so they burn yellow, then orange and red, and die.
  zoDraw::Fire(0, 24, zoDraw::ScreenWidth, bottom - 24);
  zoDraw::FireFade(SceneFrames % 3 == 0, 1, 1, 0, 24, zoDraw::ScreenWidth, bottom - 24);
  // The badge sits in the flames and feeds them its colours.
  zoDraw::Put(zoDraw::ScreenWidth / 2 - 40, bottom - 84, Badge, 0, 0, 80, 80);
  zoDraw::FillRect(0, 0, zoDraw::ScreenWidth, 24, 0);
  PictureLabel(8, 6, "Fire and FireFade, two passes a frame over 640 x 438");
}

void CloseFire() {
  zoDraw::ReleaseObject(Badge);
}
