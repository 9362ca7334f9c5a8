// texture.cpp -- textures as the rasterizer samples them: converted to A8R8G8B8 and padded.
#include "d3d/raster.h"

#include <cstring>

namespace raster {

int BytesPerPixel(Format format) {
  return format == Format::X8R8G8B8 || format == Format::A8R8G8B8 ? 4 : 2;
}

namespace {

// A field of `bits` bits at `shift` widened to eight bits by repeating its high bits.
uint32_t Widen(uint32_t pixel, int shift, int bits) {
  uint32_t v = (pixel >> shift) & ((1u << bits) - 1);
  uint32_t out = 0;
  for (int filled = 0; filled < 8; filled += bits)
    out |= (filled + bits <= 8 ? v << (8 - filled - bits) : v >> (filled + bits - 8));
  return out;
}

uint32_t ToArgb(uint32_t p, Format f) {
  switch (f) {
    case Format::R5G6B5:
      return 0xFF000000u | Widen(p, 11, 5) << 16 | Widen(p, 5, 6) << 8 | Widen(p, 0, 5);
    case Format::X1R5G5B5:
      return 0xFF000000u | Widen(p, 10, 5) << 16 | Widen(p, 5, 5) << 8 | Widen(p, 0, 5);
    case Format::A1R5G5B5:
      return ((p & 0x8000) ? 0xFF000000u : 0) | Widen(p, 10, 5) << 16 | Widen(p, 5, 5) << 8 | Widen(p, 0, 5);
    case Format::A4R4G4B4:
      return Widen(p, 12, 4) << 24 | Widen(p, 8, 4) << 16 | Widen(p, 4, 4) << 8 | Widen(p, 0, 4);
    case Format::X8R8G8B8:
      return 0xFF000000u | p;
    case Format::A8R8G8B8:
    default:
      return p;
  }
}

}  // namespace

bool Texture::Load(const void* bits, int pitch, int width, int height, Format format) {
  const int bpp = BytesPerPixel(format);
  if (!bits || width < 1 || height < 1 || width > 4096 || height > 4096 || pitch < width * bpp) return false;
  std::vector<uint32_t> argb(size_t(width) * size_t(height));
  uint32_t alphas = 0xFF000000u;
  const uint8_t* src = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = src + size_t(y) * size_t(pitch);
    for (int x = 0; x < width; ++x) {
      uint32_t p = 0;
      if (bpp == 2) {
        uint16_t v;
        std::memcpy(&v, row + x * 2, 2);
        p = v;
      } else {
        std::memcpy(&p, row + x * 4, 4);
      }
      argb[size_t(y) * width + x] = ToArgb(p, format);
      alphas &= argb[size_t(y) * width + x];
    }
  }
  argb_ = std::move(argb);
  width_ = width;
  height_ = height;
  opaque_ = alphas == 0xFF000000u;
  for (auto& u : padded_)
    for (auto& v : u) v.clear();
  return true;
}

const uint32_t* Texture::Texels(bool clampU, bool clampV) const {
  std::vector<uint32_t>& p = padded_[clampU][clampV];
  if (p.empty() && width_ > 0) {
    const int pitch = width_ + 1;
    p.resize(size_t(pitch) * size_t(height_ + 1));
    for (int y = 0; y <= height_; ++y) {
      const int sy = y < height_ ? y : (clampV ? height_ - 1 : 0);
      const uint32_t* src = argb_.data() + size_t(sy) * width_;
      uint32_t* dst = p.data() + size_t(y) * pitch;
      std::memcpy(dst, src, size_t(width_) * 4);
      dst[width_] = src[clampU ? width_ - 1 : 0];
    }
  }
  return p.data();
}

}  // namespace raster
