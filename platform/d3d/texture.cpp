// texture.cpp -- textures as the rasterizer samples them: converted to A8R8G8B8 and padded.
#include "d3d/raster.h"

#include <cstring>

namespace raster {

// Turns raw pixel rows into 32-bit ARGB texels with one spare column and row, and marks the texels
// that match a colour key. Load builds the wrapping layout; Texels and Keys derive the other
// layouts from it on first request and cache them, so these const methods do write to the texture.
// A later successful Load empties the caches, and pointers handed out before it must no longer be
// used.
int BytesPerPixel(Format format) {
  return format == Format::X8R8G8B8 || format == Format::A8R8G8B8 ? 4 : 2;
}

namespace {

// Channels widened to eight bits by repeating their high bits.
constexpr uint32_t Widen5(uint32_t v) {
  // Full scale stays full scale: 31 gives 248 | 7 = 255, where a plain shift would stop at 248. 16
  // gives 128 | 4 = 132.
  return (v << 3) | (v >> 2);
}
constexpr uint32_t Widen6(uint32_t v) {
  // 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130.
  return (v << 2) | (v >> 4);
}

template <Format F>
uint32_t ToArgb(uint32_t p) {
  // Formats without alpha come out with alpha 255: 0xF800 in R5G6B5 becomes 0xFFFF0000. For
  // four-bit channels the factor 0x11 repeats the digit, so 0xA becomes 0xAA.
  if constexpr (F == Format::R5G6B5)
    return 0xFF000000u | Widen5(p >> 11) << 16 | Widen6((p >> 5) & 63) << 8 | Widen5(p & 31);
  else if constexpr (F == Format::X1R5G5B5)
    return 0xFF000000u | Widen5((p >> 10) & 31) << 16 | Widen5((p >> 5) & 31) << 8 | Widen5(p & 31);
  else if constexpr (F == Format::A1R5G5B5)
    return ((p & 0x8000) ? 0xFF000000u : 0) | Widen5((p >> 10) & 31) << 16 | Widen5((p >> 5) & 31) << 8 |
           Widen5(p & 31);
  else if constexpr (F == Format::A4R4G4B4)
    return ((p >> 12) & 15) * 0x11000000u | ((p >> 8) & 15) * 0x110000u | ((p >> 4) & 15) * 0x1100u |
           (p & 15) * 0x11u;
  else if constexpr (F == Format::X8R8G8B8)
    return 0xFF000000u | p;
  else
    return p;
}

// One row of raw pixels converted; the alphas of the row ANDed into `alphas`.
template <Format F>
void ConvertRow(const uint8_t* row, int width, uint32_t* out, uint32_t* alphas) {
  uint32_t all = *alphas;
  for (int x = 0; x < width; ++x) {
    uint32_t p;
    if constexpr (F == Format::X8R8G8B8 || F == Format::A8R8G8B8) {
      std::memcpy(&p, row + x * 4, 4);
    } else {
      uint16_t v;
      // Copied rather than dereferenced, because a row need not be aligned for the pixel type.
      std::memcpy(&v, row + x * 2, 2);
      p = v;
    }
    out[x] = ToArgb<F>(p);
    all &= out[x];
  }
  *alphas = all;
}

using RowConverter = void (*)(const uint8_t*, int, uint32_t*, uint32_t*);
RowConverter ConverterFor(Format f) {
  switch (f) {
    case Format::R5G6B5:
      return ConvertRow<Format::R5G6B5>;
    case Format::X1R5G5B5:
      return ConvertRow<Format::X1R5G5B5>;
    case Format::A1R5G5B5:
      return ConvertRow<Format::A1R5G5B5>;
    case Format::A4R4G4B4:
      return ConvertRow<Format::A4R4G4B4>;
    case Format::X8R8G8B8:
      return ConvertRow<Format::X8R8G8B8>;
    case Format::A8R8G8B8:
    default:
      return ConvertRow<Format::A8R8G8B8>;
  }
}

// The bits of a raw pixel that a colour key compares.
uint32_t KeyBits(Format f) {
  // Unused bits are left out, so pixels differing only there still match the key. A1R5G5B5 takes
  // the default, so its alpha bit does count.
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

// The extra column and row of a padded layout (rows width + 1 apart), as Texels describes.
template <class T>
void FillPadding(T* padded, int width, int height, bool clampU, bool clampV) {
  const int pitch = width + 1;
  for (int y = 0; y < height; ++y) {
    T* row = padded + size_t(y) * pitch;
    // With width 4, column 4 repeats column 3 when clamping and column 0 when wrapping, so reading
    // x + 1 from the last texel stays inside the row.
    row[width] = row[clampU ? width - 1 : 0];
  }
  // Runs after the loop so that the copied row already has its extra column, which fills the
  // corner too.
  std::memcpy(padded + size_t(height) * pitch, padded + size_t(clampV ? height - 1 : 0) * pitch,
              size_t(pitch) * sizeof(T));
}

// A copy of one texel per texel, padded by one column and row as Texels describes; source rows
// are `srcPitch` texels apart.
template <class T>
void Pad(const T* src, int srcPitch, int width, int height, bool clampU, bool clampV, std::vector<T>& out) {
  const int pitch = width + 1;
  out.resize(size_t(pitch) * size_t(height + 1));
  for (int y = 0; y < height; ++y)
    std::memcpy(out.data() + size_t(y) * pitch, src + size_t(y) * srcPitch, size_t(width) * sizeof(T));
  FillPadding(out.data(), width, height, clampU, clampV);
}

}  // namespace

bool Texture::Load(const void* bits, int pitch, int width, int height, Format format,
                   std::optional<uint32_t> key) {
  const int bpp = BytesPerPixel(format);
  // Checked before any member changes, so a refused load leaves the previous texture in place. The
  // width limit is tested before the multiplication and keeps it small.
  if (!bits || width < 1 || height < 1 || width > 4096 || height > 4096 || pitch < width * bpp) return false;
  // Converted straight into the wrapping layout, the one most often sampled; the others are made
  // from it when asked for.
  const int padded = width + 1;
  std::vector<uint32_t> base(size_t(padded) * size_t(height + 1));
  std::vector<uint8_t> keys;
  const uint32_t keyBits = KeyBits(format);
  // Starts with only the alpha bits set; the ANDs leave it unchanged exactly when each texel has
  // alpha 255.
  uint32_t alphas = 0xFF000000u;
  const RowConverter convert = ConverterFor(format);
  const uint8_t* src = static_cast<const uint8_t*>(bits);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = src + size_t(y) * size_t(pitch);
    convert(row, width, base.data() + size_t(y) * padded, &alphas);
    if (!key) continue;
    for (int x = 0; x < width; ++x) {
      uint32_t p = 0;
      // A two-byte pixel fills the low half of p on a little-endian machine; the rest stays zero.
      std::memcpy(&p, row + x * bpp, size_t(bpp));
      if (((p ^ *key) & keyBits) == 0) {
        // Allocated, zero-filled, at the first match, so a key that matches no texel leaves the
        // mask empty.
        if (keys.empty()) keys.resize(size_t(width) * size_t(height));
        keys[size_t(y) * width + x] = 255;
      }
    }
  }
  FillPadding(base.data(), width, height, false, false);
  keys_ = std::move(keys);
  width_ = width;
  height_ = height;
  opaque_ = alphas == 0xFF000000u;
  for (auto& u : padded_)
    for (auto& v : u)
      for (auto& k : v) k.clear();
  for (auto& u : paddedKeys_)
    for (auto& v : u) v.clear();
  padded_[0][0][0] = std::move(base);
  return true;
}

const uint32_t* Texture::Texels(bool clampU, bool clampV, bool keyed) const {
  // Without a key mask, a keyed request shares the unkeyed layout instead of building a duplicate.
  keyed = keyed && Keyed();
  std::vector<uint32_t>& p = padded_[clampU][clampV][keyed];
  const std::vector<uint32_t>& base = padded_[0][0][0];
  if (p.empty() && width_ > 0) {
    Pad(base.data(), width_ + 1, width_, height_, clampU, clampV, p);
    if (keyed) {
      for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
          if (keys_[size_t(y) * width_ + x]) p[size_t(y) * (width_ + 1) + x] = 0;
      // Pad copied the edges before keyed texels were zeroed, so the padding is made again from
      // the zeroed ones.
      FillPadding(p.data(), width_, height_, clampU, clampV);
    }
  }
  return p.data();
}

const uint8_t* Texture::Keys(bool clampU, bool clampV) const {
  std::vector<uint8_t>& p = paddedKeys_[clampU][clampV];
  if (p.empty() && Keyed()) Pad(keys_.data(), width_, width_, height_, clampU, clampV, p);
  return p.data();
}

}  // namespace raster
