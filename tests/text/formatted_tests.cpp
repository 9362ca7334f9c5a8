// Formatted text: the layout in the font sprite, shadow and colour lift, the reveal over frame
// times, and the double-size renderer's reduction.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/draw/draw_support.h"
#include "text/zo_text.h"

namespace {

// A surface's pixels as numbers (24-bit pixels as their three bytes, low first).
struct Picture {
  int width = 0, height = 0, bits = 0;
  std::vector<DWORD> pixels;
  DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Picture Read(IDirectDrawSurface7* surface) {
  Picture p;
  DDSURFACEDESC2 desc = {};
  desc.dwSize = sizeof desc;
  EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  p.width = static_cast<int>(desc.dwWidth);
  p.height = static_cast<int>(desc.dwHeight);
  p.bits = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount);
  const int bytes = p.bits / 8;
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y) {
    const BYTE* row = static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch;
    for (int x = 0; x < p.width; ++x) {
      DWORD v = 0;
      std::memcpy(&v, row + x * bytes, bytes);
      if (p.bits == 32) v &= 0xFFFFFF;
      p.pixels[static_cast<size_t>(y) * p.width + x] = v;
    }
  }
  surface->Unlock(nullptr);
  return p;
}

IDirectDrawSurface7* FontSprite() { return zoDraw::SpriteTable[zoText::FontSprite].surface; }
IDirectDrawSurface7* FontBuffer() { return zoDraw::SpriteTable[zoText::FontBufferSprite].surface; }

bool AnyLit(const Picture& p, const CharRect& r) {
  for (int y = std::max(r.top, 0); y < std::min(r.bottom, p.height); ++y)
    for (int x = std::max(r.left, 0); x < std::min(r.right, p.width); ++x)
      if (p.At(x, y) != 0) return true;
  return false;
}

bool SameRect(const CharRect& a, const CharRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Describe(const CharRect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

class FormattedText : public DisplayTest {
 protected:
  // The extent of `text` in the Gothic face at `height`, measured on a device context of our own.
  static SIZE Extent(const char* text, int height) {
    HDC dc = nullptr;
    EXPECT_EQ(zoDraw::BackSurface->GetDC(&dc), DD_OK);
    HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "標準ゴシック");
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &size);
    SelectObject(dc, old);
    DeleteObject(font);
    zoDraw::BackSurface->ReleaseDC(dc);
    return size;
  }
  static void WriteText(int left, int top, int right, int bottom, const char* text, int flags, bool hidden = false,
                        COLORREF colour = RGB(255, 255, 255), COLORREF background = RGB(255, 0, 0)) {
    zoText::SetFont(1, 16, 0, 0, 0, 0);
    zoText::SetColor(colour, background, 1);
    if (hidden) zoText::WriteHidden(left, top, right, bottom, text, flags);
    else zoText::Write(left, top, right, bottom, text, flags);
    zoText::EndFont();
  }
};

// The lines of a mixed paragraph, as its rectangles must come out: each character at the sum of
// the widths before it on its line, lines 16 pixels apart, hanging marks past the margin
// without a rectangle of their own.
TEST_F(FormattedText, AMixedParagraphWrapsBetweenCharactersAndHangsItsPunctuation) {
  ASSERT_EQ(StartFullScreen(), 1);
  const int full = Extent("あ", 16).cx;
  const int half = Extent("A", 16).cx;
  ASSERT_GE(full, half);
  const int height = Extent("あ", 16).cy;
  ASSERT_EQ(height, 16);
  const int left = 40, top = 30, right = left + 5 * full, bottom = 400;

  const char* paragraph = "あいうえお、かきくけこさ漢字AB\n\nたちつてと。なにぬねの Z";
  // Each line: its characters, what hangs past its end.
  struct Line {
    std::vector<const char*> characters;
    const char* hanging;
  };
  const Line lines[] = {
      {{"あ", "い", "う", "え", "お"}, "、"},
      {{"か", "き", "く", "け", "こ"}, nullptr},  // さ does not hang: it starts the next line
      {{"さ", "漢", "字", "A", "B"}, nullptr},
      {{}, nullptr},  // the second newline leaves an empty line
      {{"た", "ち", "つ", "て", "と"}, "。"},
      {{"な", "に", "ぬ", "ね", "の"}, " "},
      {{"Z"}, nullptr},
  };
  std::vector<CharRect> expected;
  CharRect all = {left, top, left, top};
  std::vector<CharRect> hangs;
  int y = top;
  for (const Line& line : lines) {
    int x = left;
    for (const char* c : line.characters) {
      int w = Extent(c, 16).cx;
      expected.push_back({x, y, x + w, y + height});
      x += w;
      all.right = std::max(all.right, x);
      all.bottom = std::max(all.bottom, y + height);
    }
    if (line.hanging != nullptr) {
      int w = Extent(line.hanging, 16).cx;
      hangs.push_back({x, y, x + w, y + height});
      all.right = std::max(all.right, x + w);
    }
    y += 16;
  }

  WriteText(left, top, right, bottom, paragraph, 0);
  ASSERT_EQ(zoText::CharRectCount, static_cast<int>(expected.size()) + 1);
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(SameRect(zoText::CharRectList[i + 1], expected[i]))
        << "character " << i + 1 << ": " << Describe(zoText::CharRectList[i + 1]) << ", not "
        << Describe(expected[i]);
  EXPECT_TRUE(SameRect(zoText::CharRectList[0], all)) << Describe(zoText::CharRectList[0]);

  Picture sprite = Read(FontSprite());
  EXPECT_TRUE(AnyLit(sprite, hangs[0])) << "、 is drawn past the margin";
  EXPECT_TRUE(AnyLit(sprite, hangs[1])) << "。 is drawn past the margin";
  EXPECT_FALSE(AnyLit(sprite, {right, top + 16, right + full, top + 32})) << "さ is not";
  // Copied out at once, hanging marks included.
  Picture back = Read(zoDraw::BackSurface);
  EXPECT_TRUE(AnyLit(back, expected[0]));
  EXPECT_TRUE(AnyLit(back, hangs[0]));
}

// Lines are 16 apart: room for one line ends the text after it, room for more goes on.
TEST_F(FormattedText, TheBottomEndsTheText) {
  ASSERT_EQ(StartFullScreen(), 1);
  const int full = Extent("あ", 16).cx;
  struct Case {
    int bottom;
    int characters;
  };
  const Case cases[] = {{20 + 32, 3}, {20 + 33, 6}, {20 + 48, 6}, {20 + 49, 9}};
  for (const Case& c : cases) {
    WriteText(10, 20, 10 + 3 * full, c.bottom, "あいうえおかきくけ", 0);
    EXPECT_EQ(zoText::CharRectCount - 1, c.characters) << "bottom " << c.bottom;
  }
}

TEST_F(FormattedText, ExtraSpacingAndShadowGrowEachCharacter) {
  ASSERT_EQ(StartFullScreen(), 1);
  const int full = Extent("あ", 16).cx;
  WriteText(10, 20, 10 + 2 * full + 2, 400, "あいう", 0x0104);
  ASSERT_EQ(zoText::CharRectCount, 4);
  EXPECT_TRUE(SameRect(zoText::CharRectList[1], {10, 20, 10 + full + 1, 37}));
  EXPECT_TRUE(SameRect(zoText::CharRectList[2], {10 + full + 1, 20, 10 + 2 * full + 2, 37}));
  EXPECT_TRUE(SameRect(zoText::CharRectList[3], {10, 40, 10 + full + 1, 57}));  // 16 + 4 below
}

// The shadow is the glyph one pixel right and down in the background colour, under the glyph.
TEST_F(FormattedText, TheShadowLiesOnePixelRightAndDownUnderTheText) {
  ASSERT_EQ(StartFullScreen(), 1);
  const DWORD white = 0xFFFF, red = 0xF800;
  WriteText(10, 20, 300, 400, "字", 0);
  Picture plain = Read(FontSprite());
  WriteText(10, 20, 300, 400, "字", 0x0100);
  Picture shadowed = Read(FontSprite());
  int glyph = 0, shadow = 0;
  for (int y = 15; y < 45; ++y)
    for (int x = 5; x < 35; ++x) {
      bool inGlyph = plain.At(x, y) == white;
      bool underShadow = plain.At(x - 1, y - 1) == white;
      DWORD want = inGlyph ? white : underShadow ? red : 0;
      ASSERT_EQ(shadowed.At(x, y), want) << "at " << x << ", " << y;
      glyph += inGlyph;
      shadow += !inGlyph && underShadow;
    }
  EXPECT_GT(glyph, 20);
  EXPECT_GT(shadow, 10);
}

// Colours at or near black would be the font sprite's transparent black: they are lifted to 16.
TEST_F(FormattedText, NearBlackColoursAreLiftedOutOfTheTransparentBlack) {
  ASSERT_EQ(StartFullScreen(), 1);
  struct Case {
    COLORREF given, kept;
  };
  const Case cases[] = {{RGB(0, 0, 8), RGB(16, 16, 16)}, {RGB(15, 15, 15), RGB(16, 16, 16)},
                        {RGB(0, 0, 16), RGB(0, 0, 16)},  {RGB(16, 0, 0), RGB(16, 0, 0)}};
  for (const Case& c : cases) {
    WriteText(10, 20, 300, 400, "あ", 0x0100, false, c.given, c.given);
    EXPECT_EQ(zoText::TextColor, c.kept) << std::hex << c.given;
    EXPECT_EQ(zoText::BackColor, c.kept) << std::hex << c.given;
    const DWORD pixel = (GetRValue(c.kept) >> 3) << 11 | (GetGValue(c.kept) >> 2) << 5 | (GetBValue(c.kept) >> 3);
    Picture sprite = Read(FontSprite());
    int lit = 0;
    for (DWORD p : sprite.pixels)
      if (p != 0) {
        EXPECT_EQ(p, pixel);
        ++lit;
      }
    EXPECT_GT(lit, 20) << std::hex << c.given;
  }
}

// Frames of 0.25 s and half a second a character: a step every second frame. The first character
// shows after two steps, each next one a step later, and the step after the last shows the whole
// text with its hanging mark and says so.
TEST_F(FormattedText, TheRevealFollowsTheFrameTime) {
  ASSERT_EQ(StartFullScreen(), 1);
  const int full = Extent("あ", 16).cx;
  WriteText(10, 20, 10 + 3 * full, 400, "あいう、", 0, true);
  ASSERT_EQ(zoText::CharRectCount, 4);
  const CharRect hang = {10 + 3 * full, 20, 10 + 4 * full, 36};
  Picture back = Read(zoDraw::BackSurface);
  EXPECT_FALSE(AnyLit(back, zoText::CharRectList[0])) << "a hidden write shows nothing";
  EXPECT_FALSE(AnyLit(back, hang));

  zoSystem::FrameTime = 0.25f;
  for (int call = 1; call <= 12; ++call) {
    FillBack(0);
    int done = zoText::Reveal(0.5f);
    const int steps = (call - 1) / 2;  // before this call
    back = Read(zoDraw::BackSurface);
    for (int c = 1; c <= 3; ++c)
      EXPECT_EQ(AnyLit(back, zoText::CharRectList[c]), steps >= c + 1 || steps >= 5)
          << "character " << c << " at call " << call;
    EXPECT_EQ(AnyLit(back, hang), steps >= 5) << "the hanging mark at call " << call;
    EXPECT_EQ(done, steps >= 5 ? 1 : 0) << "call " << call;
  }
  // A new write starts over.
  WriteText(10, 20, 10 + 3 * full, 400, "あ", 0, true);
  FillBack(0);
  EXPECT_EQ(zoText::Reveal(0.5f), 0);
  EXPECT_FALSE(AnyLit(Read(zoDraw::BackSurface), zoText::CharRectList[1]));
}

TEST_F(FormattedText, RevealZeroShowsEverythingAtOnce) {
  ASSERT_EQ(StartFullScreen(), 1);
  WriteText(10, 20, 300, 400, "あいう", 0, true);
  FillBack(0);
  EXPECT_EQ(zoText::Reveal(0.0f), 1);
  Picture back = Read(zoDraw::BackSurface);
  for (int c = 1; c <= 3; ++c) EXPECT_TRUE(AnyLit(back, zoText::CharRectList[c]));
}

// More characters than the list holds: the layout stops at the last entry.
TEST_F(FormattedText, ALongTextStopsWhereTheListEnds) {
  ASSERT_EQ(StartFullScreen(), 1);
  std::string text(6000, 'i');
  zoText::SetFont(1, 10, 0, 0, 0, 0);
  zoText::SetColor(RGB(255, 255, 255), 0, 1);
  zoText::Write(0, 0, 640, 480, text.c_str(), 0);
  zoText::EndFont();
  EXPECT_EQ(zoText::CharRectCount, zoText::CharRectCapacity);
}

// --- The double-size renderer ------------------------------------------------------------------

// What the reduction must give at font-sprite pixel (x, y) of a segment drawn at (left, top),
// from the font buffer, where only the `source` part of the segment is looked at, and the back
// buffer as it was before.
DWORD Expected(const Picture& buffer, const Picture& back, int left, int top, int x, int y, const RECT& source) {
  const int bits = buffer.bits;
  const int max = bits == 16 ? 31 : 255;
  auto channels = [&](DWORD v, int c[3]) {
    if (bits == 16) {
      c[0] = (v >> 11) & 31, c[1] = (v >> 6) & 31, c[2] = v & 31;
    } else {
      c[0] = (v >> 16) & 255, c[1] = (v >> 8) & 255, c[2] = v & 255;
    }
  };
  const int sx = 2 * (x - left), sy = 2 * (y - top);
  int sum[3] = {0, 0, 0}, lit = 0;
  for (int ny = sy - 1; ny <= sy + 1; ++ny)
    for (int nx = sx - 1; nx <= sx + 1; ++nx) {
      if (nx < source.left || ny < source.top || nx >= source.right || ny >= source.bottom) continue;
      if (buffer.At(nx, ny) == 0) continue;
      int c[3];
      channels(buffer.At(nx, ny), c);
      for (int i = 0; i < 3; ++i) sum[i] += c[i];
      ++lit;
    }
  if (lit == 0) return 0;
  int b[3];
  channels(back.At(x, y), b);
  int out[3];
  for (int i = 0; i < 3; ++i) out[i] = std::min(max, (sum[i] + max + (lit < 8 ? b[i] * (8 - lit) : 0)) / 8);
  if (bits == 16) return static_cast<DWORD>(out[0] << 11 | out[1] << 6 | out[2]);
  return static_cast<DWORD>(out[0] << 16 | out[1] << 8 | out[2]);
}

struct SmoothCase {
  const char* name;
  int depth;  // 16: full screen R5G6B5; 24, 32: a windowed run on a desktop of that depth
};

class SmoothText : public FormattedText, public ::testing::WithParamInterface<SmoothCase> {
 protected:
  int Start() { return GetParam().depth == 16 ? StartFullScreen() : StartWindowed(GetParam().depth); }
};

// The font buffer keeps the last segment's double-size drawing: the reduction of it over the
// back buffer is recomputed here pixel by pixel.
TEST_P(SmoothText, TheReductionMixesTheNeighbourhoodWithTheBackground) {
  ASSERT_EQ(Start(), 1);
  const int depth = GetParam().depth;
  // A background with every channel in use, the low green bit of R5G6B5 included.
  DWORD background = depth == 16 ? 0x0FE3 : 0x3399CC;
  FillBack(background);
  Picture back = Read(zoDraw::BackSurface);
  const int left = 50, top = 60;
  zoText::SetBufferFont(1, 12);
  zoText::SetColor(RGB(255, 240, 0), RGB(0, 0, 200), 1);
  zoText::WriteSmooth(left, top, 600, 400, "あA字", 0x0100);
  zoText::EndBufferFont();

  ASSERT_EQ(zoText::CharRectCount, 4);
  const CharRect all = zoText::CharRectList[0];
  const int width2 = 2 * (all.right - left), height2 = 2 * (all.bottom - top);
  // Character cells: even-sized double extents plus the shadow's 2, halved.
  int x = left;
  for (int c = 1; c <= 3; ++c) {
    static const char* const characters[] = {"あ", "A", "字"};
    SIZE e = Extent(characters[c - 1], 24);
    int w2 = e.cx + (e.cx & 1) + 2, h2 = e.cy + (e.cy & 1) + 2;
    EXPECT_TRUE(SameRect(zoText::CharRectList[c], {x, top, x + w2 / 2, top + h2 / 2}))
        << "character " << c << ": " << Describe(zoText::CharRectList[c]);
    x += w2 / 2;
  }
  EXPECT_EQ(all.right, x);

  Picture buffer = Read(FontBuffer());
  Picture sprite = Read(FontSprite());
  int lit = 0;
  for (int py = 0; py < sprite.height; ++py)
    for (int px = 0; px < sprite.width; ++px) {
      bool inside = px >= left && px < all.right && py >= top && py < all.bottom;
      DWORD want = inside ? Expected(buffer, back, left, top, px, py, {0, 0, width2, height2}) : 0;
      ASSERT_EQ(sprite.At(px, py), want) << "at " << px << ", " << py;
      lit += want != 0;
      if (depth == 16) {
        ASSERT_EQ(sprite.At(px, py) & 0x20, 0u) << "the low green bit is never written";
      }
    }
  EXPECT_GT(lit, 50);
  // And it was copied out over the background.
  Picture shown = Read(zoDraw::BackSurface);
  int changed = 0;
  for (int py = top; py < all.bottom; ++py)
    for (int px = left; px < all.right; ++px) changed += shown.At(px, py) == sprite.At(px, py) && sprite.At(px, py) != 0;
  EXPECT_EQ(changed, lit);
}

INSTANTIATE_TEST_SUITE_P(Depths, SmoothText,
                         ::testing::Values(SmoothCase{"R5G6B5", 16}, SmoothCase{"R8G8B8", 24},
                                           SmoothCase{"X8R8G8B8", 32}),
                         [](const ::testing::TestParamInfo<SmoothCase>& info) { return info.param.name; });

// A clip rectangle through the segment, or a box bottom through its row: the reduction starts and
// ends there, and looks at no source pixel beyond.
TEST_F(FormattedText, ACutSegmentLooksOnlyAtWhatIsLeftOfIt) {
  ASSERT_EQ(StartFullScreen(), 1);
  const int left = 50, top = 60;
  struct Case {
    const char* name;
    int clip[4];  // from the segment's corner, or the screen when all 0
    int bottom;   // of the box, from top
  };
  const Case cases[] = {{"clip inside", {7, 3, 30, 10}, 300}, {"bottom of the box", {0, 0, 0, 0}, 9}};
  for (const Case& c : cases) {
    const bool clipped = c.clip[2] != 0;
    if (clipped) zoDraw::SetClip(left + c.clip[0], top + c.clip[1], left + c.clip[2], top + c.clip[3]);
    else zoDraw::SetClip(0, 0, 640, 480);
    FillBack(0x0FE3);
    Picture back = Read(zoDraw::BackSurface);
    zoText::SetBufferFont(1, 12);
    zoText::SetColor(RGB(255, 240, 0), RGB(0, 0, 200), 1);
    zoText::WriteSmoothHidden(left, top, 600, top + c.bottom, "あA字", 0x0100);
    zoText::EndBufferFont();
    const CharRect all = zoText::CharRectList[0];
    RECT dest = {left, top, all.right, all.bottom};
    if (clipped) dest = {left + c.clip[0], top + c.clip[1], left + c.clip[2], top + c.clip[3]};
    else ASSERT_EQ(all.bottom, top + c.bottom) << c.name;
    const RECT source = {2 * (dest.left - left), 2 * (dest.top - top), 2 * (dest.right - left),
                         2 * (dest.bottom - top)};
    Picture buffer = Read(FontBuffer());
    Picture sprite = Read(FontSprite());
    int lit = 0;
    for (int py = 0; py < sprite.height; ++py)
      for (int px = 0; px < sprite.width; ++px) {
        bool inside = px >= dest.left && px < dest.right && py >= dest.top && py < dest.bottom;
        DWORD want = inside ? Expected(buffer, back, left, top, px, py, source) : 0;
        ASSERT_EQ(sprite.At(px, py), want) << c.name << " at " << px << ", " << py;
        lit += want != 0;
      }
    EXPECT_GT(lit, 20) << c.name;
  }
}

// Rows are half the double line height apart; a character that would reach the right margin
// starts the next row, a hanging mark stays.
TEST_F(FormattedText, SmoothRowsWrapAndHangLikeTheirWriteCounterparts) {
  ASSERT_EQ(StartFullScreen(), 1);
  SIZE e = Extent("あ", 24);
  const int cell = (e.cx + (e.cx & 1)) / 2;
  const int left = 20, top = 30, right = left + 3 * cell + 1;
  zoText::SetBufferFont(1, 12);
  zoText::SetColor(RGB(255, 255, 255), 0, 1);
  zoText::WriteSmoothHidden(left, top, right, 400, "あいう。えお", 0);
  zoText::EndBufferFont();
  // "。" reaches the margin and hangs; え starts the next row.
  ASSERT_EQ(zoText::CharRectCount, 6);
  EXPECT_EQ(zoText::CharRectList[3].right, left + 3 * cell);
  EXPECT_TRUE(SameRect(zoText::CharRectList[4], {left, top + 12, left + cell, top + 12 + (e.cy + (e.cy & 1)) / 2}))
      << Describe(zoText::CharRectList[4]);
  Picture sprite = Read(FontSprite());
  EXPECT_TRUE(AnyLit(sprite, {left + 3 * cell, top, left + 4 * cell, top + 12})) << "。 past the margin";
  EXPECT_TRUE(AnyLit(sprite, zoText::CharRectList[5]));
  EXPECT_FALSE(AnyLit(Read(zoDraw::BackSurface), zoText::CharRectList[0])) << "hidden";
}

// The reduction keeps to the clip rectangle, and to the surfaces when the clip rectangle is
// larger than they are.
TEST_F(FormattedText, TheReductionKeepsToTheClipAndTheSurfaces) {
  ASSERT_EQ(StartFullScreen(), 1);
  struct Case {
    int clip[4];
    int left, top;
  };
  const Case cases[] = {{{0, 0, 100, 480}, 80, 50}, {{120, 0, 640, 480}, 100, 50},
                        {{-50, -50, 2000, 2000}, 600, 470}};
  for (const Case& c : cases) {
    zoDraw::SetClip(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
    zoText::SetBufferFont(1, 12);
    zoText::SetColor(RGB(255, 255, 255), 0, 1);
    zoText::WriteSmoothHidden(c.left, c.top, 2000, 2000, "あいうえおかき", 0);
    zoText::EndBufferFont();
    Picture sprite = Read(FontSprite());
    int lit = 0;
    for (int y = 0; y < sprite.height; ++y)
      for (int x = 0; x < sprite.width; ++x) {
        if (sprite.At(x, y) == 0) continue;
        bool kept = x >= std::max(c.clip[0], c.left) && x < c.clip[2] && y >= std::max(c.clip[1], c.top) &&
                    y < c.clip[3];
        EXPECT_TRUE(kept) << x << ", " << y;
        lit += 1;
      }
    EXPECT_GT(lit, 0) << "clip " << c.clip[0] << ", " << c.clip[2];
  }
}

}  // namespace
