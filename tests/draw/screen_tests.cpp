// The screen set-up: sizes, modes, depths, the pixel-format analysis, the tables and the failure
// reports.
#include <cstring>
#include <string>

#include "draw_support.h"

namespace {

TEST_F(DisplayTest, MinusOneTakesTheConfiguredDefaultSize) {
  DefaultScreenWidth = 640;
  DefaultScreenHeight = 480;
  FullScreen = 1;
  MainWindow = CreateWindowExA(0, "DEFAULT", "q", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  // With -1 as the width, the height passed as 0 is not used either: both sizes come from the
  // defaults, and the clip window opens to the same size.
  ASSERT_EQ(zoDraw::Screen(-1, 0, 1), 1);
  EXPECT_EQ(zoDraw::ScreenWidth, 640);
  EXPECT_EQ(zoDraw::ScreenHeight, 480);
  EXPECT_EQ(zoDraw::ClipRect[2], 640);
  EXPECT_EQ(zoDraw::ClipRect[3], 480);
}

// The result 0 is the sole sign of a refused mode, unlike the surface and clipper failures below,
// which also show a message box.
TEST_F(DisplayTest, ARefusedModeEndsTheSetUpWithoutAMessage) {
  pt::RefuseDisplayMode(640, 480, 16);
  EXPECT_EQ(StartFullScreen(), 0);
  EXPECT_TRUE(pt::MessageBoxCalls().empty());
}

TEST_F(DisplayTest, FallbackDepthsAreTriedInTurn) {
  pt::RefuseDisplayMode(640, 480, 16);
  pt::RefuseDisplayMode(640, 480, 24);
  // The first two depths are the refused ones, so the set-up must go on to the third.
  zoDraw::SetDepth(16, 24, 32);
  ASSERT_EQ(StartFullScreen(), 1);
  EXPECT_EQ(zoDraw::DisplayDepth, 32);
}

TEST_F(DisplayTest, WindowedDepthIsTheDesktopsAndSkipsThe16BitTables) {
  ASSERT_EQ(StartWindowed(32), 1);
  EXPECT_EQ(zoDraw::DisplayDepth, 32);
  // A 16-bit set-up puts 31 in both of these entries, so 0 shows that the tables were not filled.
  EXPECT_EQ(zoDraw::PixelSplitTable[0xFFFF][0], 0);
  EXPECT_EQ(zoDraw::ThirdTable[93], 0);
  EXPECT_EQ(zoDraw::SineTable[90], 360);
  // The table holds 360 times the sine, cut to an integer. The sine of 30 degrees comes out just
  // below 0.5 in floating point, so 180 becomes 179.
  EXPECT_EQ(zoDraw::SineTable[30], 179);
  EXPECT_EQ(zoDraw::SineTable[270], -360);
  EXPECT_EQ(zoDraw::SineTable[180], 0);
  // The table runs on past a full turn: 449 is 360 + 89, so an angle with 89 added needs no wrap.
  EXPECT_EQ(zoDraw::SineTable[449], zoDraw::SineTable[89]);
}

TEST_F(DisplayTest, PixelFormatAnalysis) {
  struct Case {
    int depth;
    // shifts is where each channel starts; shifts5 is where a 5-bit value goes. They differ for
    // the 6-bit green of 5-6-5, whose upper five bits start at 6 instead of 5.
    WORD shifts[3], shifts5[3];
    // half packs each channel's maximum halved: 31, 63, 31 become 15, 31, 15, which is 0x7BEF in
    // 5-6-5.
    DWORD maxima[3], half, white;
  } cases[] = {
      {16, {11, 5, 0}, {11, 6, 0}, {31, 63, 31}, 0x7BEF, 0xFFFF},
      {15, {10, 5, 0}, {10, 5, 0}, {31, 31, 31}, 0x3DEF, 0x7FFF},
      {32, {16, 8, 0}, {16, 8, 0}, {255, 255, 255}, 0x7F7F7F, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    zoDraw::SetDepth(c.depth, 0, 0);
    ASSERT_EQ(StartFullScreen(), 1) << c.depth;
    const PixelFormatInfo& p = zoDraw::PixelInfo;
    EXPECT_EQ(p.RedShift, c.shifts[0]) << c.depth;
    EXPECT_EQ(p.GreenShift, c.shifts[1]) << c.depth;
    EXPECT_EQ(p.BlueShift, c.shifts[2]) << c.depth;
    EXPECT_EQ(p.RedShift5, c.shifts5[0]) << c.depth;
    EXPECT_EQ(p.GreenShift5, c.shifts5[1]) << c.depth;
    EXPECT_EQ(p.BlueShift5, c.shifts5[2]) << c.depth;
    EXPECT_EQ(p.RedMax, c.maxima[0]) << c.depth;
    EXPECT_EQ(p.GreenMax, c.maxima[1]) << c.depth;
    EXPECT_EQ(p.BlueMax, c.maxima[2]) << c.depth;
    EXPECT_EQ(p.HalfMask, c.half) << c.depth;
    EXPECT_EQ(p.White, c.white) << c.depth;
    // Every depth gets a set-up of its own, so the round closes with End before the next one
    // starts.
    zoSystem::Ended = 0;
    zoSystem::End();
  }
}

TEST_F(DisplayTest, The16BitTablesFollowTheirRules) {
  ASSERT_EQ(StartFullScreen(), 1);
  ASSERT_EQ(zoDraw::DisplayDepth, 16);
  // 5-6-5: a 6-bit green channel is halved into 5 bits.
  const BYTE* white = zoDraw::PixelSplitTable[0xFFFF];
  EXPECT_EQ(white[0], 31);
  EXPECT_EQ(white[1], 31);
  EXPECT_EQ(white[2], 31);
  const BYTE* green = zoDraw::PixelSplitTable[0x07E0];
  EXPECT_EQ(green[0], 0);
  EXPECT_EQ(green[1], 31);
  // [channel][t][a][b]: green (shift 6), t 4, a 10, b 30: max(0, 6) + max(0, 30 - 27) = 9.
  EXPECT_EQ(zoDraw::FadeMixTable[1 * 32768 + 4 * 1024 + 10 * 32 + 30], 9 << 6);
  // Red, t 2, a 20, b 20: the result stops at the 5-bit maximum 31 instead of running into the
  // next channel, and is stored at red's shift 11.
  EXPECT_EQ(zoDraw::FadeAddTable[0 * 32768 + 2 * 1024 + 20 * 32 + 20], 31 << 11);
  // 5 - 9 would be negative and is held at 0; the other way round, 9 - 5 gives 4.
  EXPECT_EQ(zoDraw::SubtractTable[2 * 1024 + 5 * 32 + 9], 0);
  EXPECT_EQ(zoDraw::SubtractTable[2 * 1024 + 9 * 32 + 5], 4);
  // 93 is 3 * 31, the largest sum of three 5-bit values, and its third is 31 again.
  EXPECT_EQ(zoDraw::ThirdTable[93], 31);
  for (BYTE n : zoDraw::NoiseTable) ASSERT_LT(n, 3);
}

TEST_F(DisplayTest, TheInternalSpritesAreScreenSizedAndKeyedBlack) {
  ASSERT_EQ(StartFullScreen(), 1);
  const char* names[4] = {"内部用１", "内部用２", "内部用３", "内部用４"};
  for (int i = 0; i < 4; ++i) {
    const SpriteObject& s = zoDraw::SpriteTable[i];
    ASSERT_NE(s.surface, nullptr) << i;
    EXPECT_STREQ(s.name, names[i]);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    EXPECT_EQ(s.reloadType, 2);
    DDCOLORKEY key;
    ASSERT_EQ(s.surface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0u);
  }
  // The internal sprites take entries 0 to 3 and entry 4 is still free, which is why tests that
  // load a picture expect an index of 4 or more.
  EXPECT_EQ(zoDraw::SpriteTable[4].surface, nullptr);
  EXPECT_EQ(zoDraw::SpriteTable[4].name[0], '\0');
}

TEST_F(DisplayTest, WithoutA3DAdapterTheStretchFlagComesFromEmulation) {
  ASSERT_EQ(StartFullScreen(), 1);
  EXPECT_EQ(zoDraw::Adapter3D, 0);
  // The name reads "unknown". The stretch flag is 1 all the same, so it does not depend on
  // Adapter3D.
  EXPECT_STREQ(zoDraw::AdapterName, "不明");
  EXPECT_EQ(zoDraw::HardwareStretch, 1);
}

TEST_F(DisplayTest, EachFailureIsReportedWithItsMessage) {
  struct Case {
    const char* call;
    // Which call of that name fails. For CreateSurface, 1 is the primary surface, 2 the back
    // buffer and 3 to 6 the four internal sprites, so the table also fixes the order they are made
    // in.
    int nth;
    bool windowed;
    const char* message;
  } cases[] = {
      {"IDirectDraw7::CreateSurface", 1, false, "表画面が生成できません"},
      {"IDirectDraw7::CreateSurface", 2, false, "裏画面が生成できません"},
      {"IDirectDraw7::CreateClipper", 1, true, "クリップが生成できません"},
      {"IDirectDrawClipper::SetHWnd", 1, true, "クリップにウィンドウハンドルを設定できません"},
      {"IDirectDrawSurface7::SetClipper", 1, true, "表画面をクリップできません"},
      {"IDirectDraw7::CreateSurface", 3, false, "Bufferスプライトが生成できません"},
      {"IDirectDraw7::CreateSurface", 4, false, "Screenスプライトが生成できません"},
      {"IDirectDraw7::CreateSurface", 5, false, "Fontスプライトが生成できません"},
      {"IDirectDraw7::CreateSurface", 6, false, "Fontバッファスプライトが生成できません"},
      {"IDirectDrawSurface7::GetPixelFormat", 1, false, "ピクセル情報が取得できません"},
  };
  for (const Case& c : cases) {
    // Clearing first makes the count of one message box below belong to this case alone.
    pt::ClearRecords();
    pt::FailDirectDrawCall(c.call, c.nth, DDERR_GENERIC);
    int result = c.windowed ? StartWindowed(32) : StartFullScreen();
    EXPECT_EQ(result, 0) << c.message;
    ASSERT_EQ(pt::MessageBoxCalls().size(), 1u) << c.message;
    EXPECT_EQ(pt::MessageBoxCalls()[0].text, std::string("zoDraw::Screen : ") + c.message);
    EXPECT_EQ(pt::MessageBoxCalls()[0].caption, "エラー発生");
    zoSystem::Ended = 0;
    zoSystem::End();
  }
}

TEST_F(DisplayTest, EarlyFailuresReturnQuietly) {
  // The device probe makes the first DirectDrawCreateEx; the display object is the second.
  const std::pair<const char*, int> calls[] = {{"DirectDrawCreateEx", 2}, {"IDirectDraw7::SetCooperativeLevel", 1}};
  for (const auto& [call, nth] : calls) {
    pt::ClearRecords();
    pt::FailDirectDrawCall(call, nth, DDERR_GENERIC);
    EXPECT_EQ(StartFullScreen(), 0) << call;
    EXPECT_TRUE(pt::MessageBoxCalls().empty()) << call;
  }
}

TEST_F(DisplayTest, WithoutSoundTheSetUpStopsBeforeTheTextLayer) {
  pt::UseAudioOutput(pt::AudioOutput::Missing);
  EXPECT_EQ(StartFullScreen(), 0);
  EXPECT_TRUE(pt::MessageBoxCalls().empty());
  // A result of 0 does not mean that nothing was built: the back buffer exists by the time the
  // sound fails.
  EXPECT_NE(zoDraw::BackSurface, nullptr);
}

// The last layer to start is the joystick: its rest position is read and its states cleared.
TEST_F(DisplayTest, TheSetUpEndsByReadingTheJoystickRest) {
  // With real devices left out, the virtual stick is the one whose rest position is checked at
  // index 0.
  pt::UseOnlyVirtualJoysticks(true);
  int stick = pt::PlugVirtualJoystick(pt::VirtualJoystickKind::Joystick, 2, 2, 0);
  ASSERT_GE(stick, 0);
  pt::SetVirtualJoystickAxis(stick, 0, -16384);
  zoInput::JoyStates[0].AxisRate = 7.0f;
  ASSERT_EQ(StartFullScreen(), 1);
  // The rest position is the axis value plus 32767: -16384 gives 16383, and the untouched Y axis
  // at 0 gives 32767.
  EXPECT_EQ(zoInput::CenterX[0], 16383);
  EXPECT_EQ(zoInput::CenterY[0], 32767);
  EXPECT_EQ(zoInput::JoyStates[0].AxisRate, 0.0f);
}

TEST_F(DisplayTest, WithoutSoundTheJoystickIsNotStarted) {
  pt::UseOnlyVirtualJoysticks(true);
  pt::PlugVirtualJoystick(pt::VirtualJoystickKind::Joystick, 2, 2, 0);
  // -1 is a marker. A stick is plugged in, so finding the marker unchanged shows that its rest
  // position was never read.
  zoInput::CenterX[0] = -1;
  pt::UseAudioOutput(pt::AudioOutput::Missing);
  EXPECT_EQ(StartFullScreen(), 0);
  EXPECT_EQ(zoInput::CenterX[0], -1);
}

}  // namespace
