// joystick.cpp -- joystick input: positions and buttons of joysticks 0 and 1, directions
// against the rest position taken at start-up, button edges, and the smoothed stick and hold
// values that follow the frame time.
#include <windows.h>
#include <mmsystem.h>

#include "draw/zo_draw.h"
#include "system/zo_system.h"

namespace zoInput {

// Turns raw joystick readings into directions, button edges and smoothed values. Each reading
// passes through Query into the single JoyInfo record, and the helpers then work on that record
// until the next query overwrites it. Init must run first to take the rest positions, and SetRates
// after it, before the smoothed values can grow. The edge, hold and axis functions advance stored
// state on each call, so how often they are called matters.
JoyState JoyStates[JoystickCount];
int CenterX[JoystickCount];
int CenterY[JoystickCount];

namespace {

constexpr DWORD RestQuery = JOY_RETURNALL | JOY_USEDEADZONE;
constexpr DWORD ButtonQuery = JOY_RETURNBUTTONS;
constexpr DWORD PositionQuery = JOY_RETURNX | JOY_RETURNY | JOY_USEDEADZONE;

// The one record every query fills.
JOYINFOEX JoyInfo;

bool IsJoystick(int joy) { return joy >= 0 && joy < JoystickCount; }
bool IsEdgeButton(int button) { return button >= 1 && button <= 4; }

// 1 when the joystick answered; the answer is in JoyInfo.
int Query(int joy, DWORD flags) {
  // This test also protects the callers, which index the per-joystick arrays only once Query has
  // succeeded or after their own check.
  if (!IsJoystick(joy)) return 0;
  JoyInfo.dwSize = sizeof JoyInfo;
  JoyInfo.dwFlags = flags;
  return joyGetPosEx(static_cast<UINT>(joy), &JoyInfo) == JOYERR_NOERROR;
}

// Button 1 is bit 0, so button 3 tests bit 2. The number must be 1 to 32 to keep the shift in
// range.
int IsDown(int button) { return (JoyInfo.dwButtons >> (button - 1)) & 1; }

// -1 at or below half the rest value, +1 at or beyond one and a half times it.
int Digital(int centre, int position) {
  // With a rest value of 32767, positions up to 16383 give -1, those from 49150 give +1, and those
  // between give 0.
  if (position <= centre / 2) return -1;
  if (position >= centre + centre / 2) return 1;
  return 0;
}

int NextEdge(int state, int down) {
  // A press held over three calls and then let go runs 1, 3, 3, 2, 0.
  if (down) state = state == 0 ? 1 : 3;
  else state = (state == 1 || state == 3) ? 2 : 0;
  // Clearing the state here means that a button still down when the block ends counts as just
  // pressed again.
  if (zoDraw::TransitionStep != 0 || zoDraw::ScrollViewOn || CaptureMode) state = 0;
  return state;
}

float NextHold(float hold, int down, float rate) {
  if (!down) return 0.0f;
  // FrameTime is in seconds: at rate 50 and 0.02 s a frame, hold grows by 1 a frame and is full
  // after about two seconds.
  hold += zoSystem::FrameTime * rate;
  return hold >= 100.0f ? 100.0f : hold;
}

// Grows towards the pushed side, or falls back to 0 at the same rate.
float NextAxis(float value, int direction, float rate) {
  float step = zoSystem::FrameTime * rate;
  if (direction != 0) {
    // Pushing the opposite way moves on from the present value, without a jump to 0.
    value += direction * step;
    if (value >= 100.0f) value = 100.0f;
    if (value <= -100.0f) value = -100.0f;
    return value;
  }
  if (value > 0.0f) {
    value -= step;
    // Stops at 0 so that a large step does not overshoot: 3 less a step of 5 gives 0, not -2.
    if (value < 0.0f) value = 0.0f;
  }
  if (value < 0.0f) {
    value += step;
    if (value > 0.0f) value = 0.0f;
  }
  return value;
}

}  // namespace

void Init() {
  // Tells the joystick driver to reload its configuration before the rest positions are read.
  joyConfigChanged(0);
  for (int joy = 0; joy < JoystickCount; ++joy) {
    if (Query(joy, RestQuery)) {
      CenterX[joy] = static_cast<int>(JoyInfo.dwXpos);
      CenterY[joy] = static_cast<int>(JoyInfo.dwYpos);
    } else {
      CenterX[joy] = 0;
      CenterY[joy] = 0;
    }
  }
  // This clears the rates as well, so rates set before Init are lost and the axis and hold values
  // would stay at 0.
  for (JoyState& state : JoyStates) state = JoyState{};
}

// Clears only the smoothed values; rates, button edges and rest positions are kept.
void Reset() {
  for (JoyState& state : JoyStates) {
    state.AxisX = 0.0f;
    state.AxisY = 0.0f;
    for (float& hold : state.Hold) hold = 0.0f;
  }
}

void SetRates(int joy, float axisRate, float buttonRate) {
  if (!IsJoystick(joy)) return;
  JoyStates[joy].AxisRate = axisRate;
  JoyStates[joy].ButtonRate = buttonRate;
}

void GetCenter(int joy, int* x, int* y) {
  *x = IsJoystick(joy) ? CenterX[joy] : 0;
  *y = IsJoystick(joy) ? CenterY[joy] : 0;
}

void Position(int joy, int* x, int* y) {
  if (Query(joy, PositionQuery)) {
    *x = static_cast<int>(JoyInfo.dwXpos);
    *y = static_cast<int>(JoyInfo.dwYpos);
  } else {
    *x = 0;
    *y = 0;
  }
}

int Button(int joy, int button) {
  // The range is tested first, so IsDown never shifts by a count outside 0 to 31.
  if (button < 1 || button > 32 || !Query(joy, ButtonQuery)) return 0;
  return IsDown(button);
}

void Buttons(int joy, int* b1, int* b2, int* b3, int* b4) {
  int* outs[4] = {b1, b2, b3, b4};
  int answered = Query(joy, ButtonQuery);
  for (int i = 0; i < 4; ++i) *outs[i] = answered ? IsDown(i + 1) : 0;
}

// Shares its stored state with ButtonStates. A second call in the same frame already turns a 1
// into a 3, so read each button once a frame through one of them.
int ButtonState(int joy, int button) {
  if (!IsEdgeButton(button) || !Query(joy, ButtonQuery)) return 0;
  int& state = JoyStates[joy].State[button - 1];
  state = NextEdge(state, IsDown(button));
  return state;
}

void ButtonStates(int joy, int* s1, int* s2, int* s3, int* s4) {
  int* outs[4] = {s1, s2, s3, s4};
  if (!Query(joy, ButtonQuery)) {
    for (int* out : outs) *out = 0;
    return;
  }
  for (int i = 0; i < 4; ++i) {
    int& state = JoyStates[joy].State[i];
    state = NextEdge(state, IsDown(i + 1));
    *outs[i] = state;
  }
}

int ButtonHold(int joy, int button) {
  if (!IsJoystick(joy) || !IsEdgeButton(button)) return 0;
  JoyState& state = JoyStates[joy];
  float& hold = state.Hold[button - 1];
  // An unanswered query makes Button return 0, which drops the hold to 0; ButtonHolds instead
  // reports 0 and leaves the stored values alone.
  hold = NextHold(hold, Button(joy, button), state.ButtonRate);
  return static_cast<int>(hold);
}

void ButtonHolds(int joy, int* h1, int* h2, int* h3, int* h4) {
  int* outs[4] = {h1, h2, h3, h4};
  if (!Query(joy, ButtonQuery)) {
    for (int* out : outs) *out = 0;
    return;
  }
  JoyState& state = JoyStates[joy];
  for (int i = 0; i < 4; ++i) {
    state.Hold[i] = NextHold(state.Hold[i], IsDown(i + 1), state.ButtonRate);
    *outs[i] = static_cast<int>(state.Hold[i]);
  }
}

void Direction(int joy, int* dx, int* dy) {
  if (Query(joy, PositionQuery)) {
    *dx = Digital(CenterX[joy], static_cast<int>(JoyInfo.dwXpos));
    *dy = Digital(CenterY[joy], static_cast<int>(JoyInfo.dwYpos));
  } else {
    *dx = 0;
    *dy = 0;
  }
}

// Right and up is dx 1, dy -1, giving 5 + 1 + 3 = 9; at rest, or without an answer, the result is
// 5.
int Direction8(int joy) {
  int dx, dy;
  Direction(joy, &dx, &dy);
  // The numeric keypad: 7 8 9 on top, 1 2 3 at the bottom.
  return 5 + dx - 3 * dy;
}

void Analog(int joy, int* x, int* y) {
  if (!Query(joy, PositionQuery)) {
    *x = 0;
    *y = 0;
    return;
  }
  JoyState& state = JoyStates[joy];
  // The stick counts only as a direction here; how far it is pushed beyond the threshold does not
  // change the speed.
  state.AxisX = NextAxis(state.AxisX, Digital(CenterX[joy], static_cast<int>(JoyInfo.dwXpos)), state.AxisRate);
  state.AxisY = NextAxis(state.AxisY, Digital(CenterY[joy], static_cast<int>(JoyInfo.dwYpos)), state.AxisRate);
  *x = static_cast<int>(state.AxisX);
  *y = static_cast<int>(state.AxisY);
}

}  // namespace zoInput
