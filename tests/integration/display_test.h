// display_test.h -- the fixture of every integration test: an X display to work on, or a skip.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "driver.h"

namespace itest {

class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
      GTEST_SKIP() << "DISPLAY is not set: these tests need an X server (scripts/test starts one)";
    ASSERT_TRUE(x_.Opened()) << "DISPLAY=" << name << " does not open";
  }

  ::Display* display() const { return x_.display(); }
  int ScreenWidth() const { return x_.ScreenWidth(); }
  int ScreenHeight() const { return x_.ScreenHeight(); }

  xw::Connection x_;
};

}  // namespace itest
