// crt_random_test.cpp -- the C runtime's random numbers: the Windows runtime's sequence, and a
// test's fixed seed standing in for every seed given.
#include <crt.h>
#include <gtest/gtest.h>

#include "testing.h"

namespace {

// The first numbers the Windows C runtime's rand gives after srand(1), as its programs have
// always seen them.
constexpr int kAfterSeedOne[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};

TEST(CrtRandom, TheSequenceIsTheWindowsRuntimes) {
  crt::srand(1);
  for (int expected : kAfterSeedOne) EXPECT_EQ(crt::rand(), expected);
}

TEST(CrtRandom, AFixedSeedStandsInForEverySeedGiven) {
  platform::testing::FixRandomSeed(1);
  crt::srand(987654321);
  for (int expected : kAfterSeedOne) EXPECT_EQ(crt::rand(), expected);
  crt::srand(5);
  EXPECT_EQ(crt::rand(), kAfterSeedOne[0]);
}

}  // namespace
