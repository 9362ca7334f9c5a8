// The sound layer on the capture output and the virtual clock: a program folder of its own, the
// layer started, and the wave files and packs the tests write into that folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "sound/zo_sound.h"
#include "system/zo_system.h"

namespace pt = platform::testing;
namespace fs = std::filesystem;

inline void Put16(std::string& s, uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A RIFF WAVE file of 16-bit mono samples.
inline std::string Wave(int rate, int samples, int formatChunk = 16) {
  std::string fmt;
  Put16(fmt, 1);
  Put16(fmt, 1);
  Put32(fmt, rate);
  Put32(fmt, rate * 2);
  Put16(fmt, 2);
  Put16(fmt, 16);
  fmt.resize(formatChunk);
  std::string data;
  for (int i = 0; i < samples; ++i) Put16(data, static_cast<uint16_t>((i % 50) * 600));
  std::string body = "WAVE";
  body += "fmt ";
  Put32(body, static_cast<uint32_t>(fmt.size()));
  body += fmt;
  body += "data";
  Put32(body, static_cast<uint32_t>(data.size()));
  body += data;
  std::string file = "RIFF";
  Put32(file, static_cast<uint32_t>(body.size()));
  return file + body;
}

// One wave pack entry as the pack format lays it out: data size, upper-case name, an 18-byte
// PCM format record and the samples.
inline std::string PackEntry(const std::string& name, uint32_t rate, uint16_t channels, uint16_t bits,
                             const std::string& data) {
  std::string entry;
  Put32(entry, static_cast<uint32_t>(data.size()));
  entry += name;
  entry += '\0';
  Put32(entry, 18);
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  Put16(entry, 1);
  Put16(entry, channels);
  Put32(entry, rate);
  Put32(entry, rate * align);
  Put16(entry, align);
  Put16(entry, bits);
  Put16(entry, 0);
  return entry + data;
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zo-sound-XXXXXX";
    folder = mkdtemp(pattern);
    pt::SetModuleFileName(pt::WindowsPathOf((folder / "quillamorvestane").string()));
    pt::SetMessageBoxResponder([](const pt::MessageBoxCall&) { return IDOK; });
    pt::UseAudioOutput(pt::AudioOutput::Capture);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "SoundTest";
    RegisterClassA(&wc);
    MainWindow =
        CreateWindowExA(0, "SoundTest", "s", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override { fs::remove_all(folder); }
  void Start() {
    ASSERT_EQ(zoSound::Init(), 1);
    zoSound::EmptyTable();
    zoSound::InitMidi();
  }
  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
  std::string LastReport() { return pt::MessageBoxCalls().empty() ? "" : pt::MessageBoxCalls().back().text; }
  // The captured output as signed 16-bit samples, taken out of the capture.
  static std::vector<int> TakeCaptured() {
    const std::vector<BYTE> bytes = pt::CapturedAudio();
    pt::ClearCapturedAudio();
    std::vector<int> samples;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      samples.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return samples;
  }
  fs::path folder;
};
