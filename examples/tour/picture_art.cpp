// picture_art.cpp -- what the picture scenes share: their sprites drawn with GDI (a badge of
// coloured rings, a striped card, a backdrop), labels and the panels the screen is cut into.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "draw/zo_draw.h"
#include "examples/tour/tour.h"
#include "system/zo_system.h"
#include "text/zo_text.h"

namespace {

// Draws the sprites that picture scenes share, using GDI on DirectDraw surfaces, and lays out
// their labels and panels. Each sprite maker takes a blank sprite and its device context from
// BlankSprite, paints it back to front with the small GDI helpers, and hands the context back
// through Finish before returning the sprite's index. An index of 0 means that no sprite was made.
// The caller owns a returned sprite and releases it with zoDraw::ReleaseObject.
const COLORREF RingColours[] = {RGB(255, 64, 64),  RGB(255, 160, 32), RGB(255, 240, 64), RGB(64, 220, 96),
                                RGB(48, 200, 255), RGB(96, 96, 255),  RGB(220, 96, 255)};

// A blank sprite with its device context, black (the key colour) all over.
int BlankSprite(int width, int height, HDC* dc) {
  int index = zoDraw::CreateObject(width, height, SpriteSystem);
  if (index == 0) return 0;
  zoDraw::ClearObject(index);
  // Without a device context nothing can be painted, so the new sprite is released here and the
  // caller has nothing to undo.
  if (zoDraw::SpriteTable[index].surface->GetDC(dc) != DD_OK) {
    zoDraw::ReleaseObject(index);
    return 0;
  }
  return index;
}

// Must follow every successful BlankSprite: DirectDraw keeps the surface locked while its device
// context is out, so the sprite cannot be blitted until then.
void Finish(int index, HDC dc) {
  zoDraw::SpriteTable[index].surface->ReleaseDC(dc);
}

// A filled disc, as a polygon of 64 corners.
void FillDisc(HDC dc, double cx, double cy, double radius, COLORREF colour) {
  POINT corners[64];
  for (int i = 0; i < 64; ++i) {
    double a = TwoPi * i / 64;
    corners[i] = {static_cast<LONG>(std::lround(cx + radius * std::cos(a))),
                  static_cast<LONG>(std::lround(cy + radius * std::sin(a)))};
  }
  HBRUSH brush = CreateSolidBrush(colour);
  // The pen has the fill's colour, as Polygon would otherwise outline the disc with the context's
  // current pen.
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  Polygon(dc, corners, 64);
  // GDI does not delete an object that is still selected, so the old brush and pen go back first.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

// The right and bottom edges are not painted, so boxes that share an edge meet without
// overlapping.
void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  RECT area = {left, top, right, bottom};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

void Write(HDC dc, int x, int y, int size, COLORREF colour, const char* text) {
  HFONT font = CreateFontA(size, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "Arial");
  HGDIOBJ old = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  TextOutA(dc, x, y, text, static_cast<int>(std::strlen(text)));
  SelectObject(dc, old);
  DeleteObject(font);
}

}  // namespace

// Paints the largest disc first, so each smaller one leaves a ring of the last showing. With 7
// colours and size 88 the radius shrinks by 88 / 16 = 5.5 a step, from 43.5 to 10.5. The corners
// stay black.
int MakeBadge(int size) {
  HDC dc;
  int index = BlankSprite(size, size, &dc);
  if (index == 0) return 0;
  const int rings = sizeof RingColours / sizeof RingColours[0];
  for (int i = 0; i < rings; ++i) {
    double inset = static_cast<double>(i) * size / (2 * rings + 2);
    FillDisc(dc, (size - 1) / 2.0, (size - 1) / 2.0, (size - 1) / 2.0 - inset, RingColours[i]);
  }
  Write(dc, size / 2 - size / 5, size / 2 - size / 7, size / 4, RGB(255, 255, 255), "zo");
  Finish(index, dc);
  return index;
}

int MakeCard(int width, int height) {
  HDC dc;
  int index = BlankSprite(width, height, &dc);
  if (index == 0) return 0;
  const int stripes = sizeof RingColours / sizeof RingColours[0];
  // Multiplying before dividing spreads the remainder over the stripes: at height 100 they start
  // at 0, 14, 28, 42, 57, 71 and 85, and the last ends exactly at 100.
  for (int i = 0; i < stripes; ++i)
    FillBox(dc, 0, i * height / stripes, width, (i + 1) * height / stripes, RingColours[i]);
  for (int x = 0; x < width; x += 16) FillBox(dc, x, 0, x + 4, height, RGB(255, 255, 255));
  FillBox(dc, width / 6, height / 3, width - width / 6, height - height / 3, RGB(24, 24, 40));
  Write(dc, width / 6 + 6, height / 3 + 2, height / 4, RGB(255, 255, 255), "TOUR");
  Finish(index, dc);
  return index;
}

int MakeBackdrop() {
  const int height = zoDraw::ScreenHeight - CaptionHeight;
  HDC dc;
  int index = BlankSprite(zoDraw::ScreenWidth, height, &dc);
  if (index == 0) return 0;
  for (int y = 0; y < height; y += 2) {
    // t stays below 255, so each colour part stays within a byte: red climbs from 40 to at most
    // 124, while blue falls from 120 to no less than 36.
    int t = y * 255 / height;
    FillBox(dc, 0, y, zoDraw::ScreenWidth, y + 2, RGB(40 + t / 3, 30 + t / 2, 120 - t / 3));
  }
  // The lines rise to the right at 45 degrees. Starting at -height, where the first line ends in
  // the top left corner, covers the left side too.
  for (int x = -height; x < zoDraw::ScreenWidth; x += 24) {
    HPEN pen = CreatePen(PS_SOLID, 3, RGB(90, 110, 170));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x, height, nullptr);
    LineTo(dc, x + height, 0);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  Finish(index, dc);
  return index;
}

void PictureLabel(int x, int y, const char* text) {
  zoText::SetFont(1, 12, 0, FW_BOLD, 0, 0);
  zoText::SetColor(RGB(255, 255, 255), RGB(0, 0, 0), 0);
  zoText::Print(x, y, text);
  zoText::EndFont();
}

// Panels count from 0, left to right and then down: with 7 columns, index 9 is column 2 of row 1.
// Division drops the remainder, so on a 640 pixel screen 7 columns of 91 leave 3 pixels unused at
// the right. The index is not checked against rows.
void PanelRect(int index, int columns, int rows, RECT* panel) {
  const int width = zoDraw::ScreenWidth / columns, height = (zoDraw::ScreenHeight - CaptionHeight) / rows;
  panel->left = (index % columns) * width;
  panel->top = (index / columns) * height;
  panel->right = panel->left + width;
  panel->bottom = panel->top + height;
}
