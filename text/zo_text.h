// zo_text.h -- the text layer: the installed typefaces, text brackets on surfaces, and
// formatted text with its character-by-character reveal.
#pragma once

#include <windows.h>
#include <ddraw.h>

// One typeface found at start-up.
struct FontEntry {
  char faceName[36];
  int kind;  // -1 empty, 1 Shift-JIS, 2 other, 3 symbol
  BYTE charSet;
};

// One character's place on the screen (or, in entry 0, the whole text's).
struct CharRect {
  int left, top, right, bottom;
};

namespace zoText {

constexpr int FontListSize = 200;
// The text layer's work surfaces in the sprite table.
constexpr int FontSprite = 2;
constexpr int FontBufferSprite = 3;
// Entry 0 and up to 4095 characters.
constexpr int CharRectCapacity = 4096;

extern FontEntry FontList[FontListSize];
extern int FontCount;
extern int FontHeight;
extern COLORREF TextColor;
extern COLORREF BackColor;
extern int CopyOut;
// The device context of the open bracket.
extern HDC BracketDC;

// The last formatted text: entry 0 its bounds, then each character laid out.
extern CharRect CharRectList[CharRectCapacity];
extern int CharRectCount;
extern int Revealed;  // entries being shown, plus one
extern float RevealTimer;

void Init();
void Release();
void SetFont(int face, int size, int angle, int weight, int italic, int underline);
void SetFontByName(const char* name, int size, int angle, int weight, int italic, int underline);
void EndFont();
void SetColor(COLORREF text, COLORREF background, int transparent);
void Print(int x, int y, const char* text);
void PrintRect(int left, int top, int right, int bottom, const char* text, int alignment);
int MeasureRect(int left, int top, int right, int bottom, const char* text);
void SetBufferFont(int face, int size);
void SetBufferFontByName(const char* name, int size);
void EndBufferFont();
// A bracket's font from the font record, on the surface's device context (the writers close and
// reopen the caller's bracket with these).
void OpenBracket(IDirectDrawSurface7* surface);
void CloseBracket(IDirectDrawSurface7* surface);

// Formatted text and its reveal.
void Write(int left, int top, int right, int bottom, const char* text, int flags);
void WriteHidden(int left, int top, int right, int bottom, const char* text, int flags);
void WriteSmooth(int left, int top, int right, int bottom, const char* text, int flags);
void WriteSmoothHidden(int left, int top, int right, int bottom, const char* text, int flags);
int Reveal(float secondsPerCharacter);

}  // namespace zoText
