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
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>

namespace font_engine {
namespace {

// One lock for FreeType and fontconfig: neither the library nor a face may be used from two
// threads at once.
std::recursive_mutex& EngineLock() {
  static std::recursive_mutex lock;
  return lock;
}

FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return library;
}

struct Match {
  std::string file;
  int index = 0;
};

// fontconfig's answer for a pattern, asked once per pattern and style.
bool Resolve(const std::string& pattern, bool bold, bool italic, Match* out) {
  static std::map<std::tuple<std::string, bool, bool>, Match> answers;
  auto key = std::make_tuple(pattern, bold, italic);
  if (auto it = answers.find(key); it != answers.end()) {
    *out = it->second;
    return true;
  }
  static const bool ready = [] {
    if (!FcInit()) return false;
    // Gives fontconfig's configuration back at exit, so leak checkers see a clean process.
    std::atexit([] { FcFini(); });
    return true;
  }();
  if (!ready) return false;
  FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
  if (wanted == nullptr) return false;
  if (bold) FcPatternAddInteger(wanted, FC_WEIGHT, FC_WEIGHT_BOLD);
  if (italic) FcPatternAddInteger(wanted, FC_SLANT, FC_SLANT_ITALIC);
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
    Match m{reinterpret_cast<const char*>(file), index};
    answers[key] = m;
    *out = m;
  }
  FcPatternDestroy(found);
  return ok;
}

// Faces stay open for the life of the process: every font of a face shares it.
FT_Face OpenFace(const Match& m) {
  static std::map<std::pair<std::string, int>, FT_Face> faces;
  auto key = std::make_pair(m.file, m.index);
  if (auto it = faces.find(key); it != faces.end()) return it->second;
  FT_Face face = nullptr;
  if (Library() == nullptr || FT_New_Face(Library(), m.file.c_str(), m.index, &face) != 0) return nullptr;
  faces[key] = face;
  return face;
}

int RoundedPixels(long units, int em, int unitsPerEm) {
  return static_cast<int>((units * em + unitsPerEm / 2) / unitsPerEm);
}

class FreeTypeFont : public Font {
 public:
  FreeTypeFont(FT_Face face, FT_Size size, int em, bool synthBold, bool synthItalic, bool bold, bool italic)
      : face_(face),
        size_(size),
        em_(em),
        synth_bold_(synthBold),
        synth_italic_(synthItalic),
        bold_(bold),
        italic_(italic),
        family_(face->family_name ? face->family_name : "") {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (FT_IS_SCALABLE(face)) {
      const int upem = face->units_per_EM;
      if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent_ = RoundedPixels(os2->usWinAscent, em, upem);
        descent_ = RoundedPixels(os2->usWinDescent, em, upem);
      } else {
        ascent_ = RoundedPixels(face->ascender, em, upem);
        descent_ = RoundedPixels(-face->descender, em, upem);
      }
      average_ =
          os2 != nullptr && os2->xAvgCharWidth > 0 ? RoundedPixels(os2->xAvgCharWidth, em, upem) : em / 2;
      max_ = RoundedPixels(face->max_advance_width, em, upem);
    } else {
      ascent_ = static_cast<int>(size->metrics.ascender >> 6);
      descent_ = static_cast<int>(-size->metrics.descender >> 6);
      average_ = em / 2;
      max_ = static_cast<int>(size->metrics.max_advance >> 6);
    }
    if (synth_bold_) {
      average_ += Widening();
      max_ += Widening();
    }
  }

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
  bool Bold() const override { return bold_; }
  bool Italic() const override { return italic_; }

  bool Has(char32_t c) const override {
    std::lock_guard<std::recursive_mutex> guard(EngineLock());
    return FT_Get_Char_Index(face_, c) != 0;
  }

  const Glyph& GetGlyph(char32_t c) override {
    std::lock_guard<std::recursive_mutex> guard(EngineLock());
    auto it = glyphs_.find(c);
    if (it != glyphs_.end()) return it->second;
    return glyphs_[c] = Render(c);
  }

  int Measure(std::u32string_view text) override {
    int width = 0;
    for (char32_t c : text) width += GetGlyph(c).advance;
    return width;
  }

  int Draw(const Canvas& canvas, int x, int y, std::u32string_view text, uint32_t color,
           const Box* clip) override {
    Box box{0, 0, canvas.width, canvas.height};
    if (clip != nullptr) {
      box.left = std::max(box.left, clip->left);
      box.top = std::max(box.top, clip->top);
      box.right = std::min(box.right, clip->right);
      box.bottom = std::min(box.bottom, clip->bottom);
    }
    const int baseline = y + ascent_;
    int pen = x;
    for (char32_t c : text) {
      const Glyph& g = GetGlyph(c);
      const int gx = pen + g.left, gy = baseline - g.top;
      const int y0 = std::max(0, box.top - gy), y1 = std::min(g.rows, box.bottom - gy);
      const int x0 = std::max(0, box.left - gx), x1 = std::min(g.width, box.right - gx);
      for (int row = y0; row < y1; ++row) {
        auto* line = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(canvas.pixels) +
                                                 static_cast<ptrdiff_t>(gy + row) * canvas.pitch);
        for (int col = x0; col < x1; ++col)
          if (g.Bit(col, row)) line[gx + col] = color;
      }
      pen += g.advance;
    }
    return pen - x;
  }

 private:
  // How much synthetic bold widens a glyph, in pixels.
  int Widening() const { return std::max(1, em_ / 24); }

  Glyph Render(char32_t c) {
    Glyph g;
    FT_Activate_Size(size_);
    FT_Int32 flags = FT_LOAD_TARGET_MONO;
    if (synth_bold_ || synth_italic_) flags |= FT_LOAD_NO_BITMAP;
    if (FT_Load_Glyph(face_, FT_Get_Char_Index(face_, c), flags) != 0) return g;
    FT_GlyphSlot slot = face_->glyph;
    long advance = slot->advance.x;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (synth_italic_) {
        // About 12 degrees, the slant of GDI's simulated italic.
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
      }
      if (synth_bold_) {
        const FT_Pos strength = Widening() * 64;
        FT_Outline_EmboldenXY(&slot->outline, strength, strength / 2);
        advance += strength;
      }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) return g;
    const FT_Bitmap& b = slot->bitmap;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(b.width);
    g.rows = static_cast<int>(b.rows);
    g.pitch = (g.width + 7) / 8;
    g.advance = static_cast<int>((advance + 32) >> 6);
    g.bits.assign(static_cast<size_t>(g.pitch) * g.rows, 0);
    for (int row = 0; row < g.rows; ++row) {
      const unsigned char* src = b.buffer + static_cast<ptrdiff_t>(row) * b.pitch;
      for (int col = 0; col < g.width; ++col) {
        // Coverage from a grey bitmap is cut at half, so the result stays crisp.
        bool on =
            b.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[col / 8] >> (7 - col % 8)) & 1) : src[col] >= 128;
        if (on) g.bits[static_cast<size_t>(row) * g.pitch + col / 8] |= 0x80 >> (col % 8);
      }
    }
    return g;
  }

  FT_Face face_;
  FT_Size size_;
  int em_;
  bool synth_bold_, synth_italic_, bold_, italic_;
  std::string family_;
  int ascent_ = 0, descent_ = 0, average_ = 0, max_ = 0;
  std::unordered_map<char32_t, Glyph> glyphs_;
};

// The em size that gives a character cell of `cell` pixels.
int EmForCell(FT_Face face, int cell) {
  if (!FT_IS_SCALABLE(face)) return cell;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  long units = os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0
                   ? os2->usWinAscent + os2->usWinDescent
                   : face->ascender - face->descender;
  if (units <= 0) return cell;
  return std::max(1, static_cast<int>((static_cast<long>(cell) * face->units_per_EM + units / 2) / units));
}

}  // namespace

std::shared_ptr<Font> OpenFont(const FontSpec& spec) {
  std::lock_guard<std::recursive_mutex> guard(EngineLock());
  const bool bold = spec.weight >= 600;
  Match m;
  if (spec.pixelHeight <= 0 || !Resolve(spec.pattern, bold, spec.italic, &m)) return nullptr;
  FT_Face face = OpenFace(m);
  if (face == nullptr) return nullptr;
  const int em = spec.cellHeight ? EmForCell(face, spec.pixelHeight) : spec.pixelHeight;

  // Fonts are kept once made: a program opens the same few again and again (GDI creates its
  // fonts per piece of text), and their glyphs are the expensive part.
  static auto* fonts = new std::map<std::tuple<std::string, int, int, bool, bool>, std::shared_ptr<Font>>;
  auto key = std::make_tuple(m.file, m.index, em, bold, spec.italic);
  if (auto it = fonts->find(key); it != fonts->end()) return it->second;

  FT_Size size = nullptr;
  if (FT_New_Size(face, &size) != 0) return nullptr;
  FT_Activate_Size(size);
  FT_Error error = FT_IS_SCALABLE(face) ? FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em))
                                        : (face->num_fixed_sizes > 0 ? FT_Select_Size(face, 0) : 1);
  if (error != 0) {
    FT_Done_Size(size);
    return nullptr;
  }
  // fontconfig reports a requested style even where it only means to fake it: the face's own
  // flags tell what it really has.
  const bool faceBold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  const bool faceItalic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  auto font = std::make_shared<FreeTypeFont>(face, size, em, bold && !faceBold, spec.italic && !faceItalic,
                                             bold, spec.italic);
  (*fonts)[key] = font;
  return font;
}

}  // namespace font_engine
