// contents.cpp -- the tour's first page: what the tour is, its scenes and its keys.
#include <cstdio>

#include "draw/zo_draw.h"
#include "examples/tour/tour.h"
#include "text/zo_text.h"

int OpenContents() {
  return 1;
}

void DrawContents() {
  zoDraw::Clear();
  zoText::SetFont(1, 24, 0, FW_BOLD, 0, 0);
  zoText::SetColor(RGB(255, 255, 255), RGB(0, 0, 0), 1);
  zoText::Print(32, 24, "The library's tour");
  zoText::EndFont();

  zoText::SetFont(1, 14, 0, 0, 0, 0);
  zoText::SetColor(RGB(160, 200, 255), RGB(0, 0, 0), 1);
  zoText::Print(32, 60, "Each scene shows one facility of the library. Left and Right walk them,");
  zoText::Print(32, 78, "Escape ends the tour.");
  zoText::SetColor(RGB(220, 220, 220), RGB(0, 0, 0), 1);
  // Starts at 1, so entry 0 of Scenes is not listed.
  for (int i = 1; i < SceneTotal; ++i) {
    char line[96];
    // A title too long for the buffer is cut, not overrun.
    std::snprintf(line, sizeof line, "%2d  %s", i, Scenes[i].title);
    // Columns hold 18 scenes: scene 18 ends the first at y 418, and scene 19 gets column 1, row 0,
    // drawn at (344, 112).
    int column = (i - 1) / 18;
    int row = (i - 1) % 18;
    zoText::Print(48 + 296 * column, 112 + 18 * row, line);
  }
  zoText::EndFont();
}

void CloseContents() {}
