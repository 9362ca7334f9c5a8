// frame.h -- the picture presentation hands the host: the virtual screen as X8R8G8B8, scaled or cut out.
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
// The whole of `source` scaled (bilinear) into a width x height frame with its aspect kept; the
// bars beside or above and below it are black. Full-screen presentation.
void ScaleFrame(const PixelView& source, int width, int height, Frame* frame);
// The part `rect` (inside `source`) converted at its own size. Windowed presentation.
void CutFrame(const PixelView& source, const RECT& rect, Frame* frame);

}  // namespace ddraw
