// formatted.cpp -- message text laid out in a box in the font sprite: wrapping between
// characters, hanging punctuation, shadow and bold, the double-size renderer with its smoothing
// reduction, and the character-by-character reveal.
#include <algorithm>
#include <cstring>

#include "draw/zo_draw.h"
#include "system/zo_system.h"
#include "text/zo_text.h"

namespace zoText {

CharRect CharRectList[CharRectCapacity];
int CharRectCount = 0;
int Revealed = 0;
float RevealTimer = 0.0f;

namespace {

constexpr int ExtraSpacing = 0x00FF;
constexpr int Shadow = 0x0100;
constexpr int Widen = 0x0200;
constexpr int Thicken = 0x0400;

// What may stand past the right margin at the end of a line.
const char* const HangingMarks[15] = {"、", "。", "，", "．", "・", "…", "‥", "”", "’", "（", "」", ",", ".", "　", " "};

// The character at `text` as a string of its own; its length in bytes, 0 at the end (a lead byte
// without its second byte ends the text).
int NextCharacter(const char* text, char* character) {
  int length = 0;
  if (text[0] != '\0') length = IsDBCSLeadByte(static_cast<BYTE>(text[0])) ? (text[1] != '\0' ? 2 : 0) : 1;
  std::memcpy(character, text, length);
  character[length] = '\0';
  return length;
}

bool IsHangingMark(const char* character) {
  for (const char* mark : HangingMarks)
    if (std::strcmp(mark, character) == 0) return true;
  return false;
}

// Near-black would vanish into the font sprite's transparent black.
COLORREF Lift(COLORREF colour) {
  if (GetRValue(colour) < 16 && GetGValue(colour) < 16 && GetBValue(colour) < 16) return RGB(16, 16, 16);
  return colour;
}

// One character with its shadow and emboldening, on the open bracket.
void DrawCharacter(int x, int y, const char* character, int flags, int shadowX, int shadowY) {
  if (flags & Shadow) {
    SetTextColor(BracketDC, BackColor);
    Print(x + shadowX, y + shadowY, character);
  }
  SetTextColor(BracketDC, TextColor);
  Print(x, y, character);
  if (flags & Widen) {
    Print(x + 1, y, character);
    if (flags & Thicken) Print(x + 1, y + 1, character);
  }
  if (flags & Thicken) Print(x, y + 1, character);
}

void OpenTransparent(IDirectDrawSurface7* surface) {
  OpenBracket(surface);
  SetBkMode(BracketDC, TRANSPARENT);
}

void StartList(int left, int top) {
  CharRectList[0] = {left, top, left, top};
  CharRectCount = 1;
}

void Grow(int x, int y) {
  CharRect& all = CharRectList[0];
  if (x > all.right) all.right = x;
  if (y > all.bottom) all.bottom = y;
}

// The keyed copy of part of the font sprite to the same place on the back buffer.
void Show(const CharRect& r) {
  zoDraw::Put(r.left, r.top, FontSprite, r.left, r.top, r.right, r.bottom);
}

void Finish() {
  if (CopyOut == 1) Show(CharRectList[0]);
  Revealed = 0;
  RevealTimer = 0.0f;
  CopyOut = 1;
}

// --- The 2:1 reduction --------------------------------------------------------------------------

struct Channels {
  int c[3];
};

// The pixel layouts of the reduction, by display depth: each reads a pixel's three channels
// (saying whether it is a non-zero pixel) and writes them back.
struct Layout16 {
  static constexpr int Bytes = 2;
  static constexpr int Max = 31;
  int shift[3];
  Layout16()
      : shift{zoDraw::PixelInfo.RedShift5, zoDraw::PixelInfo.GreenShift5, zoDraw::PixelInfo.BlueShift5} {}
  bool Read(const BYTE* p, Channels& out) const {
    WORD v;
    std::memcpy(&v, p, 2);
    for (int i = 0; i < 3; ++i) out.c[i] = (v >> shift[i]) & 31;
    return v != 0;
  }
  void Write(BYTE* p, const Channels& in) const {
    WORD v = static_cast<WORD>((in.c[0] << shift[0]) | (in.c[1] << shift[1]) | (in.c[2] << shift[2]));
    std::memcpy(p, &v, 2);
  }
};

struct Layout32 {
  static constexpr int Bytes = 4;
  static constexpr int Max = 255;
  int shift[3];
  DWORD colourBits;
  Layout32()
      : shift{zoDraw::PixelInfo.RedShift, zoDraw::PixelInfo.GreenShift, zoDraw::PixelInfo.BlueShift},
        colourBits(zoDraw::PixelInfo.RedMask | zoDraw::PixelInfo.GreenMask | zoDraw::PixelInfo.BlueMask) {}
  // Only the colour bits count: the fourth byte of an X8R8G8B8 pixel holds nothing.
  bool Read(const BYTE* p, Channels& out) const {
    DWORD v;
    std::memcpy(&v, p, 4);
    for (int i = 0; i < 3; ++i) out.c[i] = (v >> shift[i]) & 255;
    return (v & colourBits) != 0;
  }
  void Write(BYTE* p, const Channels& in) const {
    DWORD v = (static_cast<DWORD>(in.c[0]) << shift[0]) | (static_cast<DWORD>(in.c[1]) << shift[1]) |
              (static_cast<DWORD>(in.c[2]) << shift[2]);
    std::memcpy(p, &v, 4);
  }
};

struct Layout24 {
  static constexpr int Bytes = 3;
  static constexpr int Max = 255;
  bool Read(const BYTE* p, Channels& out) const {
    for (int i = 0; i < 3; ++i) out.c[i] = p[i];
    return p[0] != 0 || p[1] != 0 || p[2] != 0;
  }
  void Write(BYTE* p, const Channels& in) const {
    for (int i = 0; i < 3; ++i) p[i] = static_cast<BYTE>(in.c[i]);
  }
};

struct Locked {
  BYTE* bits;
  LONG pitch;
};

// Each destination pixel is the mean of the lit pixels around its source pixel, the channel
// maximum once more, and the background for every sample that was not lit.
template <typename Layout>
void Reduce(const Layout& layout, const Locked& source, const Locked& sprite, const Locked& back, int dx, int dy,
            int sx, int sy, int width, int height) {
  // Samples left of or above the segment are not looked at; those of the last column and row
  // end one short of its right and bottom edges by themselves.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int cx = sx + 2 * x, cy = sy + 2 * y;
      int sum[3] = {0, 0, 0};
      int lit = 0;
      for (int ny = cy - 1; ny <= cy + 1; ++ny) {
        if (ny < sy) continue;
        for (int nx = cx - 1; nx <= cx + 1; ++nx) {
          if (nx < sx) continue;
          Channels c;
          if (!layout.Read(source.bits + ny * source.pitch + nx * Layout::Bytes, c)) continue;
          for (int i = 0; i < 3; ++i) sum[i] += c.c[i];
          lit += 1;
        }
      }
      if (lit == 0) continue;
      const int px = (dx + x) * Layout::Bytes;
      Channels background;
      layout.Read(back.bits + (dy + y) * back.pitch + px, background);
      Channels out;
      for (int i = 0; i < 3; ++i) {
        int s = sum[i] + Layout::Max;
        if (lit < 8) s += background.c[i] * (8 - lit);
        s >>= 3;
        out.c[i] = s > Layout::Max ? Layout::Max : s;
      }
      layout.Write(sprite.bits + (dy + y) * sprite.pitch + px, out);
    }
  }
}

// Cuts the destination run [d, d + n) to [low, high), moving the source start along with it.
void ClipRun(int& d, int& s, int& n, int low, int high) {
  if (d + n > high) n = high - d;
  if (d < low) {
    n -= low - d;
    s += 2 * (low - d);
    d = low;
  }
}

// Reduces the source rectangle (sx, sy)-(sr, sb) of the font buffer sprite 2:1 into the font
// sprite at (dx, dy), over what the back buffer shows there. 0 when a surface cannot be locked.
int SmoothSegment(int dx, int dy, int sx, int sy, int sr, int sb) {
  int width = (sr - sx) / 2;
  int height = (sb - sy) / 2;
  ClipRun(dx, sx, width, zoDraw::ClipRect[0], zoDraw::ClipRect[2]);
  ClipRun(dy, sy, height, zoDraw::ClipRect[1], zoDraw::ClipRect[3]);
  if (width < 0 || height < 0) return 1;
  const int depth = zoSystem::GetDesktopDepth();
  if (depth != 16 && depth != 24 && depth != 32) return 0;

  IDirectDrawSurface7* surfaces[3] = {zoDraw::SpriteTable[FontBufferSprite].surface,
                                      zoDraw::SpriteTable[FontSprite].surface, zoDraw::BackSurface};
  Locked locked[3];
  DDSURFACEDESC2 desc[3];
  int count = 0;
  for (; count < 3; ++count) {
    desc[count] = {};
    desc[count].dwSize = sizeof desc[count];
    if (surfaces[count]->Lock(nullptr, &desc[count], DDLOCK_WAIT, nullptr) != DD_OK) break;
    locked[count] = {static_cast<BYTE*>(desc[count].lpSurface), desc[count].lPitch};
  }
  bool usable = count == 3;
  // Nothing is read or written past a surface, whatever the clip rectangle or the segment say,
  // and a surface of another depth than the display's is not read at all.
  for (int i = 0; i < count && usable; ++i) usable = static_cast<int>(desc[i].ddpfPixelFormat.dwRGBBitCount) == depth;
  if (usable) {
    ClipRun(dx, sx, width, 0, static_cast<int>(std::min(desc[1].dwWidth, desc[2].dwWidth)));
    ClipRun(dy, sy, height, 0, static_cast<int>(std::min(desc[1].dwHeight, desc[2].dwHeight)));
    if (sx + 2 * width > static_cast<int>(desc[0].dwWidth)) width = (static_cast<int>(desc[0].dwWidth) - sx) / 2;
    if (sy + 2 * height > static_cast<int>(desc[0].dwHeight)) height = (static_cast<int>(desc[0].dwHeight) - sy) / 2;
    if (width > 0 && height > 0) {
      if (depth == 16) Reduce(Layout16(), locked[0], locked[1], locked[2], dx, dy, sx, sy, width, height);
      if (depth == 24) Reduce(Layout24(), locked[0], locked[1], locked[2], dx, dy, sx, sy, width, height);
      if (depth == 32) Reduce(Layout32(), locked[0], locked[1], locked[2], dx, dy, sx, sy, width, height);
    }
  }
  for (int i = count - 1; i >= 0; --i) surfaces[i]->Unlock(nullptr);
  return usable ? 1 : 0;
}

// The end of a double-size segment: its height cut at the box's bottom, the whole text's bounds,
// the reduction.
void EmitSegment(int sx, int sy, int width2, int height2, int bottom) {
  int y2 = height2;
  if (sy + height2 / 2 > bottom) y2 -= 2 * (sy + height2 / 2 - bottom);
  Grow(sx + width2 / 2, sy + y2 / 2);
  SmoothSegment(sx, sy, 0, 0, width2, y2);
}

void StartSegment(IDirectDrawSurface7* buffer) {
  zoDraw::ClearObject(FontBufferSprite);
  OpenTransparent(buffer);
}

}  // namespace

void Write(int left, int top, int right, int bottom, const char* text, int flags) {
  IDirectDrawSurface7* sprite = zoDraw::SpriteTable[FontSprite].surface;
  CloseBracket(zoDraw::BackSurface);
  zoDraw::ClearObject(FontSprite);
  OpenTransparent(sprite);

  int x = left, y = top;
  int lineHeight = FontHeight + (flags & ExtraSpacing);
  TextColor = Lift(TextColor);
  BackColor = Lift(BackColor);
  StartList(left, top);
  const int shadowX = (flags & Widen) ? 2 : 1, shadowY = (flags & Thicken) ? 2 : 1;

  const char* next = text;
  char character[3];
  while (CharRectCount < CharRectCapacity) {
    int length = NextCharacter(next, character);
    if (length == 0) break;
    bool newline = character[0] == '\n';
    SIZE size = {0, 0};
    if (!newline) {
      GetTextExtentPoint32A(BracketDC, character, length, &size);
      size.cx += ((flags & Shadow) ? 1 : 0) + ((flags & Widen) ? 1 : 0);
      size.cy += ((flags & Shadow) ? 1 : 0) + ((flags & Thicken) ? 1 : 0);
    }
    const int w = size.cx, h = size.cy;
    CharRectList[CharRectCount++] = {x, y, x + w, y + h};
    x += w;
    if (h > lineHeight) lineHeight = h;
    if (x > right || newline) {
      CharRectCount -= 1;
      if (x > right && IsHangingMark(character)) {
        DrawCharacter(x - w, y, character, flags, shadowX, shadowY);
        // The whole text's bounds take in the mark, or showing the text would leave it out.
        Grow(x, y + h);
        next += length;
      } else if (newline) {
        next += length;
      }
      x = left;
      y += lineHeight;
      if (y + lineHeight >= bottom) break;
    } else {
      DrawCharacter(x - w, y, character, flags, shadowX, shadowY);
      Grow(x, y + h);
      next += length;
    }
  }

  CloseBracket(sprite);
  Finish();
  OpenBracket(zoDraw::BackSurface);
}

void WriteHidden(int left, int top, int right, int bottom, const char* text, int flags) {
  CopyOut = 0;
  Write(left, top, right, bottom, text, flags);
}

void WriteSmooth(int left, int top, int right, int bottom, const char* text, int flags) {
  IDirectDrawSurface7* buffer = zoDraw::SpriteTable[FontBufferSprite].surface;
  zoDraw::ClearObject(FontSprite);
  CloseBracket(buffer);
  StartSegment(buffer);

  // Lengths ending in 2 are double-size pixels, in the font buffer sprite.
  int sx = left, sy = top, l2 = 0;
  const int baseHeight2 = FontHeight + (flags & ExtraSpacing);
  int h2Line = baseHeight2;
  TextColor = Lift(TextColor);
  BackColor = Lift(BackColor);
  StartList(left, top);
  const int shadowX = (flags & Widen) ? 3 : 2, shadowY = (flags & Thicken) ? 3 : 2;

  const char* next = text;
  char character[3];
  while (CharRectCount < CharRectCapacity) {
    int length = NextCharacter(next, character);
    if (length == 0) break;
    bool newline = character[0] == '\n';
    SIZE size = {0, 0};
    if (!newline) {
      DrawCharacter(l2, 0, character, flags, shadowX, shadowY);
      GetTextExtentPoint32A(BracketDC, character, length, &size);
      // Even sizes halve exactly.
      size.cx += (size.cx & 1) + ((flags & Shadow) ? 2 : 0) + ((flags & Widen) ? 1 : 0);
      size.cy += (size.cy & 1) + ((flags & Shadow) ? 2 : 0) + ((flags & Thicken) ? 1 : 0);
    }
    const int w2 = size.cx, h2 = size.cy;
    CharRectList[CharRectCount++] = {sx + l2 / 2, sy, sx + l2 / 2 + w2 / 2, sy + h2 / 2};
    l2 += w2;
    if (h2 > h2Line) h2Line = h2;
    const bool atMargin = sx + l2 / 2 >= right;
    if (!atMargin && l2 < zoDraw::ScreenWidth && !newline) {
      next += length;
      continue;
    }
    CharRectCount -= 1;
    const bool hanging = atMargin && IsHangingMark(character);
    // A character wider than the whole buffer stays, cut at its edge: laid out again it would
    // never fit.
    const bool alone = l2 == w2 && !atMargin;
    if (!newline && !hanging && !alone) l2 -= w2;
    else next += length;
    CloseBracket(buffer);
    EmitSegment(sx, sy, l2, h2Line, bottom);
    StartSegment(buffer);
    sx += l2 / 2;
    if (sx + w2 / 2 >= right || newline) {
      sx = left;
      sy += h2Line / 2;
    }
    l2 = 0;
    h2Line = baseHeight2;
    if (sy >= bottom) break;
  }

  if (l2 > 0) {
    CloseBracket(buffer);
    EmitSegment(sx, sy, l2, h2Line, bottom);
    OpenBracket(buffer);
  }
  Finish();
}

void WriteSmoothHidden(int left, int top, int right, int bottom, const char* text, int flags) {
  CopyOut = 0;
  WriteSmooth(left, top, right, bottom, text, flags);
}

int Reveal(float secondsPerCharacter) {
  if (secondsPerCharacter == 0.0f || Revealed > CharRectCount) {
    Show(CharRectList[0]);
    Revealed = CharRectCount + 1;
  } else {
    for (int i = 1; i < Revealed; ++i) Show(CharRectList[i]);
  }
  if (Revealed > CharRectCount) return 1;
  RevealTimer += zoSystem::FrameTime;
  if (RevealTimer >= secondsPerCharacter) {
    if (Revealed <= CharRectCount) Revealed += 1;
    RevealTimer = 0.0f;
  }
  return 0;
}

}  // namespace zoText
