// font_engine_test.cpp -- the font engine: face choice, metrics, measuring and crisp drawing of
// code page 932 text, synthetic styles.
#include "gdi/font_engine.h"

#include <gtest/gtest.h>

#include <set>

#include "kernel/cp932.h"

namespace {

// Checks that fonts opened by request have the expected family, metrics, advances and one-bit
// drawing. Text is drawn into an in-memory Picture whose pixels are then counted column by column,
// while single glyphs are judged by counting their set bits. The expected numbers depend on the
// named IPA fonts being the ones fontconfig picks.
constexpr uint32_t kPaper = 0xFFFFFF, kInk = 0x112233;

// The picture owns the pixels and Canvas() only lends a pointer to them, so a canvas must not
// outlive its picture. The last canvas field is the row length in bytes: 64 pixels make 256.
struct Picture {
  Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, kPaper) {}
  font_engine::Canvas Canvas() { return {pixels.data(), width, height, width * 4}; }
  // Counts over the full height, with x1 exclusive. Only an exact kInk match counts, so a blended
  // pixel would be missed. Nothing is range-checked: both columns must lie within 0 and width.
  int InkIn(int x0, int x1) const {
    int n = 0;
    for (int y = 0; y < height; ++y)
      for (int x = x0; x < x1; ++x) n += pixels[static_cast<size_t>(y) * width + x] == kInk;
    return n;
  }
  int width, height;
  std::vector<uint32_t> pixels;
};

int InkOf(const font_engine::Glyph& g) {
  int n = 0;
  for (int y = 0; y < g.rows; ++y)
    for (int x = 0; x < g.width; ++x) n += g.Bit(x, y);
  return n;
}

TEST(FontEngine, MeasuresAndDrawsCp932TextCrisply) {
  auto font = font_engine::OpenFont({"sans-serif:lang=ja", 16});
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Family(), "IPAGothic");
  EXPECT_EQ(font->Height(), font->Ascent() + font->Descent());
  EXPECT_GE(font->Height(), 16);
  // "Aあ漢" in code page 932: half-width Latin, full-width kana and kanji.
  std::u32string text = cp932::ToUtf32("A\x82\xa0\x8a\xbf");
  ASSERT_EQ(text, U"Aあ漢");
  EXPECT_EQ(font->GetGlyph(U'A').advance, 8);
  EXPECT_EQ(font->GetGlyph(U'あ').advance, 16);
  EXPECT_EQ(font->Measure(text), 8 + 16 + 16);

  Picture picture(64, 32);
  // Draw returns the distance advanced (40), not the end column. From x = 4 the cells are 4..12
  // for the Latin letter, 12..28 for the kana and 28..44 for the kanji, which gives the ranges
  // counted below.
  EXPECT_EQ(font->Draw(picture.Canvas(), 4, 2, text, kInk), 40);
  std::set<uint32_t> colours(picture.pixels.begin(), picture.pixels.end());
  EXPECT_EQ(colours, (std::set<uint32_t>{kPaper, kInk}));  // no antialiasing
  EXPECT_GT(picture.InkIn(4, 12), 0);
  EXPECT_GT(picture.InkIn(12, 28), 0);
  EXPECT_GT(picture.InkIn(28, 44), 0);
  EXPECT_EQ(picture.InkIn(0, 4) + picture.InkIn(45, 64), 0);

  // A clip box keeps the kanji out; drawing past the canvas edge is cut, not a fault.
  Picture clipped(64, 32);
  // The right edge is exclusive: 28 is the kanji's first column, so the two cells before it must
  // come out unchanged.
  font_engine::Box box{0, 0, 28, 32};
  font->Draw(clipped.Canvas(), 4, 2, text, kInk, &box);
  EXPECT_EQ(clipped.InkIn(28, 64), 0);
  EXPECT_EQ(clipped.InkIn(4, 28), picture.InkIn(4, 28));
  // From x = 50 the text would run to column 90 of 64, and from -30 it ends at column 10, so the
  // two calls cross all four edges between them.
  font->Draw(clipped.Canvas(), 50, 20, text, kInk);
  font->Draw(clipped.Canvas(), -30, -10, text, kInk);
}

TEST(FontEngine, CellHeightsAndSynthesisedStyles) {
  // The third field makes 20 the height of the whole cell instead of the em, so the em has to come
  // out smaller than 20.
  auto cell = font_engine::OpenFont({"sans-serif:lang=ja", 20, true});
  ASSERT_NE(cell, nullptr);
  EXPECT_NEAR(cell->Height(), 20, 1);
  EXPECT_LT(cell->EmPixels(), 20);

  auto regular = font_engine::OpenFont({"sans-serif:lang=ja", 24});
  auto bold = font_engine::OpenFont({"sans-serif:lang=ja", 24, false, 700});
  auto italic = font_engine::OpenFont({"sans-serif:lang=ja", 24, false, 400, true});
  ASSERT_TRUE(regular && bold && italic);
  EXPECT_EQ(font_engine::OpenFont({"sans-serif:lang=ja", 24}), regular);  // shared
  EXPECT_FALSE(regular->Bold());
  EXPECT_TRUE(bold->Bold());
  EXPECT_TRUE(italic->Italic());
  EXPECT_GT(InkOf(bold->GetGlyph(U'l')), InkOf(regular->GetGlyph(U'l')));
  EXPECT_GT(bold->GetGlyph(U'l').advance, regular->GetGlyph(U'l').advance);
  // Slanted: the top of an upright stroke stands right of its foot.
  const font_engine::Glyph& g = italic->GetGlyph(U'l');
  // Gives the leftmost inked column of a row, or -1 for a row without ink.
  auto firstInk = [&g](int row) {
    for (int x = 0; x < g.width; ++x)
      if (g.Bit(x, row)) return x;
    return -1;
  };
  EXPECT_GT(firstInk(0), firstInk(g.rows - 1));
}

TEST(FontEngine, OddRequests) {
  EXPECT_EQ(font_engine::OpenFont({"sans-serif:lang=ja", 0}), nullptr);
  EXPECT_NE(font_engine::OpenFont({"NoSuchFamilyAnywhere", 12}), nullptr);  // fontconfig's nearest
  auto font = font_engine::OpenFont({"serif:lang=ja", 12});
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Family(), "IPAMincho");
  EXPECT_TRUE(font->Has(U'漢'));
  EXPECT_FALSE(font->Has(U'\U0001F600'));
  EXPECT_GT(font->GetGlyph(U'\U0001F600').advance, 0);  // the missing-glyph box
}

}  // namespace
