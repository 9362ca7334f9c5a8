// The error report and the two general message boxes.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing.h"
#include "system/zo_system.h"

namespace pt = platform::testing;

namespace {

// The responder runs while a box is open, which is the one moment when MessageBoxShown can be seen
// raised. It notes the flag and returns the fixture's answer.
class Reports : public ::testing::Test {
 protected:
  void SetUp() override {
    pt::UseVirtualClock(5000);
    pt::ClearRecords();
    pt::SetMessageBoxResponder([this](const pt::MessageBoxCall& call) {
      shownWhileOpen = MessageBoxShown;
      return answer;
    });
  }
  int answer = IDOK;
  // -1 is neither flag value, so a 0 read later proves that a box did open.
  int shownWhileOpen = -1;
};

// Whether `text` ends on a character boundary of code page 932.
bool EndsOnCharacter(const std::string& text) {
  // Walks from the start because a trail byte can have the value of a lead byte, so the last byte
  // alone decides nothing. A lone lead byte at the end carries the index past the size: one byte
  // left of a pair gives 2 against 1, and the result is false.
  size_t i = 0;
  while (i < text.size()) i += IsDBCSLeadByte(static_cast<BYTE>(text[i])) ? 2 : 1;
  return i == text.size();
}

TEST_F(Reports, ErrorShowsWhereAndWhatInASystemModalWarningAfterABeep) {
  EXPECT_EQ(ReportError("zoDraw::LoadObject", "オブジェクト数が多過ぎます"), 0);
  ASSERT_EQ(pt::MessageBoxCalls().size(), 1u);
  const pt::MessageBoxCall& call = pt::MessageBoxCalls()[0];
  EXPECT_EQ(call.text, "zoDraw::LoadObject : オブジェクト数が多過ぎます");
  EXPECT_EQ(call.caption, "エラー発生");
  EXPECT_EQ(call.type, 0x1030u);
  // 0xFFFFFFFF asks MessageBeep for the plain beep.
  EXPECT_EQ(pt::Beeps(), std::vector<UINT>{0xFFFFFFFFu});
  // Unlike Message, ReportError leaves the flag down while its box is open.
  EXPECT_EQ(shownWhileOpen, 0);
}

TEST_F(Reports, OverlongTextsAreCutToTheirBuffersOnACharacterBoundary) {
  std::string where(200, 'w');
  std::string what;
  for (int i = 0; i < 60; ++i) what += "エ";
  ReportError(where.c_str(), what.c_str());
  const std::string& text = pt::MessageBoxCalls().at(0).text;
  // The place and separator take 203 bytes and the 60 characters 120 more, 323 in all. Of the 255
  // allowed, 52 remain, enough for 26 whole characters. The lower bound allows for a byte given up
  // to avoid half a character.
  EXPECT_LE(text.size(), 255u);
  EXPECT_GE(text.size(), 254u);
  EXPECT_TRUE(EndsOnCharacter(text));
  EXPECT_EQ(text.substr(0, 203), where + " : ");

  std::string long_message;
  for (int i = 0; i < 200; ++i) long_message += "メ";
  zoSystem::Message("%s", long_message.c_str());
  const std::string& shown = pt::MessageBoxCalls().at(1).text;
  EXPECT_LE(shown.size(), 255u);
  ASSERT_GE(shown.size(), 2u);
  // The line end survives the cut, so at most 253 bytes are left for the message itself.
  EXPECT_EQ(shown.substr(shown.size() - 2), "\r\n");
  EXPECT_TRUE(EndsOnCharacter(shown.substr(0, shown.size() - 2)));
}

TEST_F(Reports, MessageShowsTheCursorAndRestartsTheFrameTime) {
  // The flag and the system's display count are both set to hidden, so Message has to bring the
  // cursor back.
  CursorShown = 0;
  ShowCursor(FALSE);
  zoSystem::FrameTime = 3.0f;
  pt::AdvanceClock(700);
  zoSystem::Message("%d colours", 256);
  const pt::MessageBoxCall& call = pt::MessageBoxCalls().at(0);
  EXPECT_EQ(call.text, "256 colours\r\n");
  EXPECT_EQ(call.caption, "メッセージ");
  EXPECT_EQ(call.type, 0x1030u);
  EXPECT_EQ(CursorShown, 1);
  EXPECT_EQ(shownWhileOpen, 1);
  EXPECT_EQ(MessageBoxShown, 0);
  // The frame clock restarts when the box closes, so the time it stood open doesn't reach the next
  // frame as one huge step.
  EXPECT_EQ(zoSystem::FrameTime, 0.0f);
  EXPECT_EQ(zoSystem::LastFrameTime, timeGetTime());
}

TEST_F(Reports, YesNoAnswersOneOnlyForYes) {
  struct Case {
    int answer;
    int result;
  } cases[] = {{IDYES, 1}, {IDNO, 0}, {IDCANCEL, 0}};
  for (const Case& c : cases) {
    // The responder reads this member at each call, so the assignment is enough to change the
    // reply.
    answer = c.answer;
    EXPECT_EQ(zoSystem::YesNo("switch?"), c.result);
    EXPECT_EQ(pt::MessageBoxCalls().back().type, 0x24u);
    EXPECT_EQ(MessageBoxShown, 0);
  }
}

}  // namespace
