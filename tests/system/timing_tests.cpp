// Frame time, numbered waits and the delay against the virtual clock.
#include <gtest/gtest.h>

#include "platform/testing.h"
#include "system/zo_system.h"

namespace pt = platform::testing;

namespace {

class Timing : public ::testing::Test {
 protected:
  void SetUp() override {
    pt::UseVirtualClock(100000);
    pt::SetMessageBoxResponder([](const pt::MessageBoxCall&) { return IDOK; });
    zoSystem::ResetWaits();
  }
};

TEST_F(Timing, WaitIsOverOnceItsTimeHasComeAndStaysOver) {
  ASSERT_EQ(zoSystem::SetWait(3, 500), 1);
  EXPECT_EQ(zoSystem::IsWaitOver(3), 0);
  pt::AdvanceClock(499);
  EXPECT_EQ(zoSystem::IsWaitOver(3), 0);
  pt::AdvanceClock(1);
  EXPECT_EQ(zoSystem::IsWaitOver(3), 1);
  pt::AdvanceClock(100000);
  EXPECT_EQ(zoSystem::IsWaitOver(3), 1);
}

TEST_F(Timing, WaitNumbersOutsideOneToTenAreReported) {
  struct Case {
    int number;
    int expected;
  } cases[] = {{0, 0}, {1, 1}, {10, 1}, {11, 0}, {-1, 0}};
  for (const Case& c : cases) {
    pt::ClearRecords();
    EXPECT_EQ(zoSystem::SetWait(c.number, 10), c.expected) << c.number;
    EXPECT_EQ(zoSystem::InitWait(c.number), c.expected) << c.number;
    size_t reports = c.expected ? 0 : 2;
    ASSERT_EQ(pt::MessageBoxCalls().size(), reports) << c.number;
    if (reports) {
      EXPECT_EQ(pt::MessageBoxCalls()[0].text, "zoSystem::SetWait : ウェイトNoが範囲外です");
      EXPECT_EQ(pt::MessageBoxCalls()[1].text, "zoSystem::InitWait : ウェイトNoが範囲外です");
    }
  }
}

TEST_F(Timing, UnsetWaitIsNotOverUntilTheMachineHasRunElevenDays) {
  pt::SetClock(999999998);
  EXPECT_EQ(zoSystem::IsWaitOver(5), 0);
  zoSystem::InitWait(5);
  EXPECT_EQ(zoSystem::IsWaitOver(5), 0);
  pt::SetClock(999999999);
  EXPECT_EQ(zoSystem::IsWaitOver(5), 1);
}

TEST_F(Timing, WaitWhoseDeadlineWrapsPastZeroIsOverAtOnce) {
  pt::SetClock(0xFFFFFF00u);
  zoSystem::SetWait(2, 0x200);
  EXPECT_EQ(zoSystem::IsWaitOver(2), 1);
}

TEST_F(Timing, WaitNumbersOutsideTheTableAreNeverOver) {
  pt::SetClock(0xFFFFFFFFu);
  for (int number : {0, 11, 12, -1, 1000}) EXPECT_EQ(zoSystem::IsWaitOver(number), 0) << number;
}

TEST_F(Timing, FrameTimeIsTheUnsignedDifferenceInSeconds) {
  pt::SetClock(0xFFFFFFF0u);
  zoSystem::ResetFrameTime();
  EXPECT_EQ(zoSystem::FrameTime, 0.0f);
  pt::SetClock(0x10);
  zoSystem::UpdateFrameTime();
  EXPECT_FLOAT_EQ(zoSystem::FrameTime, 0.032f);
  EXPECT_EQ(zoSystem::LastFrameTime, 0x10u);
}

TEST_F(Timing, DelayReturnsOnceTheCountHasPassedAndRestartsFrameTime) {
  pt::SetClockStepPerRead(1);
  DWORD start = timeGetTime();
  zoSystem::Delay(0);
  EXPECT_GT(timeGetTime(), start + 1);
  EXPECT_EQ(zoSystem::FrameTime, 0.0f);
  start = timeGetTime();
  zoSystem::Delay(50);
  EXPECT_GE(timeGetTime(), start + 51);
}

}  // namespace
