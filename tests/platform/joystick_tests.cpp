// The multimedia joystick calls over SDL, driven by SDL's virtual joysticks.
#include <gtest/gtest.h>
#include <windows.h>
#include <mmsystem.h>

#include <csignal>
#include <cstring>

#include "testing.h"

namespace pt = platform::testing;

namespace {

// Checks the Windows multimedia joystick calls by plugging in SDL's virtual devices, moving their
// axes, buttons or hats, and comparing what joyGetPosEx and joyGetDevCapsA then report. A test's
// first device answers as number 0; the handle that plugging returns is a separate value, used to
// move or unplug the device. Tests leave devices plugged in at their end yet count on number 0
// being free at their start, so the set-up has to run before anything is plugged in.
class JoystickTest : public ::testing::Test {
 protected:
  void SetUp() override { pt::UseOnlyVirtualJoysticks(true); }

  // Fills the record with 0xAA before the call, so a field the driver leaves alone reads
  // 0xAAAAAAAA and can be told from one written as zero. The record comes back even when the call
  // fails; a test that cares about failure passes `result`.
  static JOYINFOEX Query(UINT id, DWORD flags, MMRESULT* result = nullptr) {
    JOYINFOEX info;
    std::memset(&info, 0xAA, sizeof info);
    info.dwSize = sizeof info;
    info.dwFlags = flags;
    MMRESULT r = joyGetPosEx(id, &info);
    if (result != nullptr) *result = r;
    return info;
  }
  // EXPECT rather than ASSERT, because gtest's fatal checks need a function returning void. After
  // a failure the test goes on with a negative handle.
  static int PlugStick(int axes = 2, int buttons = 4, int hats = 1) {
    int handle = pt::PlugVirtualJoystick(pt::VirtualJoystickKind::Joystick, axes, buttons, hats);
    EXPECT_GE(handle, 0);
    return handle;
  }
};

TEST_F(JoystickTest, NumbersAndArgumentsAreCheckedAsTheDriverDoes) {
  // Sixteen is the count of numbers the driver offers, not of devices: nothing is plugged in here.
  EXPECT_EQ(joyGetNumDevs(), 16u);
  MMRESULT result;
  Query(JOYSTICKID1, JOY_RETURNALL, &result);
  EXPECT_EQ(result, static_cast<MMRESULT>(JOYERR_UNPLUGGED));
  // Valid numbers run from 0 to 15, so 16 is a bad argument and not merely an empty place.
  Query(16, JOY_RETURNALL, &result);
  EXPECT_EQ(result, static_cast<MMRESULT>(JOYERR_PARMS));
  JOYINFOEX shortRecord = {};
  // Number 0 has no device, yet the answer is about the record: its size and pointer are checked
  // before the device is looked for.
  shortRecord.dwSize = sizeof shortRecord - 4;
  EXPECT_EQ(joyGetPosEx(0, &shortRecord), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
  EXPECT_EQ(joyGetPosEx(0, nullptr), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
  EXPECT_EQ(joyConfigChanged(0), static_cast<MMRESULT>(JOYERR_NOERROR));
  EXPECT_EQ(joyConfigChanged(1), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
}

// SDL's -32768..32767 spans 0..65535 with rest on 32767: each half is its own straight line.
TEST_F(JoystickTest, AxesSpanTheDriverRangeWithRestOnTheCentre) {
  int stick = PlugStick();
  struct Case {
    int sdl;
    DWORD driver;
  };
  // The lower half maps 32768 SDL steps onto 32767 driver units, the upper half 32767 steps onto
  // 32768 units, fractions dropped. So -16384 gives 16384 * 32767 / 32768 = 16383, and 16383 gives
  // 32767 + 16383 = 49150.
  const Case cases[] = {{-32768, 0}, {-16384, 16383}, {-1, 32766}, {0, 32767},
                        {1, 32768}, {16383, 49150}, {32767, 65535}};
  for (const Case& c : cases) {
    pt::SetVirtualJoystickAxis(stick, 0, c.sdl);
    pt::SetVirtualJoystickAxis(stick, 1, c.sdl);
    MMRESULT result;
    JOYINFOEX info = Query(0, JOY_RETURNX | JOY_RETURNY, &result);
    ASSERT_EQ(result, static_cast<MMRESULT>(JOYERR_NOERROR));
    EXPECT_EQ(info.dwXpos, c.driver) << "SDL " << c.sdl;
    EXPECT_EQ(info.dwYpos, c.driver) << "SDL " << c.sdl;
  }
  // Never backwards, never a jump of more than one driver unit per SDL unit (plus rounding).
  DWORD previous = 0;
  // The steeper half rises by 32768 / 32767 per SDL unit, so a step of 61 moves the result by just
  // over 61, at most 62 once fractions are dropped.
  for (int v = -32768; v <= 32767; v += 61) {
    pt::SetVirtualJoystickAxis(stick, 0, v);
    DWORD x = Query(0, JOY_RETURNX).dwXpos;
    EXPECT_GE(x, previous);
    EXPECT_LE(x - previous, 62u);
    previous = x;
  }
}

TEST_F(JoystickTest, TheDeadZoneCentresASlightlyMovedStick) {
  int stick = PlugStick();
  pt::SetVirtualJoystickAxis(stick, 0, 1000);
  pt::SetVirtualJoystickAxis(stick, 1, -1000);
  // Read without the dead zone first, to prove that the small movement arrives and that the flag
  // alone hides it below.
  JOYINFOEX raw = Query(0, JOY_RETURNX | JOY_RETURNY);
  EXPECT_GT(raw.dwXpos, 32767u);
  EXPECT_LT(raw.dwYpos, 32767u);
  JOYINFOEX dead = Query(0, JOY_RETURNX | JOY_RETURNY | JOY_USEDEADZONE);
  EXPECT_EQ(dead.dwXpos, 32767u);
  EXPECT_EQ(dead.dwYpos, 32767u);
  // 4000 is about an eighth of the half range and has to show through; the zone's edge thus lies
  // somewhere between 1000 and 4000.
  pt::SetVirtualJoystickAxis(stick, 0, 4000);
  EXPECT_GT(Query(0, JOY_RETURNX | JOY_USEDEADZONE).dwXpos, 32767u);
}

TEST_F(JoystickTest, OnlyTheAskedFieldsAreWritten) {
  int stick = PlugStick(3, 4, 1);
  pt::SetVirtualJoystickButton(stick, 0, true);
  pt::SetVirtualJoystickButton(stick, 2, true);
  // SDL's hat bits are 1 up, 2 right, 4 down, 8 left. Up and right together point to 45 degrees,
  // reported in hundredths as 4500.
  pt::SetVirtualJoystickHat(stick, 0, 1 | 2);
  JOYINFOEX buttons = Query(0, JOY_RETURNBUTTONS);
  EXPECT_EQ(buttons.dwButtons, static_cast<DWORD>(JOY_BUTTON1 | JOY_BUTTON3));
  // The number of buttons held, not the number of one of them: buttons 1 and 3 are down.
  EXPECT_EQ(buttons.dwButtonNumber, 2u);
  EXPECT_EQ(buttons.dwXpos, 0xAAAAAAAAu);
  EXPECT_EQ(buttons.dwPOV, 0xAAAAAAAAu);
  JOYINFOEX all = Query(0, JOY_RETURNALL);
  EXPECT_EQ(all.dwXpos, 32767u);
  EXPECT_EQ(all.dwZpos, 32767u);
  EXPECT_EQ(all.dwRpos, 32767u);  // an axis the stick lacks rests on the centre
  EXPECT_EQ(all.dwPOV, 4500u);
  // Even JOY_RETURNALL leaves the reserved field with its fill pattern.
  EXPECT_EQ(all.dwReserved1, 0xAAAAAAAAu);
  pt::SetVirtualJoystickHat(stick, 0, 0);
  EXPECT_EQ(Query(0, JOY_RETURNPOV).dwPOV, static_cast<DWORD>(JOY_POVCENTERED));
  pt::SetVirtualJoystickHat(stick, 0, 8);
  // JOY_RETURNPOVCTS fills dwPOV by itself, without JOY_RETURNPOV.
  EXPECT_EQ(Query(0, JOY_RETURNPOVCTS).dwPOV, static_cast<DWORD>(JOY_POVLEFT));
}

// A pad with a known layout reads as the driver shows such pads.
TEST_F(JoystickTest, AKnownPadHasTheDriversLayout) {
  // The counts are zero here, yet the pad answers below for axes 0 to 5 and buttons up to 13.
  int pad = pt::PlugVirtualJoystick(pt::VirtualJoystickKind::GameController, 0, 0, 0);
  ASSERT_GE(pad, 0);
  JOYINFOEX rest = Query(0, JOY_RETURNALL);
  EXPECT_EQ(rest.dwXpos, 32767u);
  EXPECT_EQ(rest.dwYpos, 32767u);
  EXPECT_EQ(rest.dwZpos, 32767u);
  EXPECT_EQ(rest.dwButtons, 0u);
  EXPECT_EQ(rest.dwPOV, static_cast<DWORD>(JOY_POVCENTERED));

  pt::SetVirtualJoystickAxis(pad, 0, 32767);   // left x
  pt::SetVirtualJoystickAxis(pad, 1, -32768);  // left y
  pt::SetVirtualJoystickAxis(pad, 2, -32768);  // right x
  pt::SetVirtualJoystickAxis(pad, 3, 32767);   // right y
  // Both triggers share Z: the left pulls it up to 65535, the right down to 0, and with neither
  // touched it rests on 32767.
  pt::SetVirtualJoystickAxis(pad, 4, 32767);   // left trigger, fully in
  pt::SetVirtualJoystickButton(pad, 0, true);   // A
  pt::SetVirtualJoystickButton(pad, 9, true);   // left shoulder
  pt::SetVirtualJoystickButton(pad, 6, true);   // start
  pt::SetVirtualJoystickButton(pad, 11, true);  // pad up
  pt::SetVirtualJoystickButton(pad, 13, true);  // pad left
  JOYINFOEX pushed = Query(0, JOY_RETURNALL);
  EXPECT_EQ(pushed.dwXpos, 65535u);
  EXPECT_EQ(pushed.dwYpos, 0u);
  EXPECT_EQ(pushed.dwUpos, 0u);
  EXPECT_EQ(pushed.dwRpos, 65535u);
  EXPECT_EQ(pushed.dwZpos, 65535u);
  // Buttons are renumbered from SDL's order: A keeps bit 0, the left shoulder (SDL 9) becomes bit
  // 4 and start (SDL 6) bit 7. The pad directions set no button bits but the POV, where up and
  // left give 315 degrees.
  EXPECT_EQ(pushed.dwButtons, 0x1u | 0x10u | 0x80u);
  EXPECT_EQ(pushed.dwPOV, 31500u);

  // The left trigger has to be let go first, or it would pull the shared axis the other way.
  pt::SetVirtualJoystickAxis(pad, 4, -32768);
  pt::SetVirtualJoystickAxis(pad, 5, 32767);  // right trigger, fully in
  EXPECT_EQ(Query(0, JOY_RETURNZ).dwZpos, 0u);

  JOYCAPSA caps;
  ASSERT_EQ(joyGetDevCapsA(0, &caps, sizeof caps), static_cast<MMRESULT>(JOYERR_NOERROR));
  // Two sticks and the shared trigger axis make five axes, X, Y, Z, R and U, so the V flag must be
  // missing.
  EXPECT_EQ(caps.wNumButtons, 10u);
  EXPECT_EQ(caps.wNumAxes, 5u);
  EXPECT_EQ(caps.wCaps & (JOYCAPS_HASZ | JOYCAPS_HASR | JOYCAPS_HASU | JOYCAPS_HASV | JOYCAPS_HASPOV),
            static_cast<UINT>(JOYCAPS_HASZ | JOYCAPS_HASR | JOYCAPS_HASU | JOYCAPS_HASPOV));
}

// Devices take the lowest free number as they come and give it up when pulled out.
TEST_F(JoystickTest, PluggingInAndPullingOutMovesTheNumbers) {
  // The two sticks differ in buttons and hat, so the capabilities show which one answers under a
  // number.
  int first = PlugStick(2, 4, 0);
  int second = PlugStick(2, 8, 1);
  pt::SetVirtualJoystickButton(second, 7, true);
  EXPECT_EQ(Query(1, JOY_RETURNBUTTONS).dwButtons, 0x80u);

  JOYCAPSA caps;
  ASSERT_EQ(joyGetDevCapsA(0, &caps, sizeof caps), static_cast<MMRESULT>(JOYERR_NOERROR));
  EXPECT_STREQ(caps.szPname, "Virtual Joystick");
  EXPECT_EQ(caps.wNumButtons, 4u);
  EXPECT_EQ(caps.wNumAxes, 2u);
  EXPECT_EQ(caps.wXmax, 65535u);
  // X and Y have no capability flags, so two axes without a hat leave the field at zero.
  EXPECT_EQ(caps.wCaps, 0u);
  ASSERT_EQ(joyGetDevCapsA(1, &caps, sizeof caps), static_cast<MMRESULT>(JOYERR_NOERROR));
  EXPECT_EQ(caps.wNumButtons, 8u);
  EXPECT_NE(caps.wCaps & JOYCAPS_HASPOV, 0u);

  pt::UnplugVirtualJoystick(first);
  MMRESULT result;
  Query(0, JOY_RETURNBUTTONS, &result);
  EXPECT_EQ(result, static_cast<MMRESULT>(JOYERR_UNPLUGGED));
  // For the same empty number joyGetPosEx says unplugged, while joyGetDevCapsA calls the argument
  // bad.
  EXPECT_EQ(joyGetDevCapsA(0, &caps, sizeof caps), static_cast<MMRESULT>(JOYERR_PARMS));
  // The remaining stick keeps number 1 instead of moving down into the gap.
  EXPECT_EQ(Query(1, JOY_RETURNBUTTONS).dwButtons, 0x80u);

  int third = PlugStick(2, 2, 0);
  pt::SetVirtualJoystickButton(third, 1, true);
  EXPECT_EQ(Query(0, JOY_RETURNBUTTONS, &result).dwButtons, 0x2u);
  EXPECT_EQ(result, static_cast<MMRESULT>(JOYERR_NOERROR));
}

// SDL's event loop comes up with the joysticks; the signals stay the platform's to handle.
TEST_F(JoystickTest, StartingTheJoysticksLeavesTheSignalsAlone) {
  ASSERT_EQ(joyGetNumDevs(), 16u);
  for (int signal : {SIGTERM, SIGINT}) {
    struct sigaction action {};
    // A null new action only reads the current handler and changes nothing.
    ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
    EXPECT_EQ(action.sa_handler, SIG_DFL) << signal;
  }
}

TEST_F(JoystickTest, TheRegistryKeyIsThereWithoutADevice) {
  JOYCAPSA caps;
  std::memset(&caps, 0, sizeof caps);
  // The number -1 asks for the registry key without naming a device, so it succeeds where number 0
  // is refused.
  EXPECT_EQ(joyGetDevCapsA(static_cast<UINT_PTR>(-1), &caps, sizeof caps), static_cast<MMRESULT>(JOYERR_NOERROR));
  EXPECT_STRNE(caps.szRegKey, "");
  EXPECT_EQ(joyGetDevCapsA(0, &caps, sizeof caps), static_cast<MMRESULT>(JOYERR_PARMS));
  EXPECT_EQ(joyGetDevCapsA(0, nullptr, sizeof caps), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
  // A short record gets what it holds, and nothing past it.
  int stick = PlugStick();
  (void)stick;
  char record[sizeof(JOYCAPSA) + 8];
  std::memset(record, 0x55, sizeof record);
  // Twenty bytes hold two 2-byte ids and the sixteen letters of the name, cut just before its
  // terminator. Byte 20 is the first past the end and has to keep its 0x55.
  EXPECT_EQ(joyGetDevCapsA(0, reinterpret_cast<JOYCAPSA*>(record), 20), static_cast<MMRESULT>(JOYERR_NOERROR));
  EXPECT_EQ(std::memcmp(record + 4, "Virtual Joystick", 16), 0);
  EXPECT_EQ(record[20], 0x55);
}

}  // namespace
