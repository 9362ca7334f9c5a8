// raster.h -- the pixel work behind GDI's shapes: brush patterns, spans, cosmetic and wide lines,
// polygon interiors. Everything is clipped to the surface.
#pragma once

#include <windows.h>

#include <cstddef>

#include "gdi/dc.h"
#include "gdi/objects.h"
#include "gdi/surface.h"

namespace gdi {

// A brush made ready for one surface and DC: the pixel value it paints at each position.
struct Ink {
  enum class Kind { None, Solid, Hatched };
  Kind kind = Kind::None;
  uint32_t color = 0;       // the brush colour as a pixel value
  uint32_t background = 0;  // between hatch lines, when the background is opaque
  bool opaque = true;
  int hatch = 0;

  // The pattern's pixel value at a position; false where the brush leaves the pixel alone.
  bool At(int x, int y, uint32_t* pixel) const;
};

Ink BrushInk(const Surface& s, const Brush& brush, const DC& dc);
Ink SolidInk(uint32_t pixel);

struct PointF {
  double x;
  double y;
};

// Pixels x0 <= x < x1 of row y.
void FillSpan(const Surface& s, const Ink& ink, int y, int x0, int x1);
// The interior under the alternate rule: a pixel is inside when its position is, with left and
// top edges in and right and bottom edges out.
void FillPolygon(const Surface& s, const Ink& ink, const PointF* points, size_t count);
// A one-pixel line from a towards b; b itself is left out.
void CosmeticLine(const Surface& s, uint32_t pixel, POINT a, POINT b);
// Lines through the points with the pen: cosmetic, or wide with round ends and joins.
void Stroke(const Surface& s, const Pen& pen, const POINT* points, size_t count, bool closed);

}  // namespace gdi
