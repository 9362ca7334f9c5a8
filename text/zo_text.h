// zo_text.h -- the text layer: the installed typefaces and text brackets on surfaces.
#pragma once

#include <windows.h>

// One typeface found at start-up.
struct FontEntry {
  char faceName[36];
  int kind;  // -1 empty, 1 Shift-JIS, 2 other, 3 symbol
  BYTE charSet;
};

namespace zoText {

constexpr int FontListSize = 200;

extern FontEntry FontList[FontListSize];
extern int FontCount;
extern int FontHeight;
extern COLORREF TextColor;
extern COLORREF BackColor;
extern int CopyOut;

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

}  // namespace zoText
