// Background music: the MCI commands the sound layer sends and the window procedure's restart
// at the end of a piece, on the capture output and its virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/app.h"
#include "platform/testing.h"
#include "sound/zo_sound.h"
#include "system/zo_system.h"

namespace pt = platform::testing;
namespace fs = std::filesystem;

namespace {

// A format-0 MIDI file: four quarter notes at 120 beats per minute (two seconds).
std::string Song() {
  std::string track;
  auto event = [&](std::initializer_list<int> bytes) {
    for (int b : bytes) track += static_cast<char>(b);
  };
  event({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // 500000 microseconds a beat
  for (int note : {60, 64, 67, 72}) {
    event({0x00, 0x90, note, 100});
    event({0x83, 0x60, 0x80, note, 0});  // 480 ticks later
  }
  event({0x00, 0xFF, 0x2F, 0x00});
  std::string file = "MThd";
  file += std::string("\0\0\0\6\0\0\0\1\1\xE0", 10);
  file += "MTrk";
  uint32_t n = static_cast<uint32_t>(track.size());
  file += static_cast<char>(n >> 24);
  file += static_cast<char>(n >> 16);
  file += static_cast<char>(n >> 8);
  file += static_cast<char>(n);
  return file + track;
}

class Midi : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zo-midi-XXXXXX";
    folder = mkdtemp(pattern);
    pt::SetModuleFileName(pt::WindowsPathOf((folder / "quillamorvestane").string()));
    std::ofstream(folder / "song.mid", std::ios::binary) << Song();
    pt::UseAudioOutput(pt::AudioOutput::Capture);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = "DEFAULT";
    RegisterClassA(&wc);
    ReadRunMode("/c");
    MainWindow = CreateWindowExA(0, "DEFAULT", "Quillamorvestane", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_EQ(zoSound::Init(), 1);
    zoSound::InitMidi();
  }
  void TearDown() override {
    zoSound::StopMidi();
    fs::remove_all(folder);
  }
  // Plays `ms` of output and handles what arrived.
  void Play(int ms) {
    WAVEFORMATEX format = pt::CapturedFormat();
    for (int done = 0; done < ms; done += 50) {
      pt::RenderAudio(format.nSamplesPerSec / 20);
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
  }
  std::string Mode() {
    char answer[32] = "";
    mciSendStringA("status midi mode", answer, sizeof answer, nullptr);
    return answer;
  }
  fs::path folder;
};

TEST_F(Midi, ALoopingPieceStartsAgainAtItsEnd) {
  zoSound::PlayMidi("song.mid", 1);
  EXPECT_EQ(zoSound::MidiOpen, 1);
  Play(1000);
  EXPECT_EQ(Mode(), "playing");
  EXPECT_EQ(zoSound::MidiEnded, 0);
  Play(1500);
  EXPECT_EQ(zoSound::MidiEnded, 1);
  EXPECT_EQ(Mode(), "playing");
  Play(2000);
  EXPECT_EQ(zoSound::MidiEnded, 1);
  EXPECT_EQ(zoSound::MidiOpen, 1);
}

TEST_F(Midi, APieceThatPlaysOnceClosesAtItsEnd) {
  zoSound::PlayMidi("song.mid", 0);
  Play(2600);
  EXPECT_EQ(zoSound::MidiOpen, 0);
  EXPECT_EQ(zoSound::MidiEnded, 1);
  EXPECT_NE(Mode(), "playing");
}

TEST_F(Midi, AStopIsNotTakenForTheEnd) {
  zoSound::PlayMidi("song.mid", 1);
  Play(500);
  zoSound::StopMidi();
  Play(3000);
  EXPECT_EQ(zoSound::MidiOpen, 0);
  EXPECT_EQ(zoSound::MidiEnded, 0);
}

TEST_F(Midi, ANewPieceReplacesTheOldOne) {
  zoSound::PlayMidi("song.mid", 1);
  Play(2500);
  EXPECT_EQ(zoSound::MidiEnded, 1);
  zoSound::PlayMidi("song.mid", 0);
  EXPECT_EQ(zoSound::MidiEnded, 0);
  EXPECT_EQ(zoSound::MidiLoop, 0);
  EXPECT_EQ(Mode(), "playing");
}

TEST_F(Midi, StoppingWithNothingOpenSendsNothing) {
  // A device under the alias that the layer did not open: a stop that sent its commands would
  // stop and close it.
  std::string open = std::string("open \"") + zoSystem::GetModulePath(0) + "song.mid\" type sequencer alias midi";
  ASSERT_EQ(mciSendStringA(open.c_str(), nullptr, 0, nullptr), 0u);
  ASSERT_EQ(mciSendStringA("play midi", nullptr, 0, nullptr), 0u);
  zoSound::StopMidi();
  EXPECT_EQ(Mode(), "playing");
  mciSendStringA("close midi", nullptr, 0, nullptr);
}

}  // namespace
