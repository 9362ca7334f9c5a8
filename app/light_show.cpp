// light_show.cpp -- scene 1: lens-flare lights drifting towards the centre, bouncing off the
// edges and flickering; the logo and the frame-rate readout.
#include <crt.h>
#include <cstdio>

#include "app/app.h"
#include "d3d/zo_4d.h"
#include "draw/zo_draw.h"
#include "system/zo_system.h"
#include "text/zo_text.h"

// Simulates and draws a set of drifting lights in a 640 x 480 space. InitLights scatters them and
// InitTarget sets the point that pulls them; both must run before the first LightShowFrame. Each
// frame draws the lights at their present places, then moves them for the next one, and presents
// last so that the readout is included. Motion counts frames, not seconds.
LightSprite LightTable[MaxLights];
LightSprite LightTarget;
int LightFlats[10];

namespace {

constexpr int LogoFlat = 9;
char FpsText[64];

float SpeedFactor() {
  switch (Settings.LightSpeed) {
    case 0:
      return 0.5f;
    case 2:
      return 2.0f;
    default:
      return 1.0f;  // normal speed, also for codes the dialog never writes
  }
}

}  // namespace

// LightCount must be set beforehand and stay within MaxLights. Lights start inside the edges, x
// from 20 to 619 and y from 40 to 439, with speeds from -5.0 to 4.9 per axis.
void InitLights() {
  for (int i = 0; i < LightCount; ++i) {
    LightSprite& light = LightTable[i];
    light.alive = 1;
    light.x = static_cast<float>(crt::rand() % 600 + 20);
    light.y = static_cast<float>(crt::rand() % 400 + 40);
    light.vx = static_cast<float>((crt::rand() % 100 - 50) / 10.0);
    light.vy = static_cast<float>((crt::rand() % 100 - 50) / 10.0);
    light.texture = crt::rand() % 9;
  }
}

void InitTarget() {
  LightTarget.alive = 1;
  LightTarget.x = 320.0f;
  LightTarget.y = 240.0f;
  LightTarget.vx = 0.0f;
  LightTarget.vy = 0.0f;
}

void MoveLights() {
  const float s = SpeedFactor();
  for (int i = 0; i < LightCount; ++i) {
    LightSprite& light = LightTable[i];
    if (!light.alive) continue;
    // The pull grows with distance: a light at x = 20 gains (320 - 20) / 5000 = 0.06 per frame.
    light.vx += static_cast<float>((LightTarget.x - light.x) / 5000.0);
    light.vy += static_cast<float>((LightTarget.y - light.y) / 5000.0);
    // The light is put back inside the edge as its speed turns, so the next frame doesn't turn it
    // again. The speed setting scales the step below, not the stored speed.
    if (light.x > 640.0f) {
      light.vx = -light.vx;
      light.x = 639.0f;
    }
    if (light.x < 0.0f) {
      light.vx = -light.vx;
      light.x = 1.0f;
    }
    if (light.y > 480.0f) {
      light.vy = -light.vy;
      light.y = 479.0f;
    }
    if (light.y < 0.0f) {
      light.vy = -light.vy;
      light.y = 1.0f;
    }
    light.x += s * light.vx;
    light.y += s * light.vy;
  }
}

void DrawFps() {
  zoDraw::CountFrame();
  std::snprintf(FpsText, sizeof FpsText, "FPS : %3.1f", zoDraw::FrameRate);
  zoText::SetFont(1, 12, 0, 0, 0, 0);
  zoText::SetColor(0xFF3737, 0x800000, 1);
  zoText::Print(1, 1, FpsText);
  zoText::SetColor(0xFFFFFF, 0x800000, 1);
  zoText::Print(0, 0, FpsText);
  zoText::EndFont();
}

void LightShowFrame() {
  zoDraw::Clear();
  if (zo4D::BeginScene() == 1) {
    zo4D::Clear();
    // With no light drawn the logo has no flicker to follow and stands at full opacity.
    float f = 0.0f;
    for (int i = 0; i < LightCount; ++i) {
      LightSprite& light = LightTable[i];
      if (!light.alive) continue;
      int r = crt::rand();
      // Flicker gives f from 0 to 0.14, hence a half-size from 100 down to 95.8 and an opacity
      // from 1 down to 0.86.
      f = Settings.Flicker ? static_cast<float>((r % 15) / 100.0) : 0.0f;
      float h = 100.0f - 30.0f * f;
      int flat = LightFlats[light.texture];
      // Lights share nine flats, so position and opacity are set anew before each draw.
      zo4D::Flat::SetRect(flat, light.x - h, light.y - h, light.x + h, light.y + h);
      zo4D::Flat::SetAlpha(flat, 1.0f - f);
      zo4D::Draw(flat, 3);
    }
    if (Settings.ShowLogo) {
      zo4D::Flat::SetRect(LightFlats[LogoFlat], 490.0f, 367.0f, 640.0f, 530.0f);
      // f still holds the value of the last light drawn, so the logo flickers with that light.
      zo4D::Flat::SetAlpha(LightFlats[LogoFlat], 1.0f - f);
      zo4D::Draw(LightFlats[LogoFlat], 3);
    }
    zo4D::EndScene();
  }
  MoveLights();
  if (Settings.ShowFps) DrawFps();
  zoDraw::Present();
}
