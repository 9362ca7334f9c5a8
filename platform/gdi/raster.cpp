// raster.cpp -- brush patterns, spans, cosmetic and wide lines and polygon interiors.
#include "gdi/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace gdi {
namespace {

// ceil(a / b) for b > 0. Products of two 32-bit spans need more than 64 bits.
int64_t CeilDiv(__int128 a, __int128 b) {
  // Integer division cuts towards zero, which already is the ceiling for a negative quotient: -7 /
  // 2 gives -3. Only a positive one with a remainder needs the extra 1: 7 / 2 gives 3, then 4.
  __int128 q = a / b;
  return static_cast<int64_t>((a % b != 0 && a > 0) ? q + 1 : q);
}

// ceil(v) limited to [lo, hi], for coordinates that may lie far outside the surface.
int CeilClamped(double v, int lo, int hi) {
  // Written as a negation so that a NaN also yields lo. Both limits are applied before the cast,
  // because converting a double outside int's range is undefined.
  if (!(v > lo)) return lo;
  if (v > hi) return hi;
  return static_cast<int>(std::ceil(v));
}

// Masking with 7 keeps the 8-pixel period going across zero: -8 & 7 is 0 and -3 & 7 is 5, where %
// would give negative remainders.
bool HatchLine(int hatch, int x, int y) {
  // The lines pass through the brush origin, 8 pixels apart.
  bool horizontal = (y & 7) == 0;
  bool vertical = (x & 7) == 0;
  bool forward = ((x - y) & 7) == 0;   // upper left to lower right
  bool backward = ((x + y) & 7) == 0;  // lower left to upper right
  switch (hatch) {
    case HS_HORIZONTAL:
      return horizontal;
    case HS_VERTICAL:
      return vertical;
    case HS_FDIAGONAL:
      return forward;
    case HS_BDIAGONAL:
      return backward;
    case HS_CROSS:
      return horizontal || vertical;
    default:
      return forward || backward;
  }
}

// Fills each row between the ends of the circle's chord. With centre (10, 10) and r = 1.5, rows 9
// to 11 are visited; on row 9 half is sqrt(2.25 - 1) = 1.118, so the span runs from ceil(8.882) =
// 9 up to, not including, ceil(11.118) = 12.
void FillDisc(const Surface& s, const Ink& ink, double cx, double cy, double r) {
  int top = CeilClamped(cy - r, 0, s.height);
  int bottom = CeilClamped(cy + r, 0, s.height);
  for (int y = top; y < bottom; ++y) {
    double dy = y - cy;
    double half = r * r - dy * dy;
    if (half < 0) continue;
    half = std::sqrt(half);
    FillSpan(s, ink, y, CeilClamped(cx - half, 0, s.width), CeilClamped(cx + half, 0, s.width));
  }
}

// Fills the rectangle reaching r to either side of the segment, with flat ends. From (0, 0) to
// (10, 0) with r = 2 the corners lie at y = 2 and y = -2, so rows -2 to 1 are covered. A segment
// of no length has no direction to divide by; the discs in Stroke still mark its points.
void WideSegment(const Surface& s, const Ink& ink, POINT a, POINT b, double r) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double length = std::hypot(dx, dy);
  if (length == 0) return;
  double nx = -dy / length * r, ny = dx / length * r;
  PointF quad[4] = {{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}};
  FillPolygon(s, ink, quad, 4);
}

}  // namespace

// The value in *pixel counts only when the result is true: a transparent hatch writes the
// background there and still returns false.
bool Ink::At(int x, int y, uint32_t* pixel) const {
  switch (kind) {
    case Kind::None:
      return false;
    case Kind::Solid:
      *pixel = color;
      return true;
    case Kind::Hatched:
      if (HatchLine(hatch, x, y)) {
        *pixel = color;
        return true;
      }
      *pixel = background;
      return opaque;
  }
  return false;
}

// Copies the DC's background mode and colour as they are now, so later changes to the DC do not
// reach this ink. BS_NULL takes the default branch and leaves Kind::None, on which FillSpan and
// FillPolygon return at once.
Ink BrushInk(const Surface& s, const Brush& brush, const DC& dc) {
  Ink ink;
  switch (brush.style) {
    case BS_SOLID:
      ink.kind = Ink::Kind::Solid;
      break;
    case BS_HATCHED:
      ink.kind = Ink::Kind::Hatched;
      ink.hatch = brush.hatch;
      ink.opaque = dc.bkMode == OPAQUE;
      ink.background = ColorToPixel(s, dc.bkColor);
      break;
    default:
      return ink;
  }
  ink.color = ColorToPixel(s, brush.color);
  return ink;
}

Ink SolidInk(uint32_t pixel) {
  Ink ink;
  ink.kind = Ink::Kind::Solid;
  ink.color = pixel;
  return ink;
}

void FillSpan(const Surface& s, const Ink& ink, int y, int x0, int x1) {
  if (y < 0 || y >= s.height || ink.kind == Ink::Kind::None) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, s.width);
  uint32_t pixel;
  for (int x = x0; x < x1; ++x)
    if (ink.At(x, y, &pixel)) WritePixel(s, x, y, pixel);
}

// For each row, collects where the edges cross it, sorts those x values and fills between them in
// pairs. The square (2,2), (5,2), (5,5), (2,5) crosses rows 2 to 4 at x = 2 and x = 5, which
// paints columns 2 to 4.
void FillPolygon(const Surface& s, const Ink& ink, const PointF* points, size_t count) {
  if (count < 3 || ink.kind == Ink::Kind::None) return;
  double ymin = points[0].y, ymax = points[0].y;
  for (size_t i = 1; i < count; ++i) {
    ymin = std::min(ymin, points[i].y);
    ymax = std::max(ymax, points[i].y);
  }
  int top = CeilClamped(ymin, 0, s.height);
  int bottom = CeilClamped(ymax, 0, s.height);
  std::vector<double> crossings;
  for (int y = top; y < bottom; ++y) {
    crossings.clear();
    for (size_t i = 0; i < count; ++i) {
      const PointF& a = points[i];
      const PointF& b = points[(i + 1) % count];
      if (a.y == b.y) continue;
      double lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
      // An edge owns its upper end but not its lower one, so a corner where the outline passes on
      // downwards counts once, and a peak twice or not at all. This keeps the crossings even in
      // number, as the pairing below needs.
      if (y < lo || y >= hi) continue;
      crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t i = 0; i + 1 < crossings.size(); i += 2)
      FillSpan(s, ink, y, CeilClamped(crossings[i], 0, s.width), CeilClamped(crossings[i + 1], 0, s.width));
  }
}

// Steps along the longer axis and derives the other coordinate from the step number, so clipping
// the step range does not shift the pixels that remain. The 64-bit differences hold any span
// between two LONGs.
void CosmeticLine(const Surface& s, uint32_t pixel, POINT a, POINT b) {
  int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  int64_t steps = std::max(adx, ady);
  if (steps == 0) return;
  bool xMajor = adx >= ady;
  int64_t majorStart = xMajor ? a.x : a.y;
  int64_t majorSign = (xMajor ? dx : dy) < 0 ? -1 : 1;
  int64_t majorLimit = xMajor ? s.width : s.height;
  int64_t minorStart = xMajor ? a.y : a.x;
  int64_t minorSign = (xMajor ? dy : dx) < 0 ? -1 : 1;
  int64_t minorDelta = xMajor ? ady : adx;
  // Steps whose major coordinate falls on the surface.
  int64_t first, last;  // inclusive
  if (majorSign > 0) {
    first = -majorStart;
    last = majorLimit - 1 - majorStart;
  } else {
    // Going backwards, from 100 on a surface 50 wide, steps 51 to 100 land on coordinates 49 down
    // to 0.
    first = majorStart - (majorLimit - 1);
    last = majorStart;
  }
  first = std::max<int64_t>(first, 0);
  // Stopping at steps - 1 leaves the end point out, so joined segments do not paint their shared
  // point twice.
  last = std::min<int64_t>(last, steps - 1);
  for (int64_t i = first; i <= last; ++i) {
    // The minor offset rounded to the nearest pixel; halves round back towards the start.
    int64_t offset = CeilDiv(__int128{2} * minorDelta * i - steps, __int128{2} * steps);
    // From (0, 0) to (4, 2), steps 0 to 3 get offsets 0, 0, 1, 1: the exact 0.5 at step 1 goes
    // back to 0, and 1.5 at step 3 to 1.
    int64_t major = majorStart + majorSign * i;
    int64_t minor = minorStart + minorSign * offset;
    int64_t x = xMajor ? major : minor, y = xMajor ? minor : major;
    if (x >= 0 && x < s.width && y >= 0 && y < s.height)
      WritePixel(s, static_cast<int>(x), static_cast<int>(y), pixel);
  }
}

void Stroke(const Surface& s, const Pen& pen, const POINT* points, size_t count, bool closed) {
  if (pen.style == PS_NULL || count == 0) return;
  uint32_t pixel = ColorToPixel(s, pen.color);
  // The count == 0 test above keeps count - 1 from wrapping round to a huge number.
  size_t segments = closed ? count : count - 1;
  if (pen.width <= 1) {
    for (size_t i = 0; i < segments; ++i) CosmeticLine(s, pixel, points[i], points[(i + 1) % count]);
    return;
  }
  Ink ink = SolidInk(pixel);
  double r = pen.width / 2.0;
  for (size_t i = 0; i < segments; ++i) WideSegment(s, ink, points[i], points[(i + 1) % count], r);
  // A disc at every point gives the round ends and fills the gaps at joins. A single point thus
  // becomes a dot with a wide pen, but nothing with a cosmetic one.
  for (size_t i = 0; i < count; ++i) FillDisc(s, ink, points[i].x, points[i].y, r);
}

}  // namespace gdi
