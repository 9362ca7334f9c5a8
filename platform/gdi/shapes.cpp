// shapes.cpp -- lines and filled shapes with the DC's pen and brush: LineTo, Rectangle, Polygon
// and PolyBezier.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gdi/dc.h"
#include "gdi/raster.h"

namespace gdi {
namespace {

// The interior with the brush, then the outline with the pen, as GDI draws a closed figure.
void DrawFigure(const DC& dc, const Surface& s, const POINT* points, size_t count) {
  std::vector<PointF> corners(count);
  for (size_t i = 0; i < count; ++i)
    corners[i] = {static_cast<double>(points[i].x), static_cast<double>(points[i].y)};
  FillPolygon(s, BrushInk(s, *dc.brush.object, dc), corners.data(), count);
  Stroke(s, *dc.pen.object, points, count, true);
}

// The points of a cubic Bezier curve close enough together that lines between them follow it.
void FlattenCubic(const POINT* p, std::vector<POINT>* out) {
  double length = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y) +
                  std::hypot(p[2].x - p[1].x, p[2].y - p[1].y) + std::hypot(p[3].x - p[2].x, p[3].y - p[2].y);
  int steps = static_cast<int>(std::clamp(std::ceil(length / 2), 1.0, 4096.0));
  for (int i = 1; i <= steps; ++i) {
    double t = static_cast<double>(i) / steps, u = 1 - t;
    double x = u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x;
    double y = u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y;
    POINT q{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
    if (i == steps) q = p[3];
    if (q.x != out->back().x || q.y != out->back().y) out->push_back(q);
  }
}

}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL WINAPI LineTo(HDC hdc, int x, int y) {
  auto dc = FindDC(hdc);
  Surface s;
  if (dc == nullptr || !dc->Pixels(&s)) return FALSE;
  POINT line[2] = {dc->position, {x, y}};
  Stroke(s, *dc->pen.object, line, 2, false);
  dc->position = {x, y};
  return TRUE;
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = FindDC(hdc);
  Surface s;
  if (dc == nullptr || !dc->Pixels(&s)) return FALSE;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Right and bottom are outside: the figure's corners are the last pixels inside, so the
  // interior alone (without a pen) is one pixel smaller each way.
  LONG last = right == INT32_MIN ? right : right - 1;
  LONG lastRow = bottom == INT32_MIN ? bottom : bottom - 1;
  POINT corners[4] = {{left, top}, {last, top}, {last, lastRow}, {left, lastRow}};
  DrawFigure(*dc, s, corners, 4);
  return TRUE;
}

BOOL WINAPI Polygon(HDC hdc, const POINT* apt, int cpt) {
  auto dc = FindDC(hdc);
  if (dc == nullptr) return FALSE;
  if (apt == nullptr || cpt < 2) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Surface s;
  if (!dc->Pixels(&s)) return FALSE;
  DrawFigure(*dc, s, apt, static_cast<size_t>(cpt));
  return TRUE;
}

BOOL WINAPI PolyBezier(HDC hdc, const POINT* apt, DWORD cpt) {
  auto dc = FindDC(hdc);
  if (dc == nullptr) return FALSE;
  if (apt == nullptr || cpt < 4 || (cpt - 1) % 3 != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Surface s;
  if (!dc->Pixels(&s)) return FALSE;
  std::vector<POINT> line{apt[0]};
  for (DWORD i = 0; i + 3 < cpt; i += 3) FlattenCubic(apt + i, &line);
  Stroke(s, *dc->pen.object, line.data(), line.size(), false);
  return TRUE;
}
