// Joystick input over the multimedia joystick calls, with SDL's virtual joysticks as devices.
#include <gtest/gtest.h>

#include <cmath>

#include "draw/zo_draw.h"
#include "platform/testing.h"
#include "system/zo_system.h"

namespace pt = platform::testing;

namespace {

class Joystick : public ::testing::Test {
 protected:
  void SetUp() override {
    pt::UseOnlyVirtualJoysticks(true);
    zoSystem::FrameTime = 1.0f / 60.0f;
  }
  // A stick with two axes and four buttons, plugged in before zoInput::Init reads its rest.
  void PlugAndInit() {
    stick = pt::PlugVirtualJoystick(pt::VirtualJoystickKind::Joystick, 2, 4, 0);
    ASSERT_GE(stick, 0);
    zoInput::Init();
  }
  // Puts the stick at these SDL positions.
  void Place(int sdlX, int sdlY) {
    pt::SetVirtualJoystickAxis(stick, 0, sdlX);
    pt::SetVirtualJoystickAxis(stick, 1, sdlY);
  }
  void Press(int button, bool down) { pt::SetVirtualJoystickButton(stick, button - 1, down); }
  int stick = -1;
};

// Stick positions in SDL units and what the driver reports for them.
struct Spot {
  int sdl;
  int driver;
};
constexpr Spot Far = {-32768, 0};
constexpr Spot LowEdge = {-16384, 16383};
constexpr Spot LowInside = {-16383, 16384};
constexpr Spot Rest = {0, 32767};
constexpr Spot HighInside = {16382, 49149};
constexpr Spot HighEdge = {16383, 49150};
constexpr Spot Full = {32767, 65535};

TEST_F(Joystick, InitTakesTheRestPositionAndClearsTheStates) {
  PlugAndInit();
  int x, y;
  zoInput::GetCenter(0, &x, &y);
  EXPECT_EQ(x, 32767);
  EXPECT_EQ(y, 32767);
  zoInput::GetCenter(1, &x, &y);  // no second stick
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  for (const JoyState& s : zoInput::JoyStates) {
    EXPECT_EQ(s.AxisRate, 0.0f);
    EXPECT_EQ(s.State[0], 0);
  }
}

// Half the rest value and below is -1, one and a half times it and beyond is +1.
TEST_F(Joystick, DirectionsAreJudgedAgainstTheRestPosition) {
  PlugAndInit();
  struct Case {
    Spot spot;
    int direction;
  };
  const Case cases[] = {{Far, -1},       {LowEdge, -1}, {LowInside, 0}, {Rest, 0},
                        {HighInside, 0}, {HighEdge, 1}, {Full, 1}};
  for (const Case& c : cases) {
    Place(c.spot.sdl, c.spot.sdl);
    int x, y, dx, dy;
    zoInput::Position(0, &x, &y);
    ASSERT_EQ(x, c.spot.driver);
    ASSERT_EQ(y, c.spot.driver);
    zoInput::Direction(0, &dx, &dy);
    EXPECT_EQ(dx, c.direction) << "at " << c.spot.driver;
    EXPECT_EQ(dy, c.direction) << "at " << c.spot.driver;
  }
}

TEST_F(Joystick, Direction8IsTheNumericKeypad) {
  PlugAndInit();
  struct Case {
    Spot x, y;
    int key;
  };
  const Case cases[] = {{Far, Far, 7},  {Rest, Far, 8},  {Full, Far, 9},  {Far, Rest, 4}, {Rest, Rest, 5},
                        {Full, Rest, 6}, {Far, Full, 1}, {Rest, Full, 2}, {Full, Full, 3}};
  for (const Case& c : cases) {
    Place(c.x.sdl, c.y.sdl);
    EXPECT_EQ(zoInput::Direction8(0), c.key) << c.x.driver << ", " << c.y.driver;
  }
  EXPECT_EQ(zoInput::Direction8(1), 5);  // no joystick
}

// A stick plugged in after start-up has no rest position: anything above 0 is +1.
TEST_F(Joystick, AStickMissingAtStartUpHasARestOfZero) {
  zoInput::Init();
  int x, y, dx, dy;
  zoInput::GetCenter(0, &x, &y);
  EXPECT_EQ(x, 0);
  zoInput::Direction(0, &dx, &dy);
  EXPECT_EQ(dx, 0);  // no joystick yet
  stick = pt::PlugVirtualJoystick(pt::VirtualJoystickKind::Joystick, 2, 4, 0);
  ASSERT_GE(stick, 0);
  Place(Rest.sdl, LowEdge.sdl);
  zoInput::Direction(0, &dx, &dy);
  EXPECT_EQ(dx, 1);
  EXPECT_EQ(dy, 1);
  Place(Far.sdl, Far.sdl);
  zoInput::Direction(0, &dx, &dy);
  EXPECT_EQ(dx, -1);
  EXPECT_EQ(dy, -1);
}

TEST_F(Joystick, ButtonEdgesGoPressedHeldReleasedUp) {
  PlugAndInit();
  const bool down[] = {true, true, true, true, false, false};
  const int expected[] = {1, 3, 3, 3, 2, 0};
  for (int i = 0; i < 6; ++i) {
    Press(2, down[i]);
    EXPECT_EQ(zoInput::ButtonState(0, 2), expected[i]) << "poll " << i + 1;
  }
  for (int i = 0; i < 6; ++i) {
    Press(4, down[i]);
    int s1, s2, s3, s4;
    zoInput::ButtonStates(0, &s1, &s2, &s3, &s4);
    EXPECT_EQ(s4, expected[i]) << "poll " << i + 1;
    EXPECT_EQ(s1, 0);
  }
  EXPECT_EQ(zoInput::ButtonState(0, 5), 0);  // only buttons 1 to 4 have edges
  EXPECT_EQ(zoInput::ButtonState(2, 1), 0);  // only joysticks 0 and 1
}

TEST_F(Joystick, EdgesAreHeldAtZeroWhileTheScreenIsBusyOrKeysAreCaptured) {
  PlugAndInit();
  Press(1, true);
  int* flags[] = {&zoDraw::TransitionStep, &zoDraw::ScrollViewOn, &CaptureMode};
  for (int* flag : flags) {
    *flag = 1;
    EXPECT_EQ(zoInput::ButtonState(0, 1), 0);
    *flag = 0;
    EXPECT_EQ(zoInput::ButtonState(0, 1), 1);
    EXPECT_EQ(zoInput::ButtonState(0, 1), 3);
    Press(1, false);
    EXPECT_EQ(zoInput::ButtonState(0, 1), 2);
    Press(1, true);
  }
}

// Without an answer the stored edge states and holds stay as they were.
TEST_F(Joystick, APulledStickReadsZeroAndKeepsItsStates) {
  PlugAndInit();
  zoInput::SetRates(0, 0.0f, 60.0f);
  Press(1, true);
  EXPECT_EQ(zoInput::ButtonState(0, 1), 1);
  EXPECT_EQ(zoInput::ButtonState(0, 1), 3);
  int h1, h2, h3, h4;
  zoInput::ButtonHolds(0, &h1, &h2, &h3, &h4);
  zoInput::ButtonHolds(0, &h1, &h2, &h3, &h4);
  EXPECT_EQ(h1, 2);
  pt::UnplugVirtualJoystick(stick);
  EXPECT_EQ(zoInput::ButtonState(0, 1), 0);
  int b1, b2, b3, b4;
  zoInput::Buttons(0, &b1, &b2, &b3, &b4);
  EXPECT_EQ(b1, 0);
  zoInput::ButtonHolds(0, &h1, &h2, &h3, &h4);
  EXPECT_EQ(h1, 0);
  EXPECT_FLOAT_EQ(zoInput::JoyStates[0].Hold[0], 2.0f);
  int x, y;
  zoInput::Position(0, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);

  stick = pt::PlugVirtualJoystick(pt::VirtualJoystickKind::Joystick, 2, 4, 0);
  Press(1, true);
  EXPECT_EQ(zoInput::ButtonState(0, 1), 3);  // held all along, as far as the state knows
  zoInput::ButtonHolds(0, &h1, &h2, &h3, &h4);
  EXPECT_EQ(h1, 3);
  // ButtonHold asks Button, which finds no joystick: the hold drops to 0.
  pt::UnplugVirtualJoystick(stick);
  EXPECT_EQ(zoInput::ButtonHold(0, 1), 0);
  EXPECT_EQ(zoInput::JoyStates[0].Hold[0], 0.0f);
}

// Rate 200 at 60 frames a second: 100 after half a second pushed, 0 half a second after release.
TEST_F(Joystick, AnalogGrowsAndReturnsAtItsRate) {
  PlugAndInit();
  zoInput::SetRates(0, 200.0f, 0.0f);
  Place(Full.sdl, Far.sdl);
  int x = 0, y = 0;
  for (int frame = 1; frame <= 30; ++frame) {
    zoInput::Analog(0, &x, &y);
    double exact = frame * 200.0 / 60.0;
    EXPECT_NEAR(x, exact, 1.0) << "frame " << frame;
    EXPECT_NEAR(y, -exact, 1.0) << "frame " << frame;
  }
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, -100);
  zoInput::Analog(0, &x, &y);
  EXPECT_EQ(x, 100);  // held at the limit
  Place(Rest.sdl, Rest.sdl);
  for (int frame = 1; frame <= 30; ++frame) {
    zoInput::Analog(0, &x, &y);
    double exact = 100.0 - frame * 200.0 / 60.0;
    EXPECT_NEAR(x, exact, 1.0) << "frame " << frame;
    EXPECT_NEAR(y, -exact, 1.0) << "frame " << frame;
  }
  EXPECT_EQ(zoInput::JoyStates[0].AxisX, 0.0f);
  EXPECT_EQ(zoInput::JoyStates[0].AxisY, 0.0f);
}

TEST_F(Joystick, HoldsGrowWhileHeldAndDropAtRelease) {
  PlugAndInit();
  zoInput::SetRates(0, 0.0f, 120.0f);
  Press(3, true);
  int hold = 0;
  for (int frame = 1; frame <= 50; ++frame) {
    hold = zoInput::ButtonHold(0, 3);
    EXPECT_NEAR(hold, std::min(100.0, frame * 2.0), 1.0) << "frame " << frame;
  }
  EXPECT_EQ(hold, 100);
  Press(3, false);
  EXPECT_EQ(zoInput::ButtonHold(0, 3), 0);
  EXPECT_EQ(zoInput::ButtonHold(0, 5), 0);
}

TEST_F(Joystick, WithoutRatesNothingGrows) {
  PlugAndInit();
  Place(Full.sdl, Full.sdl);
  Press(1, true);
  int x, y, h1, h2, h3, h4;
  for (int frame = 0; frame < 10; ++frame) {
    zoInput::Analog(0, &x, &y);
    zoInput::ButtonHolds(0, &h1, &h2, &h3, &h4);
  }
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(h1, 0);
}

TEST_F(Joystick, ResetClearsTheSmoothedValuesOnly) {
  PlugAndInit();
  zoInput::SetRates(0, 200.0f, 200.0f);
  Place(Full.sdl, Rest.sdl);
  Press(1, true);
  int x, y;
  zoInput::Analog(0, &x, &y);
  zoInput::ButtonHold(0, 1);
  zoInput::ButtonState(0, 1);
  zoInput::Reset();
  EXPECT_EQ(zoInput::JoyStates[0].AxisX, 0.0f);
  EXPECT_EQ(zoInput::JoyStates[0].Hold[0], 0.0f);
  EXPECT_EQ(zoInput::JoyStates[0].State[0], 1);
  EXPECT_EQ(zoInput::JoyStates[0].AxisRate, 200.0f);
}

}  // namespace
