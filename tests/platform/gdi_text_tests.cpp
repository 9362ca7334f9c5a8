// gdi_text_tests.cpp -- GDI text: fonts and face names, TextOutA and DrawTextA in every pixel
// format, font enumeration, window and screen DCs, DirectDraw surface DCs. Built as the system's
// code, so the narrow literals here are code page 932.
#include <ddraw.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "gdi/font_engine.h"
#include "testing.h"

namespace {

namespace testing = platform::testing;

// A COLORREF holds red in its low byte, while a 32-bit DIB pixel holds blue there. White and black
// read the same either way, but RGB(0, 0, 255) is the raw pixel 0x0000FF, so other colours can't
// be compared across the two without converting.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// A top-down DIB section in a memory DC, filled with a paper colour.
class Canvas {
 public:
  // bits 16 with `masks`, 24, 32; 8 with `palette`.
  Canvas(int width, int height, int bits, const DWORD* masks = nullptr,
         const std::vector<RGBQUAD>& palette = {})
      : width_(width), height_(height), bits_(bits) {
    // Stands in for BITMAPINFO, whose colour table has one entry. The 256 DWORDs after the header
    // hold either the three channel masks or a palette, an RGBQUAD being four bytes too, so a
    // palette may have at most 256 entries.
    struct {
      BITMAPINFOHEADER header;
      DWORD extra[256];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    // The negative height puts row 0 first in memory, which lets At() multiply y by the stride
    // without flipping it.
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bits);
    // BI_BITFIELDS makes GDI read three DWORD masks right after the header, so `masks` must point
    // to at least three. A 16-bit section without them would be taken as 5-5-5.
    info.header.biCompression = masks ? BI_BITFIELDS : BI_RGB;
    if (masks) std::memcpy(info.extra, masks, 12);
    if (!palette.empty()) {
      // A count of 0 would mean the full 256 colours for an 8-bit bitmap, so the real size is
      // given for short palettes.
      info.header.biClrUsed = static_cast<DWORD>(palette.size());
      std::memcpy(info.extra, palette.data(), palette.size() * sizeof(RGBQUAD));
    }
    // The section's memory belongs to the bitmap: pixels_ is valid until bitmap_ is deleted, and
    // nothing else frees it.
    bitmap_ =
        CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &pixels_, nullptr, 0);
    dc_ = CreateCompatibleDC(nullptr);
    // A new memory DC holds a 1 x 1 monochrome placeholder. Drawing reaches pixels_ once the
    // section is selected, and the placeholder is kept so the destructor can put it back.
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Canvas() {
    // The order matters: a bitmap should not be deleted while a DC still has it selected, so the
    // old one goes back first.
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }
  HDC dc() const { return dc_; }

  // Going through a GDI brush leaves the conversion to the bitmap's own format to GDI, so white
  // becomes 0xFFFF in 5-6-5 and index 3 in the test palette.
  void Fill(COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    RECT all{0, 0, width_, height_};
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  // The raw pixel value.
  uint32_t At(int x, int y) const {
    const int bytes = bits_ / 8;
    // DIB rows are padded to four bytes. Five pixels at 24 bits are 120 bits: (120 + 31) / 32 = 4
    // DWORDs, a stride of 16 bytes for 15 bytes of pixels.
    const size_t stride = ((static_cast<size_t>(width_) * bits_ + 31) / 32) * 4;
    uint32_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(pixels_) + y * stride + x * bytes, bytes);
    return v;
  }
  // Row by row from the top, the same order as Reference() and the presented frames, so whole
  // images compare with ==.
  std::vector<uint32_t> All() const {
    std::vector<uint32_t> out;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) out.push_back(At(x, y));
    return out;
  }
  // Pixels of a value inside [x0, x1) x [y0, y1).
  int Count(uint32_t value, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const {
    if (x1 < 0) x1 = width_;
    if (y1 < 0) y1 = height_;
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(y1, height_); ++y)
      for (int x = std::max(0, x0); x < std::min(x1, width_); ++x) n += At(x, y) == value;
    return n;
  }
  // The smallest box holding every pixel that is not `paper`: left, top, right, bottom (exclusive).
  RECT Ink(uint32_t paper) const {
    // Starts inside out, with left and top at their maximum and right and bottom at 0, so the
    // first ink pixel sets all four sides. A canvas with no ink returns this starting box, whose
    // right is 0.
    RECT r{width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x)
        if (At(x, y) != paper) {
          r.left = std::min<LONG>(r.left, x);
          r.top = std::min<LONG>(r.top, y);
          r.right = std::max<LONG>(r.right, x + 1);
          r.bottom = std::max<LONG>(r.bottom, y + 1);
        }
    return r;
  }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  int width_, height_, bits_;
  void* pixels_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

// A font selected into a DC for the life of the object.
class Selected {
 public:
  // Takes ownership of `font`. Declare it after the Canvas it uses: locals are destroyed in
  // reverse order, so the DC still exists when the old font is put back.
  Selected(HDC dc, HFONT font) : dc_(dc), font_(font), old_(SelectObject(dc, font)) {}
  ~Selected() {
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
};

// The caller owns the returned handle, usually by passing it to Selected. Escapement is in tenths
// of a degree, so 900 is a quarter turn, and a width of 0 leaves the character width to the font.
HFONT Font(const char* face, int height, int weight = FW_NORMAL, int escapement = 0, BYTE underline = 0,
           BYTE strikeout = 0, int width = 0) {
  return CreateFontA(height, width, escapement, 0, weight, 0, underline, strikeout, SHIFTJIS_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, face);
}

// Gives the face the DC really uses, which can differ from the name asked for in the LOGFONT. The
// zeroed buffer yields an empty string if the call writes nothing.
std::string FaceOf(HDC dc) {
  char name[LF_FACESIZE] = {};
  GetTextFaceA(dc, sizeof name, name);
  return name;
}

// The engine's own rendering, white paper and black ink, as 32-bit DIB pixels.
std::vector<uint32_t> Reference(int width, int height, const font_engine::FontSpec& request, int x, int y,
                                std::u32string_view text) {
  // The paper has a zero top byte, as the canvases do after a white fill, since the comparisons
  // cover all 32 bits.
  std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xFFFFFF);
  auto font = font_engine::OpenFont(request);
  // A fatal ASSERT needs a function returning void, so a missing font is recorded here and the
  // blank paper is returned for the caller's comparison.
  EXPECT_NE(font, nullptr);
  if (font) font->Draw(font_engine::Canvas{pixels.data(), width, height, width * 4}, x, y, text, 0x000000);
  return pixels;
}

// --- Fonts -----------------------------------------------------------------------------------

TEST(GdiFonts, FaceNamesFindTheirFaces) {
  struct Case {
    const char* asked;
    const char* found;
  };
  // Names with Ｐ lead to the proportional faces and the others to the fixed-pitch ones. The
  // lower-case half-width "ms pgothic" and the Japanese name IPA明朝 are recognised too, while an
  // unknown name and an empty one both fall back to IPAGothic.
  const Case cases[] = {
      {"標準ゴシック", "IPAGothic"},  {"標準明朝", "IPAMincho"},           {"ＭＳ ゴシック", "IPAGothic"},
      {"ＭＳ 明朝", "IPAMincho"},     {"ＭＳ Ｐゴシック", "IPAPGothic"},   {"ＭＳ Ｐ明朝", "IPAPMincho"},
      {"ms pgothic", "IPAPGothic"},   {"IPAPMincho", "IPAPMincho"},        {"IPA明朝", "IPAMincho"},
      {"DejaVu Sans", "DejaVu Sans"}, {"NoSuchFaceAnywhere", "IPAGothic"}, {"", "IPAGothic"},
  };
  Canvas canvas(8, 8, 32);
  for (const Case& c : cases) {
    // The font is put back and deleted at the end of each pass, so the next case starts again from
    // the DC's default font.
    Selected font(canvas.dc(), Font(c.asked, -16));
    EXPECT_EQ(FaceOf(canvas.dc()), c.found) << c.asked;
  }
}

TEST(GdiFonts, TheDefaultFontIsTheJapaneseSystemFont) {
  Canvas canvas(8, 8, 32);
  TEXTMETRICA tm{};
  ASSERT_TRUE(GetTextMetricsA(canvas.dc(), &tm));
  EXPECT_EQ(tm.tmHeight, 16);
  EXPECT_EQ(tm.tmCharSet, SHIFTJIS_CHARSET);
  EXPECT_EQ(tm.tmAveCharWidth, 8);
  EXPECT_EQ(FaceOf(canvas.dc()), "IPAGothic");
  SIZE size{};
  // The count is in bytes: one for 'A' and two for the kanji. Their advances are 8 and 16.
  ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc(), "A漢", 3, &size));
  EXPECT_EQ(size.cx, 8 + 16);
  EXPECT_EQ(size.cy, 16);
  LOGFONTA lf{};
  // The stock object keeps the name it was requested under, while the DC that uses it by default
  // reports the face that name resolved to, IPAGothic above.
  ASSERT_EQ(GetObjectA(GetStockObject(SYSTEM_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_STREQ(lf.lfFaceName, "System");
  ASSERT_EQ(GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_STREQ(lf.lfFaceName, "ＭＳ Ｐゴシック");
  EXPECT_EQ(lf.lfHeight, -12);
}

TEST(GdiFonts, LogFontsComeBackAsGivenAndSizeAsAsked) {
  HFONT font = CreateFontA(-20, 0, 900, 0, FW_BOLD, TRUE, TRUE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, "ＭＳ Ｐゴシック");
  LOGFONTA lf{};
  ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_EQ(lf.lfHeight, -20);
  EXPECT_EQ(lf.lfEscapement, 900);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfCharSet, SHIFTJIS_CHARSET);
  EXPECT_STREQ(lf.lfFaceName, "ＭＳ Ｐゴシック");
  // With no buffer the call returns the size it would need.
  EXPECT_EQ(GetObjectA(font, 0, nullptr), static_cast<int>(sizeof lf));
  EXPECT_TRUE(DeleteObject(font));
  // The handle is dead after DeleteObject, so the query copies nothing and returns 0.
  EXPECT_EQ(GetObjectA(font, sizeof lf, &lf), 0);

  // A face name longer than the field is cut before a character that would not fit whole: 15
  // double-byte characters and an 'a' fill 31 bytes, the next kanji is left out.
  font = Font("aあいうえおかきくけこさしすせそた", 12);
  ASSERT_EQ(GetObjectA(font, sizeof lf, &lf), static_cast<int>(sizeof lf));
  EXPECT_STREQ(lf.lfFaceName, "aあいうえおかきくけこさしすせそ");
  DeleteObject(font);
  EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);

  Canvas canvas(8, 8, 32);
  // Negative heights are the character height, positive ones the cell, 0 the default cell of 16.
  struct Size {
    int height, weight, width;
    // `cell` is tmHeight, and `character` is what is left of it without the internal leading.
    int cell, character, average, reportedWeight;
  };
  // Height -20 gives characters of exactly 20 in a cell of 22, while +20 gives a cell of 21 around
  // characters of 19. Bold widens the average from 10 to 11. In the last row the requested width 5
  // replaces the natural 10, and weight 0, meaning no preference, is reported as FW_NORMAL.
  const Size sizes[] = {
      {-20, FW_NORMAL, 0, 22, 20, 10, FW_NORMAL}, {20, FW_NORMAL, 0, 21, 19, 10, FW_NORMAL},
      {0, FW_NORMAL, 0, 16, 15, 8, FW_NORMAL},    {-20, FW_BOLD, 0, 22, 20, 11, FW_BOLD},
      {-20, 0, 5, 22, 20, 5, FW_NORMAL},
  };
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.height);
    Selected selected(canvas.dc(), Font("標準ゴシック", s.height, s.weight, 0, 0, 0, s.width));
    TEXTMETRICA tm{};
    ASSERT_TRUE(GetTextMetricsA(canvas.dc(), &tm));
    EXPECT_EQ(tm.tmHeight, s.cell);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, s.character);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    EXPECT_EQ(tm.tmAveCharWidth, s.average);
    EXPECT_EQ(tm.tmWeight, s.reportedWeight);
  }
}

// What Collect() keeps of one callback. The name is copied into a string, so it does not depend on
// the enumerator's LOGFONTA after the callback returns.
struct Listed {
  std::string name;
  BYTE charSet;
  DWORD type;
  LONG weight;
};

// `param` must point to a vector of Listed. The nonzero return asks for the next font, and the
// enumeration hands back the last callback's value, which is why a complete run is expected to
// give 1.
int CALLBACK Collect(const LOGFONTA* lf, const TEXTMETRICA* tm, DWORD type, LPARAM param) {
  auto* out = reinterpret_cast<std::vector<Listed>*>(param);
  EXPECT_EQ(lf->lfCharSet, tm->tmCharSet);
  EXPECT_GT(tm->tmHeight, 0);
  out->push_back({lf->lfFaceName, lf->lfCharSet, type, lf->lfWeight});
  return 1;
}

// Returns 1 on the first two calls and 0 on the third, which ends the enumeration. `param` must
// point to an int counter, as it is dereferenced without a check.
int CALLBACK StopAtThree(const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM param) {
  int* calls = reinterpret_cast<int*>(param);
  return ++*calls < 3 ? 1 : 0;
}

TEST(GdiFonts, EnumFontsListsEachFamilyOnceAndStopsWhenTold) {
  Canvas canvas(8, 8, 32);
  std::vector<Listed> all;
  EXPECT_EQ(EnumFontsA(canvas.dc(), nullptr, Collect, reinterpret_cast<LPARAM>(&all)), 1);
  // The four IPA faces and DejaVu Sans looked up below already make five.
  ASSERT_GT(all.size(), 4u);
  std::set<std::string> names;
  for (const Listed& f : all) {
    // insert() reports false in `second` when the name is already there, so a family listed twice
    // fails here.
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
    // Strictly less, because the terminator needs a byte of the field as well.
    EXPECT_LT(f.name.size(), static_cast<size_t>(LF_FACESIZE));
  }
  auto find = [&all](const std::string& name) {
    return std::find_if(all.begin(), all.end(), [&name](const Listed& f) { return f.name == name; });
  };
  for (const char* ipa : {"IPAGothic", "IPAPGothic", "IPAMincho", "IPAPMincho"}) {
    auto f = find(ipa);
    ASSERT_NE(f, all.end()) << ipa;
    EXPECT_EQ(f->charSet, SHIFTJIS_CHARSET) << ipa;
    EXPECT_EQ(f->type, static_cast<DWORD>(TRUETYPE_FONTTYPE)) << ipa;
    EXPECT_EQ(f->weight, FW_NORMAL) << ipa;
  }
  auto latin = find("DejaVu Sans");
  ASSERT_NE(latin, all.end());
  EXPECT_EQ(latin->charSet, ANSI_CHARSET);

  std::vector<Listed> families;
  EnumFontFamiliesA(canvas.dc(), nullptr, Collect, reinterpret_cast<LPARAM>(&families));
  EXPECT_EQ(families.size(), all.size());

  // A named family lists its styles; one that does not exist lists nothing.
  std::vector<Listed> styles;
  EnumFontsA(canvas.dc(), "DejaVu Sans", Collect, reinterpret_cast<LPARAM>(&styles));
  EXPECT_TRUE(std::any_of(styles.begin(), styles.end(), [](const Listed& f) { return f.weight == FW_BOLD; }));
  std::vector<Listed> none;
  // Collect() never runs here, and an enumeration that finds nothing still returns 1.
  EXPECT_EQ(EnumFontsA(canvas.dc(), "NoSuchFaceAnywhere", Collect, reinterpret_cast<LPARAM>(&none)), 1);
  EXPECT_TRUE(none.empty());

  int calls = 0;
  // The 0 is StopAtThree()'s own last return value passed on.
  EXPECT_EQ(EnumFontsA(canvas.dc(), nullptr, StopAtThree, reinterpret_cast<LPARAM>(&calls)), 0);
  EXPECT_EQ(calls, 3);
  // The bad DC has to be refused before any callback, since the parameter is null and
  // StopAtThree() would write through it.
  EXPECT_EQ(EnumFontsA(reinterpret_cast<HDC>(0x1234), nullptr, StopAtThree, 0), 0);
}

// --- TextOutA --------------------------------------------------------------------------------

TEST(GdiText, Cp932TextDrawsTheEnginesGlyphs) {
  // Half-width Latin and katakana (single bytes), full-width kana and kanji (lead and trail).
  const char text[] = "Aｶﾅあ漢字1";
  // The same seven characters in UTF-32, which the engine takes directly. Matching pixels
  // therefore also prove the code page 932 decoding.
  const std::u32string expected = U"Aｶﾅあ漢字1";
  Canvas canvas(160, 32, 32);
  canvas.Fill(kWhite);
  Selected font(canvas.dc(), Font("標準ゴシック", -16));
  SetBkMode(canvas.dc(), TRANSPARENT);
  SetTextColor(canvas.dc(), kBlack);
  ASSERT_TRUE(TextOutA(canvas.dc(), 5, 7, text, static_cast<int>(std::strlen(text))));
  // The pattern and size that 標準ゴシック at height -16 must resolve to. A different mapping would show
  // up as different pixels.
  const font_engine::FontSpec request{"sans-serif:lang=ja", 16};
  EXPECT_EQ(canvas.All(), Reference(160, 32, request, 5, 7, expected));

  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc(), text, static_cast<int>(std::strlen(text)), &size));
  auto engine = font_engine::OpenFont(request);
  EXPECT_EQ(size.cx, engine->Measure(expected));
  // Four half-width characters (A, ｶ, ﾅ, 1) at 8 and three full-width ones at 16 make 80 pixels
  // from 10 bytes.
  EXPECT_EQ(size.cx, 8 * 4 + 16 * 3);
  EXPECT_EQ(size.cy, engine->Height());
  // A lead byte cut off at the end of the count is not drawn.
  ASSERT_TRUE(GetTextExtentPoint32A(canvas.dc(), text, 6, &size));
  // Six bytes are A, ｶ, ﾅ, both bytes of あ and the lead byte of 漢. That lead byte adds no width,
  // so the result is 24 + 16 = 40.
  EXPECT_EQ(size.cx, 8 * 3 + 16);

  // TextOutA takes no -1 for "up to the terminator", unlike DrawTextA. An empty string succeeds
  // even with a null pointer.
  EXPECT_FALSE(TextOutA(canvas.dc(), 0, 0, text, -1));
  EXPECT_TRUE(TextOutA(canvas.dc(), 0, 0, nullptr, 0));
  EXPECT_FALSE(TextOutA(reinterpret_cast<HDC>(0x1234), 0, 0, "a", 1));
}

TEST(GdiText, ColoursAreExactInEveryFormatAndOpaqueFillsTheBox) {
  const DWORD k565[3] = {0xF800, 0x07E0, 0x001F};
  const DWORD k555[3] = {0x7C00, 0x03E0, 0x001F};
  // RGBQUAD stores blue first, so {0, 128, 255} is the text colour RGB(255, 128, 0) at index 1 and
  // {128, 0, 0} the background RGB(0, 0, 128) at index 2.
  const std::vector<RGBQUAD> palette = {{0, 0, 0, 0}, {0, 128, 255, 0}, {128, 0, 0, 0}, {255, 255, 255, 0}};
  struct Format {
    const char* name;
    int bits;
    const DWORD* masks;
    std::vector<RGBQUAD> palette;
    uint32_t paper, text, background;  // raw pixels of white, RGB(255,128,0) and RGB(0,0,128)
  };
  // For RGB(255, 128, 0) in 5-6-5, red is 31 << 11 = 0xF800 and green 128 >> 2 = 32, shifted by 5
  // to 0x0400: together 0xFC00. In 5-5-5, red is 0x7C00 and green 16 << 5 = 0x0200, giving 0x7E00.
  const Format formats[] = {
      {"R5G6B5", 16, k565, {}, 0xFFFF, 0xFC00, 0x0010},
      {"X1R5G5B5", 16, k555, {}, 0x7FFF, 0x7E00, 0x0010},
      {"R8G8B8", 24, nullptr, {}, 0xFFFFFF, 0xFF8000, 0x000080},
      {"X8R8G8B8", 32, nullptr, {}, 0xFFFFFF, 0xFF8000, 0x000080},
      {"8-bit palette", 8, nullptr, palette, 3, 1, 2},
  };
  for (const Format& f : formats) {
    for (int mode : {OPAQUE, TRANSPARENT}) {
      SCOPED_TRACE(std::string(f.name) + (mode == OPAQUE ? " opaque" : " transparent"));
      // A fresh canvas for each mode, since the counts below cover the whole image and must not
      // include an earlier pass.
      Canvas canvas(120, 40, f.bits, f.masks, f.palette);
      canvas.Fill(kWhite);
      Selected font(canvas.dc(), Font("標準ゴシック", -16));
      SetTextColor(canvas.dc(), RGB(255, 128, 0));
      SetBkColor(canvas.dc(), RGB(0, 0, 128));
      SetBkMode(canvas.dc(), mode);
      ASSERT_TRUE(TextOutA(canvas.dc(), 10, 8, "Wあ", 3));
      SIZE size{};
      GetTextExtentPoint32A(canvas.dc(), "Wあ", 3, &size);
      const int inText = canvas.Count(f.text);
      const int box = size.cx * size.cy;
      // Guards the sums below, which a drawing without any glyph pixels could also satisfy.
      EXPECT_GT(inText, 20);
      if (mode == OPAQUE) {
        // The box is advance x cell height at the text's position, in the background colour.
        EXPECT_EQ(canvas.Count(f.text, 10, 8, 10 + size.cx, 8 + size.cy) +
                      canvas.Count(f.background, 10, 8, 10 + size.cx, 8 + size.cy),
                  box);
        // Text and background together fill the box, so no pixel in it has a blended colour, and
        // the rest of the canvas must still be paper.
        EXPECT_EQ(canvas.Count(f.paper), 120 * 40 - box);
      } else {
        EXPECT_EQ(canvas.Count(f.background), 0);
        // With no box filled, each pixel is either the exact text colour or untouched paper. A
        // smoothed glyph edge would break the sum.
        EXPECT_EQ(canvas.Count(f.paper), 120 * 40 - inText);
      }
    }
  }
}

TEST(GdiText, UnderlineStrikeoutAndTurnedText) {
  Canvas plain(120, 40, 32), underlined(120, 40, 32), struck(120, 40, 32);
  const uint32_t ink = 0x000000, paper = 0xFFFFFF;
  for (Canvas* c : {&plain, &underlined, &struck}) {
    c->Fill(kWhite);
    SetBkMode(c->dc(), TRANSPARENT);
  }
  {
    Selected a(plain.dc(), Font("標準ゴシック", -16));
    Selected b(underlined.dc(), Font("標準ゴシック", -16, FW_NORMAL, 0, TRUE));
    Selected c(struck.dc(), Font("標準ゴシック", -16, FW_NORMAL, 0, FALSE, TRUE));
    for (Canvas* canvas : {&plain, &underlined, &struck}) TextOutA(canvas->dc(), 4, 4, "ab", 2);
  }
  // Each line adds full rows across both characters: the underline below the baseline, the
  // strikeout above it.
  TEXTMETRICA tm{};
  GetTextMetricsA(plain.dc(), &tm);
  const int baseline = 4 + tm.tmAscent;
  // Counts rows that are ink across all 16 pixels of the two characters. A full row on the wrong
  // side of the baseline costs 100, which pushes the result below zero and fails the checks, so
  // the sum tests both presence and side.
  auto fullRows = [&](const Canvas& c, bool below) {
    int rows = 0;
    for (int y = 0; y < 40; ++y)
      if (c.Count(ink, 4, y, 4 + 16, y + 1) == 16) rows += (y >= baseline) == below ? 1 : -100;
    return rows;
  };
  EXPECT_EQ(fullRows(plain, true), 0);
  EXPECT_GE(fullRows(underlined, true), 1);
  EXPECT_GE(fullRows(struck, false), 1);

  // Turned by 90 degrees the text runs upwards from the given point, its cell to the right.
  Canvas turned(60, 120, 32);
  turned.Fill(kWhite);
  SetBkMode(turned.dc(), TRANSPARENT);
  Selected t(turned.dc(), Font("標準ゴシック", -16, FW_NORMAL, 900));
  ASSERT_TRUE(TextOutA(turned.dc(), 20, 100, "ABCD", 4));
  // Four characters of 8 pixels reach up 32 rows from y = 100, so the ink may start no higher than
  // row 67 with the one pixel of slack allowed below.
  const RECT r = turned.Ink(paper);
  EXPECT_GE(r.left, 20);
  EXPECT_LE(r.right, 20 + 17);
  EXPECT_LE(r.bottom, 100 + 1);
  EXPECT_GE(r.top, 100 - 4 * 8 - 1);
  EXPECT_GT(r.bottom - r.top, r.right - r.left);
  font_engine::FontSpec request{"sans-serif:lang=ja", 16};
  // The engine's field uses the same tenths of a degree as the GDI escapement.
  request.escapement = 900;
  EXPECT_EQ(turned.All(), Reference(60, 120, request, 20, 100, U"ABCD"));
}

// --- DrawTextA -------------------------------------------------------------------------------

TEST(GdiText, DrawTextLinesAndHeights) {
  // The 8 x 8 bitmap is enough because this test checks returned heights and rectangles. The
  // rectangles start at (10, 20), outside it, so the drawing calls leave no pixels but must still
  // report full heights.
  Canvas canvas(8, 8, 32);
  Selected font(canvas.dc(), Font("標準ゴシック", -16));
  TEXTMETRICA tm{};
  GetTextMetricsA(canvas.dc(), &tm);
  const int h = tm.tmHeight;
  struct Case {
    const char* text;
    UINT format;
    int width;
    int lines;
    int calcWidth;  // the adjusted rectangle's width
  };
  // Characters are 8 wide. "one two" is 56 pixels, too wide for 50 but not for 60, hence three
  // lines and then two. An edit control cuts the long word at 30 / 8 = 3 characters: abc, def,
  // ghi, j. The tab moves to a stop at eight average widths, and 'x' adds its own 8.
  const Case cases[] = {
      {"one two three", DT_WORDBREAK, 50, 3, 5 * 8},                // "three" is the widest line
      {"one two three", DT_WORDBREAK, 60, 2, 7 * 8},                // "one two" fits
      {"one two three", 0, 60, 1, 13 * 8},                          // no breaking: one long line
      {"a\r\nbb\nccc\rd", 0, 200, 4, 3 * 8},                        // every kind of line end
      {"a\r\nbb", DT_SINGLELINE, 200, 1, -1},                       // line ends are characters
      {"abcdefghij", DT_WORDBREAK, 30, 1, 10 * 8},                  // a word too long runs past the edge
      {"abcdefghij", DT_WORDBREAK | DT_EDITCONTROL, 30, 4, 3 * 8},  // or is cut in an edit control
      {"a\n\nb", 0, 200, 3, 8},                                     // an empty line counts
      {"", DT_WORDBREAK, 200, 0, 0},
      {"\tx", DT_EXPANDTABS, 200, 1, 8 * tm.tmAveCharWidth + 8},
      {"&Save &&", 0, 200, 1, 6 * 8},  // prefixes take no room
      {"&Save", DT_NOPREFIX, 200, 1, 5 * 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A height of 5 is less than one line, so DT_CALCRECT must replace the bottom, and plain
    // drawing must return the text's height, not the rectangle's.
    RECT r{10, 20, 10 + c.width, 25};
    EXPECT_EQ(DrawTextA(canvas.dc(), c.text, -1, &r, c.format | DT_CALCRECT), c.lines * h);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.bottom, 20 + c.lines * h);
    EXPECT_EQ(r.left, 10);
    // A calcWidth of -1 skips the check: the case with line ends drawn as characters makes no
    // claim about their width.
    if (c.calcWidth >= 0) {
      EXPECT_EQ(r.right - r.left, c.calcWidth);
    }
    // Drawing gives the same height and leaves the rectangle alone.
    RECT d{10, 20, 10 + c.width, 25};
    EXPECT_EQ(DrawTextA(canvas.dc(), c.text, -1, &d, c.format), c.lines * h);
    EXPECT_EQ(d.bottom, 25);
  }
  RECT r{0, 0, 100, 100};
  // The count limits the text to "ab", two advances of 8.
  EXPECT_EQ(DrawTextA(canvas.dc(), "abc", 2, &r, DT_CALCRECT), h);
  EXPECT_EQ(r.right, 16);
  // Without a rectangle there is nothing to lay out in, and the call returns 0.
  EXPECT_EQ(DrawTextA(canvas.dc(), "abc", -1, nullptr, 0), 0);
}

TEST(GdiText, JapaneseBreaksBetweenCharactersNeverInsideOne) {
  // Ten full-width characters of 16 pixels in a 56-pixel rectangle: three to a line.
  const char text[] = "あいうえおカキク漢字";
  const std::u32string lines[] = {U"あいう", U"えおカ", U"キク漢", U"字"};
  Canvas canvas(100, 100, 32);
  canvas.Fill(kWhite);
  Selected font(canvas.dc(), Font("標準ゴシック", -16));
  SetBkMode(canvas.dc(), TRANSPARENT);
  RECT r{4, 2, 60, 100};
  TEXTMETRICA tm{};
  GetTextMetricsA(canvas.dc(), &tm);
  // DT_CALCRECT rewrites its rectangle, so it works on a copy and `r` keeps the 56-pixel width for
  // the real drawing.
  RECT calc = r;
  EXPECT_EQ(DrawTextA(canvas.dc(), text, -1, &calc, DT_WORDBREAK | DT_CALCRECT), 4 * tm.tmHeight);
  // The width shrinks to the widest line, three characters of 16, not the 56 offered.
  EXPECT_EQ(calc.right - calc.left, 48);
  EXPECT_EQ(DrawTextA(canvas.dc(), text, -1, &r, DT_WORDBREAK | DT_NOPREFIX), 4 * tm.tmHeight);

  auto engine = font_engine::OpenFont({"sans-serif:lang=ja", 16});
  std::vector<uint32_t> expected(100 * 100, 0xFFFFFF);
  // Each line starts at the rectangle's left edge, x = 4, one cell height below the last from y =
  // 2. The 400 is the stride in bytes, 100 pixels of four.
  for (int i = 0; i < 4; ++i)
    engine->Draw(font_engine::Canvas{expected.data(), 100, 100, 400}, 4, 2 + i * tm.tmHeight, lines[i], 0);
  EXPECT_EQ(canvas.All(), expected);

  // Latin words keep together; a kanji may follow a word on the same line or start the next.
  RECT mixed{0, 0, 8 * 6, 100};  // "abc", "def漢", "字"
  EXPECT_EQ(DrawTextA(canvas.dc(), "abc def漢字", -1, &mixed, DT_WORDBREAK | DT_CALCRECT), 3 * tm.tmHeight);
}

TEST(GdiText, DrawTextAlignsInItsRectangle) {
  struct Case {
    UINT format;
    int x;  // where the text starts, for "Ab" (16 pixels) in (10, 10, 110, 60)
    int y;
    int result;
  };
  // Serves just to measure the cell height, because the expected positions in the table depend on
  // it.
  Canvas probe(8, 8, 32);
  Selected probeFont(probe.dc(), Font("標準ゴシック", -16));
  TEXTMETRICA tm{};
  GetTextMetricsA(probe.dc(), &tm);
  const int h = tm.tmHeight;
  // The centred x is (10 + 110 - 16) / 2 = 52 and the right-aligned one 94. For the vertically
  // placed single lines the result is the distance from the rectangle's top to the text's bottom,
  // so DT_BOTTOM gives 60 - 10 = 50 whatever the cell height.
  const Case cases[] = {
      {DT_LEFT | DT_TOP | DT_SINGLELINE, 10, 10, h},
      {DT_CENTER | DT_SINGLELINE, (10 + 110 - 16) / 2, 10, h},
      {DT_RIGHT | DT_SINGLELINE, 110 - 16, 10, h},
      {DT_LEFT | DT_VCENTER | DT_SINGLELINE, 10, (10 + 60 - h) / 2, (10 + 60 - h) / 2 + h - 10},
      {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, 110 - 16, 60 - h, 60 - 10},
      {DT_CENTER | DT_VCENTER, (10 + 110 - 16) / 2, 10, h},  // vertical placement needs DT_SINGLELINE
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Canvas drawn(120, 70, 32), placed(120, 70, 32);
    for (Canvas* canvas : {&drawn, &placed}) {
      canvas->Fill(kWhite);
      // No Selected here: the font stays in the DC until the end of the pass, where selecting the
      // stock font hands it back to be deleted.
      SelectObject(canvas->dc(), Font("標準ゴシック", -16));
    }
    // A new DC draws in OPAQUE mode, so the text brings a blue box with it. Comparing the boxes
    // also catches a shift that the glyphs alone might not show clearly.
    SetBkColor(drawn.dc(), RGB(0, 0, 255));
    SetBkColor(placed.dc(), RGB(0, 0, 255));
    RECT r{10, 10, 110, 60};
    EXPECT_EQ(DrawTextA(drawn.dc(), "Ab", -1, &r, c.format), c.result);
    TextOutA(placed.dc(), c.x, c.y, "Ab", 2);
    EXPECT_EQ(drawn.All(), placed.All());
    for (Canvas* canvas : {&drawn, &placed})
      DeleteObject(SelectObject(canvas->dc(), GetStockObject(SYSTEM_FONT)));
  }
}

TEST(GdiText, DrawTextClipsAndUnderlinesThePrefixedCharacter) {
  Canvas canvas(100, 40, 32);
  const uint32_t paper = 0xFFFFFF;
  Selected font(canvas.dc(), Font("標準ゴシック", -16));
  SetBkMode(canvas.dc(), TRANSPARENT);
  TEXTMETRICA tm{};
  GetTextMetricsA(canvas.dc(), &tm);

  // Clipped to the rectangle unless DT_NOCLIP.
  canvas.Fill(kWhite);
  // Six characters of 8 make 48 pixels, well past the right edge at 20. The second call draws over
  // the first without a refill, which is fine since the ink can only grow.
  RECT r{0, 0, 20, 40};
  DrawTextA(canvas.dc(), "WWWWWW", -1, &r, DT_SINGLELINE);
  EXPECT_LE(canvas.Ink(paper).right, 20);
  DrawTextA(canvas.dc(), "WWWWWW", -1, &r, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(canvas.Ink(paper).right, 40);

  // "&ab": 'a' gets a line under it the width of its advance, 'b' none.
  canvas.Fill(kWhite);
  RECT p{0, 0, 100, 40};
  DrawTextA(canvas.dc(), "&ab", -1, &p, 0);
  int rowA = -1;
  // The text starts at y = 0, so the rows from the ascent to the cell height lie below the
  // baseline. A row inked across all 8 pixels of 'a' is the line. With none found, rowA stays -1
  // and the assertion stops the test.
  for (int y = tm.tmAscent; y < tm.tmHeight; ++y)
    if (canvas.Count(0, 0, y, 8, y + 1) == 8) rowA = y;
  ASSERT_GE(rowA, tm.tmAscent);
  EXPECT_LT(canvas.Count(0, 8, rowA, 16, rowA + 1), 8);
  // "&&" shows one '&'.
  Canvas one(40, 20, 32), two(40, 20, 32);
  for (Canvas* c : {&one, &two}) {
    c->Fill(kWhite);
    SetBkMode(c->dc(), TRANSPARENT);
  }
  RECT q{0, 0, 40, 20};
  DrawTextA(one.dc(), "&&", -1, &q, 0);
  TextOutA(two.dc(), 0, 0, "&", 1);
  EXPECT_EQ(one.All(), two.All());
}

// --- Window and screen DCs -------------------------------------------------------------------

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Written by PaintingProc() because a window procedure has no other way to report to its test.
// Nothing resets the count, so the check for exactly one paint has to come before any later
// painting.
BOOL painted_erase = FALSE;
int painted = 0;

// Paints a white square at (1, 1) on top of whatever the erase left.
LRESULT CALLBACK PaintingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_PAINT) return DefWindowProcA(hwnd, msg, wParam, lParam);
  PAINTSTRUCT ps;
  // BeginPaint validates the update region and, when an erase is pending, sends WM_ERASEBKGND
  // first. fErase stays TRUE if that message did not erase, which is the value the test reads.
  HDC dc = BeginPaint(hwnd, &ps);
  painted_erase = ps.fErase;
  ++painted;
  // Right and bottom are exclusive, so the square covers 1 to 4 in both directions and leaves
  // pixel (0, 0) to the erase.
  RECT square{1, 1, 5, 5};
  FillRect(dc, &square, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EndPaint(hwnd, &ps);
  return 0;
}

// The registration result is ignored, so each caller needs a class name of its own: a repeated
// name would keep the first class's procedure and brush. The default popup style has no frame, so
// the client area is the full 200 x 100. A brush passed in belongs to the class once registered.
HWND MakeWindow(const char* cls, WNDPROC proc, HBRUSH background, DWORD style = WS_POPUP | WS_VISIBLE) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = cls;
  wc.hbrBackground = background;
  RegisterClassA(&wc);
  return CreateWindowExA(0, cls, "", style, 10, 10, 200, 100, nullptr, nullptr, nullptr, nullptr);
}

TEST(WindowDC, DrawingShowsWhenTheDCIsReleased) {
  HWND hwnd = MakeWindow("TextWindow", PlainProc, nullptr);
  ASSERT_NE(hwnd, nullptr);
  HDC dc = GetDC(hwnd);
  ASSERT_NE(dc, nullptr);
  RECT all{0, 0, 200, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SetTextColor(dc, RGB(0, 255, 0));
  SetBkMode(dc, TRANSPARENT);
  // Four bytes for two kanji.
  ASSERT_TRUE(TextOutA(dc, 3, 4, "漢字", 4));
  EXPECT_EQ(GetPixel(dc, 199, 99), kBlack);
  testing::PresentedFrame frame;
  EXPECT_FALSE(testing::ShownImage(hwnd, &frame));  // nothing shown before the release
  EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
  ASSERT_TRUE(testing::ShownImage(hwnd, &frame));
  ASSERT_EQ(frame.width, 200);
  ASSERT_EQ(frame.height, 100);
  EXPECT_EQ(frame.dest.right - frame.dest.left, 200);

  // The same text in a memory DC gives the same pixels.
  Canvas canvas(200, 100, 32);
  canvas.Fill(kBlack);
  SetTextColor(canvas.dc(), RGB(0, 255, 0));
  SetBkMode(canvas.dc(), TRANSPARENT);
  TextOutA(canvas.dc(), 3, 4, "漢字", 4);
  std::vector<uint32_t> shown;
  // The comparison drops the top byte, which carries no colour. Pure green has the same value in
  // COLORREF and pixel order.
  for (uint32_t p : frame.pixels) shown.push_back(p & 0xFFFFFF);
  EXPECT_EQ(shown, canvas.All());

  EXPECT_EQ(ReleaseDC(hwnd, dc), 0);           // already released
  EXPECT_EQ(ReleaseDC(hwnd, canvas.dc()), 0);  // not a window's DC
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x7777)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));

  // A DC that outlives its window draws nothing but can still be released.
  dc = GetDC(hwnd);
  DestroyWindow(hwnd);
  EXPECT_FALSE(TextOutA(dc, 0, 0, "a", 1));
  EXPECT_EQ(ReleaseDC(hwnd, dc), 1);
}

TEST(WindowDC, PaintingErasesWithTheClassBrush) {
  HWND hwnd = MakeWindow("BrushWindow", PaintingProc, CreateSolidBrush(RGB(0, 0, 255)));
  ASSERT_NE(hwnd, nullptr);
  // TRUE asks for an erase with the next paint. UpdateWindow then sends WM_PAINT directly, so the
  // test needs no message loop.
  InvalidateRect(hwnd, nullptr, TRUE);
  UpdateWindow(hwnd);
  ASSERT_EQ(painted, 1);
  EXPECT_FALSE(painted_erase);  // the class brush erased it
  testing::PresentedFrame frame;
  ASSERT_TRUE(testing::ShownImage(hwnd, &frame));
  EXPECT_EQ(frame.pixels[0] & 0xFFFFFF, 0x0000FFu);
  // Index 2 * 200 + 2 is the pixel at (2, 2), inside the white square. The first and last pixels
  // lie outside it and show the brush's blue.
  EXPECT_EQ(frame.pixels[2 * 200 + 2] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(frame.pixels.back() & 0xFFFFFF, 0x0000FFu);

  // Without a class brush nothing erases, and the window procedure is told so.
  HWND bare = MakeWindow("BareWindow", PaintingProc, nullptr);
  InvalidateRect(bare, nullptr, TRUE);
  UpdateWindow(bare);
  EXPECT_TRUE(painted_erase);
  // Without the erase flag no WM_ERASEBKGND is sent and fErase is FALSE.
  InvalidateRect(bare, nullptr, FALSE);
  UpdateWindow(bare);
  EXPECT_FALSE(painted_erase);
}

TEST(WindowDC, WindowDCIncludesTheFrame) {
  HWND hwnd = MakeWindow("FramedWindow", PlainProc, nullptr, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_NE(hwnd, nullptr);
  RECT window, client;
  GetWindowRect(hwnd, &window);
  GetClientRect(hwnd, &client);
  // The client corner in screen coordinates. Subtracting the window's corner gives its position
  // inside the window DC, whose (0, 0) is the corner of the frame.
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  HDC whole = GetWindowDC(hwnd);
  ASSERT_NE(whole, nullptr);
  SetPixel(whole, origin.x - window.left, origin.y - window.top, RGB(10, 20, 30));
  SetPixel(whole, 0, 0, RGB(200, 0, 0));
  HDC inside = GetDC(hwnd);
  // Read before either DC is released, so both must work on the same pixels, offset by the frame.
  EXPECT_EQ(GetPixel(inside, 0, 0), RGB(10, 20, 30));
  ReleaseDC(hwnd, inside);
  ReleaseDC(hwnd, whole);
  testing::PresentedFrame frame;
  ASSERT_TRUE(testing::ShownImage(hwnd, &frame));
  EXPECT_EQ(frame.width, client.right);
  // RGB(10, 20, 30) in pixel order is 0x0A141E. Finding it first shows that the presented image
  // begins at the client corner.
  EXPECT_EQ(frame.pixels[0] & 0xFFFFFF, 0x0A141Eu);  // the frame itself is not shown
}

TEST(WindowDC, DepthIsTheDesktopsOrTheEmulatedModes) {
  HWND hwnd = MakeWindow("DepthWindow", PlainProc, nullptr);
  ASSERT_NE(hwnd, nullptr);
  struct Case {
    int depth;
    int bitmapBits;  // what a compatible bitmap gets
  };
  // An 8-bit screen is reported as 8, but its compatible bitmaps are 32-bit. The other depths pass
  // straight through.
  for (const Case& c : {Case{16, 16}, Case{24, 24}, Case{32, 32}, Case{8, 32}}) {
    SCOPED_TRACE(c.depth);
    testing::SetScreenDepth(c.depth);
    // A null window stands for the whole screen. The cast is needed because both elements of the
    // list must have the same type.
    for (HWND target : {hwnd, static_cast<HWND>(nullptr)}) {
      HDC dc = GetDC(target);
      ASSERT_NE(dc, nullptr);
      EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), c.depth);
      HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
      BITMAP bm{};
      GetObjectA(bitmap, sizeof bm, &bm);
      EXPECT_EQ(bm.bmBitsPixel, c.bitmapBits);
      DeleteObject(bitmap);
      EXPECT_EQ(ReleaseDC(target, dc), 1);
    }
  }
  // The depth is shared state. It must be 32 again here, because the check after
  // RestoreDisplayMode expects the desktop's 32 bits.
  testing::SetScreenDepth(32);

  IDirectDraw7* dd = nullptr;
  ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
  // Changing the display mode needs exclusive full-screen access, which in turn needs a window.
  ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 16);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), 640);
  EXPECT_TRUE(TextOutA(screen, 0, 0, "screen", 6));  // drawn, though nothing shows it
  ReleaseDC(nullptr, screen);
  ASSERT_EQ(dd->RestoreDisplayMode(), DD_OK);
  screen = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  ReleaseDC(nullptr, screen);
  dd->Release();
}

// --- DirectDraw surface DCs ------------------------------------------------------------------

TEST(SurfaceDC, TextChangesTheSurfacesPixels) {
  struct Format {
    const char* name;
    DWORD bits, r, g, b;
    uint32_t white;
  };
  const Format formats[] = {
      {"R5G6B5", 16, 0xF800, 0x07E0, 0x001F, 0xFFFF},
      {"X8R8G8B8", 32, 0xFF0000, 0xFF00, 0xFF, 0xFFFFFF},
      {"R8G8B8", 24, 0xFF0000, 0xFF00, 0xFF, 0xFFFFFF},
  };
  IDirectDraw7* dd = nullptr;
  ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
  ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  // The same text in a memory DC: how many pixels it sets.
  Canvas canvas(64, 24, 32);
  // White text on black makes the count simple: in each surface format a pixel should be either 0
  // or that format's white.
  canvas.Fill(kBlack);
  SetTextColor(canvas.dc(), kWhite);
  SetBkMode(canvas.dc(), TRANSPARENT);
  TextOutA(canvas.dc(), 2, 2, "Text漢", 6);
  const int expected = canvas.Count(0xFFFFFF);
  ASSERT_GT(expected, 30);
  for (const Format& f : formats) {
    SCOPED_TRACE(f.name);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    // The flags tell CreateSurface which fields to read. Without DDSD_PIXELFORMAT the surface
    // would take the display's format and not the one under test.
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = 64;
    desc.dwHeight = 24;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
    desc.ddpfPixelFormat.dwRGBBitCount = f.bits;
    desc.ddpfPixelFormat.dwRBitMask = f.r;
    desc.ddpfPixelFormat.dwGBitMask = f.g;
    desc.ddpfPixelFormat.dwBBitMask = f.b;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface7* surface = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &surface, nullptr), DD_OK);
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0;
    // A new surface's contents are not defined, so it is cleared first. Otherwise leftovers would
    // be counted as `other` below.
    ASSERT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);

    HDC dc = nullptr;
    ASSERT_EQ(surface->GetDC(&dc), DD_OK);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), static_cast<int>(f.bits));
    SetTextColor(dc, kWhite);
    SetBkMode(dc, TRANSPARENT);
    EXPECT_TRUE(TextOutA(dc, 2, 2, "Text漢", 6));
    EXPECT_EQ(ReleaseDC(nullptr, dc), 0);  // a surface's DC goes back through the surface
    // The surface stays locked while its DC is out, so the DC has to go back before the Lock below
    // can succeed. The refused ReleaseDC above must not have ended it.
    ASSERT_EQ(surface->ReleaseDC(dc), DD_OK);

    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof locked;
    ASSERT_EQ(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    int white = 0, other = 0;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 64; ++x) {
        // Rows are lPitch bytes apart, which may be more than the 64 * 3 = 192 bytes a 24-bit row
        // needs. Copying f.bits / 8 bytes into a zeroed value makes one comparison work for all
        // three formats.
        uint32_t v = 0;
        std::memcpy(&v, static_cast<uint8_t*>(locked.lpSurface) + y * locked.lPitch + x * (f.bits / 8),
                    f.bits / 8);
        if (v == f.white)
          ++white;
        else if (v != 0)
          ++other;
      }
    surface->Unlock(nullptr);
    // The same number of white pixels as in the memory DC, with no other colour, means the glyphs
    // are neither smoothed nor cut in any of the formats.
    EXPECT_EQ(white, expected);
    EXPECT_EQ(other, 0);
    surface->Release();
  }
  dd->Release();
}

}  // namespace
