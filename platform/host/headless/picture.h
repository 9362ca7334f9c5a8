// picture.h -- a picture as the headless desktop keeps it: the pixels as given, where they go and
// how they are scaled there. Scaling happens only when the desktop is looked at.
#pragma once

#include <cstdint>
#include <vector>

#include "host/host.h"

namespace host {

struct Picture {
  std::vector<uint8_t> bytes;  // rows packed
  int width = 0, height = 0;
  PixelFormat format = PixelFormat::X8R8G8B8;
  Rect dest;  // in the window's client area
  Filter filter = Filter::Nearest;

  bool Empty() const { return bytes.empty(); }
  void Keep(const Image& image, const Rect& place, Filter scaling);
  // The pixels as X8R8G8B8, rows packed.
  std::vector<uint32_t> Argb() const;
  // Draws the picture scaled into its place. `out` is X8R8G8B8 memory, outWidth x outHeight and
  // rows packed, in which the client area's origin is (x, y); only pixels inside `clip` change.
  void Draw(uint32_t* out, int outWidth, int outHeight, int x, int y, const Rect& clip) const;
};

}  // namespace host
