// edges.cpp -- DrawEdge and DrawFocusRect: the three-dimensional frames and the dotted focus
// rectangle of the classic look, drawn with GDI in the system colours.
#include <windows.h>

#include "gdi/dc.h"

namespace {

void Line(HDC hdc, LONG left, LONG top, LONG right, LONG bottom, int color) {
  RECT r{left, top, right, bottom};
  if (r.left < r.right && r.top < r.bottom) FillRect(hdc, &r, GetSysColorBrush(color));
}

// One ring of the edge: the top and left lines first, so that the bottom and right lines own the
// two far corners.
void Ring(HDC hdc, const RECT& r, UINT sides, int topLeft, int bottomRight) {
  if (sides & BF_TOP) Line(hdc, r.left, r.top, r.right - 1, r.top + 1, topLeft);
  if (sides & BF_LEFT) Line(hdc, r.left, r.top, r.left + 1, r.bottom - 1, topLeft);
  if (sides & BF_BOTTOM) Line(hdc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
  if (sides & BF_RIGHT) Line(hdc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
}

RECT Inset(const RECT& r, UINT sides) {
  return RECT{r.left + ((sides & BF_LEFT) ? 1 : 0), r.top + ((sides & BF_TOP) ? 1 : 0),
              r.right - ((sides & BF_RIGHT) ? 1 : 0), r.bottom - ((sides & BF_BOTTOM) ? 1 : 0)};
}

}  // namespace

BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
  if (gdi::FindDC(hdc) == nullptr || qrc == nullptr) return FALSE;
  const UINT sides = grfFlags & BF_RECT;
  RECT r = *qrc;
  int outerTL = 0, outerBR = 0, innerTL = 0, innerBR = 0;
  if (grfFlags & (BF_MONO | BF_FLAT)) {
    outerTL = outerBR = (grfFlags & BF_MONO) ? COLOR_WINDOWFRAME : COLOR_3DSHADOW;
    innerTL = innerBR = (grfFlags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE;
  } else {
    if (edge & BDR_RAISEDOUTER) outerTL = COLOR_3DLIGHT, outerBR = COLOR_3DDKSHADOW;
    if (edge & BDR_SUNKENOUTER) outerTL = COLOR_3DSHADOW, outerBR = COLOR_3DHIGHLIGHT;
    if (edge & BDR_RAISEDINNER) innerTL = COLOR_3DHIGHLIGHT, innerBR = COLOR_3DSHADOW;
    if (edge & BDR_SUNKENINNER) innerTL = COLOR_3DDKSHADOW, innerBR = COLOR_3DLIGHT;
  }
  if (edge & BDR_OUTER) {
    Ring(hdc, r, sides, outerTL, outerBR);
    r = Inset(r, sides);
  }
  if (edge & BDR_INNER) {
    Ring(hdc, r, sides, innerTL, innerBR);
    r = Inset(r, sides);
  }
  if (grfFlags & BF_MIDDLE)
    FillRect(hdc, &r, GetSysColorBrush((grfFlags & BF_MONO) ? COLOR_WINDOW : COLOR_3DFACE));
  if (grfFlags & BF_ADJUST) *qrc = r;
  return TRUE;
}

// Every other pixel of the outline inverted (a checkerboard from the top-left corner), so a second
// call takes it away again.
BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc) {
  if (gdi::FindDC(hDC) == nullptr || lprc == nullptr) return FALSE;
  const RECT& r = *lprc;
  auto dot = [&](LONG x, LONG y) {
    if ((x - r.left + y - r.top) % 2 != 0) return;
    RECT p{x, y, x + 1, y + 1};
    InvertRect(hDC, &p);
  };
  for (LONG x = r.left; x < r.right; ++x) {
    dot(x, r.top);
    if (r.bottom - 1 > r.top) dot(x, r.bottom - 1);
  }
  for (LONG y = r.top + 1; y < r.bottom - 1; ++y) {
    dot(r.left, y);
    if (r.right - 1 > r.left) dot(r.right - 1, y);
  }
  return TRUE;
}
