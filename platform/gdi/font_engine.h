// font_engine.h -- the platform's glyphs: fontconfig picks a face for a pattern, FreeType
// renders it one bit per pixel (crisp edges, no antialiasing, so colour-keyed text stays clean),
// and a Font measures and draws UTF-32 text into 32-bit images. GDI text and the message box
// are built on it.
//
// Use:
//   auto font = font_engine::OpenFont({"sans-serif:lang=ja", 16});
//   int width = font->Measure(U"テキスト");
//   font->Draw(canvas, x, y, U"テキスト", 0x000000);   // y is the top of the line
//
// Sizes follow the two conventions of a LOGFONT height: an em size in pixels (a negative
// lfHeight), or the height of the character cell, ascent plus descent (a positive lfHeight).
// Ascent and descent come from the face's Windows metrics (OS/2 usWinAscent / usWinDescent)
// when it has them, as GDI takes them. A weight of 600 or more makes the text bold and `italic`
// makes it slanted; a face without such a style gets it synthesised (the outline widened, or
// sheared). Characters the face does not have are drawn as its missing-glyph box. Text is laid
// out by advance widths only, without kerning, as GDI's TextOut does. An escapement turns the
// baseline (and the glyphs with it) counterclockwise, as a LOGFONT's lfEscapement does; an
// average width narrows or widens the glyphs, as lfWidth does.
//
// Faces and fonts are cached and shared; every call is safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace font_engine {

struct FontSpec {
  std::string pattern = "sans-serif:lang=ja";  // a fontconfig pattern
  int pixelHeight = 12;                        // em size in pixels, or the cell height (below)
  bool cellHeight = false;                     // pixelHeight is ascent + descent
  int weight = 400;                            // 100 ... 900 (FW_*)
  bool italic = false;
  int averageWidth = 0;  // 0: the face's own proportions; else the x size that gives this average
  int escapement = 0;    // tenths of a degree, counterclockwise
};

// A unit step in screen pixels (y grows downwards) along a baseline turned counterclockwise by
// `escapement` tenths of a degree; exact for multiples of 900.
struct Direction {
  double x = 1;
  double y = 0;
};
Direction DirectionOf(int escapement);

// One rendered glyph: one bit per pixel, most significant bit first, rows `pitch` bytes apart.
// A turned font's glyphs are turned too; the advance is still measured along the baseline.
struct Glyph {
  int left = 0;  // from the pen position to the left edge of the bitmap
  int top = 0;   // from the pen position up to the top row of the bitmap
  int width = 0;
  int rows = 0;
  int pitch = 0;
  int advance = 0;  // how far the pen moves, in pixels
  std::vector<uint8_t> bits;

  bool Bit(int x, int y) const { return (bits[static_cast<size_t>(y) * pitch + x / 8] >> (7 - x % 8)) & 1; }
};

// A 32-bit picture to draw into (X8R8G8B8 or A8R8G8B8), rows `pitch` bytes apart.
struct Canvas {
  uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
};

// A clipping box in canvas pixels: left and top inclusive, right and bottom exclusive.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};

class Font {
 public:
  virtual ~Font() = default;

  virtual const std::string& Family() const = 0;  // of the face fontconfig chose
  virtual int EmPixels() const = 0;
  virtual int Ascent() const = 0;
  virtual int Descent() const = 0;
  int Height() const { return Ascent() + Descent(); }
  virtual int AverageWidth() const = 0;
  virtual int MaxWidth() const = 0;
  virtual bool Bold() const = 0;
  virtual bool Italic() const = 0;
  virtual int Escapement() const = 0;
  virtual bool Scalable() const = 0;
  virtual int UnitsPerEm() const = 0;  // of the face's design grid (the em in pixels for bitmap faces)
  // Extra space the face asks for between lines, in pixels, as GDI counts it.
  virtual int ExternalLeading() const = 0;
  // Lines through the text, in pixels from the baseline downwards (underline) and upwards
  // (strikeout) to the line's top edge, and how thick they are (at least 1).
  virtual int UnderlinePosition() const = 0;
  virtual int UnderlineThickness() const = 0;
  virtual int StrikeoutPosition() const = 0;
  virtual int StrikeoutThickness() const = 0;

  virtual bool Has(char32_t c) const = 0;
  // The glyph stays valid as long as the font lives.
  virtual const Glyph& GetGlyph(char32_t c) = 0;
  virtual int Measure(std::u32string_view text) = 0;
  // Sets the pixels of the glyphs to `color` (the other pixels keep theirs), with the top of
  // the line at `y` and the baseline Ascent() below it (for a turned font: (x, y) is the corner
  // of the line's cell that is the top left before turning); clipped to the canvas and to
  // `clip`. Returns the width drawn (the advance of the text).
  virtual int Draw(const Canvas& canvas, int x, int y, std::u32string_view text, uint32_t color,
                   const Box* clip = nullptr) = 0;
};

// Null when fontconfig finds no usable face.
std::shared_ptr<Font> OpenFont(const FontSpec& request);

// A family that fontconfig knows, with the styles it has.
struct Family {
  std::vector<std::string> names;  // UTF-8; the first is the name fontconfig gives first
  bool japanese = false;           // some face of it covers Japanese (lang ja)
  bool symbol = false;             // some face of it is a symbol font
  bool scalable = false;           // some face of it is an outline font
  struct Style {
    int weight = 400;  // FW_* scale
    bool italic = false;
    std::string name;  // "Regular", "Bold", ... as the face calls itself
  };
  std::vector<Style> styles;  // one per weight and slant
};
// Every family, sorted by first name; read once.
const std::vector<Family>& Families();
// Runs `work` once on a thread of its own (later calls do nothing): font work done ahead of need.
// At exit `stop` turns true and the thread is waited for, before the engine is torn down.
void StartAhead(std::function<void(const std::atomic<bool>& stop)> work);
// A pattern that asks fontconfig for exactly this family name.
std::string FamilyPattern(const std::string& name);

}  // namespace font_engine
