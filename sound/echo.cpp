// echo.cpp -- the per-frame echo: the sound started again on the next buffer at intervals, each
// repeat quieter, optionally sweeping between left and right.
#include "sound/zo_sound.h"
#include "system/zo_system.h"

namespace zoSound {
namespace {

// The sweep stays within 30 hundreds of pan units either side.
constexpr float SweepLimit = 30.0f;

void EchoStep(int n, int interval, int repeats, int step, bool sweep, int speed) {
  if (!Ready) return;
  if (SoundTable.echoCounter[n] < 1 || repeats < 1) return;
  SoundTable.echoTimer[n] += zoSystem::FrameTime * 1000.0f;
  if (static_cast<float>(interval) > SoundTable.echoTimer[n]) return;
  SoundTable.echoTimer[n] = 0.0f;
  if (sweep) {
    float& pan = SoundTable.echoPan[n];
    int& direction = SoundTable.echoPanDirection[n];
    pan += static_cast<float>(direction) * zoSystem::FrameTime * 100.0f * static_cast<float>(speed);
    if (pan < -SweepLimit) {
      pan = -SweepLimit;
      direction = -direction;
    } else if (pan > SweepLimit) {
      pan = SweepLimit;
      direction = -direction;
    }
    SetPan(n, static_cast<int>(pan), -2);
  }
  SetVolume(n, -(SoundTable.echoCounter[n] * step), -2);
  if (SoundTable.echoLooping[n])
    PlayLoop(n, -3);
  else
    Play(n, -3);
  if (++SoundTable.echoCounter[n] > repeats) SoundTable.echoCounter[n] = 0;
}

}  // namespace

void Echo(int number, int interval, int repeats, int step) {
  EchoStep(number, interval, repeats, step, false, 0);
}

void EchoPan(int number, int interval, int repeats, int step, int speed) {
  EchoStep(number, interval, repeats, step, true, speed);
}

}  // namespace zoSound
