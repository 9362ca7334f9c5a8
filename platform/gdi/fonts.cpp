// fonts.cpp -- logical fonts: CreateFontIndirectA and CreateFontA, the stock fonts, Windows face
// names mapped to fontconfig patterns, realisation through the font engine, GetTextMetricsA,
// GetTextFaceA, and EnumFontsA / EnumFontFamiliesA over fontconfig's families.
#include "gdi/fonts.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "gdi/dc.h"
#include "kernel/cp932.h"

namespace gdi {
namespace {

constexpr char kGothic[] = "sans-serif:lang=ja";
constexpr char kMincho[] = "serif:lang=ja";
// The proportional faces fall back on the defaults where the IPA P faces are missing.
constexpr char kPGothic[] = "IPAPGothic,sans-serif:lang=ja";
constexpr char kPMincho[] = "IPAPMincho,serif:lang=ja";

// fontconfig has no aliases for the faces of Windows, so we keep them. Names are UTF-8 here and
// are compared with the LOGFONT's name decoded from code page 932.
struct FaceAlias {
  const char* name;
  const char* pattern;
};
constexpr FaceAlias kAliases[] = {
    // The names the system itself asks for.
    {"標準ゴシック", kGothic},
    {"標準明朝", kMincho},
    // Fixed-pitch Japanese faces, and the raster faces that stand for them.
    {"ＭＳ ゴシック", kGothic},
    {"MS Gothic", kGothic},
    {"ＭＳ 明朝", kMincho},
    {"MS Mincho", kMincho},
    {"System", kGothic},
    {"Fixedsys", kGothic},
    {"Terminal", kGothic},
    // Proportional ones.
    {"ＭＳ Ｐゴシック", kPGothic},
    {"MS PGothic", kPGothic},
    {"MS UI Gothic", kPGothic},
    {"MS Shell Dlg", kPGothic},
    {"MS Shell Dlg 2", kPGothic},
    {"メイリオ", kPGothic},
    {"Meiryo", kPGothic},
    {"Meiryo UI", kPGothic},
    {"游ゴシック", kPGothic},
    {"Yu Gothic", kPGothic},
    {"Yu Gothic UI", kPGothic},
    {"ＭＳ Ｐ明朝", kPMincho},
    {"MS PMincho", kPMincho},
    {"游明朝", kPMincho},
    {"Yu Mincho", kPMincho},
};

// The cell height of a font asked for with lfHeight 0, and of the system font.
constexpr int kDefaultCell = 16;
// Sizes beyond this are taken as this: glyphs that large would only cost memory.
constexpr long kLargest = 2048;
// The size at which enumerated faces are measured.
constexpr int kEnumCell = 16;

// Face names compare without regard to the case of Latin letters, as GDI compares them.
bool SameFace(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x < 0x80 && y < 0x80 && std::tolower(x) == std::tolower(y)) continue;
    if (x != y) return false;
  }
  return true;
}

std::string FaceNameOf(const LOGFONTA& lf) {
  return std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
}

// Copies a code page 932 name into a fixed field, cut before a character that would not fit
// whole, always terminated.
void CopyName(char* out, size_t size, std::string_view name) {
  size_t n = 0;
  while (n < name.size()) {
    size_t step = cp932::IsLeadByte(static_cast<unsigned char>(name[n])) ? 2 : 1;
    if (n + step > size - 1 || n + step > name.size()) break;
    n += step;
  }
  std::memcpy(out, name.data(), n);
  out[n] = '\0';
}

// A family's name as a Windows program can hold it: code page 932, at most 31 bytes. Empty when
// none of its names can be (the family is then not listed: nothing could ask for it).
std::string ListedName(const font_engine::Family& family) {
  for (const std::string& utf8 : family.names) {
    std::string name = cp932::FromUtf8(utf8);
    if (name.size() < LF_FACESIZE && cp932::ToUtf8(name) == utf8) return name;
  }
  return {};
}

BYTE FamilyCharSet(const font_engine::Family& family) {
  if (family.japanese) return SHIFTJIS_CHARSET;
  if (family.symbol) return SYMBOL_CHARSET;
  return ANSI_CHARSET;
}

bool FixedPitch(font_engine::Font& f) {
  return f.GetGlyph(U'i').advance == f.GetGlyph(U'W').advance;
}

// The FF_* family of a face, guessed from its pitch and name as GDI takes it from the face.
BYTE FamilyBits(font_engine::Font& f) {
  if (FixedPitch(f)) return FF_MODERN;
  for (const char* serif : {"Mincho", "明朝", "Serif", "Roman", "Times"})
    if (f.Family().find(serif) != std::string::npos) return FF_ROMAN;
  return FF_SWISS;
}

long Clamped(long value) {
  return std::min(value, kLargest);
}

HFONT NewFont(const LOGFONTA& lf) {
  auto font = std::make_shared<Font>();
  font->logFont = lf;
  font->logFont.lfFaceName[LF_FACESIZE - 1] = '\0';
  return static_cast<HFONT>(handles::Add(font));
}

// One callback of an enumeration: the face in one style, as TrueType faces are reported (the
// larger ENUMLOGFONTA and NEWTEXTMETRICA records behind the plain ones).
// The logical font an enumeration reports a face in one style with.
void Probe(const std::string& name, const font_engine::Family& family, const font_engine::Family::Style& style,
           Font* probe) {
  LOGFONTA& lf = probe->logFont;
  lf.lfHeight = kEnumCell;
  lf.lfWeight = style.weight;
  lf.lfItalic = style.italic ? 255 : 0;
  lf.lfCharSet = FamilyCharSet(family);
  CopyName(lf.lfFaceName, LF_FACESIZE, name);
}

int Report(const std::string& name, const font_engine::Family& family,
           const font_engine::Family::Style& style, FONTENUMPROCA proc, LPARAM lParam) {
  Font probe;
  Probe(name, family, style, &probe);
  const LOGFONTA& lf = probe.logFont;
  auto f = Realize(probe);
  if (f == nullptr) return 1;
  const TEXTMETRICA tm = Metrics(lf, *f);

  ENUMLOGFONTA elf{};
  elf.elfLogFont = lf;
  elf.elfLogFont.lfHeight = tm.tmHeight;
  elf.elfLogFont.lfWidth = tm.tmAveCharWidth;
  elf.elfLogFont.lfOutPrecision = family.scalable ? OUT_STROKE_PRECIS : OUT_DEFAULT_PRECIS;
  elf.elfLogFont.lfClipPrecision = CLIP_STROKE_PRECIS;
  elf.elfLogFont.lfQuality = DRAFT_QUALITY;
  elf.elfLogFont.lfPitchAndFamily =
      static_cast<BYTE>((FixedPitch(*f) ? FIXED_PITCH : VARIABLE_PITCH) | (tm.tmPitchAndFamily & 0xF0));
  const std::string styleName = cp932::FromUtf8(style.name.empty() ? "Regular" : style.name);
  CopyName(reinterpret_cast<char*>(elf.elfStyle), LF_FACESIZE, styleName);
  const bool regular = style.weight < FW_SEMIBOLD && !style.italic;
  CopyName(reinterpret_cast<char*>(elf.elfFullName), LF_FULLFACESIZE,
           regular ? name : name + " " + styleName);

  NEWTEXTMETRICA ntm{};
  std::memcpy(&ntm, &tm, sizeof tm);
  ntm.ntmFlags = (style.italic ? NTM_ITALIC : 0) | (style.weight >= FW_SEMIBOLD ? NTM_BOLD : 0);
  if (ntm.ntmFlags == 0) ntm.ntmFlags = NTM_REGULAR;
  const int em = std::max(1, f->EmPixels());
  ntm.ntmSizeEM = static_cast<UINT>(f->UnitsPerEm());
  ntm.ntmCellHeight = static_cast<UINT>(static_cast<long>(tm.tmHeight) * f->UnitsPerEm() / em);
  ntm.ntmAvgWidth = static_cast<UINT>(static_cast<long>(tm.tmAveCharWidth) * f->UnitsPerEm() / em);

  const DWORD type = family.scalable ? TRUETYPE_FONTTYPE : RASTER_FONTTYPE;
  return proc(&elf.elfLogFont, reinterpret_cast<const TEXTMETRICA*>(&ntm), type, lParam);
}

// The style that stands for a family when one font of each is listed: the one nearest regular.
const font_engine::Family::Style& NearestRegular(const font_engine::Family& family) {
  return *std::min_element(family.styles.begin(), family.styles.end(), [](const auto& a, const auto& b) {
    return std::make_pair(a.italic, std::abs(a.weight - FW_NORMAL)) <
           std::make_pair(b.italic, std::abs(b.weight - FW_NORMAL));
  });
}

// EnumFontsA and EnumFontFamiliesA: without a name one font per family; with one, every style of
// that family. The result is the last callback's, 1 when there was none.
int Enumerate(HDC hdc, LPCSTR face, FONTENUMPROCA proc, LPARAM lParam) {
  if (FindDC(hdc) == nullptr) return 0;
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::string wanted = face != nullptr ? cp932::ToUtf8(face) : std::string();
  int result = 1;
  for (const font_engine::Family& family : font_engine::Families()) {
    if (family.styles.empty()) continue;
    std::string name = ListedName(family);
    if (name.empty()) continue;
    if (face == nullptr) {
      result = Report(name, family, NearestRegular(family), proc, lParam);
      if (result == 0) return 0;
      continue;
    }
    auto match = std::find_if(family.names.begin(), family.names.end(),
                              [&wanted](const std::string& n) { return SameFace(n, wanted); });
    if (match == family.names.end()) continue;
    name = cp932::FromUtf8(*match);
    for (const auto& style : family.styles) {
      result = Report(name, family, style, proc, lParam);
      if (result == 0) return 0;
    }
  }
  return result;
}

}  // namespace

void PrepareFontList() {
  font_engine::StartAhead([](const std::atomic<bool>& stop) {
    for (const font_engine::Family& family : font_engine::Families()) {
      if (stop) return;
      const std::string name = family.styles.empty() ? std::string() : ListedName(family);
      if (name.empty()) continue;
      Font probe;
      Probe(name, family, NearestRegular(family), &probe);
      Realize(probe);
    }
  });
}

std::string FacePattern(const LOGFONTA& lf) {
  const std::string name = cp932::ToUtf8(FaceNameOf(lf));
  if (name.empty()) return (lf.lfPitchAndFamily & 0xF0) == FF_ROMAN ? kMincho : kGothic;
  for (const font_engine::Family& family : font_engine::Families())
    for (const std::string& known : family.names)
      if (SameFace(known, name)) return font_engine::FamilyPattern(known);
  for (const FaceAlias& alias : kAliases)
    if (SameFace(alias.name, name)) return alias.pattern;
  return kGothic;
}

std::shared_ptr<font_engine::Font> Realize(Font& font) {
  std::call_once(font.realizedOnce, [&font] {
    const LOGFONTA& lf = font.logFont;
    font_engine::FontSpec request;
    request.pattern = FacePattern(lf);
    const long height = lf.lfHeight;
    if (height == 0) {
      request.pixelHeight = kDefaultCell;
      request.cellHeight = true;
    } else {
      // A negative height is the em (the character height), a positive one the cell.
      request.pixelHeight = static_cast<int>(Clamped(height < 0 ? -static_cast<long long>(height) : height));
      request.cellHeight = height > 0;
    }
    request.weight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
    request.italic = lf.lfItalic != 0;
    const long long width = lf.lfWidth;
    request.averageWidth = static_cast<int>(Clamped(static_cast<long>(width < 0 ? -width : width)));
    request.escapement = lf.lfEscapement % 3600;
    font.realized = font_engine::OpenFont(request);
    if (font.realized == nullptr && request.pattern != kGothic) {
      request.pattern = kGothic;
      font.realized = font_engine::OpenFont(request);
    }
  });
  return font.realized;
}

BYTE EffectiveCharSet(BYTE charSet) {
  return charSet == DEFAULT_CHARSET ? SHIFTJIS_CHARSET : charSet;
}

TEXTMETRICA Metrics(const LOGFONTA& lf, font_engine::Font& f) {
  TEXTMETRICA tm{};
  tm.tmHeight = f.Height();
  tm.tmAscent = f.Ascent();
  tm.tmDescent = f.Descent();
  tm.tmInternalLeading = std::max(0, f.Height() - f.EmPixels());
  tm.tmExternalLeading = f.ExternalLeading();
  tm.tmAveCharWidth = f.AverageWidth();
  tm.tmMaxCharWidth = f.MaxWidth();
  tm.tmWeight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmItalic = lf.lfItalic ? 255 : 0;
  tm.tmUnderlined = lf.lfUnderline ? 255 : 0;
  tm.tmStruckOut = lf.lfStrikeOut ? 255 : 0;
  // TMPF_FIXED_PITCH set means a variable pitch, as GDI has it.
  BYTE pitch = FixedPitch(f) ? 0 : TMPF_FIXED_PITCH;
  if (f.Scalable()) pitch |= TMPF_VECTOR | TMPF_TRUETYPE;
  tm.tmPitchAndFamily = static_cast<BYTE>(pitch | FamilyBits(f));
  tm.tmCharSet = EffectiveCharSet(lf.lfCharSet);
  return tm;
}

LOGFONTA StockLogFont(int index) {
  LOGFONTA lf{};
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = SHIFTJIS_CHARSET;
  std::string face;
  switch (index) {
    case ANSI_FIXED_FONT:
      lf.lfHeight = 13;
      lf.lfWidth = 8;
      lf.lfCharSet = ANSI_CHARSET;
      lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      face = "Courier";
      break;
    case ANSI_VAR_FONT:
      lf.lfHeight = 13;
      lf.lfWidth = 5;
      lf.lfCharSet = ANSI_CHARSET;
      lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      face = "MS Sans Serif";
      break;
    case DEFAULT_GUI_FONT:
      // A Japanese system's dialog face at 9 points.
      lf.lfHeight = -12;
      lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
      face = cp932::FromUtf8("ＭＳ Ｐゴシック");
      break;
    case OEM_FIXED_FONT:
      lf.lfHeight = kDefaultCell;
      lf.lfWidth = 8;
      lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      face = "Terminal";
      break;
    case SYSTEM_FIXED_FONT:
      lf.lfHeight = kDefaultCell;
      lf.lfWidth = 8;
      lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      face = "Fixedsys";
      break;
    default:  // SYSTEM_FONT, DEVICE_DEFAULT_FONT: the Japanese system font, half-width 8 x 16
      lf.lfHeight = kDefaultCell;
      lf.lfWidth = 8;
      lf.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
      face = "System";
      break;
  }
  CopyName(lf.lfFaceName, LF_FACESIZE, face);
  return lf;
}

}  // namespace gdi

using namespace gdi;

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* lplf) {
  if (lplf == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return NewFont(*lplf);
}

HFONT WINAPI CreateFontA(int cHeight, int cWidth, int cEscapement, int cOrientation, int cWeight,
                         DWORD bItalic, DWORD bUnderline, DWORD bStrikeOut, DWORD iCharSet,
                         DWORD iOutPrecision, DWORD iClipPrecision, DWORD iQuality, DWORD iPitchAndFamily,
                         LPCSTR pszFaceName) {
  LOGFONTA lf{};
  lf.lfHeight = cHeight;
  lf.lfWidth = cWidth;
  lf.lfEscapement = cEscapement;
  lf.lfOrientation = cOrientation;
  lf.lfWeight = cWeight;
  lf.lfItalic = static_cast<BYTE>(bItalic);
  lf.lfUnderline = static_cast<BYTE>(bUnderline);
  lf.lfStrikeOut = static_cast<BYTE>(bStrikeOut);
  lf.lfCharSet = static_cast<BYTE>(iCharSet);
  lf.lfOutPrecision = static_cast<BYTE>(iOutPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(iClipPrecision);
  lf.lfQuality = static_cast<BYTE>(iQuality);
  lf.lfPitchAndFamily = static_cast<BYTE>(iPitchAndFamily);
  if (pszFaceName != nullptr) CopyName(lf.lfFaceName, LF_FACESIZE, pszFaceName);
  return NewFont(lf);
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA lptm) {
  auto dc = FindDC(hdc);
  if (dc == nullptr) return FALSE;
  if (lptm == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto f = Realize(*dc->font.object);
  if (f == nullptr) return FALSE;
  *lptm = Metrics(dc->font.object->logFont, *f);
  return TRUE;
}

int WINAPI GetTextFaceA(HDC hdc, int c, LPSTR lpName) {
  auto dc = FindDC(hdc);
  if (dc == nullptr) return 0;
  auto f = Realize(*dc->font.object);
  if (f == nullptr) return 0;
  // The face that was found, which is the one asked for only when it exists.
  const std::string face = cp932::FromUtf8(f->Family());
  if (lpName == nullptr) return static_cast<int>(face.size()) + 1;
  if (c <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  CopyName(lpName, static_cast<size_t>(c), face);
  return static_cast<int>(std::strlen(lpName)) + 1;
}

int WINAPI EnumFontsA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam) {
  return Enumerate(hdc, lpLogfont, lpProc, lParam);
}

int WINAPI EnumFontFamiliesA(HDC hdc, LPCSTR lpLogfont, FONTENUMPROCA lpProc, LPARAM lParam) {
  return Enumerate(hdc, lpLogfont, lpProc, lParam);
}
