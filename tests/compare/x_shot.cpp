// x_shot.cpp -- a window of an X display (the whole screen by default) as a PNG file.
//
//   x_shot [--window ID] OUT.png
//
// Exits 0 when the picture was written, 1 when the display, the window or the file failed, 2 on
// bad use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "picture.h"

namespace {

// A channel of `mask` in `pixel`, widened to 8 bits by repeating its top bits.
uint32_t Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  int bits = 0;
  while (((mask >> (shift + bits)) & 1) != 0) ++bits;
  uint32_t value = static_cast<uint32_t>((pixel & mask) >> shift);
  if (bits >= 8) return value >> (bits - 8);
  uint32_t wide = 0;
  for (int filled = 0; filled < 8; filled += bits) wide = wide << bits | value;
  int total = ((8 + bits - 1) / bits) * bits;
  return wide >> (total - 8);
}

}  // namespace

int main(int argc, char** argv) {
  Window window = 0;
  const char* out = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--window") == 0 && i + 1 < argc)
      window = std::strtoul(argv[++i], nullptr, 0);
    else if (out == nullptr && argv[i][0] != '-')
      out = argv[i];
    else
      out = nullptr, i = argc;
  }
  if (out == nullptr) {
    std::fprintf(stderr, "usage: x_shot [--window ID] OUT.png\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "x_shot: cannot open the display\n");
    return 1;
  }
  if (window == 0) window = DefaultRootWindow(display);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) {
    std::fprintf(stderr, "x_shot: no window 0x%lx\n", window);
    return 1;
  }
  XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
  if (image == nullptr) {
    std::fprintf(stderr, "x_shot: window 0x%lx cannot be read\n", window);
    return 1;
  }
  compare::Picture picture;
  picture.width = image->width;
  picture.height = image->height;
  picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      unsigned long pixel = XGetPixel(image, x, y);
      picture.pixels[static_cast<size_t>(y) * picture.width + x] = Channel(pixel, image->red_mask) << 16 |
                                                                   Channel(pixel, image->green_mask) << 8 |
                                                                   Channel(pixel, image->blue_mask);
    }
  XDestroyImage(image);
  XCloseDisplay(display);
  if (!compare::WritePng(out, picture)) {
    std::fprintf(stderr, "x_shot: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
