// present.cpp -- the end of every frame: transitions, the scroll view, the preview shrink,
// the vertical blank and the copy to the screen; the restore of lost surfaces; clipped copies.
#include <crt.h>
#include <cstdlib>

#include "d3d/zo_4d.h"
#include "draw/zo_draw.h"
#include "system/zo_system.h"

namespace zoDraw {

// Finishes each frame: Present draws any running transition and the scroll view over the back
// surface, works out the preview rectangles, waits for the vertical blank and copies the result to
// the primary surface. A nonzero TransitionStep is what marks a transition as running, and each
// frame drawn moves it one step. The public Put functions differ only in target surface and colour
// keying, and share one clipped copy. When a copy reports a lost surface, RestoreAll brings
// surfaces back and reloads named sprites.
int VSyncWait = 1;
int TransitionStep = 0;
int TransitionDirection = 0;
int TransitionType = 0;
int BandCount = 0;
int ScrollViewOn = 0;

namespace {

// These are indexes into SpriteTable. A ScrollPicture of 0 means the scroll view's sprites have
// not been loaded yet.
int TileSheet = 0;
int ScrollPicture = 0;
int ScrollTiles = 0;
int ScrollHeight = 0;
float ScrollPosition = 0.0f;
float TileOffsetX = 0.0f;
float TileOffsetY = 0.0f;

// Copies through ClipRect with BltFast; a lost surface restores everything (the copy is not
// repeated).
void ClippedCopy(IDirectDrawSurface7* target, int x, int y, int index, int left, int top, int right, int bottom,
                 DWORD keyFlag) {
  int l = ClipRect[0], t = ClipRect[1], r = ClipRect[2], b = ClipRect[3];
  // The right and bottom are trimmed while x and y still hold the requested position; moving those
  // first would make the size wrong.
  if (r < x + (right - left)) right = left + r - x;
  if (b < y + (bottom - top)) bottom = top + b - y;
  if (x < l) {
    left += l - x;
    x = l;
  }
  if (y < t) {
    top += t - y;
    y = t;
  }
  if (right < left || bottom < top) return;
  RECT source = {left, top, right, bottom};
  if (target->BltFast(x, y, SpriteTable[index].surface, &source, keyFlag | DDBLTFAST_WAIT) == DDERR_SURFACELOST)
    RestoreAll();
}

// Sprite 1 is the picture that transition types 1 to 12 lay over the frame, copied without a
// colour key.
void CopyStored(int x, int y, int left, int top, int right, int bottom) { PutOpaque(x, y, 1, left, top, right, bottom); }

// The row offset of the shaking transitions 3 and 4.
int Shake(int n, int s) { return crt::rand() % (2 * (n - s) + 2) - (n - s + 1); }

void DrawTransition() {
  const int w = ScreenWidth, h = ScreenHeight, s = TransitionStep, n = BandCount;
  switch (TransitionType) {
    // Ten by ten tiles of 64 by 48 cover 640 by 480. The step picks the tile from a row of the
    // sheet: step 3 uses columns 128 to 192.
    case 0:
      for (int i = 0; i <= 9; ++i)
        for (int j = 0; j <= 9; ++j) Put(64 * i, 48 * j, TileSheet, 64 * (s - 1), 0, 64 * s, 48);
      break;
    // Step 1 copies no rows, since every y divides by 1; step 10 copies nine rows in ten. The step
    // is never 0 here, as Present checks it first.
    case 1:
      for (int y = 0; y < h; ++y)
        if (y % s != 0) CopyStored(0, y, 0, y, w, y + 1);
      break;
    // Each band of n rows shows its first s + 1: with n = 20 and step 4, five rows of every
    // twenty. A band height of 0 would never end the loop, hence the check in SetTransition.
    case 2:
      for (int y = 0; y < h; y += n) CopyStored(0, y, 0, y, w, y + s + 1);
      break;
    case 3:
      for (int y = 0; y < h; ++y)
        if (y % s != 0) CopyStored(Shake(n, s), y, 0, y, w, y + 1);
      break;
    case 4:
      for (int y = 0; y < h; y += n) CopyStored(Shake(n, s), y, 0, y, w, y + s + 1);
      break;
    // Types 5 to 8 slide the whole picture in from one side. With h = 480 and ten bands, step 1
    // puts it at -480, just out of view, and step 10 at -48.
    case 5:
      CopyStored(0, -(h / n) * (n - s + 1), 0, 0, w, h);
      break;
    case 6:
      CopyStored(0, (h / n) * (n - s + 1), 0, 0, w, h);
      break;
    case 7:
      CopyStored(-(w / n) * (n - s + 1), 0, 0, 0, w, h);
      break;
    case 8:
      CopyStored((w / n) * (n - s + 1), 0, 0, 0, w, h);
      break;
    // Types 9 and 10 cut the picture in two and move the halves together from opposite edges.
    case 9:
      CopyStored(0, -((h / 2) / n) * (n - s + 1), 0, 0, w, h / 2);
      CopyStored(0, h / 2 + ((h / 2) / n) * (n - s + 1), 0, h / 2, w, h);
      break;
    case 10:
      CopyStored(-((w / 2) / n) * (n - s + 1), 0, 0, 0, w / 2, h);
      CopyStored(w / 2 + ((w / 2) / n) * (n - s + 1), 0, w / 2, 0, w, h);
      break;
    // Types 11 and 12 uncover the picture in place, from the left or the right edge: w = 640, ten
    // bands and step 3 show 192 columns for type 11.
    case 11:
      CopyStored(0, 0, 0, 0, (w / n) * s, h);
      break;
    case 12:
      CopyStored((w / n) * (n - s + 1), 0, (w / n) * (n - s + 1), 0, w, h);
      break;
  }
  // The step advances after drawing, so a run in either direction draws steps 1 to 10 once each.
  // Returning to 0 is what stops Present from drawing more.
  TransitionStep += TransitionDirection;
  if ((TransitionDirection == -1 && TransitionStep < 1) || (TransitionDirection == 1 && TransitionStep > 10)) {
    TransitionStep = 0;
    TransitionDirection = 0;
  }
}

void DrawScrollView() {
  for (int i = 0; i <= 10; ++i)
    for (int j = 0; j <= 10; ++j)
      Put(64 * i + static_cast<int>(TileOffsetX), 48 * j + static_cast<int>(TileOffsetY), ScrollTiles, 0, 0, 64, 48);
  TileOffsetX -= 10.0f * zoSystem::FrameTime;
  TileOffsetY -= 10.0f * zoSystem::FrameTime;
  // Moving by one whole tile leaves the pattern looking the same, so the wrap does not show. The
  // eleventh row and column fill the gap that the negative offset opens.
  if (TileOffsetX <= -64.0f) TileOffsetX += 64.0f;
  if (TileOffsetY <= -48.0f) TileOffsetY += 48.0f;
  int clipWidth = ClipRect[2] - ClipRect[0];
  int clipHeight = ClipRect[3] - ClipRect[1];
  int p = static_cast<int>(ScrollPosition);
  // The picture is drawn before the key is read, so a key press shows in the next frame.
  Put(ClipRect[0], ClipRect[1], ScrollPicture, 0, p, clipWidth, p + clipHeight);
  switch (InputState.ScrollKey) {
    case VK_UP:
      ScrollPosition -= 100.0f * zoSystem::FrameTime;
      break;
    case VK_LEFT:
      ScrollPosition -= 300.0f * zoSystem::FrameTime;
      break;
    case VK_DOWN:
      ScrollPosition += 100.0f * zoSystem::FrameTime;
      break;
    case VK_RIGHT:
      ScrollPosition += 300.0f * zoSystem::FrameTime;
      break;
  }
  if (ScrollPosition < 0.0f) ScrollPosition = 0.0f;
  // The last position at which the window still ends within the picture: a height of 1000 and a
  // window of 480 give 520.
  float limit = static_cast<float>(ScrollHeight - clipHeight);
  if (ScrollPosition > limit) ScrollPosition = limit;
}

}  // namespace

void Put(int x, int y, int index, int left, int top, int right, int bottom) {
  ClippedCopy(BackSurface, x, y, index, left, top, right, bottom, DDBLTFAST_SRCCOLORKEY);
}

void PutOpaque(int x, int y, int index, int left, int top, int right, int bottom) {
  ClippedCopy(BackSurface, x, y, index, left, top, right, bottom, DDBLTFAST_NOCOLORKEY);
}

// ClipRect still applies here, although the target is a sprite and not the back surface.
void PutTo(int destination, int x, int y, int index, int left, int top, int right, int bottom) {
  ClippedCopy(SpriteTable[destination].surface, x, y, index, left, top, right, bottom, DDBLTFAST_SRCCOLORKEY);
}

void PutOpaqueTo(int destination, int x, int y, int index, int left, int top, int right, int bottom) {
  ClippedCopy(SpriteTable[destination].surface, x, y, index, left, top, right, bottom, DDBLTFAST_NOCOLORKEY);
}

void Present() {
  if (TransitionStep != 0) DrawTransition();
  if (ScrollViewOn) DrawScrollView();
  // In the preview the whole frame keeps its shape: it goes into the largest rectangle of that
  // shape in the middle of the host's window, and the window's black background shows beside it
  // or above and below it, as around the full-screen picture.
  int fitWidth = PreviewWidth, fitHeight = PreviewHeight;
  // Comparing cross products avoids fractions. A 300 by 200 window and a 640 by 480 screen give
  // 144000 > 128000, so the height decides and the width becomes 266, with 17 pixels left of it.
  if (PreviewMode && ScreenWidth > 0 && ScreenHeight > 0) {
    if (PreviewWidth * ScreenHeight > PreviewHeight * ScreenWidth)
      fitWidth = PreviewHeight * ScreenWidth / ScreenHeight;
    else
      fitHeight = PreviewWidth * ScreenHeight / ScreenWidth;
  }
  int fitX = ClientX + (PreviewWidth - fitWidth) / 2, fitY = ClientY + (PreviewHeight - fitHeight) / 2;
  // A host window larger than the frame (a Linux screensaver host hands over the whole
  // monitor) cannot be filled by shrinking through the screen-sized work buffer: the whole
  // frame is stretched straight into it instead.
  bool previewStretch = PreviewMode && (fitWidth > ScreenWidth || fitHeight > ScreenHeight);
  if (previewStretch) {
    PresentSource = {0, 0, ScreenWidth, ScreenHeight};
    PresentTarget = {fitX, fitY, fitX + fitWidth, fitY + fitHeight};
  } else if (PreviewMode) {
    // Sprite 0 is the work buffer: the frame is shrunk into it, then copied back to the top left
    // corner of the back surface, from where the final copy reads. Without PreviewShrink that
    // corner is shown unscaled.
    if (PreviewShrink) {
      PresentSource = {0, 0, ScreenWidth, ScreenHeight};
      PresentTarget = {0, 0, fitWidth, fitHeight};
      if (SpriteTable[0].surface->Blt(&PresentTarget, BackSurface, &PresentSource, DDBLT_WAIT, nullptr) ==
          DDERR_SURFACELOST)
        RestoreAll();
      PutOpaque(0, 0, 0, 0, 0, fitWidth, fitHeight);
    }
    PresentSource = {0, 0, fitWidth, fitHeight};
    PresentTarget = {fitX, fitY, fitX + fitWidth, fitY + fitHeight};
  }
  // If the wait fails, this frame is not copied to the screen.
  if (VSyncWait && FAILED(DirectDraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr))) return;
  if (PrimarySurface->Blt(&PresentTarget, BackSurface, &PresentSource, DDBLT_WAIT, nullptr) == DDERR_SURFACELOST)
    RestoreAll();
}

void RestoreAll() {
  PrimarySurface->Restore();
  if (BackSurface->IsLost() == DDERR_SURFACELOST) BackSurface->Restore();
  if (zo4D::ZBuffer != nullptr && zo4D::ZBuffer->IsLost() == DDERR_SURFACELOST) zo4D::ZBuffer->Restore();
  zo4D::RecreateVertexBuffers();
  // The first four sprites only get their memory back; their contents are not reloaded here.
  for (int i = 0; i < 4; ++i) {
    IDirectDrawSurface7* surface = SpriteTable[i].surface;
    if (surface != nullptr && surface->IsLost() == DDERR_SURFACELOST) surface->Restore();
  }
  for (int i = 4; i < SpriteCount; ++i) {
    SpriteObject& sprite = SpriteTable[i];
    if (sprite.name[0] == '\0' || sprite.surface == nullptr || sprite.surface->IsLost() != DDERR_SURFACELOST)
      continue;
    // Restore returns the memory but not the picture, so the sprite is loaded again under its own
    // name, key colour and type. A name starting with '*' is not reloaded.
    sprite.surface->Restore();
    if (sprite.name[0] == '*') continue;
    SetKeyColor(static_cast<COLORREF>(sprite.colorKey));
    char name[32];
    zoSystem::CopyText(name, sizeof name, sprite.name);
    if (sprite.fromPack == 1)
      SwapPack(name, i, sprite.reloadType);
    else
      SwapObject(name, i, sprite.reloadType);
  }
}

void SetVSync(int on) { VSyncWait = on; }

// Only sets the state; the drawing starts with the next Present.
void TransitionForward() {
  TransitionStep = 1;
  TransitionDirection = 1;
}

void TransitionBackward() {
  TransitionStep = 10;
  TransitionDirection = -1;
}

// Types 2 to 12 divide the screen into bands; the shaking types 3 and 4 need at least ten so
// that their offsets stay defined at every step.
int SetTransition(int type, int bands) {
  if (type < 0 || type > 12) return 0;
  if (type >= 2 && bands < 1) return 0;
  // Nine bands at step 10 would make the divisor in Shake 2 * (9 - 10) + 2 = 0. A refused call
  // leaves the earlier type and band count in force.
  if ((type == 3 || type == 4) && bands < 10) return 0;
  TransitionType = type;
  BandCount = bands;
  return 1;
}

// Supplies the sheet for transition type 0. The key colour is set to black before the sheet is
// loaded.
int LoadTransitionTiles(const char* name) {
  SetKeyColor(0);
  TileSheet = LoadObject(name, SpriteVideo);
  return TileSheet;
}

void SetScrollView(const char* pictureName, const char* tileName, int height) {
  SetKeyColor(0);
  // Later calls load into the two sprites already held instead of taking new ones.
  if (ScrollPicture != 0) {
    SwapObject(pictureName, ScrollPicture, SpriteVideo);
    SwapObject(tileName, ScrollTiles, SpriteVideo);
  } else {
    ScrollPicture = LoadObject(pictureName, SpriteVideo);
    ScrollTiles = LoadObject(tileName, SpriteVideo);
  }
  ScrollPosition = 0.0f;
  ScrollHeight = height;
}

// Turning on needs a nonzero height from SetScrollView; turning off always works.
void ToggleScrollView() {
  if (ScrollViewOn)
    ScrollViewOn = 0;
  else if (ScrollHeight != 0)
    ScrollViewOn = 1;
}

// Forgetting the indexes makes the next SetScrollView load new sprites. The height and the on
// state stay as they are.
void ResetScrollView() {
  ScrollPicture = 0;
  ScrollTiles = 0;
}

}  // namespace zoDraw
