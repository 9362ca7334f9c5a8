// text.cpp -- text output: TextOutA, GetTextExtentPoint32A and DrawTextA. Strings are decoded per
// character in the code page of the font's character set; glyphs are drawn one bit per pixel in
// the DC's text colour, into the DC's pixels in their own format.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "gdi/dc.h"
#include "gdi/fonts.h"
#include "gdi/surface.h"
#include "kernel/cp932.h"

namespace gdi {
namespace {

struct Character {
  char32_t code = 0;
  bool wide = false;  // a double-byte character of code page 932
};

// Windows-1252 from 0x80 to 0x9F; the rest of that code page is Latin-1.
constexpr char16_t kCp1252[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The characters of a string: Shift-JIS for the Japanese (and the default and every other)
// character set, Windows-1252 for ANSI_CHARSET, and for SYMBOL_CHARSET the bytes themselves (a
// symbol face keeps its glyphs at U+F000 plus the byte).
std::vector<Character> Decode(std::string_view text, BYTE charSet, font_engine::Font& font) {
  std::vector<Character> out;
  out.reserve(text.size());
  switch (EffectiveCharSet(charSet)) {
    case ANSI_CHARSET:
      for (unsigned char b : text) out.push_back({b >= 0x80 && b < 0xA0 ? kCp1252[b - 0x80] : char32_t{b}});
      return out;
    case SYMBOL_CHARSET:
      for (unsigned char b : text) out.push_back({font.Has(0xF000u + b) ? 0xF000u + b : char32_t{b}});
      return out;
    default:
      break;
  }
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back({b});
      ++i;
      continue;
    }
    const size_t length = cp932::IsLeadByte(b) ? 2 : 1;
    if (i + length > text.size()) break;  // a lead byte without its trail byte
    const std::u32string one = cp932::ToUtf32(text.substr(i, length));
    out.push_back({one.empty() ? U'\uFFFD' : one[0], length == 2});
    i += length;
  }
  return out;
}

// Characters on one line, and where along the baseline each one starts.
struct Run {
  std::vector<Character> chars;
  std::vector<int> pens;
  int width = 0;
  int tabWidth = 0;  // tabs move to the next multiple of this from the line's start; 0: tabs are glyphs
  int prefix = -1;   // the character underlined for a '&' before it
};

int Advance(font_engine::Font& f, char32_t c, int pen, int tabWidth) {
  if (tabWidth > 0 && c == U'\t') return (pen / tabWidth + 1) * tabWidth;
  return pen + f.GetGlyph(c).advance;
}

void Measure(font_engine::Font& f, Run* run) {
  run->pens.resize(run->chars.size());
  int pen = 0;
  for (size_t i = 0; i < run->chars.size(); ++i) {
    run->pens[i] = pen;
    pen = Advance(f, run->chars[i].code, pen, run->tabWidth);
  }
  run->width = pen;
}

// Fills what lies of a band beside the baseline inside `clip`: from a0 to a1 along it and from b0
// to b1 across it (positive below), the baseline starting at (ox, oy) and running along d. A
// pixel belongs to the band when its centre does.
void FillBand(const Surface& s, const font_engine::Box& clip, uint32_t pixel, double ox, double oy,
              font_engine::Direction d, double a0, double a1, double b0, double b1) {
  if (a0 >= a1 || b0 >= b1) return;
  const double nx = -d.y, ny = d.x;  // "below" the baseline
  double left = 1e18, right = -1e18, top = 1e18, bottom = -1e18;
  for (double a : {a0, a1})
    for (double b : {b0, b1}) {
      const double x = ox + a * d.x + b * nx, y = oy + a * d.y + b * ny;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  const int x0 = std::max<double>(clip.left, std::floor(left));
  const int x1 = std::min<double>(clip.right, std::ceil(right));
  const int y0 = std::max<double>(clip.top, std::floor(top));
  const int y1 = std::min<double>(clip.bottom, std::ceil(bottom));
  for (int py = y0; py < y1; ++py)
    for (int px = x0; px < x1; ++px) {
      const double cx = px + 0.5 - ox, cy = py + 0.5 - oy;
      const double a = cx * d.x + cy * d.y, b = cx * nx + cy * ny;
      if (a >= a0 && a < a1 && b >= b0 && b < b1) WritePixel(s, px, py, pixel);
    }
}

// Draws a run with the top-left corner of its cell at (x, y) (before turning): the background box
// when the mode is opaque, the glyphs, then the underline, strikeout and prefix lines.
void Paint(const DC& dc, const Surface& s, const font_engine::Box& clip, const LOGFONTA& lf,
           font_engine::Font& f, int x, int y, const Run& run) {
  const font_engine::Direction d = font_engine::DirectionOf(f.Escapement());
  const double ox = x - d.y * f.Ascent(), oy = y + d.x * f.Ascent();
  if (dc.bkMode == OPAQUE)
    FillBand(s, clip, ColorToPixel(s, dc.bkColor), ox, oy, d, 0, run.width, -f.Ascent(), f.Descent());
  const uint32_t ink = ColorToPixel(s, dc.textColor);
  for (size_t i = 0; i < run.chars.size(); ++i) {
    const char32_t c = run.chars[i].code;
    if (run.tabWidth > 0 && c == U'\t') continue;
    const font_engine::Glyph& g = f.GetGlyph(c);
    const int gx = static_cast<int>(std::lround(ox + d.x * run.pens[i])) + g.left;
    const int gy = static_cast<int>(std::lround(oy + d.y * run.pens[i])) - g.top;
    const int row0 = std::max(0, clip.top - gy), row1 = std::min(g.rows, clip.bottom - gy);
    const int col0 = std::max(0, clip.left - gx), col1 = std::min(g.width, clip.right - gx);
    for (int row = row0; row < row1; ++row)
      for (int col = col0; col < col1; ++col)
        if (g.Bit(col, row)) WritePixel(s, gx + col, gy + row, ink);
  }
  const int under = f.UnderlinePosition(), underThick = f.UnderlineThickness();
  if (lf.lfUnderline) FillBand(s, clip, ink, ox, oy, d, 0, run.width, under, under + underThick);
  if (lf.lfStrikeOut) {
    const int strike = f.StrikeoutPosition();
    FillBand(s, clip, ink, ox, oy, d, 0, run.width, -strike, -strike + f.StrikeoutThickness());
  }
  if (run.prefix >= 0) {
    const int start = run.pens[run.prefix];
    const int end =
        static_cast<size_t>(run.prefix) + 1 < run.pens.size() ? run.pens[run.prefix + 1] : run.width;
    FillBand(s, clip, ink, ox, oy, d, start, end, under, under + underThick);
  }
}

// The surface's pixels as a clipping box.
font_engine::Box Whole(const Surface& s) {
  return font_engine::Box{0, 0, s.width, s.height};
}

// --- DrawTextA's layout -----------------------------------------------------------------------

// Characters with '&' prefixes taken out: `marked` tells which ones followed a '&'.
struct Prefixed {
  std::vector<Character> chars;
  std::vector<bool> marked;
};

Prefixed TakePrefixes(const std::vector<Character>& in, bool process) {
  Prefixed out;
  for (size_t i = 0; i < in.size(); ++i) {
    bool marked = false;
    if (process && in[i].code == U'&') {
      if (++i == in.size()) break;  // a '&' at the very end shows nothing
      marked = in[i].code != U'&';  // "&&" is a plain '&'
    }
    out.chars.push_back(in[i]);
    out.marked.push_back(marked);
  }
  return out;
}

bool IsSpace(const Character& c) {
  return c.code == U' ';
}

// Lines may break at spaces and on either side of a double-byte character, as Japanese text
// does; a double-byte character itself is never split.
bool BreakBetween(const std::vector<Character>& chars, size_t before, size_t after) {
  return IsSpace(chars[before]) || IsSpace(chars[after]) || chars[before].wide || chars[after].wide;
}

// The lines of one paragraph [begin, end) that fit `width` pixels: broken at the last chance that
// fits, spaces at a break swallowed. A word wider than the line runs past its edge, or with
// `splitWords` (DT_EDITCONTROL) is cut where it stops fitting.
void Wrap(font_engine::Font& f, const std::vector<Character>& chars, size_t begin, size_t end, int width,
          int tabWidth, bool splitWords, std::vector<std::pair<size_t, size_t>>* lines) {
  size_t start = begin;
  if (begin == end) lines->emplace_back(begin, end);
  while (start < end) {
    int pen = 0;
    size_t i = start, lastBreak = 0;
    while (i < end) {
      const int next = Advance(f, chars[i].code, pen, tabWidth);
      if (next > width && i > start && !IsSpace(chars[i])) break;
      pen = next;
      ++i;
      if (i < end && BreakBetween(chars, i - 1, i)) lastBreak = i;
    }
    size_t stop = i;
    if (i < end) {
      if (lastBreak > start) {
        stop = lastBreak;
      } else if (!splitWords) {
        while (stop < end && !BreakBetween(chars, stop - 1, stop)) ++stop;
      }
    }
    size_t shown = stop;
    while (shown > start && IsSpace(chars[shown - 1])) --shown;
    lines->emplace_back(start, shown);
    start = stop;
    while (start < end && IsSpace(chars[start])) ++start;
  }
}

// Cuts a run that is too wide and ends it with "...".
void Ellipsis(font_engine::Font& f, Run* run, int width) {
  if (run->width <= width) return;
  const int dots = 3 * f.GetGlyph(U'.').advance;
  while (!run->chars.empty()) {
    run->chars.pop_back();
    Measure(f, run);
    if (run->width + dots <= width) break;
  }
  for (int k = 0; k < 3; ++k) run->chars.push_back({U'.'});
  if (run->prefix >= static_cast<int>(run->chars.size()) - 3) run->prefix = -1;
  Measure(f, run);
}

std::vector<Run> LayOut(font_engine::Font& f, const Prefixed& text, UINT format, int width, int tabWidth) {
  std::vector<std::pair<size_t, size_t>> ranges;
  const std::vector<Character>& chars = text.chars;
  if (format & DT_SINGLELINE) {
    if (!chars.empty()) ranges.emplace_back(0, chars.size());
  } else {
    size_t start = 0;
    while (start < chars.size()) {
      size_t stop = start;
      while (stop < chars.size() && chars[stop].code != U'\r' && chars[stop].code != U'\n') ++stop;
      if (format & DT_WORDBREAK)
        Wrap(f, chars, start, stop, width, tabWidth, (format & DT_EDITCONTROL) != 0, &ranges);
      else
        ranges.emplace_back(start, stop);
      if (stop == chars.size()) break;
      // "\r\n" is one break; a lone '\r' or '\n' is one too.
      start =
          stop +
          ((chars[stop].code == U'\r' && stop + 1 < chars.size() && chars[stop + 1].code == U'\n') ? 2 : 1);
    }
  }
  std::vector<Run> runs;
  for (const auto& [b, e] : ranges) {
    Run run;
    run.tabWidth = tabWidth;
    run.chars.assign(chars.begin() + static_cast<ptrdiff_t>(b), chars.begin() + static_cast<ptrdiff_t>(e));
    // One prefix per line is underlined: its last.
    for (size_t i = b; i < e; ++i)
      if (text.marked[i]) run.prefix = static_cast<int>(i - b);
    Measure(f, &run);
    if (format & DT_END_ELLIPSIS) Ellipsis(f, &run, width);
    runs.push_back(std::move(run));
  }
  return runs;
}

// The font a DC draws with, and its realisation; false when it has none.
bool FontOf(const DC& dc, Font** font, std::shared_ptr<font_engine::Font>* realized) {
  *font = dc.font.object.get();
  *realized = Realize(**font);
  return *realized != nullptr;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  auto dc = FindDC(hdc);
  if (dc == nullptr) return FALSE;
  if (c < 0 || (c > 0 && lpString == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (c == 0) return TRUE;
  Font* font;
  std::shared_ptr<font_engine::Font> f;
  Surface s;
  if (!FontOf(*dc, &font, &f) || !dc->Pixels(&s)) return FALSE;
  Run run;
  run.chars = Decode(std::string_view(lpString, static_cast<size_t>(c)), font->logFont.lfCharSet, *f);
  Measure(*f, &run);
  Paint(*dc, s, Whole(s), font->logFont, *f, x, y, run);
  return TRUE;
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE psizl) {
  auto dc = FindDC(hdc);
  if (dc == nullptr) return FALSE;
  if (c < 0 || psizl == nullptr || (c > 0 && lpString == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Font* font;
  std::shared_ptr<font_engine::Font> f;
  if (!FontOf(*dc, &font, &f)) return FALSE;
  Run run;
  if (c > 0)
    run.chars = Decode(std::string_view(lpString, static_cast<size_t>(c)), font->logFont.lfCharSet, *f);
  Measure(*f, &run);
  psizl->cx = run.width;
  psizl->cy = f->Height();
  return TRUE;
}

int WINAPI DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  auto dc = FindDC(hdc);
  if (dc == nullptr) return 0;
  if (lprc == nullptr || (lpchText == nullptr && cchText != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // DT_TABSTOP gives the tab size in characters in bits 8 to 15, which then are no flags.
  int tabChars = 8;
  if (format & DT_TABSTOP) {
    tabChars = static_cast<int>((format >> 8) & 0xFF);
    if (tabChars == 0) tabChars = 8;
    format &= ~0xFF00u;
  }
  Font* font = dc->font.object.get();
  if (format & DT_INTERNAL) font = handles::Get<Font>(StockObject(SYSTEM_FONT), handles::Kind::Font).get();
  std::shared_ptr<font_engine::Font> f = Realize(*font);
  if (f == nullptr) return 0;
  const size_t length = cchText < 0 ? std::strlen(lpchText) : static_cast<size_t>(cchText);
  const std::string_view bytes = length > 0 ? std::string_view(lpchText, length) : std::string_view();
  const Prefixed text = TakePrefixes(Decode(bytes, font->logFont.lfCharSet, *f), !(format & DT_NOPREFIX));

  const TEXTMETRICA tm = Metrics(font->logFont, *f);
  const int tabWidth = (format & DT_EXPANDTABS) ? tabChars * std::max<LONG>(1, tm.tmAveCharWidth) : 0;
  const RECT r = *lprc;
  std::vector<Run> runs = LayOut(*f, text, format, r.right - r.left, tabWidth);
  const int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  const int height = static_cast<int>(runs.size()) * lineHeight;

  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Run& run : runs) widest = std::max(widest, run.width);
    lprc->right = r.left + widest;
    lprc->bottom = r.top + height;
    return height;
  }

  int top = r.top;
  const bool vertical = (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM));
  if (vertical) top = (format & DT_VCENTER) ? (r.top + r.bottom - lineHeight) / 2 : r.bottom - lineHeight;
  Surface s;
  if (!dc->Pixels(&s)) return 0;
  font_engine::Box clip = Whole(s);
  if (!(format & DT_NOCLIP)) {
    clip.left = std::max<int>(clip.left, r.left);
    clip.top = std::max<int>(clip.top, r.top);
    clip.right = std::min<int>(clip.right, r.right);
    clip.bottom = std::min<int>(clip.bottom, r.bottom);
  }
  int y = top;
  for (const Run& run : runs) {
    // An edit control shows no line that is only partly inside.
    if ((format & DT_EDITCONTROL) && y + lineHeight > r.bottom) break;
    int x = r.left;
    if (format & DT_CENTER)
      x = (r.left + r.right - run.width) / 2;
    else if (format & DT_RIGHT)
      x = r.right - run.width;
    Paint(*dc, s, clip, font->logFont, *f, x, y, run);
    y += lineHeight;
  }
  return vertical ? top + lineHeight - r.top : height;
}
