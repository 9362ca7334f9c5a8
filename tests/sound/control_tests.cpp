// The playback controls and the echo: rotation over the buffers, pause and resume, frequency,
// pan and volume in their units and limits, the echo's timing, volume steps and pan sweep, each
// checked in what the mixer put out.
#include <crt.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tests/sound/sound_support.h"

namespace {

// 16000 Hz 16-bit stereo output; the waves are 16000 Hz 16-bit mono, so each output frame is
// one source frame on both sides, scaled by the buffer's gains.
constexpr uint32_t Rate = 16000;

// Gain of an attenuation in hundredths of a decibel.
double Db(double hundredths) {
  return std::pow(10.0, hundredths / 2000.0);
}

std::string Level(int frames, double level) {
  std::string data;
  for (int i = 0; i < frames; ++i) Put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(level * 32768))));
  return data;
}

// Frame i holds i + 1.
std::string Counting(int frames) {
  std::string data;
  for (int i = 0; i < frames; ++i) Put16(data, static_cast<uint16_t>(i + 1));
  return data;
}

class Controls : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(zoSound::SelectFormat(2, Rate, 16), 1);
  }
  // Loads one wave from a pack of its own with this mix argument.
  int Load(const std::string& data, int mix, uint32_t rate = Rate) {
    static int packs = 0;
    const std::string pack = "p" + std::to_string(packs++) + ".pak";
    WriteFile(pack, PackEntry("W.WAV", rate, 1, 16, data));
    zoSound::SetPack(pack.c_str());
    return zoSound::LoadPack("w.wav", mix);
  }
  static DWORD Cursor(int n, int b) {
    DWORD play = 0;
    zoSound::SoundTable.buffers[n][b]->GetCurrentPosition(&play, nullptr);
    return play;
  }
  static bool Playing(int n, int b) {
    DWORD status = 0;
    zoSound::SoundTable.buffers[n][b]->GetStatus(&status);
    return (status & DSBSTATUS_PLAYING) != 0;
  }
  // The output's left and right channels, taken out of the capture.
  static void TakeStereo(std::vector<int>* left, std::vector<int>* right) {
    const std::vector<int> samples = TakeCaptured();
    left->clear();
    right->clear();
    for (size_t i = 0; i + 1 < samples.size(); i += 2) {
      left->push_back(samples[i]);
      right->push_back(samples[i + 1]);
    }
  }
  // One game frame of 1/64 s (exact in binary): its audio, then the echo step.
  static void Frame(const std::function<void()>& echo) {
    pt::RenderAudio(Rate / 64);
    zoSystem::FrameTime = 1.0f / 64.0f;
    echo();
  }
};

// Three buffers started five times in rotation: places 0, 1, 2, 0, 1, and place 2 is next.
// With -2 on an object that can echo, the echo starts from the sound as loaded; on one loaded
// with -3 there is no echo.
TEST_F(Controls, StartsRotateOverTheBuffers) {
  const int n = Load(Level(4000, 0.25), 3);
  bool started[3] = {};
  for (int place : {0, 1, 2, 0, 1}) {
    zoSound::Play(n, -1);
    EXPECT_TRUE(Playing(n, place)) << place;
    EXPECT_EQ(Cursor(n, place), 0u) << place;
    started[place] = true;
    // The others go on where they were (or have not started yet).
    for (int b = 0; b < 3; ++b) {
      if (b != place) {
        EXPECT_EQ(Playing(n, b), started[b]) << place << " " << b;
        EXPECT_EQ(Cursor(n, b) != 0, started[b]) << place << " " << b;
      }
    }
    pt::RenderAudio(100);
  }
  EXPECT_EQ(zoSound::SoundTable.nextBuffer[n], 2);
  EXPECT_EQ(zoSound::SoundTable.echoCounter[n], 0);

  zoSound::SetVolume(n, -20, -1);
  zoSound::SetPan(n, 40, -1);
  zoSound::AddFrequency(n, 50, -1);
  zoSound::Play(n, -2);
  EXPECT_EQ(zoSound::SoundTable.echoCounter[n], 1);
  EXPECT_EQ(zoSound::SoundTable.nextBuffer[n], 0);
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(zoSound::SoundTable.volume[n][b], 0);
    EXPECT_EQ(zoSound::SoundTable.pan[n][b], 0);
    EXPECT_EQ(zoSound::SoundTable.frequency[n][b], Rate);
  }
  const int plain = Load(Level(4000, 0.25), -3);
  zoSound::Play(plain, -2);
  EXPECT_EQ(zoSound::SoundTable.echoCounter[plain], -1);
  EXPECT_TRUE(Playing(plain, 0));
  EXPECT_EQ(zoSound::SoundTable.nextBuffer[plain], 1);
}

// Step 10, three repeats, every 200 ms: the sound, then three repeats 13 frames of 1/64 s apart
// (the first frame whose time reaches 200 ms) at -10, -20 and -30 dB, each on the next buffer;
// then the echo is over and later calls start nothing.
TEST_F(Controls, EchoRepeatsQuieterAtItsInterval) {
  const int n = Load(Level(1000, 0.5), 3);
  pt::ClearCapturedAudio();
  zoSound::Play(n, -2);
  for (int frame = 1; frame <= 80; ++frame) Frame([&] { zoSound::Echo(n, 200, 3, 10); });
  EXPECT_EQ(zoSound::SoundTable.echoCounter[n], 0);
  EXPECT_EQ(zoSound::SoundTable.volume[n][1], -1000);
  EXPECT_EQ(zoSound::SoundTable.volume[n][2], -2000);
  EXPECT_EQ(zoSound::SoundTable.volume[n][0], -3000);

  std::vector<int> left, right;
  TakeStereo(&left, &right);
  ASSERT_EQ(left.size(), 80u * Rate / 64);
  const struct {
    size_t start;
    double gain;
  } bursts[] = {{0, 1.0}, {13 * 250, Db(-1000)}, {26 * 250, Db(-2000)}, {39 * 250, Db(-3000)}};
  std::vector<double> expected(left.size(), 0.0);
  for (const auto& burst : bursts)
    for (size_t f = burst.start; f < burst.start + 1000; ++f) expected[f] = 0.5 * burst.gain * 32768;
  for (size_t f = 0; f < left.size(); ++f) {
    ASSERT_NEAR(left[f], expected[f], 1.5) << "frame " << f;
    ASSERT_NEAR(right[f], expected[f], 1.5) << "frame " << f;
  }
}

// The sweep moves by direction x frame time x 100 x speed at each repeat and turns at 30: with
// speed 12 that is 18.75 a repeat, so the repeats sit at 18, 30, 11, -7, -26 and -30 hundred
// on the side the start chose, and sound there at the mixer.
TEST_F(Controls, EchoPanSweepsBetweenLeftAndRight) {
  const int n = Load(Level(1000, 0.5), 4);
  crt::srand(7);
  const int side = crt::rand() % 2 * 2 - 1;
  crt::srand(7);
  pt::ClearCapturedAudio();
  zoSound::Play(n, -2);
  EXPECT_EQ(zoSound::SoundTable.echoPanDirection[n], side);
  for (int frame = 1; frame <= 100; ++frame) Frame([&] { zoSound::EchoPan(n, 200, 6, 3, 12); });
  EXPECT_EQ(zoSound::SoundTable.echoCounter[n], 0);

  std::vector<int> left, right;
  TakeStereo(&left, &right);
  const int pans[] = {18, 30, 11, -7, -26, -30};
  for (int k = 1; k <= 6; ++k) {
    const double volume = -300.0 * k;
    const double pan = 100.0 * pans[k - 1] * side;
    const double l = 0.5 * 32768 * Db(volume) * (pan > 0 ? Db(-pan) : 1.0);
    const double r = 0.5 * 32768 * Db(volume) * (pan < 0 ? Db(pan) : 1.0);
    const size_t mid = 13 * 250 * k + 500;
    EXPECT_NEAR(left[mid], l, 1.5) << "repeat " << k;
    EXPECT_NEAR(right[mid], r, 1.5) << "repeat " << k;
    // Each repeat takes the next of the four places; the last four repeats' pans stay set.
    if (k < 3) continue;
    LONG applied = 0;
    zoSound::SoundTable.buffers[n][k % 4]->GetPan(&applied);
    EXPECT_EQ(applied, static_cast<LONG>(pan)) << "repeat " << k;
  }
  EXPECT_EQ(zoSound::SoundTable.echoPan[n], -30.0f * side);
  EXPECT_EQ(zoSound::SoundTable.echoPanDirection[n], side);
}

// Stopping all buffers ends a running echo; later echo calls do nothing.
TEST_F(Controls, StopOfAllBuffersEndsTheEcho) {
  const int n = Load(Level(1000, 0.5), 3);
  zoSound::Play(n, -2);
  for (int frame = 1; frame <= 14; ++frame) Frame([&] { zoSound::Echo(n, 200, 3, 10); });
  EXPECT_EQ(zoSound::SoundTable.echoCounter[n], 2);
  zoSound::Stop(n, -1);
  EXPECT_EQ(zoSound::SoundTable.echoCounter[n], 0);
  for (int b = 0; b < 3; ++b) {
    EXPECT_FALSE(Playing(n, b));
    EXPECT_EQ(Cursor(n, b), 0u);
  }
  pt::ClearCapturedAudio();
  for (int frame = 1; frame <= 60; ++frame) Frame([&] { zoSound::Echo(n, 200, 3, 10); });
  for (int sample : TakeCaptured()) ASSERT_EQ(sample, 0);
}

struct LevelCase {
  const char* name;
  void (*control)(int n);
  int place;  // the place it changes, -1 for all
  DWORD frequency;
  int pan;
  int volume;
};

// Each control in its units (hundreds of DirectSound's) and limits, on the places its channel
// names, stored and applied to the buffer. The object has three buffers of a 22050 Hz wave, set
// to 23050 Hz, pan 500 and volume -500 first; place 1 is the next in rotation.
TEST_F(Controls, LevelsFollowTheirUnitsAndLimits) {
  const LevelCase cases[] = {
      {"AddFrequency to the upper limit", [](int n) { zoSound::AddFrequency(n, 2000, 0); }, 0, 100000, 500, -500},
      {"AddFrequency", [](int n) { zoSound::AddFrequency(n, -25, 0); }, 0, 20550, 500, -500},
      {"SetFrequency", [](int n) { zoSound::SetFrequency(n, 30, 2); }, 2, 25050, 500, -500},
      {"SetFrequency to the lower limit", [](int n) { zoSound::SetFrequency(n, -300, -1); }, -1, 100, 500, -500},
      {"ResetFrequency", [](int n) { zoSound::ResetFrequency(n, -2); }, 1, 22050, 500, -500},
      {"AddPan", [](int n) { zoSound::AddPan(n, 30, -2); }, 1, 23050, 3500, -500},
      {"AddPan to the right limit", [](int n) { zoSound::AddPan(n, 150, -3); }, -1, 23050, 10000, -500},
      {"SetPan to the left limit", [](int n) { zoSound::SetPan(n, -150, -1); }, -1, 23050, -10000, -500},
      {"SetPan", [](int n) { zoSound::SetPan(n, 25, 0); }, 0, 23050, 2500, -500},
      {"PanRight", [](int n) { zoSound::PanRight(n, 2); }, 2, 23050, 10000, -500},
      {"PanLeft", [](int n) { zoSound::PanLeft(n, -2); }, 1, 23050, -10000, -500},
      {"ResetPan", [](int n) { zoSound::ResetPan(n, -1); }, -1, 23050, 0, -500},
      {"SetVolume above full", [](int n) { zoSound::SetVolume(n, 5, -1); }, -1, 23050, 500, 0},
      {"SetVolume below silence", [](int n) { zoSound::SetVolume(n, -150, -1); }, -1, 23050, 500, -10000},
      {"AddVolume", [](int n) { zoSound::AddVolume(n, -10, 0); }, 0, 23050, 500, -1500},
      {"AddVolume up to full", [](int n) { zoSound::AddVolume(n, 20, -2); }, 1, 23050, 500, 0},
      {"ResetVolume", [](int n) { zoSound::ResetVolume(n, 2); }, 2, 23050, 500, 0},
  };
  for (const LevelCase& c : cases) {
    const int n = Load(Level(100, 0.1), 3, 22050);
    ASSERT_EQ(n, 0);
    zoSound::SetFrequency(n, 10, -1);
    zoSound::SetPan(n, 5, -1);
    zoSound::SetVolume(n, -5, -1);
    zoSound::SoundTable.nextBuffer[n] = 1;
    c.control(n);
    for (int b = 0; b < 3; ++b) {
      const bool touched = c.place < 0 || b == c.place;
      const DWORD frequency = touched ? c.frequency : 23050;
      const int pan = touched ? c.pan : 500;
      const int volume = touched ? c.volume : -500;
      DWORD appliedFrequency = 0;
      LONG appliedPan = 0, appliedVolume = 0;
      zoSound::SoundTable.buffers[n][b]->GetFrequency(&appliedFrequency);
      zoSound::SoundTable.buffers[n][b]->GetPan(&appliedPan);
      zoSound::SoundTable.buffers[n][b]->GetVolume(&appliedVolume);
      EXPECT_EQ(zoSound::SoundTable.frequency[n][b], frequency) << c.name << ", place " << b;
      EXPECT_EQ(zoSound::SoundTable.pan[n][b], pan) << c.name << ", place " << b;
      EXPECT_EQ(zoSound::SoundTable.volume[n][b], volume) << c.name << ", place " << b;
      EXPECT_EQ(appliedFrequency, frequency) << c.name << ", place " << b;
      EXPECT_EQ(appliedPan, pan) << c.name << ", place " << b;
      EXPECT_EQ(appliedVolume, volume) << c.name << ", place " << b;
    }
    zoSound::ReleaseObject(n);
  }
  // 1500 Hz lowered by 2000 Hz stops at the lower limit.
  const int low = Load(Level(100, 0.1), 1, 1500);
  zoSound::AddFrequency(low, -20, 0);
  EXPECT_EQ(zoSound::SoundTable.frequency[low][0], 100u);
}

// The levels as the mixer applies them to a playing buffer: volume on both sides, pan on the
// far side, and a doubled frequency that plays every second frame.
TEST_F(Controls, LevelsChangeWhatPlays) {
  const int level = Load(Level(8000, 0.5), 1);
  zoSound::PlayLoop(level, 0);
  zoSound::SetVolume(level, -10, -1);
  zoSound::SetPan(level, 20, -1);
  pt::ClearCapturedAudio();
  pt::RenderAudio(100);
  std::vector<int> left, right;
  TakeStereo(&left, &right);
  EXPECT_NEAR(left[50], 0.5 * 32768 * Db(-1000) * Db(-2000), 1.5);
  EXPECT_NEAR(right[50], 0.5 * 32768 * Db(-1000), 1.5);
  zoSound::Stop(level, 0);

  const int counting = Load(Counting(8000), 1);
  zoSound::Play(counting, 0);
  pt::RenderAudio(10);
  zoSound::SetFrequency(counting, 160, 0);
  EXPECT_EQ(zoSound::SoundTable.frequency[counting][0], 2 * Rate);
  pt::ClearCapturedAudio();
  pt::RenderAudio(100);
  TakeStereo(&left, &right);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(left[i] & 0xFFFF, 11 + 2 * i) << i;
  EXPECT_EQ(zoSound::GetPosition(counting), 2u * 210);
}

// A pause remembers the cursor and stops; the next one goes on from there. With all buffers
// addressed, a playing one pauses while an idle one starts from its remembered place.
TEST_F(Controls, PauseAndResumeGoOnWhereTheyWere) {
  const int n = Load(Counting(8000), 2);
  pt::ClearCapturedAudio();
  zoSound::Play(n, 0);
  pt::RenderAudio(300);
  zoSound::Pause(n, 0);
  EXPECT_FALSE(Playing(n, 0));
  EXPECT_EQ(zoSound::SoundTable.pausedPosition[n][0], 600u);
  pt::RenderAudio(200);
  zoSound::Pause(n, 0);
  pt::RenderAudio(300);
  std::vector<int> left, right;
  TakeStereo(&left, &right);
  for (int i = 0; i < 800; ++i) {
    const int want = i < 300 ? i + 1 : i < 500 ? 0 : i - 200 + 1;
    ASSERT_EQ(left[i] & 0xFFFF, want) << i;
  }

  zoSound::Stop(n, -1);
  zoSound::Play(n, 1);
  pt::RenderAudio(100);
  zoSound::Pause(n, 1);
  zoSound::Play(n, 0);
  pt::RenderAudio(50);
  pt::ClearCapturedAudio();
  zoSound::Pause(n, -1);
  EXPECT_FALSE(Playing(n, 0));
  EXPECT_TRUE(Playing(n, 1));
  EXPECT_EQ(zoSound::SoundTable.pausedPosition[n][0], 100u);
  pt::RenderAudio(50);
  TakeStereo(&left, &right);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(left[i] & 0xFFFF, 101 + i) << i;

  // Resumed as it was started: looping goes round the end of the buffer.
  zoSound::Stop(n, -1);
  zoSound::PlayLoop(n, 0);
  pt::RenderAudio(7900);
  zoSound::Pause(n, 0);
  zoSound::Pause(n, 0);
  pt::RenderAudio(200);
  EXPECT_TRUE(Playing(n, 0));
  EXPECT_EQ(Cursor(n, 0), 2u * 100);
}

// Without a sound device every control does nothing and the cursor reads 0.
TEST_F(Controls, WithoutADeviceTheControlsDoNothing) {
  zoSound::Release();
  pt::UseAudioOutput(pt::AudioOutput::Missing);
  ASSERT_EQ(zoSound::Init(), 0);
  zoSound::EmptyTable();
  zoSound::Play(0, -2);
  zoSound::PlayLoop(0, 0);
  zoSound::Pause(0, -1);
  zoSound::SetVolume(0, -10, -1);
  zoSound::AddPan(0, 10, 0);
  zoSound::SetFrequency(0, 10, -2);
  zoSound::Echo(0, 0, 3, 10);
  zoSound::EchoPan(0, 0, 3, 10, 5);
  zoSound::Stop(0, -1);
  EXPECT_EQ(zoSound::GetPosition(0), 0u);
  EXPECT_EQ(zoSound::Streaming(), 0);
  EXPECT_EQ(zoSound::ResetStream(0), 0);
  EXPECT_EQ(zoSound::LoadStream("a.wav", 0), -1);
  EXPECT_EQ(zoSound::SoundTable.volume[0][0], 0);
  EXPECT_EQ(zoSound::SoundTable.echoCounter[0], -1);
  EXPECT_TRUE(pt::MessageBoxCalls().empty());
}

}  // namespace
