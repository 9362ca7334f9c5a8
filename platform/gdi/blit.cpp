// blit.cpp -- pixels and block transfers: SetPixel, GetPixel, BitBlt, StretchBlt, PatBlt,
// FillRect and InvertRect, with every ternary raster operation.
#include <windows.h>

#include <bit>
#include <cstring>
#include <vector>

#include "gdi/dc.h"
#include "gdi/raster.h"
#include "gdi/surface.h"

namespace gdi {
namespace {

// Bits 16 to 23 of a raster operation hold its truth table: SRCCOPY, 0x00CC0020, gives 0xCC. The
// cast drops any flags above bit 23.
uint8_t RopIndex(DWORD rop) {
  return static_cast<uint8_t>(rop >> 16);
}

// The high half of the table is the result for pattern bit 1, the low half for pattern bit 0.
// Equal halves mean the pattern has no say: 0xCC has C in both, 0xF0 differs.
bool UsesPattern(DWORD rop) {
  uint8_t i = RopIndex(rop);
  return (i >> 4) != (i & 0x0F);
}

// Pairs each entry for source bit 1 (k = 2, 3, 6, 7) with its twin for source bit 0. For 0xCC the
// two sides are 0x33 and 0, so the source counts; for 0xF0 both are 0x30.
bool UsesSource(DWORD rop) {
  uint8_t i = RopIndex(rop);
  return ((i >> 2) & 0x33) != (i & 0x33);
}

// The same test on neighbouring entries, which differ only in the destination bit: 0x55 gives 0
// against 0x55, so the destination is read.
bool UsesDestination(DWORD rop) {
  uint8_t i = RopIndex(rop);
  return ((i >> 1) & 0x55) != (i & 0x55);
}

// Bit k of the index is the result for pattern bit (k >> 2), source bit (k >> 1) & 1 and
// destination bit k & 1.
uint32_t ApplyRop(uint8_t index, uint32_t p, uint32_t s, uint32_t d) {
  switch (index) {
    case 0xCC:
      return s;
    case 0xF0:
      return p;
    case 0x55:
      return ~d;
    case 0x00:
      return 0;
    case 0xFF:
      return ~0u;
  }
  // ORs one term for each set table bit, working on all 32 bit positions at once. Index 0x88 has
  // bits 3 and 7: (~p & s & d) | (p & s & d), which is s & d. Complements also set bits outside
  // the pixel, so the caller has to mask the result.
  uint32_t result = 0;
  for (int k = 0; k < 8; ++k) {
    if (!((index >> k) & 1)) continue;
    result |= ((k & 4) ? p : ~p) & ((k & 2) ? s : ~s) & ((k & 1) ? d : ~d);
  }
  return result;
}

// Source pixel values turned into destination pixel values.
class Converter {
 public:
  // The order of the tests matters: equal formats are copied without looking at colours, and the
  // monochrome cases come before the general table because they take their colours from the DCs.
  Converter(const Surface& from, const DC& fromDC, const Surface& to, const DC& toDC) : from_(from), to_(to) {
    if (SameFormat(from, to)) {
      mode_ = Mode::Same;
    } else if (from.monochrome) {
      // Monochrome to colour: 0 takes the destination's text colour, 1 its background colour.
      mode_ = Mode::Table;
      table_ = {ColorToPixel(to, toDC.textColor), ColorToPixel(to, toDC.bkColor)};
    } else if (to.monochrome) {
      // Colour to monochrome: the source's background colour becomes 1, everything else 0.
      mode_ = Mode::ToMonochrome;
      // Converted to a source pixel value once, so that each pixel later costs one integer
      // comparison.
      background_ = ColorToPixel(from, fromDC.bkColor);
    } else if (from.bitsPerPixel <= 8) {
      mode_ = Mode::Table;
      for (uint32_t i = 0; i < (1u << from.bitsPerPixel); ++i)
        table_.push_back(ColorToPixel(to, PixelToColor(from, i)));
    } else if (!to.monochrome && ChannelTables(from, to)) {
      // The test has already filled the tables by the time it returns true. After a false they may
      // be partly filled, and Colour mode does not read them.
      mode_ = Mode::Channels;
    } else {
      mode_ = Mode::Colour;
    }
  }

  uint32_t operator()(uint32_t v) {
    switch (mode_) {
      case Mode::Same:
        return v;
      case Mode::Table:
        return table_[v];
      case Mode::ToMonochrome:
        return v == background_ ? 1 : 0;
      case Mode::Channels:
        // Each channel is shifted down to a table index, and the three shares are ORed. With a red
        // mask of 0xF800 the shift is 11 and the width 31, so 0xF81F looks up red entry 31.
        return channel_[0][(v >> shift_[0]) & width_[0]] | channel_[1][(v >> shift_[1]) & width_[1]] |
               channel_[2][(v >> shift_[2]) & width_[2]];
      case Mode::Colour:
        // Runs of one colour are converted once. haveLast_ is needed because lastIn_ starts at 0,
        // which is also a possible first pixel.
        if (v != lastIn_ || !haveLast_) {
          lastIn_ = v;
          lastOut_ = ColorToPixel(to_, PixelToColor(from_, v));
          haveLast_ = true;
        }
        return lastOut_;
    }
    return v;
  }

 private:
  // Between two masked formats each channel converts on its own: a table per source channel
  // gives its share of the destination value. Channels of more than 8 bits take the slow way.
  bool ChannelTables(const Surface& from, const Surface& to) {
    uint32_t masks[3], toMasks[3];
    if (!ChannelMasks(from, &masks[0], &masks[1], &masks[2]) ||
        !ChannelMasks(to, &toMasks[0], &toMasks[1], &toMasks[2]))
      return false;
    for (int c = 0; c < 3; ++c) {
      // Must come before the shifts: countr_zero of 0 is 32, and shifting a 32-bit value that far
      // is undefined.
      if (masks[c] == 0) return false;
      shift_[c] = std::countr_zero(masks[c]);
      width_[c] = masks[c] >> shift_[c];
      // Accepts only unbroken masks of up to 8 bits. 31 & 32 is 0 and passes; a mask with a gap,
      // such as binary 101, gives 5 & 6 = 4 and is turned down.
      if (width_[c] > 255 || (width_[c] & (width_[c] + 1)) != 0) return false;
      channel_[c].resize(width_[c] + 1);
      for (uint32_t k = 0; k <= width_[c]; ++k) {
        const COLORREF color = PixelToColor(from, k << shift_[c]);
        const BYTE level = c == 0 ? GetRValue(color) : c == 1 ? GetGValue(color) : GetBValue(color);
        // Only this channel's level is set in the colour, since the shares of all three are ORed
        // together later.
        channel_[c][k] = ColorToPixel(to, c == 0 ? RGB(level, 0, 0) : c == 1 ? RGB(0, level, 0) : RGB(0, 0, level));
      }
    }
    return true;
  }

  enum class Mode { Same, Table, ToMonochrome, Channels, Colour };
  // Held by reference, so both surfaces must outlive the converter and keep their contents; Blit
  // settles its source surface before it builds one.
  const Surface& from_;
  const Surface& to_;
  Mode mode_ = Mode::Same;
  std::vector<uint32_t> table_;
  uint32_t background_ = 0;
  uint32_t lastIn_ = 0, lastOut_ = 0;
  bool haveLast_ = false;
  std::vector<uint32_t> channel_[3];
  int shift_[3] = {};
  uint32_t width_[3] = {};
};

// One axis of a blit: destination positions on the surface and the source position each shows
// (-1 where it falls off the source). Pixels are replicated or dropped, as the default stretch
// mode does; a negative extent on one side only mirrors. Replication takes the source pixel under
// each destination pixel's centre, as Windows does (3 to 8 columns: 0 0 0 1 1 2 2 2).
struct Axis {
  int first = 0;  // first destination position on the surface
  std::vector<int> source;
};

Axis MapAxis(int dest, int destExtent, int destLimit, int src, int srcExtent, int srcLimit) {
  bool mirror = (destExtent < 0) != (srcExtent < 0);
  // A negative extent reaches back from its start: 10 with extent -4 covers 6 to 9. The 64-bit
  // sums keep extreme coordinates from overflowing.
  int64_t dLeft = destExtent < 0 ? int64_t{dest} + destExtent : dest;
  int64_t dLength = destExtent < 0 ? -int64_t{destExtent} : destExtent;
  int64_t sLeft = srcExtent < 0 ? int64_t{src} + srcExtent : src;
  int64_t sLength = srcExtent < 0 ? -int64_t{srcExtent} : srcExtent;
  Axis axis;
  // Clipping to the surface first bounds the loop by the surface size, however large the requested
  // extent. A zero extent ends here too, before any division by dLength.
  int64_t lo = std::max<int64_t>(dLeft, 0), hi = std::min<int64_t>(dLeft + dLength, destLimit);
  if (lo >= hi) return axis;
  axis.first = static_cast<int>(lo);
  const bool enlarging = dLength > sLength;
  for (int64_t d = lo; d < hi; ++d) {
    // Offsets count from the unclipped left edge, so clipping does not shift the picture.
    // Shrinking 8 columns to 3 picks 0, 2 and 5; equal lengths map one to one.
    int64_t j = enlarging ? (2 * (d - dLeft) + 1) * sLength / (2 * dLength) : (d - dLeft) * sLength / dLength;
    if (mirror) j = sLength - 1 - j;
    int64_t s = sLeft + j;
    // Positions off the source still get an entry, because source[k] has to belong to destination
    // first + k.
    axis.source.push_back(s >= 0 && s < srcLimit ? static_cast<int>(s) : -1);
  }
  return axis;
}

// A copy of a surface's pixels, for blits whose source and destination are the same memory.
struct Snapshot {
  std::vector<uint8_t> bytes;
  // Its bits point into `bytes`, so it is usable only while this Snapshot lives and `bytes` is not
  // resized.
  Surface surface;
};

void Take(const Surface& s, Snapshot* snap) {
  size_t row = DibStride(s.width, s.bitsPerPixel);
  snap->bytes.resize(row * s.height);
  for (int y = 0; y < s.height; ++y) std::memcpy(snap->bytes.data() + row * y, s.bits + y * s.pitch, row);
  // Takes over the whole description, so the copy has the same format; only the memory and the row
  // step are then redirected.
  snap->surface = s;
  snap->surface.bits = snap->bytes.data();
  snap->surface.pitch = static_cast<ptrdiff_t>(row);
}

// The common path of StretchBlt, BitBlt and PatBlt: finds the surfaces, maps each axis separately,
// then combines pattern, source and destination pixel by pixel. `src` may be null only when the
// operation ignores the source.
BOOL Blit(const DC& dst, int dx, int dy, int dw, int dh, const DC* src, int sx, int sy, int sw, int sh,
          DWORD rop) {
  Surface d;
  if (!dst.Pixels(&d)) return FALSE;
  bool source = UsesSource(rop);
  Surface s;
  Snapshot snapshot;
  if (source) {
    if (src == nullptr) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    if (!src->Pixels(&s)) return FALSE;
    // Without a copy, moving a row one pixel to the right would read pixels already written and
    // smear the first one along the row.
    if (s.bits == d.bits) {
      Take(s, &snapshot);
      s = snapshot.surface;
    }
  } else {
    // With no source the rectangle maps onto itself, which gets past the zero-extent test below
    // (PatBlt passes zeros) and keeps the converter in Same mode.
    sx = dx, sy = dy, sw = dw, sh = dh;
    s = d;
  }
  // An empty rectangle counts as success. It also keeps a zero source length away from MapAxis.
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return TRUE;
  Axis columns = MapAxis(dx, dw, d.width, sx, sw, s.width);
  Axis rows = MapAxis(dy, dh, d.height, sy, sh, s.height);
  bool pattern = UsesPattern(rop);
  bool destination = UsesDestination(rop);
  Ink ink;
  if (pattern) ink = BrushInk(d, *dst.brush.object, dst);
  const DC& srcDC = source ? *src : dst;
  Converter convert(s, srcDC, d, dst);
  uint8_t index = RopIndex(rop);
  uint32_t mask = PixelMask(d);
  if (index == 0xCC) {
    // A plain copy, the common case (pictures loaded into surfaces): no pattern, no destination.
    for (size_t r = 0; r < rows.source.size(); ++r) {
      const int y = rows.first + static_cast<int>(r), syy = rows.source[r];
      if (syy < 0) continue;
      for (size_t c = 0; c < columns.source.size(); ++c) {
        const int sxx = columns.source[c];
        if (sxx >= 0) WritePixel(d, columns.first + static_cast<int>(c), y, convert(ReadPixel(s, sxx, syy)) & mask);
      }
    }
    return TRUE;
  }
  for (size_t r = 0; r < rows.source.size(); ++r) {
    int y = rows.first + static_cast<int>(r);
    int syy = rows.source[r];
    // Destination pixels whose source lies outside the source surface keep their old value.
    if (source && syy < 0) continue;
    for (size_t c = 0; c < columns.source.size(); ++c) {
      int x = columns.first + static_cast<int>(c);
      int sxx = columns.source[c];
      if (source && sxx < 0) continue;
      uint32_t p = 0;
      if (pattern && !ink.At(x, y, &p)) continue;
      // Operands the operation does not use are neither read nor converted; 0 can stand in because
      // the result does not depend on them.
      uint32_t sv = source ? convert(ReadPixel(s, sxx, syy)) : 0;
      uint32_t dv = destination ? ReadPixel(d, x, y) : 0;
      WritePixel(d, x, y, ApplyRop(index, p, sv, dv) & mask);
    }
  }
  return TRUE;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

COLORREF WINAPI SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto dc = FindDC(hdc);
  Surface s;
  if (dc == nullptr || !dc->Pixels(&s) || x < 0 || y < 0 || x >= s.width || y >= s.height) return CLR_INVALID;
  uint32_t pixel = ColorToPixel(s, color);
  WritePixel(s, x, y, pixel);
  // Answers the colour actually stored, which can differ from the one asked for when the surface
  // has fewer colours.
  return PixelToColor(s, pixel);
}

COLORREF WINAPI GetPixel(HDC hdc, int x, int y) {
  auto dc = FindDC(hdc);
  Surface s;
  if (dc == nullptr || !dc->Pixels(&s) || x < 0 || y < 0 || x >= s.width || y >= s.height) return CLR_INVALID;
  return PixelToColor(s, ReadPixel(s, x, y));
}

BOOL WINAPI StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc,
                       int ySrc, int wSrc, int hSrc, DWORD rop) {
  auto dst = FindDC(hdcDest);
  if (dst == nullptr) return FALSE;
  std::shared_ptr<DC> src;
  // hdcSrc is looked up only when the operation reads a source, so PATCOPY works with a null one.
  // The shared pointers keep both DCs alive during the blit.
  if (UsesSource(rop) && (src = FindDC(hdcSrc)) == nullptr) return FALSE;
  return Blit(*dst, xDest, yDest, wDest, hDest, src.get(), xSrc, ySrc, wSrc, hSrc, rop);
}

BOOL WINAPI BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop) {
  // Equal extents on both sides mean no scaling, and as their signs agree, no mirroring.
  return StretchBlt(hdc, x, y, cx, cy, hdcSrc, x1, y1, cx, cy, rop);
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop) {
  auto dc = FindDC(hdc);
  if (dc == nullptr) return FALSE;
  if (UsesSource(rop)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return Blit(*dc, x, y, w, h, nullptr, 0, 0, 0, 0, rop);
}

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  auto dc = FindDC(hDC);
  auto brush = handles::Get<Brush>(hbr, handles::Kind::Brush);
  Surface s;
  if (dc == nullptr || lprc == nullptr || brush == nullptr || !dc->Pixels(&s)) return 0;
  Ink ink = BrushInk(s, *brush, *dc);
  // Top and left are inclusive, bottom exclusive. Rows are clipped here, while the columns go to
  // FillSpan as given.
  for (int y = std::max<LONG>(lprc->top, 0); y < std::min<LONG>(lprc->bottom, s.height); ++y)
    FillSpan(s, ink, y, lprc->left, lprc->right);
  return 1;
}

BOOL WINAPI InvertRect(HDC hDC, const RECT* lprc) {
  auto dc = FindDC(hDC);
  Surface s;
  if (dc == nullptr || lprc == nullptr || !dc->Pixels(&s)) return FALSE;
  // The complement sets all the bits above the pixel too; the mask cuts them off. With a mask of
  // 0xFFFF, 0x1234 becomes 0xEDCB, and a second call brings it back.
  uint32_t mask = PixelMask(s);
  int left = std::max<LONG>(lprc->left, 0), right = std::min<LONG>(lprc->right, s.width);
  for (int y = std::max<LONG>(lprc->top, 0); y < std::min<LONG>(lprc->bottom, s.height); ++y)
    for (int x = left; x < right; ++x) WritePixel(s, x, y, ~ReadPixel(s, x, y) & mask);
  return TRUE;
}
