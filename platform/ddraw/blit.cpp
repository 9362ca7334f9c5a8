// blit.cpp -- fills, copies, stretches and colour-keyed copies: pixman for the plain ones, own loops for
// keys.
#include "ddraw/blit.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace ddraw {

namespace {

// Fills and copies rectangles between pixel views, with pixman for plain work and loops of its own
// where a colour key decides each pixel. Copies that overlap within one surface first move their
// source to separate memory, then call themselves again with that copy. The loops do no clipping:
// rectangles must lie inside their views, and ClipToBounds is there to trim them beforehand.
int Width(const RECT& r) {
  return r.right - r.left;
}
int Height(const RECT& r) {
  return r.bottom - r.top;
}

bool Overlap(const RECT& a, const RECT& b) {
  // Right and bottom edges are exclusive, so 0..10 and 10..20 only touch and do not overlap.
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

uint8_t* At(const PixelView& v, int x, int y) {
  // Widened before multiplying, so large offsets don't overflow an int.
  return v.bits + static_cast<ptrdiff_t>(y) * v.pitch + static_cast<ptrdiff_t>(x) * Info(v.format).bytes;
}

uint32_t Read(const uint8_t* p, int bytes) {
  switch (bytes) {
    case 2: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return v;
    }
    case 3:
      // The lowest byte comes first: 0x11, 0x22, 0x33 read as 0x332211. Write stores them in the
      // same order.
      return p[0] | p[1] << 8 | p[2] << 16;
    default: {
      uint32_t v;
      std::memcpy(&v, p, 4);
      return v;
    }
  }
}

void Write(uint8_t* p, int bytes, uint32_t v) {
  switch (bytes) {
    case 2: {
      const uint16_t w = static_cast<uint16_t>(v);
      std::memcpy(p, &w, 2);
      break;
    }
    case 3:
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
      break;
    default:
      std::memcpy(p, &v, 4);
      break;
  }
}

struct ImageDeleter {
  void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using Image = std::unique_ptr<pixman_image_t, ImageDeleter>;

// The image refers to the view's pixels without copying them, so that memory must outlive it.
// Pixman needs a pitch that is a multiple of four bytes.
Image Wrap(const PixelView& v) {
  return Image(pixman_image_create_bits(Info(v.format).pixman, v.width, v.height,
                                        reinterpret_cast<uint32_t*>(v.bits), v.pitch));
}

// The source column or row of each destination pixel of a stretch. Follows pixman's nearest filter
// (sample at the pixel centre, a boundary belongs to the pixel before it) so keyed and opaque
// stretches of the same rectangles pick the same pixels.
std::vector<int> NearestIndices(int srcStart, int srcSize, int dstSize) {
  std::vector<int> index(dstSize);
  const int64_t step = (static_cast<int64_t>(srcSize) << 16) / dstSize;
  // Positions are 16.16 fixed point, starting half a step in. The minus one gives a boundary to
  // the earlier pixel: shrinking 4 to 2 has step 131072 and starts at 65535, picking 0 and 2,
  // where 65536 would pick 1 and 3. Growing 2 to 4 picks 0, 0, 1, 1.
  int64_t v = ((step * 0x8000) >> 16) - 1;
  for (int i = 0; i < dstSize; ++i, v += step) {
    int64_t s = v >> 16;
    // A step of 0 or 1, from an extreme enlargement, starts at -1.
    if (s < 0) s = 0;
    if (s >= srcSize) s = srcSize - 1;
    index[i] = srcStart + static_cast<int>(s);
  }
  return index;
}

// A copy of `rect` of `src` in its own memory, for copies within one surface.
struct Staging {
  std::vector<uint8_t> memory;
  // Its bits point into `memory`, so it is good only while this object lives and the vector isn't
  // resized.
  PixelView view;
};

void Stage(const PixelView& src, const RECT& rect, Staging* staging) {
  const int bytes = Info(src.format).bytes;
  staging->view.format = src.format;
  staging->view.width = Width(rect);
  staging->view.height = Height(rect);
  staging->view.pitch = PitchFor(src.format, staging->view.width);
  staging->memory.resize(static_cast<size_t>(staging->view.pitch) * staging->view.height);
  // Taken after the resize, which may move the storage.
  staging->view.bits = staging->memory.data();
  for (int y = 0; y < staging->view.height; ++y)
    std::memcpy(staging->view.bits + static_cast<ptrdiff_t>(y) * staging->view.pitch,
                At(src, rect.left, rect.top + y), static_cast<size_t>(staging->view.width) * bytes);
}

// Copies equal-sized rectangles of one format, leaving the destination alone where the source
// matches the key. T must be as wide as a pixel.
template <typename T>
void KeyedRows(const PixelView& dst, const RECT& dr, const PixelView& src, const RECT& sr, uint32_t key,
               uint32_t mask) {
  // The key is masked like the pixels; a stray unused bit in it would otherwise prevent every
  // match.
  const T k = static_cast<T>(key & mask);
  const T m = static_cast<T>(mask);
  const int w = Width(dr);
  for (int y = 0; y < Height(dr); ++y) {
    const T* s = reinterpret_cast<const T*>(At(src, sr.left, sr.top + y));
    T* d = reinterpret_cast<T*>(At(dst, dr.left, dr.top + y));
    for (int x = 0; x < w; ++x)
      if ((s[x] & m) != k) d[x] = s[x];
  }
}

// Any pair of formats, any size: read, compare, convert and write pixel by pixel.
void KeyedGeneral(const PixelView& dst, const RECT& dr, const PixelView& src, const RECT& sr, uint32_t key) {
  const FormatInfo& si = Info(src.format);
  const FormatInfo& di = Info(dst.format);
  const uint32_t mask = SignificantBits(si);
  const uint32_t k = key & mask;
  const bool convert = src.format != dst.format;
  // One table per axis, worked out once; the entries already include the rectangle's start, so
  // they are coordinates in the source view.
  const std::vector<int> xs = NearestIndices(sr.left, Width(sr), Width(dr));
  const std::vector<int> ys = NearestIndices(sr.top, Height(sr), Height(dr));
  for (int y = 0; y < Height(dr); ++y) {
    uint8_t* d = At(dst, dr.left, dr.top + y);
    for (int x = 0; x < Width(dr); ++x, d += di.bytes) {
      const uint32_t raw = Read(At(src, xs[x], ys[y]), si.bytes);
      if ((raw & mask) == k) continue;
      // Between equal formats the raw value is stored, which keeps its unused bits; otherwise it
      // goes through ARGB.
      Write(d, di.bytes, convert ? FromArgb(di, ToArgb(si, raw)) : raw);
    }
  }
}

}  // namespace

// Trims `dst` to the bounds and `src`, if given, in proportion. On false both rectangles are left
// as they were.
bool ClipToBounds(RECT* dst, RECT* src, const RECT& bounds) {
  const RECT c{std::max(dst->left, bounds.left), std::max(dst->top, bounds.top),
               std::min(dst->right, bounds.right), std::min(dst->bottom, bounds.bottom)};
  // An empty destination ends here as well, so the divisions below never see a size of zero.
  if (c.left >= c.right || c.top >= c.bottom) return false;
  if (src) {
    // A source edge follows its destination edge: start + offset * source size / destination size.
    const auto edge = [](LONG start, LONG srcSize, LONG offset, LONG dstSize) {
      return start + static_cast<LONG>(static_cast<int64_t>(offset) * srcSize / dstSize);
    };
    const RECT s = *src;
    const LONG sw = s.right - s.left, sh = s.bottom - s.top;
    const LONG dw = dst->right - dst->left, dh = dst->bottom - dst->top;
    // Drawing 0..50 onto 0..100 with bounds starting at 20 moves the left source edge to 20 * 50 /
    // 100 = 10, while the right one stays at 50.
    const RECT moved{edge(s.left, sw, c.left - dst->left, dw), edge(s.top, sh, c.top - dst->top, dh),
                     edge(s.left, sw, c.right - dst->left, dw), edge(s.top, sh, c.bottom - dst->top, dh)};
    // Rounding down can leave no source: one pixel stretched over 100 and cut to the first 50 ends
    // at 50 * 1 / 100 = 0.
    if (moved.left >= moved.right || moved.top >= moved.bottom) return false;
    *src = moved;
  }
  *dst = c;
  return true;
}

int PitchFor(Format format, int width) {
  // Rounds up to a multiple of four: three 2-byte pixels take 6 bytes and get a pitch of 8.
  return (width * Info(format).bytes + 3) & ~3;
}

void FillRect(const PixelView& dst, const RECT& rect, uint32_t raw) {
  const int bytes = Info(dst.format).bytes;
  // Pixman counts the stride in 32-bit words, hence the division by four. When it declines the
  // fill, and for 3-byte pixels, the loop below does the work.
  if (bytes != 3 && pixman_fill(reinterpret_cast<uint32_t*>(dst.bits), dst.pitch / 4, bytes * 8, rect.left,
                                rect.top, Width(rect), Height(rect), raw))
    return;
  for (int y = rect.top; y < rect.bottom; ++y) {
    uint8_t* p = At(dst, rect.left, y);
    for (int x = rect.left; x < rect.right; ++x, p += bytes) Write(p, bytes, raw);
  }
}

void CopyRect(const PixelView& dst, const RECT& dstRect, const PixelView& src, const RECT& srcRect) {
  // Equal base pointers mean one surface. The staged copy has its own memory, so the inner call
  // does not come back here.
  if (src.bits == dst.bits && Overlap(srcRect, dstRect)) {
    Staging staging;
    Stage(src, srcRect, &staging);
    CopyRect(dst, dstRect, staging.view, RECT{0, 0, staging.view.width, staging.view.height});
    return;
  }
  Image s = Wrap(src);
  Image d = Wrap(dst);
  const int dw = Width(dstRect), dh = Height(dstRect);
  const int sw = Width(srcRect), sh = Height(srcRect);
  if (sw == dw && sh == dh) {
    pixman_image_composite32(PIXMAN_OP_SRC, s.get(), nullptr, d.get(), srcRect.left, srcRect.top, 0, 0,
                             dstRect.left, dstRect.top, dw, dh);
    return;
  }
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  // The transform leads from destination to source, so the scale is source over destination: 2
  // pixels onto 4 give 0x8000, half a pixel per step. It is the same truncated quotient as in
  // NearestIndices.
  t.matrix[0][0] = static_cast<pixman_fixed_t>((static_cast<int64_t>(sw) << 16) / dw);
  t.matrix[0][2] = pixman_int_to_fixed(srcRect.left);
  t.matrix[1][1] = static_cast<pixman_fixed_t>((static_cast<int64_t>(sh) << 16) / dh);
  t.matrix[1][2] = pixman_int_to_fixed(srcRect.top);
  pixman_image_set_transform(s.get(), &t);
  pixman_image_set_filter(s.get(), PIXMAN_FILTER_NEAREST, nullptr, 0);
  // Samples beyond the image repeat its edge pixel; without this pixman would treat them as
  // transparent.
  pixman_image_set_repeat(s.get(), PIXMAN_REPEAT_PAD);
  // The source offset is zero because the transform already carries the rectangle's start.
  pixman_image_composite32(PIXMAN_OP_SRC, s.get(), nullptr, d.get(), 0, 0, 0, 0, dstRect.left, dstRect.top,
                           dw, dh);
}

void CopyRectKeyed(const PixelView& dst, const RECT& dstRect, const PixelView& src, const RECT& srcRect,
                   uint32_t key) {
  if (src.bits == dst.bits && Overlap(srcRect, dstRect)) {
    Staging staging;
    Stage(src, srcRect, &staging);
    CopyRectKeyed(dst, dstRect, staging.view, RECT{0, 0, staging.view.width, staging.view.height}, key);
    return;
  }
  const bool sameSize = Width(srcRect) == Width(dstRect) && Height(srcRect) == Height(dstRect);
  // Only equal sizes and formats allow comparing whole rows directly. Pixels of 3 bytes have no
  // matching integer type and go on to the general loop.
  if (sameSize && src.format == dst.format) {
    const uint32_t mask = SignificantBits(Info(src.format));
    switch (Info(src.format).bytes) {
      case 2:
        KeyedRows<uint16_t>(dst, dstRect, src, srcRect, key, mask);
        return;
      case 4:
        KeyedRows<uint32_t>(dst, dstRect, src, srcRect, key, mask);
        return;
      default:
        break;
    }
  }
  KeyedGeneral(dst, dstRect, src, srcRect, key);
}

// Writes only where the destination now holds its key colour. With `srcKey` null each source pixel
// qualifies; otherwise those matching it are skipped too.
void CopyRectDestKeyed(const PixelView& dst, const RECT& dstRect, const PixelView& src, const RECT& srcRect,
                       const uint32_t* srcKey, uint32_t dstKey) {
  if (src.bits == dst.bits && Overlap(srcRect, dstRect)) {
    Staging staging;
    Stage(src, srcRect, &staging);
    CopyRectDestKeyed(dst, dstRect, staging.view, RECT{0, 0, staging.view.width, staging.view.height}, srcKey,
                      dstKey);
    return;
  }
  const FormatInfo& si = Info(src.format);
  const FormatInfo& di = Info(dst.format);
  const uint32_t srcMask = SignificantBits(si), dstMask = SignificantBits(di);
  const uint32_t dk = dstKey & dstMask;
  const bool convert = src.format != dst.format;
  const std::vector<int> xs = NearestIndices(srcRect.left, Width(srcRect), Width(dstRect));
  const std::vector<int> ys = NearestIndices(srcRect.top, Height(srcRect), Height(dstRect));
  for (int y = 0; y < Height(dstRect); ++y) {
    uint8_t* d = At(dst, dstRect.left, dstRect.top + y);
    for (int x = 0; x < Width(dstRect); ++x, d += di.bytes) {
      // Tested first, so the source is read only for pixels that may change. The loop header
      // advances d, so skipping keeps it in step with x.
      if ((Read(d, di.bytes) & dstMask) != dk) continue;
      const uint32_t raw = Read(At(src, xs[x], ys[y]), si.bytes);
      if (srcKey && (raw & srcMask) == (*srcKey & srcMask)) continue;
      Write(d, di.bytes, convert ? FromArgb(di, ToArgb(si, raw)) : raw);
    }
  }
}

}  // namespace ddraw
