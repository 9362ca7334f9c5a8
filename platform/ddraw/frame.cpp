// frame.cpp -- conversion and scaling of the virtual screen into the frame a window shows (pixman).
#include "ddraw/frame.h"

#include <algorithm>
#include <memory>

namespace ddraw {

namespace {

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

void Black(Frame* frame, int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return;
  pixman_fill(frame->pixels.data(), frame->width, 32, x, y, width, height, 0);
}

}  // namespace

RECT FitInside(int width, int height, int areaWidth, int areaHeight) {
  int w = areaWidth, h = areaHeight;
  if (static_cast<int64_t>(areaWidth) * height <= static_cast<int64_t>(areaHeight) * width)
    h = static_cast<int>((static_cast<int64_t>(height) * areaWidth * 2 + width) / (2 * width));
  else
    w = static_cast<int>((static_cast<int64_t>(width) * areaHeight * 2 + height) / (2 * height));
  w = std::clamp(w, 1, areaWidth);
  h = std::clamp(h, 1, areaHeight);
  const int x = (areaWidth - w) / 2, y = (areaHeight - h) / 2;
  return RECT{x, y, x + w, y + h};
}

void ScaleFrame(const PixelView& source, int width, int height, Frame* frame) {
  Resize(frame, width, height);
  const RECT fit = FitInside(source.width, source.height, width, height);
  Black(frame, 0, 0, width, fit.top);
  Black(frame, 0, fit.bottom, width, height - fit.bottom);
  Black(frame, 0, fit.top, fit.left, fit.bottom - fit.top);
  Black(frame, fit.right, fit.top, width - fit.right, fit.bottom - fit.top);
  const int w = fit.right - fit.left, h = fit.bottom - fit.top;
  Image d = WrapFrame(frame);
  if (w == source.width && h == source.height) {
    Image s = WrapView(source);
    pixman_image_composite32(PIXMAN_OP_SRC, s.get(), nullptr, d.get(), 0, 0, 0, 0, fit.left, fit.top, w, h);
    return;
  }
  // Convert first, then scale 32-bit pixels: pixman's fast bilinear paths are for X8R8G8B8 sources.
  Image s = WrapView(source);
  if (source.format != Format::X8R8G8B8) {
    static thread_local Frame converted;
    Resize(&converted, source.width, source.height);
    Image c = WrapFrame(&converted);
    pixman_image_composite32(PIXMAN_OP_SRC, s.get(), nullptr, c.get(), 0, 0, 0, 0, 0, 0, source.width,
                             source.height);
    s = std::move(c);
  }
  pixman_transform_t t;
  pixman_transform_init_scale(&t, static_cast<pixman_fixed_t>((static_cast<int64_t>(source.width) << 16) / w),
                              static_cast<pixman_fixed_t>((static_cast<int64_t>(source.height) << 16) / h));
  pixman_image_set_transform(s.get(), &t);
  pixman_image_set_filter(s.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(s.get(), PIXMAN_REPEAT_PAD);
  pixman_image_composite32(PIXMAN_OP_SRC, s.get(), nullptr, d.get(), 0, 0, 0, 0, fit.left, fit.top, w, h);
}

void CutFrame(const PixelView& source, const RECT& rect, Frame* frame) {
  Resize(frame, rect.right - rect.left, rect.bottom - rect.top);
  Image s = WrapView(source);
  Image d = WrapFrame(frame);
  pixman_image_composite32(PIXMAN_OP_SRC, s.get(), nullptr, d.get(), rect.left, rect.top, 0, 0, 0, 0,
                           frame->width, frame->height);
}

}  // namespace ddraw
