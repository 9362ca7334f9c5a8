// picture.cpp -- the headless desktop's pictures: kept as given, converted and scaled on capture (pixman).
#include "host/headless/picture.h"

#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace host {
namespace {

// Keeps a packed copy of the pixels it is given and puts off conversion and scaling until the
// picture is drawn. Keep replaces the whole state at once, and Draw works out the visible part,
// gets 32-bit pixels from Argb and scales them into the output. Bilinear scaling goes through
// pixman, everything else through a plain nearest-pixel loop. Argb converts afresh on each call,
// as nothing converted is stored. The smart pointer here gives up its pixman reference at the end
// of the scope.
struct ImageDeleter {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, ImageDeleter>;

pixman_format_code_t PixmanFormat(PixelFormat format) {
  switch (format) {
    case PixelFormat::R5G6B5:
      return PIXMAN_r5g6b5;
    case PixelFormat::X1R5G5B5:
      return PIXMAN_x1r5g5b5;
    case PixelFormat::X8R8G8B8:
    default:
      return PIXMAN_x8r8g8b8;
  }
}

}  // namespace

// Copies row by row to drop the padding between rows: four R5G6B5 pixels with a pitch of 12 keep 8
// bytes a row. The caller's memory is not needed afterwards.
void Picture::Keep(const Image& image, const Rect& place, Filter scaling) {
  const size_t row = static_cast<size_t>(image.width) * BytesPerPixel(image.format);
  bytes.resize(row * image.height);
  for (int y = 0; y < image.height; ++y)
    std::memcpy(bytes.data() + row * y,
                static_cast<const uint8_t*>(image.pixels) + static_cast<ptrdiff_t>(y) * image.pitch, row);
  width = image.width;
  height = image.height;
  format = image.format;
  dest = place;
  filter = scaling;
}

std::vector<uint32_t> Picture::Argb() const {
  std::vector<uint32_t> argb(static_cast<size_t>(width) * height);
  // This layout already is the result's, so the bytes are copied as they stand, including whatever
  // the unused top byte held.
  if (format == PixelFormat::X8R8G8B8) {
    std::memcpy(argb.data(), bytes.data(), argb.size() * 4);
    return argb;
  }
  const int pitch = width * BytesPerPixel(format);
  PixmanImage source(pixman_image_create_bits(PixmanFormat(format), width, height,
                                              reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(bytes.data())),
                                              pitch));
  PixmanImage target(pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height, argb.data(), width * 4));
  pixman_image_composite32(PIXMAN_OP_SRC, source.get(), nullptr, target.get(), 0, 0, 0, 0, 0, 0, width,
                           height);
  return argb;
}

void Picture::Draw(uint32_t* out, int outWidth, int outHeight, int x, int y, const Rect& clip) const {
  if (Empty() || dest.width <= 0 || dest.height <= 0) return;
  // Cutting to the clip, the picture's place and the output together keeps every write inside
  // `out`. With x = 5 and dest.x = 10, the picture starts at column 15.
  const int left = std::max({clip.x, x + dest.x, 0}), top = std::max({clip.y, y + dest.y, 0});
  const int right = std::min({clip.x + clip.width, x + dest.x + dest.width, outWidth});
  const int bottom = std::min({clip.y + clip.height, y + dest.y + dest.height, outHeight});
  if (left >= right || top >= bottom) return;
  const std::vector<uint32_t> argb = Argb();
  if (filter == Filter::Bilinear && (dest.width != width || dest.height != height)) {
    PixmanImage source(pixman_image_create_bits(PIXMAN_x8r8g8b8, width, height,
                                                const_cast<uint32_t*>(argb.data()), width * 4));
    PixmanImage target(pixman_image_create_bits(PIXMAN_x8r8g8b8, outWidth, outHeight, out, outWidth * 4));
    pixman_transform_t t;
    // The scale is source pixels per output pixel in 16.16 fixed point: 320 pixels shown 640 wide
    // give 32768, which is one half.
    pixman_transform_init_scale(
        &t, static_cast<pixman_fixed_t>((static_cast<int64_t>(width) << 16) / dest.width),
        static_cast<pixman_fixed_t>((static_cast<int64_t>(height) << 16) / dest.height));
    pixman_image_set_transform(source.get(), &t);
    pixman_image_set_filter(source.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
    // Samples at the edges repeat the edge instead of fading into black.
    pixman_image_set_repeat(source.get(), PIXMAN_REPEAT_PAD);
    // The source offset is counted in output pixels from the picture's corner, because the
    // transform is applied to it afterwards.
    pixman_image_composite32(PIXMAN_OP_SRC, source.get(), nullptr, target.get(), left - x - dest.x,
                             top - y - dest.y, 0, 0, left, top, right - left, bottom - top);
    return;
  }
  // Nearest pixel first.
  for (int row = top; row < bottom; ++row) {
    const int sy = static_cast<int>(static_cast<int64_t>(row - y - dest.y) * height / dest.height);
    for (int column = left; column < right; ++column) {
      // Rounding down keeps sx below `width`: two pixels shown four wide are read as 0, 0, 1, 1.
      // The product is 64-bit so that large sizes do not overflow.
      const int sx = static_cast<int>(static_cast<int64_t>(column - x - dest.x) * width / dest.width);
      out[static_cast<size_t>(row) * outWidth + column] = argb[static_cast<size_t>(sy) * width + sx];
    }
  }
}

}  // namespace host
