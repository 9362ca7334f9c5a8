// surface.cpp -- pixel access and colour conversion for every DIB format.
#include "gdi/surface.h"

#include <cstring>

namespace gdi {
namespace {

// A channel of a masked format: where it starts and how many bits it has.
struct Channel {
  int shift;
  int bits;
};

// A mask must be one unbroken run of bits for shift and count to describe it: 0xF800 gives shift
// 11 and 5 bits.
Channel ChannelOf(uint32_t mask) {
  // __builtin_ctz is undefined for 0, so an absent channel gets zero bits, which Narrow and Widen
  // both turn into 0.
  if (mask == 0) return {0, 0};
  return {__builtin_ctz(mask), __builtin_popcount(mask)};
}

uint32_t Narrow(BYTE value, Channel c) {
  if (c.bits == 0) return 0;
  // Keeps the top bits of the byte: 0xFF in 5 bits becomes 0xFF >> 3 = 0x1F. A 10-bit channel
  // shifts up instead, giving 0x3FC.
  uint32_t v = c.bits >= 8 ? static_cast<uint32_t>(value) << (c.bits - 8) : value >> (8 - c.bits);
  return v << c.shift;
}

BYTE Widen(uint32_t pixel, uint32_t mask, Channel c) {
  if (c.bits == 0) return 0;
  uint32_t v = (pixel & mask) >> c.shift;
  return static_cast<BYTE>(c.bits >= 8 ? v >> (c.bits - 8) : v << (8 - c.bits));
}

bool Masked(const Surface& s) {
  return s.bitsPerPixel >= 16;
}

uint32_t RedMask(const Surface& s) {
  return s.bitsPerPixel == 24 ? 0xFF0000u : s.redMask;
}
uint32_t GreenMask(const Surface& s) {
  return s.bitsPerPixel == 24 ? 0x00FF00u : s.greenMask;
}
uint32_t BlueMask(const Surface& s) {
  return s.bitsPerPixel == 24 ? 0x0000FFu : s.blueMask;
}

}  // namespace

size_t DibStride(int width, int bitsPerPixel) {
  // Widened to size_t before multiplying so that a large width does not overflow int. Three pixels
  // at 24 bits are 72 bits: (72 + 31) / 32 = 3 DWORDs, 12 bytes.
  return ((static_cast<size_t>(width) * bitsPerPixel + 31) / 32) * 4;
}

uint32_t PixelMask(const Surface& s) {
  // Shifting a 32-bit value by 32 is undefined, hence the separate case.
  return s.bitsPerPixel >= 32 ? 0xFFFFFFFFu : (1u << s.bitsPerPixel) - 1;
}

// Nothing is clipped here: the caller keeps x and y inside the surface.
uint32_t ReadPixel(const Surface& s, int x, int y) {
  const uint8_t* row = s.bits + y * s.pitch;
  switch (s.bitsPerPixel) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF;
    case 8:
      return row[x];
    case 16: {
      // memcpy works whatever the alignment of the row.
      uint16_t v;
      std::memcpy(&v, row + x * 2, 2);
      return v;
    }
    case 24: {
      const uint8_t* p = row + x * 3;
      return p[0] | (p[1] << 8) | (static_cast<uint32_t>(p[2]) << 16);
    }
    default: {
      uint32_t v;
      std::memcpy(&v, row + x * 4, 4);
      return v;
    }
  }
}

void WritePixel(const Surface& s, int x, int y, uint32_t value) {
  uint8_t* row = s.bits + y * s.pitch;
  switch (s.bitsPerPixel) {
    case 1: {
      uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
      // Rewrites the whole byte, keeping the other seven pixels that share it.
      row[x >> 3] = static_cast<uint8_t>((value & 1) ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
      break;
    }
    case 4: {
      int shift = (x & 1) ? 0 : 4;
      row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(0xF << shift)) | ((value & 0xF) << shift));
      break;
    }
    case 8:
      row[x] = static_cast<uint8_t>(value);
      break;
    case 16: {
      uint16_t v = static_cast<uint16_t>(value);
      std::memcpy(row + x * 2, &v, 2);
      break;
    }
    case 24: {
      uint8_t* p = row + x * 3;
      p[0] = static_cast<uint8_t>(value);
      p[1] = static_cast<uint8_t>(value >> 8);
      p[2] = static_cast<uint8_t>(value >> 16);
      break;
    }
    default:
      std::memcpy(row + x * 4, &value, 4);
      break;
  }
}

uint32_t ColorToPixel(const Surface& s, COLORREF color) {
  BYTE r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  if (Masked(s)) {
    return Narrow(r, ChannelOf(RedMask(s))) | Narrow(g, ChannelOf(GreenMask(s))) |
           Narrow(b, ChannelOf(BlueMask(s)));
  }
  uint32_t best = 0;
  long bestDistance = -1;
  // Walks every index the depth can hold, not just the table, with missing entries competing as
  // black. With a 4-bit table of only white and red, black therefore yields index 2.
  int entries = 1 << s.bitsPerPixel;
  for (int i = 0; i < entries; ++i) {
    RGBQUAD q = i < s.paletteSize ? s.palette[i] : RGBQUAD{0, 0, 0, 0};
    long dr = q.rgbRed - r, dg = q.rgbGreen - g, db = q.rgbBlue - b;
    long distance = dr * dr + dg * dg + db * db;
    // The negative start makes entry 0 the first candidate; the strict comparison leaves ties with
    // the lowest index.
    if (bestDistance < 0 || distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<uint32_t>(i);
      if (distance == 0) break;
    }
  }
  return best;
}

COLORREF PixelToColor(const Surface& s, uint32_t value) {
  if (Masked(s)) {
    uint32_t rm = RedMask(s), gm = GreenMask(s), bm = BlueMask(s);
    return RGB(Widen(value, rm, ChannelOf(rm)), Widen(value, gm, ChannelOf(gm)),
               Widen(value, bm, ChannelOf(bm)));
  }
  // Agrees with ColorToPixel, which also takes indices past the table as black.
  if (static_cast<int>(value) >= s.paletteSize) return RGB(0, 0, 0);
  const RGBQUAD& q = s.palette[value];
  return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

bool ChannelMasks(const Surface& s, uint32_t* red, uint32_t* green, uint32_t* blue) {
  // The outputs stay untouched on false.
  if (!Masked(s)) return false;
  *red = RedMask(s);
  *green = GreenMask(s);
  *blue = BlueMask(s);
  return true;
}

bool SameFormat(const Surface& a, const Surface& b) {
  if (a.bitsPerPixel != b.bitsPerPixel || a.monochrome != b.monochrome) return false;
  if (Masked(a))
    return RedMask(a) == RedMask(b) && GreenMask(a) == GreenMask(b) && BlueMask(a) == BlueMask(b);
  // Monochrome pixels take their colours from the DCs, so differing tables do not matter.
  if (a.monochrome) return true;
  if (a.paletteSize != b.paletteSize) return false;
  // Empty tables match without their pointers being read. The comparison is bytewise, so a
  // difference in rgbReserved alone makes the formats differ.
  return a.paletteSize == 0 || std::memcmp(a.palette, b.palette, a.paletteSize * sizeof(RGBQUAD)) == 0;
}

}  // namespace gdi
