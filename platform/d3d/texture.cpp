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

// The bits of a raw pixel that a colour key compares.
uint32_t KeyBits(Format f) {
  switch (f) {
    case Format::X1R5G5B5:
      return 0x7FFF;
    case Format::X8R8G8B8:
      return 0xFFFFFF;
    case Format::A8R8G8B8:
      return 0xFFFFFFFF;
    default:
      return 0xFFFF;
  }
}

// A copy of one texel per texel, padded by one column and row as Texels describes.
template <class T>
void Pad(const T* src, int width, int height, bool clampU, bool clampV, std::vector<T>& out) {
  const int pitch = width + 1;
  out.resize(size_t(pitch) * size_t(height + 1));
  for (int y = 0; y <= height; ++y) {
    const int sy = y < height ? y : (clampV ? height - 1 : 0);
    const T* row = src + size_t(sy) * width;
    T* dst = out.data() + size_t(y) * pitch;
    std::memcpy(dst, row, size_t(width) * sizeof(T));
    dst[width] = row[clampU ? width - 1 : 0];
  }
}

}  // namespace

bool Texture::Load(const void* bits, int pitch, int width, int height, Format format,
                   std::optional<uint32_t> key) {
  const int bpp = BytesPerPixel(format);
  if (!bits || width < 1 || height < 1 || width > 4096 || height > 4096 || pitch < width * bpp) return false;
  std::vector<uint32_t> argb(size_t(width) * size_t(height));
  std::vector<uint8_t> keys;
  const uint32_t keyBits = KeyBits(format);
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
      const size_t at = size_t(y) * width + x;
      argb[at] = ToArgb(p, format);
      alphas &= argb[at];
      if (key && ((p ^ *key) & keyBits) == 0) {
        if (keys.empty()) keys.resize(argb.size());
        keys[at] = 255;
      }
    }
  }
  argb_ = std::move(argb);
  keys_ = std::move(keys);
  width_ = width;
  height_ = height;
  opaque_ = alphas == 0xFF000000u;
  for (auto& u : padded_)
    for (auto& v : u)
      for (auto& k : v) k.clear();
  for (auto& u : paddedKeys_)
    for (auto& v : u) v.clear();
  return true;
}

const uint32_t* Texture::Texels(bool clampU, bool clampV, bool keyed) const {
  keyed = keyed && Keyed();
  std::vector<uint32_t>& p = padded_[clampU][clampV][keyed];
  if (p.empty() && width_ > 0) {
    if (!keyed) {
      Pad(argb_.data(), width_, height_, clampU, clampV, p);
    } else {
      std::vector<uint32_t> cut(argb_);
      for (size_t i = 0; i < cut.size(); ++i)
        if (keys_[i]) cut[i] = 0;
      Pad(cut.data(), width_, height_, clampU, clampV, p);
    }
  }
  return p.data();
}

const uint8_t* Texture::Keys(bool clampU, bool clampV) const {
  std::vector<uint8_t>& p = paddedKeys_[clampU][clampV];
  if (p.empty() && Keyed()) Pad(keys_.data(), width_, height_, clampU, clampV, p);
  return p.data();
}

}  // namespace raster
