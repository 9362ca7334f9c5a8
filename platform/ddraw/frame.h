// frame.h -- where presentation puts the virtual screen in a window, and the conversion of screens in
// formats the host does not take.
#pragma once

#include "ddraw/blit.h"

#include <cstdint>
#include <vector>

namespace ddraw {

// X8R8G8B8 pixels, rows `width` pixels apart.
struct Frame {
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
};

// Where a width x height picture lands when scaled into an area with its aspect kept and centred.
RECT FitInside(int width, int height, int areaWidth, int areaHeight);
// The part `rect` (inside `source`) converted to X8R8G8B8 at its own size.
void CutFrame(const PixelView& source, const RECT& rect, Frame* frame);

}  // namespace ddraw
