// font_engine.cpp -- fontconfig lookup, FreeType faces and sizes, one-bit glyph rendering with
// synthetic bold and slant, and text measuring and drawing.
#include "gdi/font_engine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <tuple>
#include <unordered_map>

namespace font_engine {
namespace {

// One lock for FreeType and fontconfig: neither the library nor a face may be used from two
// threads at once.
std::recursive_mutex& EngineLock() {
  // Allocated and not freed, so that a thread or destructor still running late in the exit finds a
  // live mutex. It is recursive, so a function holding it may call another that takes it.
  static auto& lock = *new std::recursive_mutex;
  return lock;
}

// Initialised on first use. A failure is remembered as null and not tried again; OpenFace tests
// for it.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return library;
}

// The work done ahead of need on a thread of its own; at exit it stops between steps and is
// waited for, before fontconfig is given back.
struct Ahead {
  // Guards `thread`. The stop flag is atomic instead, so the work can poll it without taking the
  // lock.
  std::mutex lock;
  std::thread thread;
  std::atomic<bool> stop{false};
};
Ahead& AheadState() {
  static Ahead* const ahead = new Ahead;
  return *ahead;
}

// Sets the flag before taking the lock: a StartAhead that gets the lock later sees it and starts
// nothing, while one that got it earlier has a thread to join here. A second call finds nothing
// joinable. The id test keeps the worker from waiting for itself when it is the one that calls
// exit.
void StopAhead() {
  Ahead& ahead = AheadState();
  ahead.stop = true;
  std::lock_guard<std::mutex> guard(ahead.lock);
  if (ahead.thread.joinable() && ahead.thread.get_id() != std::this_thread::get_id()) ahead.thread.join();
}

bool FontconfigReady() {
  static const bool ready = [] {
    // The outcome is kept for the life of the process, so a failed start of fontconfig is not
    // repeated.
    if (!FcInit()) return false;
    // Gives fontconfig's configuration back at exit, so leak checkers see a clean process; work
    // ahead stops first.
    std::atexit([] {
      StopAhead();
      FcFini();
    });
    return true;
  }();
  return ready;
}

struct Match {
  std::string file;
  int index = 0;
};

// fontconfig's answer for a pattern, asked once per pattern and style.
bool Resolve(const std::string& pattern, bool bold, bool italic, Match* out) {
  // Kept past exit (as every table the work ahead may use): nothing is torn down under it.
  static auto& answers = *new std::map<std::tuple<std::string, bool, bool>, Match>;
  // Weight and slant are part of the key because the same pattern can lead to a different file for
  // each style.
  auto key = std::make_tuple(pattern, bold, italic);
  if (auto it = answers.find(key); it != answers.end()) {
    *out = it->second;
    return true;
  }
  if (!FontconfigReady()) return false;
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (wanted == nullptr) return false;
  // The style has to be in the pattern before the substitutions, so that the configuration rules
  // and defaults see it.
  if (bold) FcPatternAddInteger(wanted, FC_WEIGHT, FC_WEIGHT_BOLD);
  if (italic) FcPatternAddInteger(wanted, FC_SLANT, FC_SLANT_ITALIC);
  // fontconfig expects both substitutions, configuration first and defaults second, before a match
  // is asked for.
  FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
  FcDefaultSubstitute(wanted);
  FcResult result;
  FcPattern* found = FcFontMatch(nullptr, wanted, &result);
  FcPatternDestroy(wanted);
  if (found == nullptr) return false;
  FcChar8* file = nullptr;
  int index = 0;
  bool ok = FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch;
  FcPatternGetInteger(found, FC_INDEX, 0, &index);
  if (ok) {
    // The file name is copied into a std::string because `file` points into `found`, which is
    // destroyed below. Only successes are remembered; a failed lookup is asked again next time.
    Match m{reinterpret_cast<const char*>(file), index};
    answers[key] = m;
    *out = m;
  }
  FcPatternDestroy(found);
  return ok;
}

// Faces stay open for the life of the process: every font of a face shares it.
FT_Face OpenFace(const Match& m) {
  // The index is part of the key because one font file can hold several faces. A face that fails
  // to open is not entered, so the next request tries again.
  static auto& faces = *new std::map<std::pair<std::string, int>, FT_Face>;
  auto key = std::make_pair(m.file, m.index);
  if (auto it = faces.find(key); it != faces.end()) return it->second;
  FT_Face face = nullptr;
  if (Library() == nullptr || FT_New_Face(Library(), m.file.c_str(), m.index, &face) != 0) return nullptr;
  faces[key] = face;
  return face;
}

// Scales font units to pixels, adding half a divisor to round to the nearest. 1854 units at 16
// pixels with 2048 units per em: (29664 + 1024) / 2048 gives 14.
int RoundedPixels(long units, int em, int unitsPerEm) {
  return static_cast<int>((units * em + unitsPerEm / 2) / unitsPerEm);
}

// The synth flags say what Render has to fake; bold and italic say what was asked for and are what
// Bold() and Italic() answer. The escapement is in tenths of a degree, already brought into 0 to
// 3599 by OpenFont.
struct Style {
  bool synthBold = false, synthItalic = false, bold = false, italic = false;
  int escapement = 0;
};

// A font is a shared face plus an FT_Size of its own, with pixel metrics worked out once in the
// constructor and glyphs rendered on first use and kept. As the face is shared between fonts, work
// on it happens under EngineLock.
class FreeTypeFont : public Font {
 public:
  // `size` must already be set to the wanted pixels, since a bitmap face takes its metrics from
  // there. The font takes ownership of it. `em` scales vertical measures, `emX` horizontal ones.
  FreeTypeFont(FT_Face face, FT_Size size, int em, int emX, const Style& style)
      : face_(face),
        size_(size),
        em_(em),
        style_(style),
        family_(face->family_name ? face->family_name : "") {
    // Either table can be missing, in which case the pointer is null; hence the tests before each
    // use.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    if (FT_IS_SCALABLE(face)) {
      const int upem = face->units_per_EM;
      units_per_em_ = upem;
      if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent_ = RoundedPixels(os2->usWinAscent, em, upem);
        descent_ = RoundedPixels(os2->usWinDescent, em, upem);
        // GDI's external leading: what the line gap leaves over once the Windows cell is taken.
        if (hhea != nullptr) {
          // With a line gap of 67, a Windows cell of 2288 and the same ascender-to-descender span,
          // 67 units are left over: 1 pixel at 16 pixels per 2048 units. A Windows cell that
          // already swallows the gap leaves 0.
          const long spare =
              hhea->Line_Gap - ((os2->usWinAscent + os2->usWinDescent) - (hhea->Ascender - hhea->Descender));
          external_leading_ = spare > 0 ? RoundedPixels(spare, em, upem) : 0;
        }
      } else {
        ascent_ = RoundedPixels(face->ascender, em, upem);
        // FreeType counts the descender as negative below the baseline, while Descent() is a
        // positive distance.
        descent_ = RoundedPixels(-face->descender, em, upem);
        external_leading_ =
            std::max(0, RoundedPixels(face->height - (face->ascender - face->descender), em, upem));
      }
      average_ =
          os2 != nullptr && os2->xAvgCharWidth > 0 ? RoundedPixels(os2->xAvgCharWidth, emX, upem) : emX / 2;
      max_ = RoundedPixels(face->max_advance_width, emX, upem);
      // FreeType gives the middle of the underline; the top edge is what is wanted here.
      underline_position_ =
          RoundedPixels(-(face->underline_position + face->underline_thickness / 2), em, upem);
      underline_thickness_ = RoundedPixels(face->underline_thickness, em, upem);
      if (os2 != nullptr && os2->yStrikeoutSize > 0) {
        strikeout_position_ = RoundedPixels(os2->yStrikeoutPosition, em, upem);
        strikeout_thickness_ = RoundedPixels(os2->yStrikeoutSize, em, upem);
      } else {
        strikeout_position_ = ascent_ / 3;
        strikeout_thickness_ = underline_thickness_;
      }
    } else {
      units_per_em_ = em;
      // FreeType's size metrics are in 64ths of a pixel, so the shift turns 832 into 13.
      ascent_ = static_cast<int>(size->metrics.ascender >> 6);
      descent_ = static_cast<int>(-size->metrics.descender >> 6);
      average_ = emX / 2;
      max_ = static_cast<int>(size->metrics.max_advance >> 6);
      underline_position_ = std::max(1, descent_ / 2);
      strikeout_position_ = ascent_ / 3;
    }
    // Small sizes can round to 0, and the bitmap branch sets no thickness at all; one pixel keeps
    // the lines visible. This has to precede the underline limit below, which uses the thickness.
    underline_thickness_ = std::max(1, underline_thickness_);
    strikeout_thickness_ = std::max(1, strikeout_thickness_);
    // The underline stays below the baseline and inside the cell where the cell has room.
    underline_position_ = std::max(1, std::min(underline_position_, descent_ - underline_thickness_));
    // Render adds the same widening to each advance, so the reported widths have to follow.
    if (style_.synthBold) {
      average_ += Widening();
      max_ += Widening();
    }
  }

  // Ends the size only. The face stays open because other fonts may be using it.
  ~FreeTypeFont() override {
    std::lock_guard<std::recursive_mutex> guard(EngineLock());
    FT_Done_Size(size_);
  }

  const std::string& Family() const override { return family_; }
  int EmPixels() const override { return em_; }
  int Ascent() const override { return ascent_; }
  int Descent() const override { return descent_; }
  int AverageWidth() const override { return average_; }
  int MaxWidth() const override { return max_; }
  bool Bold() const override { return style_.bold; }
  bool Italic() const override { return style_.italic; }
  int Escapement() const override { return style_.escapement; }
  bool Scalable() const override { return FT_IS_SCALABLE(face_); }
  int UnitsPerEm() const override { return units_per_em_; }
  int ExternalLeading() const override { return external_leading_; }
  int UnderlinePosition() const override { return underline_position_; }
  int UnderlineThickness() const override { return underline_thickness_; }
  int StrikeoutPosition() const override { return strikeout_position_; }
  int StrikeoutThickness() const override { return strikeout_thickness_; }

  // Index 0 is the font's own "missing glyph", so it means the character is not there.
  bool Has(char32_t c) const override {
    std::lock_guard<std::recursive_mutex> guard(EngineLock());
    return FT_Get_Char_Index(face_, c) != 0;
  }

  // The reference stays good while the font lives: an unordered_map does not move its elements
  // when it grows, and none are erased. A glyph that failed to render is kept as well, so it is
  // not tried again for each use.
  const Glyph& GetGlyph(char32_t c) override {
    std::lock_guard<std::recursive_mutex> guard(EngineLock());
    auto it = glyphs_.find(c);
    if (it != glyphs_.end()) return it->second;
    return glyphs_[c] = Render(c);
  }

  // Adds up the same cached advances that Draw steps by, so its result equals Draw's return value
  // for the same text.
  int Measure(std::u32string_view text) override {
    int width = 0;
    for (char32_t c : text) width += GetGlyph(c).advance;
    return width;
  }

  // (x, y) is the top left corner of the cell before any turn. The return value is the full
  // advance along the baseline, including text that was clipped away.
  int Draw(const Canvas& canvas, int x, int y, std::u32string_view text, uint32_t color,
           const Box* clip) override {
    // The box starts as the whole canvas and can only shrink, so a clip reaching outside the
    // canvas does no harm and a null one still stops at the edges.
    Box box{0, 0, canvas.width, canvas.height};
    if (clip != nullptr) {
      box.left = std::max(box.left, clip->left);
      box.top = std::max(box.top, clip->top);
      box.right = std::min(box.right, clip->right);
      box.bottom = std::min(box.bottom, clip->bottom);
    }
    // Upright text has direction {1, 0}, putting the baseline at y + ascent. At 900 tenths it is
    // {0, -1}: the baseline starts at x + ascent and runs up the screen.
    const Direction d = DirectionOf(style_.escapement);
    // The baseline starts Ascent() below the cell's top edge, "below" turning with the text.
    const double originX = x - d.y * ascent_, originY = y + d.x * ascent_;
    int pen = 0;
    for (char32_t c : text) {
      const Glyph& g = GetGlyph(c);
      // Each position is rounded afresh from the whole pen distance, so rounding errors do not add
      // up along a slanted line.
      const int gx = static_cast<int>(std::lround(originX + d.x * pen)) + g.left;
      const int gy = static_cast<int>(std::lround(originY + d.y * pen)) - g.top;
      // The box in the glyph's own rows and columns. A glyph starting at -3 on a canvas whose box
      // starts at 0 begins with row 3; one wholly outside gets an empty range.
      const int y0 = std::max(0, box.top - gy), y1 = std::min(g.rows, box.bottom - gy);
      const int x0 = std::max(0, box.left - gx), x1 = std::min(g.width, box.right - gx);
      for (int row = y0; row < y1; ++row) {
        // The pitch counts bytes, so the row is found through a char pointer before going back to
        // 32-bit pixels.
        auto* line = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(canvas.pixels) +
                                                 static_cast<ptrdiff_t>(gy + row) * canvas.pitch);
        for (int col = x0; col < x1; ++col)
          if (g.Bit(col, row)) line[gx + col] = color;
      }
      // Advances even when nothing of the glyph was visible, as the ones after it depend on it.
      pen += g.advance;
    }
    return pen;
  }

 private:
  // How much synthetic bold widens a glyph, in pixels.
  int Widening() const { return std::max(1, em_ / 24); }

  // Needs EngineLock held, as GetGlyph does: both the active size and the glyph slot belong to the
  // shared face and are overwritten by the next load. On failure the glyph is returned as far as
  // it was filled in.
  Glyph Render(char32_t c) {
    Glyph g;
    // Another font of the same face may have been used last; without this the glyph would come out
    // at that font's size.
    FT_Activate_Size(size_);
    FT_Int32 flags = FT_LOAD_TARGET_MONO;
    // Slant, weight and turn work on outlines, so embedded bitmaps are refused when one of them is
    // needed.
    if (style_.synthBold || style_.synthItalic || style_.escapement != 0) flags |= FT_LOAD_NO_BITMAP;
    if (FT_Load_Glyph(face_, FT_Get_Char_Index(face_, c), flags) != 0) return g;
    FT_GlyphSlot slot = face_->glyph;
    // Taken before the outline is transformed, so it stays the distance along the baseline even
    // for turned text.
    long advance = slot->advance.x;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (style_.synthItalic) {
        // About 12 degrees, the slant of GDI's simulated italic.
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
      }
      if (style_.synthBold) {
        // In 64ths of a pixel: an em of 48 widens by 2 pixels, so 128 across, 64 upwards, and 2
        // pixels more advance.
        const FT_Pos strength = Widening() * 64;
        FT_Outline_EmboldenXY(&slot->outline, strength, strength / 2);
        advance += strength;
      }
      // The turn comes last, so that the slant and the widening follow the letter's own axes and
      // not the screen's.
      if (style_.escapement != 0) {
        const Direction d = DirectionOf(style_.escapement);
        // Outlines have y upwards: a counterclockwise turn on the screen is one here too.
        const auto cosine = static_cast<FT_Fixed>(std::lround(d.x * 65536));
        // DirectionOf has y downwards, so the sign is flipped. At 900 tenths the cosine is 0 and
        // the sine 65536, which is 1 in 16.16 fixed point, and a point to the right moves straight
        // up.
        const auto sine = static_cast<FT_Fixed>(std::lround(-d.y * 65536));
        FT_Matrix turn{cosine, -sine, sine, cosine};
        FT_Outline_Transform(&slot->outline, &turn);
      }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
    const FT_Bitmap& b = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(b.width);
    g.rows = static_cast<int>(b.rows);
    g.pitch = (g.width + 7) / 8;
    // Adding 32 rounds 64ths to the nearest pixel: 550 becomes 582 >> 6 = 9.
    g.advance = static_cast<int>((advance + 32) >> 6);
    g.bits.assign(static_cast<size_t>(g.pitch) * g.rows, 0);
    for (int row = 0; row < g.rows; ++row) {
      // FreeType's rows can be padded, so they are repacked one by one into rows of g.pitch bytes.
      const unsigned char* src = b.buffer + static_cast<ptrdiff_t>(row) * b.pitch;
      for (int col = 0; col < g.width; ++col) {
        // Coverage from a grey bitmap is cut at half, so the result stays crisp.
        bool on =
            b.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[col / 8] >> (7 - col % 8)) & 1) : src[col] >= 128;
        // The leftmost pixel is the highest bit: column 10 is bit 0x20 of byte 1.
        if (on) g.bits[static_cast<size_t>(row) * g.pitch + col / 8] |= 0x80 >> (col % 8);
      }
    }
    return g;
  }

  // Borrowed from OpenFace's table; not closed here.
  FT_Face face_;
  // Owned; given back in the destructor.
  FT_Size size_;
  int em_;
  Style style_;
  std::string family_;
  int ascent_ = 0, descent_ = 0, average_ = 0, max_ = 0;
  int units_per_em_ = 0, external_leading_ = 0;
  int underline_position_ = 0, underline_thickness_ = 0, strikeout_position_ = 0, strikeout_thickness_ = 0;
  // Read and filled under EngineLock.
  std::unordered_map<char32_t, Glyph> glyphs_;
};

// The em size that gives a character cell of `cell` pixels.
int EmForCell(FT_Face face, int cell) {
  if (!FT_IS_SCALABLE(face)) return cell;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // The same cell height the constructor splits into ascent and descent, so the font made from
  // this em fills the cell. For 16 pixels, 2288 units and 2048 per em: (32768 + 1144) / 2288 = 14.
  long units = os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0
                   ? os2->usWinAscent + os2->usWinDescent
                   : face->ascender - face->descender;
  // A face without a usable height would otherwise divide by zero or give a negative size.
  if (units <= 0) return cell;
  return std::max(1, static_cast<int>((static_cast<long>(cell) * face->units_per_EM + units / 2) / units));
}

// The horizontal em size that gives the glyphs an average width of `average` pixels.
int EmForAverage(FT_Face face, int em, int average) {
  // An average of 0 or less means no width was asked for, and the glyphs keep their natural
  // proportions.
  if (average <= 0 || !FT_IS_SCALABLE(face)) return em;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // Falls back on half an em, as the constructor does for the average width. For 8 pixels, 1024
  // units and 2048 per em the result is 16.
  const long units = os2 != nullptr && os2->xAvgCharWidth > 0 ? os2->xAvgCharWidth : face->units_per_EM / 2;
  return std::max(1, static_cast<int>((static_cast<long>(average) * face->units_per_EM + units / 2) / units));
}

// An absent value comes back as an empty string, which ListFamilies uses as the end of a list of
// names. The text is copied, so it outlasts the pattern.
std::string Text(FcPattern* p, const char* object, int index) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(p, object, index, &value) != FcResultMatch || value == nullptr) return {};
  return reinterpret_cast<const char*>(value);
}

std::vector<Family> ListFamilies() {
  std::vector<Family> out;
  if (!FontconfigReady()) return out;
  FcPattern* all = FcPatternCreate();
  FcObjectSet* objects =
      FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_LANG, FC_SYMBOL, FC_OUTLINE, FC_WEIGHT, FC_SLANT, nullptr);
  FcFontSet* set = FcFontList(nullptr, all, objects);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(all);
  if (set == nullptr) return out;
  // Faces are gathered under their first family name. As the map is ordered, the families come out
  // sorted by that name.
  std::map<std::string, Family> byName;
  const FcChar8* japanese = reinterpret_cast<const FcChar8*>("ja");
  for (int i = 0; i < set->nfont; ++i) {
    FcPattern* p = set->fonts[i];
    const std::string first = Text(p, FC_FAMILY, 0);
    if (first.empty()) continue;
    Family& family = byName[first];
    if (family.names.empty()) family.names.push_back(first);
    // A face can carry its family name several times, for instance in different languages. New
    // ones are added behind the first, without duplicates.
    for (int n = 1;; ++n) {
      std::string other = Text(p, FC_FAMILY, n);
      if (other.empty()) break;
      if (std::find(family.names.begin(), family.names.end(), other) == family.names.end())
        family.names.push_back(other);
    }
    FcLangSet* langs = nullptr;
    if (FcPatternGetLangSet(p, FC_LANG, 0, &langs) == FcResultMatch &&
        FcLangSetHasLang(langs, japanese) == FcLangEqual)
      family.japanese = true;
    FcBool flag = FcFalse;
    if (FcPatternGetBool(p, FC_SYMBOL, 0, &flag) == FcResultMatch && flag) family.symbol = true;
    flag = FcFalse;
    if (FcPatternGetBool(p, FC_OUTLINE, 0, &flag) == FcResultMatch && flag) family.scalable = true;
    // These defaults stand when the face does not state a weight or slant.
    int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(p, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(p, FC_SLANT, 0, &slant);
    // fontconfig has a weight scale of its own, where bold is 200; the conversion makes that 700.
    // Oblique faces count as italic.
    Family::Style style{FcWeightToOpenType(weight), slant != FC_SLANT_ROMAN, Text(p, FC_STYLE, 0)};
    auto same = [&style](const Family::Style& s) {
      return s.weight == style.weight && s.italic == style.italic;
    };
    // Faces alike in weight and slant, such as a condensed variant, collapse into the first one
    // listed.
    if (std::none_of(family.styles.begin(), family.styles.end(), same)) family.styles.push_back(style);
  }
  FcFontSetDestroy(set);
  for (auto& [name, family] : byName) {
    // Lightest first, with upright before italic at the same weight.
    std::sort(family.styles.begin(), family.styles.end(), [](const Family::Style& a, const Family::Style& b) {
      return a.weight != b.weight ? a.weight < b.weight : a.italic < b.italic;
    });
    out.push_back(std::move(family));
  }
  return out;
}

}  // namespace

// The unit step along the baseline for an angle in tenths of a degree, counterclockwise, in screen
// coordinates with y downwards: 450 gives about {0.707, -0.707}.
Direction DirectionOf(int escapement) {
  int tenths = escapement % 3600;
  // The remainder keeps the sign of a negative angle: -900 becomes 2700.
  if (tenths < 0) tenths += 3600;
  // Quarter turns are given exactly, since the cosine of a rounded right angle is a tiny number
  // and not 0.
  switch (tenths) {
    case 0:
      return {1, 0};
    case 900:
      return {0, -1};
    case 1800:
      return {-1, 0};
    case 2700:
      return {0, 1};
    default: {
      const double radians = tenths * 3.14159265358979323846 / 1800;
      return {std::cos(radians), -std::sin(radians)};
    }
  }
}

const std::vector<Family>& Families() {
  std::lock_guard<std::recursive_mutex> guard(EngineLock());
  // Listed once, on the first call; fonts installed later do not show up. The list is not freed,
  // so the reference stays good.
  static const auto& families = *new std::vector<Family>(ListFamilies());
  return families;
}

void StartAhead(std::function<void(const std::atomic<bool>& stop)> work) {
  Ahead& ahead = AheadState();
  std::lock_guard<std::mutex> guard(ahead.lock);
  // One thread per process: it stays joinable after its work is done, so a second call does
  // nothing. Nor does a call after StopAhead has begun.
  if (ahead.thread.joinable() || ahead.stop) return;
  // Also at exit before fontconfig was ready (the thread may still be on its way to it).
  std::atexit(StopAhead);
  // The work is moved into the thread, and the state it refers to is not destroyed. The work has
  // to look at `stop` between steps, since the exit waits for it.
  ahead.thread = std::thread([work = std::move(work), &ahead] { work(ahead.stop); });
}

std::string FamilyPattern(const std::string& name) {
  // Characters with a meaning in fontconfig's pattern syntax are escaped.
  std::string out;
  // Foo-Bar would otherwise be read as family Foo with a size after the hyphen.
  for (char c : name) {
    if (c == '\\' || c == '-' || c == ':' || c == ',' || c == '=') out += '\\';
    out += c;
  }
  return out;
}

// Goes from pattern to file, from file to face and from the wanted height and width to em sizes,
// and only then looks for a finished font. Null means a height of 0 or less, no match, or a face
// or size that FreeType refused.
std::shared_ptr<Font> OpenFont(const FontSpec& request) {
  std::lock_guard<std::recursive_mutex> guard(EngineLock());
  const bool bold = request.weight >= 600;
  Match m;
  if (request.pixelHeight <= 0 || !Resolve(request.pattern, bold, request.italic, &m)) return nullptr;
  FT_Face face = OpenFace(m);
  if (face == nullptr) return nullptr;
  // The height asked for is either the whole cell, ascent and descent together, or the em itself.
  const int em = request.cellHeight ? EmForCell(face, request.pixelHeight) : request.pixelHeight;
  const int emX = EmForAverage(face, em, request.averageWidth);
  // Brought into 0 to 3599 so that equal angles, such as -900 and 2700, share one font.
  int escapement = request.escapement % 3600;
  if (escapement < 0) escapement += 3600;

  // Fonts are kept once made: a program opens the same few again and again (GDI creates its
  // fonts per piece of text), and their glyphs are the expensive part.
  static auto* fonts =
      new std::map<std::tuple<std::string, int, int, int, bool, bool, int>, std::shared_ptr<Font>>;
  // Built from the resolved file and sizes and not from the request, so different patterns that
  // lead to the same file share one font and its glyphs.
  auto key = std::make_tuple(m.file, m.index, em, emX, bold, request.italic, escapement);
  if (auto it = fonts->find(key); it != fonts->end()) return it->second;

  FT_Size size = nullptr;
  if (FT_New_Size(face, &size) != 0) return nullptr;
  // FT_Set_Pixel_Sizes and FT_Select_Size act on the face's active size, so the new one has to be
  // made active first.
  FT_Activate_Size(size);
  // Outline faces take width and height separately. Bitmap faces use their first stored size
  // whatever the request; with none stored, the 1 counts as an error.
  FT_Error error = FT_IS_SCALABLE(face)
                       ? FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(emX), static_cast<FT_UInt>(em))
                       : (face->num_fixed_sizes > 0 ? FT_Select_Size(face, 0) : 1);
  if (error != 0) {
    // No font owns the size yet, so it is given back here.
    FT_Done_Size(size);
    return nullptr;
  }
  // fontconfig reports a requested style even where it only means to fake it: the face's own
  // flags tell what it really has.
  const bool faceBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  const bool faceItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  // Bitmap faces cannot be turned.
  Style style{bold && !faceBold, request.italic && !faceItalic, bold, request.italic,
              FT_IS_SCALABLE(face) ? escapement : 0};
  // A bitmap face cannot be stretched sideways, so its em serves for both directions.
  auto font = std::make_shared<FreeTypeFont>(face, size, em, FT_IS_SCALABLE(face) ? emX : em, style);
  (*fonts)[key] = font;
  return font;
}

}  // namespace font_engine
