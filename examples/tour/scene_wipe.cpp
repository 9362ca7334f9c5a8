// scene_wipe.cpp -- the wipe of the clip window: every clipped copy is drawn through ClipRect, which
// closes to a line or a point and opens again, through the nine types in turn.
#include <cstdio>

#include "draw/zo_draw.h"
#include "examples/tour/tour.h"

namespace {

int Backdrop = 0;
int Badge = 0;
int Type = 7;
int Closing = 1;
const char* const TypeNames[] = {"",
                                 "to the bottom edge",
                                 "to the top edge",
                                 "to the right edge",
                                 "to the left edge",
                                 "to the middle row",
                                 "to the middle column",
                                 "to the centre point",
                                 "to a row segment",
                                 "to a column segment"};

}  // namespace

int OpenWipe() {
  zoDraw::SetKeyColor(0);
  Backdrop = MakeBackdrop();
  Badge = MakeBadge(96);
  Type = 7;
  Closing = 1;
  zoDraw::SetClip(0, 0, zoDraw::ScreenWidth, zoDraw::ScreenHeight - CaptionHeight);
  return Backdrop != 0 && Badge != 0 && zoDraw::StartWipe(Closing, Type, 300.0f, 120);
}

void DrawWipe() {
  zoDraw::Wipe();
  if (zoDraw::WipeState == -1 && Closing) {
    Closing = 0;
    zoDraw::StartWipe(Closing, Type, 300.0f, 120);
  } else if (zoDraw::WipeState == 0) {
    Type = Type % 9 + 1;
    Closing = 1;
    zoDraw::StartWipe(Closing, Type, 300.0f, 120);
  }
  zoDraw::Clear();
  const SpriteObject& back = zoDraw::SpriteTable[Backdrop];
  zoDraw::PutOpaque(0, 0, Backdrop, 0, 0, back.width, back.height);
  for (int i = 0; i < 6; ++i) zoDraw::Put(40 + i * 96, 60 + (i % 2) * 200, Badge, 0, 0, 96, 96);
  char line[96];
  std::snprintf(line, sizeof line, "StartWipe type %d, %s %s", Type, Closing ? "closing" : "opening",
                TypeNames[Type]);
  PictureLabel(8, 8, line);
}

void CloseWipe() {
  // The clip window goes back to the whole screen: a closing wipe is run to its end and opened.
  for (int i = 0; i < 4096 && zoDraw::Wipe(); ++i) {
  }
  if (zoDraw::WipeState == -1) {
    zoDraw::StartWipe(0, Type, 100000.0f, 120);
    for (int i = 0; i < 4096 && zoDraw::Wipe(); ++i) {
    }
  }
  zoDraw::SetClip(0, 0, zoDraw::ScreenWidth, zoDraw::ScreenHeight);
  zoDraw::ReleaseObject(Badge);
  zoDraw::ReleaseObject(Backdrop);
}
