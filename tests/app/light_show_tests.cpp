// The light show's movement and seeding rules.
#include <gtest/gtest.h>

#include <crt.h>

#include "app/app.h"

namespace {

// Runs MoveLights and InitLights on the global LightTable and compares the entries with values
// worked out by hand or redrawn from the same random seed. SetUp puts the shared settings back to
// speed code 1 and one light, and InitTarget has to run before a move because the lights are
// pulled towards its target. Place overwrites entry 0 and returns a reference into the table, so a
// test reads the moved light through it.
class Lights : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings.LightSpeed = 1;
    LightCount = 1;
    InitTarget();
  }
  LightSprite& Place(float x, float y, float vx, float vy) {
    LightSprite& light = LightTable[0];
    light = {x, y, vx, vy, 1, 0};
    return light;
  }
};

// Velocities worked out by hand: the pull (target - position) / 5000 first, then the reversal,
// then the move from the edge's inner line.
TEST_F(Lights, EveryEdgeReversesTheVelocityAndPutsTheLightBackInside) {
  // For the right edge, vx becomes 2 + (320 - 640.5) / 5000 = 1.9359 and flips to -1.9359; x is
  // set to 639, so the move ends at 637.0641.
  struct Case {
    const char* edge;
    float x, y, vx, vy;
    float endVx, endVy, endX, endY;
  } cases[] = {
      {"right", 640.5f, 240.0f, 2.0f, 0.0f, -1.9359f, 0.0f, 637.0641f, 240.0f},
      {"left", -0.5f, 240.0f, -1.0f, 0.0f, 0.9359f, 0.0f, 1.9359f, 240.0f},
      {"bottom", 320.0f, 480.5f, 0.0f, 1.0f, 0.0f, -0.9519f, 320.0f, 478.0481f},
      {"top", 320.0f, -0.5f, 0.0f, -1.0f, 0.0f, 0.9519f, 320.0f, 1.9519f},
  };
  for (const Case& c : cases) {
    LightSprite& light = Place(c.x, c.y, c.vx, c.vy);
    MoveLights();
    EXPECT_NEAR(light.vx, c.endVx, 1e-5) << c.edge;
    EXPECT_NEAR(light.vy, c.endVy, 1e-5) << c.edge;
    EXPECT_NEAR(light.x, c.endX, 1e-4) << c.edge;
    EXPECT_NEAR(light.y, c.endY, 1e-4) << c.edge;
  }
}

TEST_F(Lights, ALightOnTheEdgeDoesNotBounce) {
  // The edge comparison is strict: at exactly 640 the velocity only takes the pull, 2 - 320 / 5000
  // = 1.936, and the light ends at 641.936.
  LightSprite& light = Place(640.0f, 240.0f, 2.0f, 0.0f);
  MoveLights();
  EXPECT_GT(light.vx, 0.0f);
  EXPECT_NEAR(light.x, 640.0f + 1.936f, 1e-3);
}

TEST_F(Lights, ALightAtRestIsPulledTowardsTheCentre) {
  LightSprite& light = Place(20.0f, 40.0f, 0.0f, 0.0f);
  MoveLights();
  EXPECT_NEAR(light.vx, 0.06f, 1e-6);
  EXPECT_NEAR(light.vy, 0.04f, 1e-6);
  EXPECT_NEAR(light.x, 20.06f, 1e-5);
}

TEST_F(Lights, SpeedScalesTheStepButNotThePull) {
  // The out-of-range codes 7 and -1 act as factor 1. vx is 3.044 in every case; code 0 halves only
  // the step, to 1.522.
  struct Case {
    int code;
    float factor;
  } cases[] = {{0, 0.5f}, {1, 1.0f}, {2, 2.0f}, {7, 1.0f}, {-1, 1.0f}};
  for (const Case& c : cases) {
    Settings.LightSpeed = c.code;
    LightSprite& light = Place(100.0f, 100.0f, 3.0f, -2.0f);
    MoveLights();
    float vx = 3.0f + 220.0f / 5000.0f;
    float vy = -2.0f + 140.0f / 5000.0f;
    EXPECT_NEAR(light.vx, vx, 1e-6) << c.code;
    EXPECT_NEAR(light.x, 100.0f + c.factor * vx, 1e-4) << c.code;
    EXPECT_NEAR(light.y, 100.0f + c.factor * vy, 1e-4) << c.code;
  }
}

TEST_F(Lights, OnlyTheCountedEntriesMove) {
  LightCount = 30;
  for (LightSprite& light : LightTable) light = {100.0f, 100.0f, 1.0f, 1.0f, 1, 0};
  MoveLights();
  EXPECT_NE(LightTable[29].x, 100.0f);
  EXPECT_FLOAT_EQ(LightTable[30].x, 100.0f);
  EXPECT_FLOAT_EQ(LightTable[69].x, 100.0f);
}

TEST_F(Lights, SeedingDrawsFiveNumbersPerLightInOrder) {
  LightCount = 50;
  crt::srand(1234);
  InitLights();
  // Seeding again replays the sequence, so the expectations must draw in the order x, y, vx, vy,
  // texture. One extra or swapped draw would shift every later value.
  crt::srand(1234);
  for (int i = 0; i < 50; ++i) {
    const LightSprite& light = LightTable[i];
    EXPECT_EQ(light.alive, 1);
    EXPECT_FLOAT_EQ(light.x, static_cast<float>(crt::rand() % 600 + 20)) << i;
    EXPECT_FLOAT_EQ(light.y, static_cast<float>(crt::rand() % 400 + 40)) << i;
    EXPECT_FLOAT_EQ(light.vx, static_cast<float>((crt::rand() % 100 - 50) / 10.0)) << i;
    EXPECT_FLOAT_EQ(light.vy, static_cast<float>((crt::rand() % 100 - 50) / 10.0)) << i;
    EXPECT_EQ(light.texture, crt::rand() % 9) << i;
    EXPECT_GE(light.x, 20.0f);
    EXPECT_LE(light.x, 619.0f);
    EXPECT_GE(light.vx, -5.0f);
    EXPECT_LE(light.vx, 4.9f);
  }
  EXPECT_FLOAT_EQ(LightTarget.x, 320.0f);
  EXPECT_FLOAT_EQ(LightTarget.y, 240.0f);
}

}  // namespace
