// Frame time, numbered waits and the delay against the virtual clock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <thread>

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

// Delay on a thread of its own, so a delay that never ends fails the test instead of hanging it.
// The milliseconds it took on the virtual clock, or -1 when it had not returned after ten seconds.
long long TimedDelay(DWORD ms) {
  struct Result {
    std::atomic<bool> done{false};
    DWORD after = 0;
  };
  auto result = std::make_shared<Result>();
  DWORD before = timeGetTime();
  std::thread([result, ms] {
    zoSystem::Delay(ms);
    result->after = timeGetTime();
    result->done = true;
  }).detach();
  for (int i = 0; i < 10000 && !result->done; ++i) usleep(1000);
  if (!result->done) return -1;
  return static_cast<DWORD>(result->after - before);
}

// Every reading moves the clock on by 1 ms, so a delay of n ms is over at the first reading more
// than n past its start, a few readings after it began. The delay's own first reading is one
// after the test's, which sets where its deadline falls.
TEST_F(Timing, DelayEndsOnceMoreThanItsTimeHasPassedAlsoAcrossTheWrap) {
  struct Case {
    const char* what;
    DWORD start, ms;
    DWORD deadline;
  } cases[] = {
      {"no time", 100000, 0, 100001},
      {"fifty", 100000, 50, 100051},
      {"deadline at the top of the count", 0xFFFFFFFFu - 51, 50, 0xFFFFFFFFu},
      {"deadline past the wrap", 0xFFFFFFF0u, 0x40, 0x31},
      {"starting at the top", 0xFFFFFFFEu, 10, 9},
  };
  pt::SetClockStepPerRead(1);
  for (const Case& c : cases) {
    pt::SetClock(c.start);
    zoSystem::FrameTime = 1.0f;
    long long took = TimedDelay(c.ms);
    ASSERT_NE(took, -1) << c.what << ": the delay never ended";
    EXPECT_EQ(zoSystem::WaitTable[11], c.deadline) << c.what;
    EXPECT_GE(took, static_cast<long long>(c.ms) + 1) << c.what;
    EXPECT_LE(took, static_cast<long long>(c.ms) + 5) << c.what;
    EXPECT_EQ(zoSystem::FrameTime, 0.0f) << c.what;
  }
}

}  // namespace
