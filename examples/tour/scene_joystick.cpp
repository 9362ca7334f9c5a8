// scene_joystick.cpp -- joystick input: the live values of joysticks 0 and 1 as zoInput reads
// them: raw position against the rest position and the thresholds of the digital directions,
// the keypad direction, the smoothed stick values, button edges and holds.
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>

#include "draw/zo_draw.h"
#include "examples/tour/tour.h"
#include "system/zo_system.h"
#include "text/zo_text.h"

// Draws one panel for each of two joysticks and lets the C key take their rest positions again.
// Opening the scene sets the rates and raises this flag, and closing it lowers the flag. Each
// frame handles the key before the panels, so they read zoInput after any Init. A panel asks
// Windows directly whether the stick is connected and what it is called, and takes the other
// values from zoInput. It paints its shapes first and then its text inside one font bracket.
int SceneReadsJoystick = 0;

namespace {

constexpr int PanelWidth = 304;
constexpr int FieldSize = 128;
// Kept between frames because KeyState updates it from its earlier value.
int InitKey = 0;

void Text(int x, int y, COLORREF colour, const char* text) {
  zoText::SetColor(colour, RGB(0, 0, 0), 1);
  zoText::Print(x, y, text);
}

// Scales a 16-bit axis position to the field: 0 gives left, 32768 gives left + 64 and 65535 gives
// left + 127. The field is square, so the same function serves y, with top passed as left.
int FieldX(int position, int left) { return left + static_cast<int>(static_cast<long long>(position) * FieldSize / 65536); }

// The stick's field: where it is, its rest, and the box inside which both directions read 0.
void DrawField(int joy, int left, int top) {
  int cx, cy, x, y;
  zoInput::GetCenter(joy, &cx, &cy);
  zoInput::Position(joy, &x, &y);
  zoDraw::Box(left, top, left + FieldSize, top + FieldSize, RGB(16, 20, 40), RGB(90, 100, 150), 1);
  // The box reaches half the rest value to either side of the rest. A rest of 32768 gives 16384 to
  // 49152, which is left + 32 to left + 96; the extra 1 takes in the last pixel.
  zoDraw::Box(FieldX(cx / 2, left), FieldX(cy / 2, top), FieldX(cx + cx / 2, left) + 1,
              FieldX(cy + cy / 2, top) + 1, RGB(30, 40, 70), RGB(60, 80, 130), 1);
  zoDraw::Line(FieldX(cx, left), top, FieldX(cx, left), top + FieldSize, RGB(80, 90, 130), 1);
  zoDraw::Line(left, FieldX(cy, top), left + FieldSize, FieldX(cy, top), RGB(80, 90, 130), 1);
  int px = FieldX(x, left), py = FieldX(y, top);
  // Drawn last so that the stick's marker lies over the box and the rest lines.
  zoDraw::Box(px - 4, py - 4, px + 5, py + 5, RGB(255, 220, 80), RGB(255, 255, 255), 1);
}

// The numeric keypad with the direction that Direction8 gives lit.
void DrawKeypad(int joy, int left, int top) {
  // A value outside 1 to 9 would leave all the keys dark.
  int key = zoInput::Direction8(joy);
  for (int k = 1; k <= 9; ++k) {
    // Keypad rows count upwards while y grows downwards, so the row is turned over: key 1 gives
    // column 0, row 2 (bottom left), and key 9 gives column 2, row 0 (top right).
    int column = (k - 1) % 3, row = 2 - (k - 1) / 3;
    int x = left + column * 26, y = top + row * 26;
    COLORREF fill = k == key ? RGB(255, 200, 60) : RGB(30, 36, 60);
    zoDraw::Box(x, y, x + 24, y + 24, fill, RGB(100, 110, 160), 1);
  }
}

// A bar for a value of -100..100 from the middle of its width, or of 0..100 from its left.
void DrawBar(int left, int top, int width, int value, COLORREF colour, bool signedValue) {
  zoDraw::Box(left, top, left + width, top + 10, RGB(20, 24, 44), RGB(80, 90, 130), 1);
  int middle = signedValue ? left + width / 2 : left + 1;
  // The length stays inside the one-pixel border. At a width of 140, a signed 50 reaches 69 * 50 /
  // 100 = 34 pixels right of the middle, and an unsigned 100 ends at left + 139.
  int end = middle + value * (signedValue ? width / 2 - 1 : width - 2) / 100;
  // Zero draws no fill. A negative value puts end left of middle, so the two are swapped to keep
  // the box's left edge first.
  if (end != middle)
    zoDraw::Box(end < middle ? end : middle, top + 1, end < middle ? middle : end, top + 9, colour, colour, 1);
}

// Collects all the readings of one stick, then draws them in a column that begins at left.
void DrawPanel(int joy, int left) {
  JOYINFOEX info = {};
  // joyGetPosEx needs the size filled in before the call.
  info.dwSize = sizeof info;
  info.dwFlags = JOY_RETURNBUTTONS;
  MMRESULT answer = joyGetPosEx(static_cast<UINT>(joy), &info);
  JOYCAPSA caps = {};
  char name[64] = "";
  // The name is asked for only when the stick answered; otherwise it stays empty.
  if (answer == JOYERR_NOERROR && joyGetDevCapsA(static_cast<UINT>(joy), &caps, sizeof caps) == JOYERR_NOERROR)
    std::snprintf(name, sizeof name, "%s", caps.szPname);

  int dx, dy, ax, ay, b[4], s[4], h[4], cx, cy, x, y;
  zoInput::Direction(joy, &dx, &dy);
  zoInput::Analog(joy, &ax, &ay);
  zoInput::Buttons(joy, &b[0], &b[1], &b[2], &b[3]);
  zoInput::ButtonStates(joy, &s[0], &s[1], &s[2], &s[3]);
  zoInput::ButtonHolds(joy, &h[0], &h[1], &h[2], &h[3]);
  zoInput::GetCenter(joy, &cx, &cy);
  zoInput::Position(joy, &x, &y);

  DrawField(joy, left, 86);
  DrawKeypad(joy, left + FieldSize + 24, 86);
  DrawBar(left, 262, 140, ax, RGB(120, 200, 255), true);
  DrawBar(left + 150, 262, 140, ay, RGB(120, 255, 160), true);
  for (int i = 0; i < 4; ++i) {
    DrawBar(left + 150, 312 + 16 * i, 140, h[i], RGB(255, 170, 90), false);
    // Yellow is state 1, orange 3, blue 2, and dark any other value.
    COLORREF state = s[i] == 1 ? RGB(255, 255, 120) : s[i] == 3 ? RGB(255, 160, 60) : s[i] == 2 ? RGB(120, 160, 255)
                                                                                            : RGB(30, 36, 60);
    zoDraw::Box(left + 120, 311 + 16 * i, left + 132, 323 + 16 * i, state, RGB(100, 110, 160), 1);
  }

  // The text starts once the shapes are done, because a DirectDraw fill cannot run while the text
  // holds the back buffer's device context.
  zoText::SetFont(1, 14, 0, 0, 0, 0);
  char line[96];
  std::snprintf(line, sizeof line, "joystick %d", joy);
  Text(left, 48, RGB(255, 255, 255), line);
  // A connected stick shows its device name; an error other than JOYERR_UNPLUGGED is shown as a
  // missing driver.
  Text(left, 64, answer == JOYERR_NOERROR ? RGB(140, 255, 160) : RGB(255, 140, 120),
       answer == JOYERR_NOERROR ? name : answer == JOYERR_UNPLUGGED ? "not connected (JOYERR_UNPLUGGED)"
                                                                    : "no joystick driver");
  std::snprintf(line, sizeof line, "Direction8 %d", zoInput::Direction8(joy));
  Text(left + FieldSize + 24, 166, RGB(220, 220, 240), line);
  std::snprintf(line, sizeof line, "Direction %+d %+d", dx, dy);
  Text(left + FieldSize + 24, 184, RGB(220, 220, 240), line);
  std::snprintf(line, sizeof line, "Position %5d %5d   Center %5d %5d", x, y, cx, cy);
  Text(left, 220, RGB(220, 220, 240), line);
  std::snprintf(line, sizeof line, "Analog x %4d", ax);
  Text(left, 244, RGB(120, 200, 255), line);
  std::snprintf(line, sizeof line, "Analog y %4d", ay);
  Text(left + 150, 244, RGB(120, 255, 160), line);
  Text(left, 290, RGB(170, 180, 220), "button down state       hold");
  for (int i = 0; i < 4; ++i) {
    std::snprintf(line, sizeof line, "%d      %d    %d", i + 1, b[i], s[i]);
    Text(left + 6, 310 + 16 * i, RGB(220, 220, 240), line);
  }
  zoText::EndFont();
}

}  // namespace

// Asks Windows directly, without zoInput, and returns 1 if the stick answers and 0 on any error.
int JoystickPresent(int joy) {
  JOYINFOEX info = {};
  info.dwSize = sizeof info;
  info.dwFlags = JOY_RETURNBUTTONS;
  return joyGetPosEx(static_cast<UINT>(joy), &info) == JOYERR_NOERROR;
}

// Succeeds even with no joystick connected, since the panels then say so.
int OpenJoystick() {
  for (int joy = 0; joy < zoInput::JoystickCount; ++joy) zoInput::SetRates(joy, 200.0f, 100.0f);
  SceneReadsJoystick = 1;
  return 1;
}

void DrawJoystick() {
  zoDraw::Clear();
  zoSystem::KeyState('C', &InitKey);
  // Only state 1 counts, so that holding C does not run Init on every frame.
  if (InitKey == 1) {
    zoInput::Init();
    // The rates are given again so that those printed below hold whatever Init leaves in them.
    for (int joy = 0; joy < zoInput::JoystickCount; ++joy) zoInput::SetRates(joy, 200.0f, 100.0f);
  }
  DrawPanel(0, 16);
  // The second panel starts at 16 + 304 + 16 = 336 and so ends at 640.
  DrawPanel(1, 16 + PanelWidth + 16);
  zoText::SetFont(1, 14, 0, 0, 0, 0);
  Text(16, 8, RGB(255, 255, 255), "zoInput over joyGetPosEx: directions against the rest position taken at start-up,");
  Text(16, 24, RGB(170, 180, 220), "the inner box is where they read 0; analog rate 200/s, hold rate 100/s.");
  Text(16, 400, RGB(170, 180, 220), "C: take the rest positions again (zoInput::Init).  The stick does not walk");
  Text(16, 416, RGB(170, 180, 220), "the scenes here; Left and Right do.  States: 1 pressed, 3 held, 2 released.");
  zoText::EndFont();
}

void CloseJoystick() {
  SceneReadsJoystick = 0;
}
