// sndplay_tests.cpp -- sndPlaySoundA on the capture output: system sounds, WAV images and files,
// synchronous and asynchronous play, fallbacks and failures.
#include <dsound.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "testing.h"

namespace {

using platform::testing::AudioOutput;
using platform::testing::CapturedAudio;
using platform::testing::CapturedFormat;
using platform::testing::ClearCapturedAudio;
using platform::testing::RenderAudio;
using platform::testing::UseAudioOutput;

// Writes the value in little-endian order, as RIFF wants it. The braces build the string from
// exactly four characters, zeros included.
std::string U32(uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}
std::string U16(uint16_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
// The size field counts the body alone, without the pad byte that keeps chunks on even offsets: a
// 3-byte body is stored with size 3 but takes 8 + 3 + 1 = 12 bytes.
std::string Chunk(const std::string& id, const std::string& body) {
  std::string chunk = id + U32(static_cast<uint32_t>(body.size())) + body;
  if (body.size() % 2) chunk += '\0';
  return chunk;
}
// Builds the 16-byte format body. Block size and byte rate are derived, so 2 channels of 16 bits
// give 4 bytes per frame; nothing is validated, which lets the cases below ask for formats that
// must be refused.
std::string Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  return U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits);
}
std::string Wave(const std::string& fmt, const std::string& data) {
  return Chunk("RIFF", "WAVE" + Chunk("fmt ", fmt) + Chunk("data", data));
}

// 11025 Hz 8-bit mono: the capture output opens in that format and mixes it back unchanged.
std::string Sine8(size_t frames) {
  std::string samples;
  // 8-bit samples are unsigned with silence at 128, so an amplitude of 100 stays within 28 to 228.
  for (size_t i = 0; i < frames; ++i)
    samples += static_cast<char>(128 + std::lround(100 * std::sin(2 * 3.14159265358979 * 440.0 * i / 11025)));
  return samples;
}

// Also true for an empty buffer, so it cannot show by itself that anything was captured.
bool Silent(const std::vector<BYTE>& bytes, BYTE silence) {
  return std::all_of(bytes.begin(), bytes.end(), [&](BYTE b) { return b == silence; });
}

// Selects the capture output before each test and stops whatever still plays after it, as the
// sound state outlives a single test.
class SndPlayTest : public ::testing::Test {
 protected:
  void SetUp() override { UseAudioOutput(AudioOutput::Capture); }
  void TearDown() override { sndPlaySoundA(nullptr, 0); }
};

// Each name is a short tone that has played to its end when the call returns. A DirectSound
// object keeps the output open meanwhile (22050 Hz, 8-bit stereo), so the capture shows what
// plays after each call.
TEST_F(SndPlayTest, SystemSoundsPlayToTheEnd) {
  IDirectSound* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  for (const char* name : {"SystemAsterisk", "SystemExclamation", "SystemHand", "SystemQuestion",
                           "SystemDefault", "systemhand"}) {
    // Drops what was captured before, so that the frames counted below belong to this call alone.
    ClearCapturedAudio();
    EXPECT_TRUE(sndPlaySoundA(name, SND_SYNC)) << name;
    const WAVEFORMATEX format = CapturedFormat();
    ASSERT_EQ(format.nBlockAlign, 2);
    const std::vector<BYTE> bytes = CapturedAudio();
    const size_t frames = bytes.size() / format.nBlockAlign;
    // At 22050 Hz this means more than 2205 and fewer than 22050 frames: between a tenth of a
    // second and a whole one.
    EXPECT_GT(frames, format.nSamplesPerSec / 10) << name;
    EXPECT_LT(frames, format.nSamplesPerSec) << name;
    EXPECT_FALSE(Silent(bytes, 128)) << name;
    ClearCapturedAudio();
    // Renders on after the call returned. A tone cut short by the return would still be heard
    // here.
    RenderAudio(1000);
    EXPECT_TRUE(Silent(CapturedAudio(), 128)) << name;
  }
  ds->Release();
}

// The samples must come out byte for byte, since the output opens in the sound's own format.
// SND_NODEFAULT keeps a refused image from passing as the default sound.
TEST_F(SndPlayTest, MemoryImagePlaysItsSamples) {
  const std::string samples = Sine8(2000);
  const std::string image = Wave(Fmt(WAVE_FORMAT_PCM, 1, 11025, 8), samples);
  ASSERT_TRUE(sndPlaySoundA(image.data(), SND_MEMORY | SND_SYNC | SND_NODEFAULT));
  const WAVEFORMATEX format = CapturedFormat();
  EXPECT_EQ(format.nSamplesPerSec, 11025u);
  EXPECT_EQ(format.wBitsPerSample, 8);
  const std::vector<BYTE> bytes = CapturedAudio();
  // The output may run a little past the sound, but the rest has to be silence.
  ASSERT_GE(bytes.size(), samples.size());
  EXPECT_EQ(std::memcmp(bytes.data(), samples.data(), samples.size()), 0);
  EXPECT_TRUE(Silent(std::vector<BYTE>(bytes.begin() + samples.size(), bytes.end()), 128));
}

struct ImageCase {
  const char* name;
  std::string image;
  bool plays;
};

// GoogleTest finds this by argument type and prints the case name in place of the image bytes.
void PrintTo(const ImageCase& c, std::ostream* os) {
  *os << c.name;
}

class ImageTest : public SndPlayTest, public ::testing::WithParamInterface<ImageCase> {};

// The return value and the captured audio have to agree: a refused image must produce no output at
// all, not even a default sound.
TEST_P(ImageTest, PlaysOnlyWhatIsThere) {
  std::string image = GetParam().image;
  EXPECT_EQ(sndPlaySoundA(image.data(), SND_MEMORY | SND_SYNC | SND_NODEFAULT),
            GetParam().plays ? TRUE : FALSE);
  EXPECT_EQ(CapturedAudio().empty(), !GetParam().plays);
}

const std::string kPcm = Fmt(WAVE_FORMAT_PCM, 1, 11025, 8);

// Each refused image differs from the valid one in one respect. ShortFormat cuts the format body
// to 14 bytes, losing the bits per sample. DataClaimsTooMuch promises 100000 bytes but holds 100,
// inside a RIFF size of 4 + 24 + 8 + 100 = 136. DataBeforeFormat shows that the chunks may come in
// either order.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageTest,
    ::testing::Values(
        ImageCase{"Valid", Wave(kPcm, Sine8(100)), true},
        ImageCase{"NotRiff", "RIFX" + Wave(kPcm, Sine8(100)).substr(4), false},
        ImageCase{"NotWave", Chunk("RIFF", "AVI " + Chunk("fmt ", kPcm) + Chunk("data", Sine8(100))), false},
        ImageCase{"ShortFormat", Wave(kPcm.substr(0, 14), Sine8(100)), false},
        ImageCase{"NoData", Chunk("RIFF", "WAVE" + Chunk("fmt ", kPcm)), false},
        ImageCase{"EmptyData", Wave(kPcm, ""), false},
        ImageCase{"Compressed", Wave(Fmt(2, 1, 11025, 4), Sine8(100)), false},
        ImageCase{"TwelveBits", Wave(Fmt(WAVE_FORMAT_PCM, 1, 11025, 12), Sine8(100)), false},
        // The RIFF size bounds the image: a data chunk claiming more plays what the image holds.
        ImageCase{"DataClaimsTooMuch",
                  Chunk("RIFF", "WAVE" + Chunk("fmt ", kPcm) + "data" + U32(100000) + Sine8(100)), true},
        ImageCase{"DataBeforeFormat", Chunk("RIFF", "WAVE" + Chunk("data", Sine8(100)) + Chunk("fmt ", kPcm)),
                  true}),
    [](const ::testing::TestParamInfo<ImageCase>& info) { return info.param.name; });

// The same missing file fails silently with SND_NODEFAULT and succeeds with the default sound
// without it. The silent call comes first, while the capture is still empty.
TEST_F(SndPlayTest, MissingFilePlaysTheDefaultUnlessTold) {
  EXPECT_FALSE(sndPlaySoundA("Z:\\no\\such\\sound.wav", SND_SYNC | SND_NODEFAULT));
  EXPECT_TRUE(CapturedAudio().empty());
  EXPECT_TRUE(sndPlaySoundA("Z:\\no\\such\\sound.wav", SND_SYNC));
  EXPECT_FALSE(CapturedAudio().empty());
}

// A file plays through the output DirectSound holds open, in its format.
TEST_F(SndPlayTest, FilePlaysThroughTheDirectSoundOutput) {
  char folder[] = "/tmp/zo-sndplay-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/tone.wav";
  std::ofstream(file, std::ios::binary) << Wave(kPcm, Sine8(5512));
  IDirectSound* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  // Changing the primary buffer's format takes at least the priority cooperative level, so this
  // has to come before SetFormat.
  ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
  // 16-bit stereo at 44100 Hz: 4 bytes per frame, 44100 * 4 bytes per second.
  WAVEFORMATEX output{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
  ASSERT_EQ(primary->SetFormat(&output), DS_OK);
  ClearCapturedAudio();

  const std::string path = platform::testing::WindowsPathOf(file);
  EXPECT_TRUE(sndPlaySoundA(path.c_str(), SND_SYNC | SND_NODEFAULT));
  EXPECT_EQ(CapturedFormat().nSamplesPerSec, 44100u);
  const std::vector<BYTE> bytes = CapturedAudio();
  // Half a second of sound at four times its rate, both channels.
  ASSERT_GE(bytes.size(), 22050u * 4);
  int peak = 0;
  // Steps through the 16-bit samples of both channels. The cast to int16_t restores the sign after
  // the two bytes are joined. An 8-bit amplitude of 100 becomes 100 * 256 = 25600, with some room
  // for the rate conversion.
  for (size_t i = 0; i + 1 < 22050u * 4; i += 2)
    peak = std::max(peak, std::abs(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8)));
  EXPECT_NEAR(peak, 100 * 256, 300);
  primary->Release();
  ds->Release();
  std::remove(file.c_str());
  rmdir(folder);
}

// An asynchronous sound advances only when the test renders, so nothing is captured straight after
// the call.
TEST_F(SndPlayTest, AsyncPlaysOnUntilStopped) {
  const std::string image = Wave(kPcm, Sine8(1000));
  ASSERT_TRUE(sndPlaySoundA(image.data(), SND_MEMORY | SND_ASYNC | SND_LOOP));
  EXPECT_TRUE(CapturedAudio().empty());
  RenderAudio(3000);
  std::vector<BYTE> bytes = CapturedAudio();
  // One byte per frame in 8-bit mono, so 3000 frames are 3000 bytes. The image has 1000 frames and
  // loops: byte 2500 is frame 500 of the third round.
  ASSERT_EQ(bytes.size(), 3000u);
  EXPECT_EQ(bytes[2500], bytes[500]);  // round again
  // A sound that plays is not interrupted when asked so.
  EXPECT_FALSE(sndPlaySoundA("SystemHand", SND_ASYNC | SND_NOSTOP));
  // A null name stops the sound. This also has to happen before image is destroyed, because an
  // asynchronous sound plays from the caller's memory.
  EXPECT_TRUE(sndPlaySoundA(nullptr, 0));
  ClearCapturedAudio();
  RenderAudio(100);
  EXPECT_TRUE(CapturedAudio().empty());  // the output closed with the sound
  // Nothing is playing any more, so these two calls fail because of their flags: looping needs
  // SND_ASYNC, and 0x8000 is not accepted.
  EXPECT_FALSE(sndPlaySoundA("SystemHand", SND_SYNC | SND_LOOP));
  EXPECT_FALSE(sndPlaySoundA("SystemHand", 0x8000));
}

// Stays outside the fixture because it selects the missing device; the fixture's SetUp selects the
// capture output again for its own tests. Even a system sound must report failure when no output
// can be opened.
TEST(SndPlayDeviceTest, NoOutputDevice) {
  UseAudioOutput(AudioOutput::Missing);
  EXPECT_FALSE(sndPlaySoundA("SystemAsterisk", SND_SYNC));
}

}  // namespace
