// frame.cpp -- the place of the virtual screen in a window, and conversion of its pixels (pixman).
#include "ddraw/frame.h"

#include <algorithm>
#include <memory>

namespace ddraw {

namespace {

// Places a picture inside an area and converts screen pixels through pixman. CutFrame sizes the
// frame first, then wraps source and frame as pixman images over their existing memory and lets
// pixman convert between them. The wrappers release only the images, so the pixel memory must
// outlive them.
struct ImageDeleter {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using Image = std::unique_ptr<pixman_image_t, ImageDeleter>;

Image WrapView(const PixelView& v) {
  return Image(pixman_image_create_bits(Info(v.format).pixman, v.width, v.height,
                                        reinterpret_cast<uint32_t*>(v.bits), v.pitch));
}

Image WrapFrame(Frame* frame) {
  return Image(pixman_image_create_bits(PIXMAN_x8r8g8b8, frame->width, frame->height, frame->pixels.data(),
                                        frame->width * 4));
}

void Resize(Frame* frame, int width, int height) {
  frame->width = width;
  frame->height = height;
  frame->pixels.resize(static_cast<size_t>(width) * height);
}

}  // namespace

RECT FitInside(int width, int height, int areaWidth, int areaHeight) {
  int w = areaWidth, h = areaHeight;
  // Cross-multiplies in 64 bits to find the limiting side. A 640x480 picture in 1920x1080 is
  // limited by height: w becomes 1440 and the result runs from x 240 to 1680.
  if (static_cast<int64_t>(areaWidth) * height <= static_cast<int64_t>(areaHeight) * width)
    h = static_cast<int>((static_cast<int64_t>(height) * areaWidth * 2 + width) / (2 * width));
  else
    w = static_cast<int>((static_cast<int64_t>(width) * areaHeight * 2 + height) / (2 * height));
  // Keeps a very thin picture at least one pixel wide.
  w = std::clamp(w, 1, areaWidth);
  h = std::clamp(h, 1, areaHeight);
  const int x = (areaWidth - w) / 2, y = (areaHeight - h) / 2;
  return RECT{x, y, x + w, y + h};
}

void CutFrame(const PixelView& source, const RECT& rect, Frame* frame) {
  Resize(frame, rect.right - rect.left, rect.bottom - rect.top);
  Image s = WrapView(source);
  Image d = WrapFrame(frame);
  pixman_image_composite32(PIXMAN_OP_SRC, s.get(), nullptr, d.get(), rect.left, rect.top, 0, 0, 0, 0,
                           frame->width, frame->height);
}

}  // namespace ddraw
