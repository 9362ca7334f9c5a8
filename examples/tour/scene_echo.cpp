// scene_echo.cpp -- the echo: a ping started with channel -2 on an object of four buffers, and
// zoSound::EchoPan once a frame repeating it on the next buffer, each time quieter, sweeping
// between left and right. Every repeat is drawn where the pan put it, as large as it is loud.
#include <windows.h>

#include <crt.h>
#include <cmath>
#include <cstdio>

#include "draw/zo_draw.h"
#include "examples/tour/tour.h"
#include "sound/zo_sound.h"
#include "system/zo_system.h"
#include "text/zo_text.h"

namespace {

constexpr int Rate = 22050;
constexpr int PingFrames = Rate * 3 / 10;
constexpr char WaveName[] = "tour_ping.wav";
constexpr int Mix = 4;
constexpr int Interval = 250;  // milliseconds between repeats
constexpr int Repeats = 8;
constexpr int Step = 3;    // decibels quieter each repeat
constexpr int Speed = 8;  // of the pan sweep
constexpr DWORD RoundPause = 1500;

// The stage: pan across, one row a repeat; the table of repeats on its right.
constexpr int Centre = 220;
constexpr int HalfWidth = 180;  // pan 3000
constexpr int FirstRow = 78;
constexpr int RowHeight = 30;
constexpr int TableLeft = 440;

struct Repeat {
  int pan;
  int volume;
};

int Ping = -1;
// The repeats of the round that sounds, and of the one before it, which stays on the stage
// until the new round has a few of its own.
Repeat Heard[Repeats + 1];
int HeardCount = 0;
Repeat Before[Repeats + 1];
int BeforeCount = 0;
DWORD RoundEnded = 0;

// A ping: 880 Hz and its octave, struck and dying away.
short PingSample(int i) {
  const float t = static_cast<float>(i) / Rate;
  const float value = std::exp(-12.0f * t) * (0.5f * std::sin(static_cast<float>(TwoPi) * 880.0f * t) +
                                              0.2f * std::sin(static_cast<float>(TwoPi) * 1760.0f * t));
  return static_cast<short>(std::lround(value * 32767.0f * (i < 32 ? i / 32.0f : 1.0f)));
}

int MakeWave() {
  static short samples[PingFrames];
  for (int i = 0; i < PingFrames; ++i) samples[i] = PingSample(i);
  return WriteWaveFile(WaveName, samples, PingFrames, Rate);
}

DWORD Pixel(COLORREF colour) {
  return MatchColor(zoDraw::BackSurface, colour);
}

int PanX(int pan) {
  return Centre + pan * HalfWidth / 3000;
}

int RowY(int repeat) {
  return FirstRow + repeat * RowHeight;
}

double Gain(int volume) {
  return std::pow(10.0, volume / 2000.0);
}

void Disc(int x, int y, int radius, DWORD pixel) {
  for (int dy = -radius; dy <= radius; ++dy) {
    const int half = static_cast<int>(std::sqrt(static_cast<double>(radius * radius - dy * dy)));
    zoDraw::FillRect(x - half, y + dy, x + half + 1, y + dy + 1, pixel);
  }
}

void StartRound() {
  for (int k = 0; k < HeardCount; ++k) Before[k] = Heard[k];
  BeforeCount = HeardCount;
  zoSound::Play(Ping, -2);
  Heard[0] = {0, 0};
  HeardCount = 1;
  RoundEnded = 0;
}

}  // namespace

int OpenEcho() {
  if (!zoSound::Ready || !MakeWave()) return 0;
  Ping = zoSound::LoadObject(WaveName, Mix);
  if (Ping < 0) return 0;
  HeardCount = 0;
  StartRound();
  return 1;
}

void DrawEcho() {
  PaceSoundScene();
  const int place = zoSound::SoundTable.nextBuffer[Ping];
  const int counter = zoSound::SoundTable.echoCounter[Ping];
  zoSound::EchoPan(Ping, Interval, Repeats, Step, Speed);
  if (zoSound::SoundTable.echoCounter[Ping] != counter && HeardCount <= Repeats)
    Heard[HeardCount++] = {zoSound::SoundTable.pan[Ping][place], zoSound::SoundTable.volume[Ping][place]};
  if (zoSound::SoundTable.echoCounter[Ping] == 0) {
    if (RoundEnded == 0) RoundEnded = timeGetTime();
    if (timeGetTime() - RoundEnded > RoundPause) StartRound();
  }

  const bool fresh = HeardCount < 3 && BeforeCount > 0;
  const Repeat* shown = fresh ? Before : Heard;
  const int shownCount = fresh ? BeforeCount : HeardCount;

  zoDraw::Clear();
  const DWORD axis = Pixel(RGB(60, 60, 80));
  zoDraw::FillRect(PanX(-3000), FirstRow - 24, PanX(3000) + 1, FirstRow - 23, axis);
  for (int pan = -3000; pan <= 3000; pan += 1000)
    zoDraw::FillRect(PanX(pan), FirstRow - 28, PanX(pan) + 1, RowY(Repeats) + 12,
                     pan == 0 ? Pixel(RGB(90, 90, 120)) : axis);
  // The sweep from repeat to repeat, then each repeat as loud as it sounded.
  for (int k = 1; k < shownCount; ++k)
    zoDraw::Line(PanX(shown[k - 1].pan), RowY(k - 1), PanX(shown[k].pan), RowY(k), RGB(80, 120, 160), 1);
  for (int k = 0; k < shownCount; ++k) {
    const double gain = Gain(shown[k].volume);
    const int level = static_cast<int>(60 + 195 * gain);
    Disc(PanX(shown[k].pan), RowY(k), static_cast<int>(3 + 11 * gain), Pixel(RGB(level / 2, level, 255)));
  }
  // The four buffers the repeats take in turn: how far each has played.
  for (int b = 0; b < Mix; ++b) {
    IDirectSoundBuffer* buffer = zoSound::SoundTable.buffers[Ping][b];
    DWORD status = 0, cursor = 0;
    buffer->GetStatus(&status);
    buffer->GetCurrentPosition(&cursor, nullptr);
    const int left = 40 + b * 150, top = 356;
    zoDraw::FillRect(left, top, left + 130, top + 8, Pixel(RGB(40, 40, 40)));
    if (status & DSBSTATUS_PLAYING)
      zoDraw::FillRect(left, top, left + static_cast<int>(130 * cursor / (PingFrames * 2)), top + 8,
                       Pixel(RGB(120, 200, 255)));
  }

  zoText::SetFont(1, 16, 0, FW_BOLD, 0, 0);
  zoText::SetColor(RGB(255, 255, 255), RGB(0, 0, 0), 1);
  zoText::Print(40, 4, "The echo: each repeat quieter, swept between left and right");
  zoText::EndFont();
  zoText::SetFont(1, 12, 0, 0, 0, 0);
  zoText::SetColor(RGB(150, 150, 170), RGB(0, 0, 0), 1);
  zoText::Print(PanX(-3000) - 20, FirstRow - 44, "left 30");
  zoText::Print(Centre - 18, FirstRow - 44, "centre");
  zoText::Print(PanX(3000) - 26, FirstRow - 44, "right 30");
  zoText::Print(TableLeft, FirstRow - 44, "         pan   volume");
  char line[128];
  zoText::SetColor(RGB(170, 190, 220), RGB(0, 0, 0), 1);
  for (int k = 0; k < shownCount; ++k) {
    if (k == 0)
      std::snprintf(line, sizeof line, "played  %+5d  %6d", shown[k].pan, shown[k].volume);
    else
      std::snprintf(line, sizeof line, "repeat %d %+5d  %6d", k, shown[k].pan, shown[k].volume);
    zoText::Print(TableLeft, RowY(k) - 6, line);
  }
  zoText::SetColor(RGB(180, 180, 180), RGB(0, 0, 0), 1);
  for (int b = 0; b < Mix; ++b) {
    std::snprintf(line, sizeof line, "buffer %d", b);
    zoText::Print(40 + b * 150, 340, line);
    std::snprintf(line, sizeof line, "pan %+d  vol %d", zoSound::SoundTable.pan[Ping][b],
                  zoSound::SoundTable.volume[Ping][b]);
    zoText::Print(40 + b * 150, 368, line);
  }
  zoText::EndFont();
  zoText::SetFont(1, 14, 0, 0, 0, 0);
  zoText::SetColor(RGB(220, 220, 220), RGB(0, 0, 0), 1);
  std::snprintf(line, sizeof line, "zoSound::EchoPan (ping, %d ms, %d repeats, %d dB, speed %d) each frame", Interval,
                Repeats, Step, Speed);
  zoText::Print(40, 392, line);
  std::snprintf(line, sizeof line, "echo pan %+.1f, moving %s; next repeat %d", zoSound::SoundTable.echoPan[Ping],
                zoSound::SoundTable.echoPanDirection[Ping] > 0 ? "right" : "left",
                zoSound::SoundTable.echoCounter[Ping]);
  zoText::Print(40, 410, line);
  zoText::SetColor(RGB(150, 170, 200), RGB(0, 0, 0), 1);
  zoText::Print(40, 436, "zoSound::Play (ping, -2) starts it; each repeat takes the next of four buffers.");
  zoText::EndFont();
}

void CloseEcho() {
  if (Ping >= 0) zoSound::ReleaseObject(Ping);
  Ping = -1;
}
