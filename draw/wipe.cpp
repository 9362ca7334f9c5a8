// wipe.cpp -- the wipe of the clip window: ClipRect itself closes to a line or point, or opens
// from one back to the saved window, so that everything clipped by it is hidden or revealed.
#include <crt.h>

#include "draw/zo_draw.h"
#include "system/zo_system.h"

namespace zoDraw {

int WipeState = 0;
int WipeFinished = 0;
int SavedClip[4] = {0, 0, 0, 0};

namespace {

int WipeClosing = 0;
int WipeType = 1;
float WipeSpeed = 0.0f;
int WipeSize = 0;

enum { Left, Top, Right, Bottom };

int CentreX() {
  return (SavedClip[Left] + SavedClip[Right]) / 2;
}
int CentreY() {
  return (SavedClip[Top] + SavedClip[Bottom]) / 2;
}
// The ends of the segment of the wipe's size around the centre: its first and last coordinate.
int SegmentStart(int centre) {
  return centre - WipeSize / 2;
}
int SegmentEnd(int centre) {
  return centre - WipeSize / 2 + WipeSize;
}

// Moves an edge by `step` towards `target`; 1 once it is there.
int MoveEdge(int edge, int target, int step) {
  int& value = ClipRect[edge];
  if (value < target)
    value = target - value > step ? value + step : target;
  else if (value > target)
    value = value - target > step ? value - step : target;
  return value == target;
}

// The window collapsed to the line or point an opening wipe of the type starts from.
void Collapse(int type) {
  int cx = CentreX(), cy = CentreY();
  switch (type) {
    case 1:
      ClipRect[Top] = ClipRect[Bottom];
      break;
    case 2:
      ClipRect[Bottom] = ClipRect[Top];
      break;
    case 3:
      ClipRect[Left] = ClipRect[Right];
      break;
    case 4:
      ClipRect[Right] = ClipRect[Left];
      break;
    case 5:
      ClipRect[Top] = ClipRect[Bottom] = cy;
      break;
    case 6:
      ClipRect[Left] = ClipRect[Right] = cx;
      break;
    case 7:
      ClipRect[Left] = ClipRect[Right] = cx;
      ClipRect[Top] = ClipRect[Bottom] = cy;
      break;
    case 8:
      ClipRect[Top] = ClipRect[Bottom] = cy;
      ClipRect[Left] = SegmentStart(cx) > ClipRect[Left] ? SegmentStart(cx) : ClipRect[Left];
      ClipRect[Right] = SegmentEnd(cx) < ClipRect[Right] ? SegmentEnd(cx) : ClipRect[Right];
      break;
    case 9:
      ClipRect[Left] = ClipRect[Right] = cx;
      ClipRect[Top] = SegmentStart(cy) > ClipRect[Top] ? SegmentStart(cy) : ClipRect[Top];
      ClipRect[Bottom] = SegmentEnd(cy) < ClipRect[Bottom] ? SegmentEnd(cy) : ClipRect[Bottom];
      break;
  }
}

// One step of a closing wipe; 1 when the window has closed.
int CloseStep(int step) {
  int cx = CentreX(), cy = CentreY();
  switch (WipeType) {
    case 1:
      return MoveEdge(Top, ClipRect[Bottom], step);
    case 2:
      return MoveEdge(Bottom, ClipRect[Top], step);
    case 3:
      return MoveEdge(Left, ClipRect[Right], step);
    case 4:
      return MoveEdge(Right, ClipRect[Left], step);
    case 5:
      return MoveEdge(Top, cy, step) & MoveEdge(Bottom, cy, step);
    case 6:
      return MoveEdge(Left, cx, step) & MoveEdge(Right, cx, step);
    case 7:
      return MoveEdge(Left, cx, step) & MoveEdge(Right, cx, step) & MoveEdge(Top, cy, step) &
             MoveEdge(Bottom, cy, step);
    case 8: {
      // First across to the segment, then down to the line.
      int across =
          MoveEdge(Left, SegmentStart(cx) > SavedClip[Left] ? SegmentStart(cx) : SavedClip[Left], step) &
          MoveEdge(Right, SegmentEnd(cx) < SavedClip[Right] ? SegmentEnd(cx) : SavedClip[Right], step);
      return across && (MoveEdge(Top, cy, step) & MoveEdge(Bottom, cy, step));
    }
    default: {
      int down =
          MoveEdge(Top, SegmentStart(cy) > SavedClip[Top] ? SegmentStart(cy) : SavedClip[Top], step) &
          MoveEdge(Bottom, SegmentEnd(cy) < SavedClip[Bottom] ? SegmentEnd(cy) : SavedClip[Bottom], step);
      return down && (MoveEdge(Left, cx, step) & MoveEdge(Right, cx, step));
    }
  }
}

// One step of an opening wipe; 1 when the window is the saved one again.
int OpenStep(int step) {
  switch (WipeType) {
    case 8:
      // The reverse of closing: first the line grows into a band, then the band widens.
      if (MoveEdge(Top, SavedClip[Top], step) & MoveEdge(Bottom, SavedClip[Bottom], step))
        return MoveEdge(Left, SavedClip[Left], step) & MoveEdge(Right, SavedClip[Right], step);
      return 0;
    case 9:
      if (MoveEdge(Left, SavedClip[Left], step) & MoveEdge(Right, SavedClip[Right], step))
        return MoveEdge(Top, SavedClip[Top], step) & MoveEdge(Bottom, SavedClip[Bottom], step);
      return 0;
    default:
      return MoveEdge(Left, SavedClip[Left], step) & MoveEdge(Top, SavedClip[Top], step) &
             MoveEdge(Right, SavedClip[Right], step) & MoveEdge(Bottom, SavedClip[Bottom], step);
  }
}

void SaveClip() {
  for (int i = 0; i < 4; ++i) SavedClip[i] = ClipRect[i];
}

}  // namespace

int StartWipe(int closing, int type, float speed, int size) {
  if (WipeState > 0) return 0;
  if (WipeState < 0) SetClip(SavedClip[Left], SavedClip[Top], SavedClip[Right], SavedClip[Bottom]);
  SaveClip();
  WipeType = type >= 1 && type <= 9 ? type : crt::rand() % 9 + 1;
  WipeClosing = closing != 0;
  WipeSpeed = speed;
  WipeSize = size < 0 ? 0 : size;
  WipeFinished = 0;
  if (!WipeClosing) Collapse(WipeType);
  WipeState = 1;
  return 1;
}

int Wipe() {
  if (WipeState <= 0) return 0;
  long long moved = ToPixels(WipeSpeed * zoSystem::FrameTime) + 1LL;
  int step = moved < 1 ? 1 : moved > 1 << 30 ? 1 << 30 : static_cast<int>(moved);
  if (WipeClosing) {
    if (CloseStep(step)) {
      WipeState = -1;
      WipeFinished = 1;
    }
  } else if (OpenStep(step)) {
    SetClip(SavedClip[Left], SavedClip[Top], SavedClip[Right], SavedClip[Bottom]);
    WipeState = 0;
    WipeFinished = 1;
  }
  return 1;
}

// While the window is hidden or a wipe runs, the saved window is the one to come back to: it is
// kept rather than overwritten by the collapsed or half-moved one.
void HideAll() {
  if (WipeState == 0) SaveClip();
  ClipRect[Right] = ClipRect[Left];
  ClipRect[Bottom] = ClipRect[Top];
  WipeState = -1;
}

}  // namespace zoDraw
