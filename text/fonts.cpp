// fonts.cpp -- the list of installed typefaces and the text brackets on the back buffer and
// on the font buffer sprite.
#include <cstring>

#include "draw/zo_draw.h"
#include "system/zo_system.h"
#include "text/zo_text.h"

namespace zoText {

// Init clears each entry to kind -1 before enumerating; only the first FontCount entries are then
// filled.
FontEntry FontList[FontListSize];
int FontCount = 0;
// The height last asked for, which the formatted writers take as their smallest line height; under
// a buffer font it is already doubled.
int FontHeight = 0;
COLORREF TextColor = 0;
COLORREF BackColor = 0;
// Holds for one formatted write: at 1 the finished text is copied to the back buffer, and the end
// of each write puts it back to 1.
int CopyOut = 0;
// Shared by the back buffer's and the buffer sprite's brackets, so one must be closed before the
// next opens.
HDC BracketDC = nullptr;

namespace {

LOGFONTA* FontRecord = nullptr;
HFONT BracketFont = nullptr;
HGDIOBJ PreviousFont = nullptr;
RECT PrintArea;
RECT MeasureArea;

// Returning 0 ends the enumeration, so typefaces beyond FontListSize are dropped.
int CALLBACK ListTypeface(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD type, LPARAM data) {
  if (FontCount == FontListSize) return 0;
  FontEntry& entry = FontList[FontCount];
  zoSystem::CopyText(entry.faceName, sizeof entry.faceName, font->lfFaceName);
  entry.kind = font->lfCharSet == SHIFTJIS_CHARSET ? 1 : font->lfCharSet == SYMBOL_CHARSET ? 3 : 2;
  entry.charSet = font->lfCharSet;
  FontCount += 1;
  return 1;
}

// Any other code keeps the face name of the previous call, as FontRecord lives on between calls.
void SetFaceByCode(int face) {
  if (face == 0) zoSystem::CopyText(FontRecord->lfFaceName, LF_FACESIZE, "標準明朝");
  if (face == 1) zoSystem::CopyText(FontRecord->lfFaceName, LF_FACESIZE, "標準ゴシック");
}

void SetFaceByName(const char* name) {
  zoSystem::CopyText(FontRecord->lfFaceName, LF_FACESIZE, name);
}

// The character set of the first listed typeface of that name, if any.
void TakeListedCharSet(const char* name) {
  // The first match wins; with none, the SHIFTJIS_CHARSET set by WriteRecord stays.
  for (int i = 0; i < FontListSize; ++i) {
    if (std::strcmp(FontList[i].faceName, name) == 0) {
      FontRecord->lfCharSet = FontList[i].charSet;
      return;
    }
  }
}

// A positive height asks GDI for the cell height, not the character height. The angle comes in
// degrees and is stored in tenths: 45 becomes 450.
void WriteRecord(int height, int angle, int weight, int italic, int underline) {
  FontHeight = height;
  FontRecord->lfHeight = height;
  FontRecord->lfWidth = 0;
  FontRecord->lfEscapement = angle * 10;
  FontRecord->lfWeight = weight == 0 ? FW_NORMAL : weight == 1 ? FW_BOLD : 0;
  FontRecord->lfItalic = static_cast<BYTE>(italic);
  FontRecord->lfUnderline = static_cast<BYTE>(underline);
  // Overwrites the character set each time, so TakeListedCharSet has to come after this.
  FontRecord->lfCharSet = SHIFTJIS_CHARSET;
}

}  // namespace

// DirectDraw keeps the surface locked until ReleaseDC, so blits and locks on it must wait for
// CloseBracket.
void OpenBracket(IDirectDrawSurface7* surface) {
  BracketFont = CreateFontIndirectA(FontRecord);
  surface->GetDC(&BracketDC);
  PreviousFont = SelectObject(BracketDC, BracketFont);
}

void CloseBracket(IDirectDrawSurface7* surface) {
  // The old font goes back first, because GDI does not delete a font still selected into a device
  // context.
  SelectObject(BracketDC, PreviousFont);
  DeleteObject(BracketFont);
  surface->ReleaseDC(BracketDC);
}

void Init() {
  FontRecord = static_cast<LOGFONTA*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(LOGFONTA)));
  for (FontEntry& entry : FontList) {
    entry.faceName[0] = '\0';
    entry.kind = -1;
    entry.charSet = 0;
  }
  zoDraw::GetBackDC();
  FontCount = 0;
  EnumFontsA(zoDraw::BackDC, nullptr, ListTypeface, 0);
  zoDraw::ReleaseBackDC();
  CopyOut = 1;
}

void Release() {
  GlobalFree(FontRecord);
  FontRecord = nullptr;
}

void SetFont(int face, int size, int angle, int weight, int italic, int underline) {
  SetFaceByCode(face);
  WriteRecord(size, angle, weight, italic, underline);
  OpenBracket(zoDraw::BackSurface);
}

void SetFontByName(const char* name, int size, int angle, int weight, int italic, int underline) {
  SetFaceByName(name);
  WriteRecord(size, angle, weight, italic, underline);
  TakeListedCharSet(name);
  OpenBracket(zoDraw::BackSurface);
}

void EndFont() { CloseBracket(zoDraw::BackSurface); }

void SetColor(COLORREF text, COLORREF background, int transparent) {
  SetTextColor(BracketDC, text);
  SetBkColor(BracketDC, background);
  // Kept besides the device context's own colours, because the formatted writers close and reopen
  // the bracket and set them again for each character.
  TextColor = text;
  BackColor = background;
  if (transparent) SetBkMode(BracketDC, TRANSPARENT);
}

void Print(int x, int y, const char* text) { TextOutA(BracketDC, x, y, text, static_cast<int>(std::strlen(text))); }

void PrintRect(int left, int top, int right, int bottom, const char* text, int alignment) {
  PrintArea = {left, top, right, bottom};
  static const UINT formats[3] = {DT_NOPREFIX | DT_WORDBREAK | DT_LEFT, DT_NOPREFIX | DT_WORDBREAK | DT_CENTER,
                                  DT_NOPREFIX | DT_WORDBREAK | DT_RIGHT};
  if (alignment < 0 || alignment > 2) return;
  DrawTextA(BracketDC, text, -1, &PrintArea, formats[alignment]);
}

int MeasureRect(int left, int top, int right, int bottom, const char* text) {
  MeasureArea = {left, top, right, bottom};
  // DT_CALCRECT draws nothing: the wrapped text's height is returned, and the adjusted rectangle
  // stays in MeasureArea.
  return DrawTextA(BracketDC, text, -1, &MeasureArea, DT_NOPREFIX | DT_CALCRECT | DT_WORDBREAK);
}

void SetBufferFont(int face, int size) {
  SetFaceByCode(face);
  // Twice the size, for the 2:1 reduction to halve: size 12 is drawn 24 high.
  WriteRecord(2 * size, 0, 0, 0, 0);
  OpenBracket(zoDraw::SpriteTable[FontBufferSprite].surface);
}

void SetBufferFontByName(const char* name, int size) {
  SetFaceByName(name);
  WriteRecord(2 * size, 0, 0, 0, 0);
  TakeListedCharSet(name);
  OpenBracket(zoDraw::SpriteTable[FontBufferSprite].surface);
}

void EndBufferFont() { CloseBracket(zoDraw::SpriteTable[FontBufferSprite].surface); }

}  // namespace zoText
