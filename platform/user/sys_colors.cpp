// sys_colors.cpp -- the system colours (GetSysColor, GetSysColorBrush): the classic grey scheme
// that the dialog manager and the standard controls paint with.
#include <windows.h>

#include <iterator>

#include "gdi/objects.h"

namespace {

constexpr COLORREF kColors[] = {
    RGB(192, 192, 192),  // COLOR_SCROLLBAR
    RGB(0, 128, 128),    // COLOR_BACKGROUND
    RGB(0, 0, 128),      // COLOR_ACTIVECAPTION
    RGB(128, 128, 128),  // COLOR_INACTIVECAPTION
    RGB(192, 192, 192),  // COLOR_MENU
    RGB(255, 255, 255),  // COLOR_WINDOW
    RGB(0, 0, 0),        // COLOR_WINDOWFRAME
    RGB(0, 0, 0),        // COLOR_MENUTEXT
    RGB(0, 0, 0),        // COLOR_WINDOWTEXT
    RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
    RGB(192, 192, 192),  // COLOR_ACTIVEBORDER
    RGB(192, 192, 192),  // COLOR_INACTIVEBORDER
    RGB(128, 128, 128),  // COLOR_APPWORKSPACE
    RGB(0, 0, 128),      // COLOR_HIGHLIGHT
    RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192),  // COLOR_BTNFACE
    RGB(128, 128, 128),  // COLOR_BTNSHADOW
    RGB(128, 128, 128),  // COLOR_GRAYTEXT
    RGB(0, 0, 0),        // COLOR_BTNTEXT
    RGB(192, 192, 192),  // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255),  // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),        // COLOR_3DDKSHADOW
    RGB(223, 223, 223),  // COLOR_3DLIGHT
    RGB(0, 0, 0),        // COLOR_INFOTEXT
    RGB(255, 255, 225),  // COLOR_INFOBK
};

bool Known(int index) {
  return index >= 0 && index < static_cast<int>(std::size(kColors));
}

}  // namespace

DWORD WINAPI GetSysColor(int nIndex) {
  return Known(nIndex) ? kColors[nIndex] : 0;
}

// The brushes belong to the system: DeleteObject leaves them alone.
HBRUSH WINAPI GetSysColorBrush(int nIndex) {
  static HBRUSH brushes[std::size(kColors)] = {};
  if (!Known(nIndex)) return nullptr;
  if (brushes[nIndex] == nullptr) {
    HBRUSH brush = CreateSolidBrush(kColors[nIndex]);
    if (auto object = handles::Get<gdi::Brush>(brush, handles::Kind::Brush)) object->stock = true;
    brushes[nIndex] = brush;
  }
  return brushes[nIndex];
}
