// dsound_tests.cpp -- DirectSound on the capture output (mix, gains, cursors, Lock, errors) and
// on SDL's dummy and disk drivers.
#include <dsound.h>
#include <gtest/gtest.h>
#include <mmreg.h>
#include <windows.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "testing.h"

namespace {

using platform::testing::AudioOutput;
using platform::testing::CapturedAudio;
using platform::testing::CapturedFormat;
using platform::testing::ClearCapturedAudio;
using platform::testing::RenderAudio;
using platform::testing::UseAudioOutput;

constexpr double kPi = 3.14159265358979323846;

// Derives block size and byte rate from the other three values: 44100 Hz, 2 channels, 16 bits
// gives 2 * 16 / 8 = 4 bytes a frame and 176400 bytes a second. Nothing is checked, so tests also
// use it to build formats the library must refuse, such as 0 channels or 12 bits. The braces leave
// cbSize at zero, which the memcmp comparisons of whole formats count on.
WAVEFORMATEX Pcm(DWORD rate, WORD channels, WORD bits) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = bits;
  format.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  return format;
}

// Appends one sample; `value` must lie in -1.0 to 1.0. Any width other than 8 is written as 16
// bits.
void PutSample(std::vector<BYTE>& bytes, WORD bits, double value) {
  if (bits == 8) {
    // 8-bit PCM is unsigned with silence at 128. A value of 0.5 gives lround(63.5) = 64, stored as
    // 192; -1.0 gives 1.
    bytes.push_back(static_cast<BYTE>(std::lround(value * 127.0) + 128));
  } else {
    // 16-bit PCM is signed with silence at 0. A value of 0.5 gives lround(16383.5) = 16384, so
    // tests allow a few steps of tolerance around 0.5 * 32767.
    const auto v = static_cast<int16_t>(std::lround(value * 32767.0));
    // Low byte first, the order WAVE data has and TakeCaptured puts together again.
    bytes.push_back(static_cast<BYTE>(v & 0xFF));
    bytes.push_back(static_cast<BYTE>((v >> 8) & 0xFF));
  }
}

// A 440 Hz sine of `frames` frames; amplitude `left` in the first channel, `right` in the second.
std::vector<BYTE> Sine(const WAVEFORMATEX& format, DWORD frames, double left, double right) {
  std::vector<BYTE> bytes;
  for (DWORD i = 0; i < frames; ++i) {
    // The product is already a double when it meets the rate, so the division keeps its fraction.
    // The phase depends on time alone, which makes the pitch 440 Hz at any source rate.
    const double s = std::sin(2 * kPi * 440.0 * i / format.nSamplesPerSec);
    PutSample(bytes, format.wBitsPerSample, left * s);
    if (format.nChannels == 2) PutSample(bytes, format.wBitsPerSample, right * s);
  }
  return bytes;
}

// Every channel holds the same level, so once the voice plays at the output's own rate each
// captured frame has one predictable value.
std::vector<BYTE> Constant(const WAVEFORMATEX& format, DWORD frames, double value) {
  std::vector<BYTE> bytes;
  for (DWORD i = 0; i < frames * format.nChannels; ++i) PutSample(bytes, format.wBitsPerSample, value);
  return bytes;
}

// Captured 16-bit stereo as interleaved samples.
std::vector<int> TakeCaptured() {
  // Takes the capture and empties it, so the next call returns only what was rendered in between
  // and its index 0 is the first frame after this call.
  const std::vector<BYTE> bytes = CapturedAudio();
  ClearCapturedAudio();
  std::vector<int> samples;
  // Testing i + 1 against the size leaves out an odd last byte and copes with an empty capture,
  // where size() - 1 would wrap round to a huge number.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    samples.push_back(static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8)));
  return samples;
}

// Amplitude (full scale 1.0) of the 440 Hz part of one channel of interleaved stereo.
double Amplitude440(const std::vector<int>& stereo, int channel, double rate) {
  // Correlates the channel with a cosine and a sine of 440 Hz and takes the length of the two
  // sums, so the phase of the signal does not matter. Other frequencies cancel out only over whole
  // periods, so callers render half a second, 22050 frames at 44100 Hz. An empty capture gives 0 /
  // 0, a NaN, which fails the comparisons made with it.
  double in = 0, quad = 0;
  const size_t frames = stereo.size() / 2;
  for (size_t i = 0; i < frames; ++i) {
    const double x = stereo[2 * i + channel] / 32768.0;
    in += x * std::cos(2 * kPi * 440.0 * i / rate);
    quad += x * std::sin(2 * kPi * 440.0 * i / rate);
  }
  // The square of a sine averages one half, so the sum over n frames is amplitude * n / 2;
  // doubling and dividing by n gives back the amplitude.
  return 2.0 * std::sqrt(in * in + quad * quad) / frames;
}

// Turns DirectSound's hundredths of a decibel into a linear factor: -600 is 10^-0.3, about 0.501,
// and -2000 is 0.1. Adding two settings multiplies their factors.
double Db(LONG hundredths) {
  return std::pow(10.0, hundredths / 2000.0);
}

// DirectSound on the capture output, the output switched to 44.1 kHz 16-bit stereo.
class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Chosen before DirectSoundCreate, whose answer depends on the output: with a missing one it
    // returns DSERR_NODRIVER.
    UseAudioOutput(AudioOutput::Capture);
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds_, nullptr), DS_OK);
    // The primary buffer's SetFormat below needs at least the priority level; at DSSCL_NORMAL it
    // answers DSERR_PRIOLEVELNEEDED.
    ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
    ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &primary_, nullptr), DS_OK);
    const WAVEFORMATEX output = Pcm(kRate, 2, 16);
    ASSERT_EQ(primary_->SetFormat(&output), DS_OK);
    // Each test counts captured frames from zero, so it has to start with an empty capture.
    ClearCapturedAudio();
  }
  // Runs also when an ASSERT in SetUp has failed, hence the null checks. Buffers go before the
  // device that made them.
  void TearDown() override {
    for (IDirectSoundBuffer* buffer : buffers_) buffer->Release();
    if (primary_ != nullptr) primary_->Release();
    if (ds_ != nullptr) ds_->Release();
  }

  // Creates a secondary buffer that the fixture releases in TearDown, so a test must not give up
  // that reference itself. Returns null after a recorded failure; EXPECT is used because ASSERT
  // cannot return from a function that has a result.
  IDirectSoundBuffer* Make(const WAVEFORMATEX& format, DWORD bytes, DWORD flags = kControls) {
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = flags;
    desc.dwBufferBytes = bytes;
    // The description takes a pointer to a format that is not const, so it gets a local copy.
    WAVEFORMATEX copy = format;
    desc.lpwfxFormat = &copy;
    IDirectSoundBuffer* buffer = nullptr;
    EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
    if (buffer != nullptr) buffers_.push_back(buffer);
    return buffer;
  }
  // The buffer is made exactly as long as the data, so Write fills it in one region from offset 0.
  IDirectSoundBuffer* MakeWith(const WAVEFORMATEX& format, const std::vector<BYTE>& data,
                               DWORD flags = kControls) {
    IDirectSoundBuffer* buffer = Make(format, static_cast<DWORD>(data.size()), flags);
    if (buffer != nullptr) Write(buffer, 0, data);
    return buffer;
  }
  // Copies `data` in at a byte offset, going on at the start of the buffer when the range runs
  // over its end. The data may not be longer than the buffer, as Lock refuses that. A failed
  // ASSERT leaves only this function, not the test that called it.
  static void Write(IDirectSoundBuffer* buffer, DWORD offset, const std::vector<BYTE>& data) {
    void *p1 = nullptr, *p2 = nullptr;
    DWORD b1 = 0, b2 = 0;
    ASSERT_EQ(buffer->Lock(offset, static_cast<DWORD>(data.size()), &p1, &b1, &p2, &b2, 0), DS_OK);
    std::memcpy(p1, data.data(), b1);
    // The second region holds the rest of the data and is null when the range did not wrap.
    if (p2 != nullptr) std::memcpy(p2, data.data() + b1, b2);
    ASSERT_EQ(buffer->Unlock(p1, b1, p2, b2), DS_OK);
  }
  static DWORD Status(IDirectSoundBuffer* buffer) {
    // Starts from a value that is not a valid answer, so a GetStatus that fails or writes nothing
    // cannot pass for 0, which means stopped.
    DWORD status = 0xFFFF;
    EXPECT_EQ(buffer->GetStatus(&status), DS_OK);
    return status;
  }

  static constexpr DWORD kRate = 44100;
  static constexpr DWORD kControls =
      DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
  IDirectSound* ds_ = nullptr;
  IDirectSoundBuffer* primary_ = nullptr;
  // One owned reference for each entry. A buffer made by other means, such as a duplicate, can be
  // added here to have it released too.
  std::vector<IDirectSoundBuffer*> buffers_;
};

// --- The mix -------------------------------------------------------------------------------------

struct SineCase {
  const char* name;
  DWORD rate;
  WORD channels;
  WORD bits;
  // Volume and pan are in hundredths of a decibel. A positive pan lowers the left channel and a
  // negative one the right; the other side stays as it is.
  LONG volume;
  LONG pan;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const SineCase& c, std::ostream* os) {
  *os << c.name;
}

class SineTest : public CaptureTest, public ::testing::WithParamInterface<SineCase> {};

// Half a second of output (220 whole periods) must hold the sine at the gains that volume and
// pan give, on the right channels, at 440 Hz whatever the source rate.
TEST_P(SineTest, GainsFollowVolumeAndPan) {
  const SineCase& c = GetParam();
  const WAVEFORMATEX format = Pcm(c.rate, c.channels, c.bits);
  // A mono source sounds on both sides, so both are expected at 0.5. A stereo source gets a
  // different level in each channel, which makes swapped channels show.
  const double left = 0.5, right = c.channels == 2 ? 0.25 : 0.5;
  // `c.rate` frames are one second of source, twice what is rendered, so a buffer played once does
  // not reach its end within the measurement.
  IDirectSoundBuffer* buffer = MakeWith(format, Sine(format, c.rate, left, right));
  ASSERT_NE(buffer, nullptr);
  ASSERT_EQ(buffer->SetVolume(c.volume), DS_OK);
  ASSERT_EQ(buffer->SetPan(c.pan), DS_OK);
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  RenderAudio(kRate / 2);
  const std::vector<int> out = TakeCaptured();
  // Half of kRate frames with two samples each makes kRate samples.
  ASSERT_EQ(out.size(), kRate);
  const double gain = Db(c.volume);
  // Pan only ever lowers the far side. For volume -600 and pan 400 the right is 0.5 * 0.501 =
  // 0.251 and the left is that times Db(-400) = 0.631, so 0.158.
  const double expectLeft = left * gain * (c.pan > 0 ? Db(-c.pan) : 1.0);
  const double expectRight = right * gain * (c.pan < 0 ? Db(c.pan) : 1.0);
  // Two per cent covers resampling and rounding. The fixed 0.002 keeps the margin usable on quiet
  // channels: pan 2500 leaves the left at 0.5 * 0.056 = 0.028, where two per cent alone would be
  // 0.0006.
  EXPECT_NEAR(Amplitude440(out, 0, kRate), expectLeft, 0.02 * expectLeft + 0.002);
  EXPECT_NEAR(Amplitude440(out, 1, kRate), expectRight, 0.02 * expectRight + 0.002);
}

// The last argument takes test names from the cases, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, SineTest,
                         ::testing::Values(SineCase{"Mono16At22050", 22050, 1, 16, 0, 0},
                                           SineCase{"Mono8At11025", 11025, 1, 8, -600, 400},
                                           SineCase{"Stereo16At44100", 44100, 2, 16, -300, -1000},
                                           SineCase{"Stereo8At48000", 48000, 2, 8, 0, 2500},
                                           SineCase{"Mono16At8000", 8000, 1, 16, -1200, -300},
                                           SineCase{"Stereo16At96000", 96000, 2, 16, -100, 700}),
                         [](const ::testing::TestParamInfo<SineCase>& info) { return info.param.name; });

// Both voices play at once and share one capture. The left must be silent because `quiet` is at
// minimum volume and `right` is panned away; the right must hold the 0.5 of `right` alone, so
// anything leaking from `quiet` would raise it.
TEST_F(CaptureTest, SilentAtMinimumVolumeAndOnTheFarSideOfFullPan) {
  const WAVEFORMATEX format = Pcm(kRate, 1, 16);
  IDirectSoundBuffer* quiet = MakeWith(format, Sine(format, kRate, 0.5, 0.5));
  IDirectSoundBuffer* right = MakeWith(format, Sine(format, kRate, 0.5, 0.5));
  ASSERT_EQ(quiet->SetVolume(DSBVOLUME_MIN), DS_OK);
  ASSERT_EQ(right->SetPan(DSBPAN_RIGHT), DS_OK);
  quiet->Play(0, 0, 0);
  right->Play(0, 0, 0);
  RenderAudio(kRate / 2);
  const std::vector<int> out = TakeCaptured();
  EXPECT_LT(Amplitude440(out, 0, kRate), 1e-4);
  EXPECT_NEAR(Amplitude440(out, 1, kRate), 0.5, 0.01);
}

// Voices add up; what goes past full scale is clipped, not wrapped.
TEST_F(CaptureTest, VoicesAreSummedAndClipped) {
  const WAVEFORMATEX format = Pcm(kRate, 1, 16);
  // The loop keeps no pointers, as Make has put each buffer in buffers_.
  for (double level : {0.25, 0.125}) MakeWith(format, Constant(format, 1000, level))->Play(0, 0, 0);
  RenderAudio(100);
  std::vector<int> out = TakeCaptured();
  // Index 100 is the left sample of frame 50. The levels add to 0.375, and two steps of tolerance
  // cover the rounding of each voice.
  EXPECT_NEAR(out[100], 0.375 * 32767, 2);
  // Only 100 of the 1000 frames have been played, so the first two voices would still add to the
  // second mix.
  for (IDirectSoundBuffer* buffer : buffers_) buffer->Stop();
  // Each voice is 24575, together 49150. Cut to 16 bits that would wrap to -16386, while clipping
  // holds it at 32767.
  for (double level : {0.75, 0.75}) MakeWith(format, Constant(format, 1000, level))->Play(0, 0, 0);
  RenderAudio(100);
  out = TakeCaptured();
  EXPECT_EQ(out[100], 32767);
  EXPECT_EQ(out[101], 32767);
}

TEST_F(CaptureTest, PrimaryVolumeAndPanScaleTheWholeDevice) {
  // The primary buffer from SetUp was made without volume and pan control, so it is given up and
  // one with both is asked for. The new pointer goes into the same field, and TearDown releases
  // it. TakeCaptured still reads 16-bit stereo, so the test counts on the format set in SetUp
  // outliving the release.
  primary_->Release();
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN;
  ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &primary_, nullptr), DS_OK);
  ASSERT_EQ(primary_->SetVolume(-600), DS_OK);
  ASSERT_EQ(primary_->SetPan(-600), DS_OK);
  const WAVEFORMATEX format = Pcm(kRate, 1, 16);
  MakeWith(format, Constant(format, 1000, 0.5))->Play(0, 0, 0);
  RenderAudio(10);
  const std::vector<int> out = TakeCaptured();
  // The left gets the volume alone, 16383.5 * 0.501 = 8211. The right gets volume and pan, -600 -
  // 600 = -1200, which makes 16383.5 * 0.251 = 4115.
  EXPECT_NEAR(out[0], 0.5 * 32767 * Db(-600), 2);
  EXPECT_NEAR(out[1], 0.5 * 32767 * Db(-1200), 2);
}

// --- Lock, cursors, play once and looping --------------------------------------------------------

TEST_F(CaptureTest, LockOfARangeOverTheEndGivesTwoRegions) {
  IDirectSoundBuffer* buffer = Make(Pcm(kRate, 1, 16), 1000);
  void *p1 = nullptr, *p2 = nullptr;
  DWORD b1 = 0, b2 = 0;
  // With DSBLOCK_ENTIREBUFFER the offset and the size of 0 are ignored; without the flag a size of
  // 0 is an error, as checked further down.
  ASSERT_EQ(buffer->Lock(0, 0, &p1, &b1, &p2, &b2, DSBLOCK_ENTIREBUFFER), DS_OK);
  // Kept after the Unlock to compare later addresses with, as the samples stay in the same place
  // from one lock to the next.
  BYTE* base = static_cast<BYTE*>(p1);
  EXPECT_EQ(b1, 1000u);
  EXPECT_EQ(p2, nullptr);
  EXPECT_EQ(b2, 0u);
  ASSERT_EQ(buffer->Unlock(p1, b1, p2, b2), DS_OK);

  // 800 + 400 runs 200 bytes past the end of 1000, so 200 bytes lie at offset 800 and the other
  // 200 at the start.
  ASSERT_EQ(buffer->Lock(800, 400, &p1, &b1, &p2, &b2, 0), DS_OK);
  EXPECT_EQ(p1, base + 800);
  EXPECT_EQ(b1, 200u);
  EXPECT_EQ(p2, base);
  EXPECT_EQ(b2, 200u);
  ASSERT_EQ(buffer->Unlock(p1, b1, p2, b2), DS_OK);

  // Without a place for the second region the lock stops at the end.
  ASSERT_EQ(buffer->Lock(800, 400, &p1, &b1, nullptr, nullptr, 0), DS_OK);
  EXPECT_EQ(b1, 200u);
  ASSERT_EQ(buffer->Unlock(p1, b1, nullptr, 0), DS_OK);

  // Offsets run from 0 to 999, so 1000 is the first one refused; a length may equal the buffer's
  // size but not go over it.
  EXPECT_EQ(buffer->Lock(1000, 10, &p1, &b1, &p2, &b2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Lock(0, 0, &p1, &b1, &p2, &b2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Lock(0, 1001, &p1, &b1, &p2, &b2, 0), DSERR_INVALIDPARAM);
  // The pointer is inside the buffer, but 990 + 20 goes 10 bytes past its end. The next call
  // passes memory that is not part of the buffer at all.
  EXPECT_EQ(buffer->Unlock(base + 990, 20, nullptr, 0), DSERR_INVALIDPARAM);
  BYTE outside[4];
  EXPECT_EQ(buffer->Unlock(outside, 4, nullptr, 0), DSERR_INVALIDPARAM);
}

TEST_F(CaptureTest, LockFromTheWriteCursor) {
  IDirectSoundBuffer* buffer = Make(Pcm(kRate, 1, 16), 88200);
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // Moves the write cursor away from 0, so that a lock which wrongly used the offset argument
  // would give another address.
  RenderAudio(1000);
  DWORD play = 0, write = 0;
  ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
  void *p1 = nullptr, *p2 = nullptr;
  DWORD b1 = 0, b2 = 0;
  ASSERT_EQ(buffer->Lock(0, 0, &p1, &b1, &p2, &b2, DSBLOCK_ENTIREBUFFER), DS_OK);
  BYTE* base = static_cast<BYTE*>(p1);
  buffer->Unlock(p1, b1, p2, b2);
  // The offset of 0 is replaced by the write cursor. The position read earlier still holds,
  // because on the capture output the cursors move only as frames are rendered.
  ASSERT_EQ(buffer->Lock(0, 100, &p1, &b1, &p2, &b2, DSBLOCK_FROMWRITECURSOR), DS_OK);
  EXPECT_EQ(p1, base + write);
  buffer->Unlock(p1, b1, p2, b2);
}

// Data written under Lock sounds once it is unlocked, also into a buffer that plays already.
TEST_F(CaptureTest, UnlockedDataIsWhatPlays) {
  const WAVEFORMATEX format = Pcm(kRate, 1, 16);
  IDirectSoundBuffer* buffer = MakeWith(format, Constant(format, 2000, 0.0));
  buffer->Play(0, 0, DSBPLAY_LOOPING);
  RenderAudio(500);
  // Byte 2000 is frame 1000 of this 16-bit mono buffer, so the second half of the ring turns to
  // 0.5 while the play cursor is at frame 500.
  Write(buffer, 1000 * 2, Constant(format, 1000, 0.5));
  RenderAudio(1000);
  const std::vector<int> out = TakeCaptured();
  // Indices are doubled because the capture is stereo. Both frames were rendered after the write:
  // 900 lies before the changed half and 1100 inside it.
  EXPECT_EQ(out[2 * 900], 0);
  EXPECT_NEAR(out[2 * 1100], 0.5 * 32767, 2);
}

// The play cursor is the frame the output takes next; it moves with the rendered frames, scaled
// by the buffer's frequency. The write cursor leads it by 10 ms while playing.
TEST_F(CaptureTest, CursorsMoveWithTheOutputClock) {
  IDirectSoundBuffer* buffer = Make(Pcm(kRate, 1, 16), 88200);
  // Both start at 1 so that the zeros below must have been written by the call.
  DWORD play = 1, write = 1;
  ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(write, 0u);
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  RenderAudio(1000);
  ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 2000u);
  // 1000 mono 16-bit frames are 2000 bytes. The lead is 44100 / 100 + 1 = 442 frames, or 884
  // bytes, which puts the write cursor at 2884.
  EXPECT_EQ(write, 2000u + (kRate / 100 + 1) * 2);
  ASSERT_EQ(buffer->SetFrequency(2 * kRate), DS_OK);
  RenderAudio(1000);
  ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
  // At twice the rate 1000 output frames use up 2000 source frames, 4000 bytes on top of the 2000
  // before.
  EXPECT_EQ(play, 6000u);
  ASSERT_EQ(buffer->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
  RenderAudio(kRate);  // one pass round the ring
  ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
  // The buffer holds 44100 frames, so rendering that many at the original rate brings the cursor
  // back to where it was.
  EXPECT_EQ(play, 6000u);
  ASSERT_EQ(buffer->Stop(), DS_OK);
  RenderAudio(1000);
  ASSERT_EQ(buffer->GetCurrentPosition(&play, &write), DS_OK);
  EXPECT_EQ(play, 6000u);
  // A stopped buffer keeps its place, and without playback the write cursor has no lead over the
  // play cursor.
  EXPECT_EQ(write, 6000u);
  ASSERT_EQ(buffer->SetCurrentPosition(101), DS_OK);
  ASSERT_EQ(buffer->GetCurrentPosition(&play, nullptr), DS_OK);
  // The position is rounded down to a whole frame: 101 becomes 100 with 2 bytes a frame.
  EXPECT_EQ(play, 100u);
  EXPECT_EQ(buffer->SetCurrentPosition(88200), DSERR_INVALIDPARAM);

  DWORD before = 0, after = 0;
  primary_->GetCurrentPosition(&before, nullptr);
  RenderAudio(7);
  primary_->GetCurrentPosition(&after, nullptr);
  DSBCAPS caps{};
  caps.dwSize = sizeof(caps);
  ASSERT_EQ(primary_->GetCaps(&caps), DS_OK);
  // The primary buffer's cursor counts bytes of the output format, 4 a frame here, and wraps at
  // the buffer's size; the remainder covers a wrap within these 7 frames.
  EXPECT_EQ(after, (before + 7 * 4) % caps.dwBufferBytes);
}

TEST_F(CaptureTest, PlayedOnceItStopsAtTheEndLoopingItGoesRound) {
  const WAVEFORMATEX format = Pcm(kRate, 1, 16);
  std::vector<BYTE> ramp;
  // The ramp runs from 0.0005 up to 0.5 and has no zero sample, so silence after the end cannot be
  // taken for data and the last frame is the loudest.
  for (int i = 0; i < 1000; ++i) PutSample(ramp, 16, (i + 1) / 1000.0 * 0.5);
  IDirectSoundBuffer* once = MakeWith(format, ramp);
  ASSERT_EQ(once->Play(0, 0, 0), DS_OK);
  RenderAudio(600);
  EXPECT_EQ(Status(once), static_cast<DWORD>(DSBSTATUS_PLAYING));
  // 600 + 600 goes 200 frames past the end, which must come out as silence.
  RenderAudio(600);
  EXPECT_EQ(Status(once), 0u);
  DWORD play = 1;
  once->GetCurrentPosition(&play, nullptr);
  // Playing to the end puts the cursor back at the start, so the next Play begins with frame 0.
  EXPECT_EQ(play, 0u);
  std::vector<int> out = TakeCaptured();
  EXPECT_NEAR(out[2 * 999], 0.5 * 32767, 2);
  EXPECT_EQ(out[2 * 1000], 0);
  EXPECT_EQ(out[2 * 1199], 0);

  ASSERT_EQ(once->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // Two and a half passes, so the capture holds the seam between the end and the start twice.
  RenderAudio(2500);
  EXPECT_EQ(Status(once), static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
  out = TakeCaptured();
  // Frame 1000 repeats frame 0 and frame 1999 repeats frame 999, so the loop neither drops nor
  // adds a frame at the seam.
  EXPECT_EQ(out[2 * 1000], out[0]);
  EXPECT_EQ(out[2 * 1999], out[2 * 999]);
  ASSERT_EQ(once->Stop(), DS_OK);
  EXPECT_EQ(Status(once), 0u);
}

// --- Errors --------------------------------------------------------------------------------------

struct DescriptionCase {
  const char* name;
  // Receives a description that is valid as it stands and alters what the case is about. A plain
  // function pointer is enough because the lambdas capture nothing.
  void (*change)(DSBUFFERDESC& desc, WAVEFORMATEX& format);
  HRESULT expected;
};

void PrintTo(const DescriptionCase& c, std::ostream* os) {
  *os << c.name;
}

class DescriptionTest : public CaptureTest, public ::testing::WithParamInterface<DescriptionCase> {};

TEST_P(DescriptionTest, CreateSoundBufferAnswers) {
  WAVEFORMATEX format = Pcm(22050, 2, 16);
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = kControls;
  desc.dwBufferBytes = 4000;
  desc.lpwfxFormat = &format;
  // Applied after lpwfxFormat has been pointed at `format`, so a case can change the format in
  // place or take the pointer away.
  GetParam().change(desc, format);
  // A value that is not null shows that a refused call sets the result to null. It is never
  // dereferenced.
  IDirectSoundBuffer* buffer = reinterpret_cast<IDirectSoundBuffer*>(1);
  EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &buffer, nullptr), GetParam().expected);
  if (GetParam().expected == DS_OK) {
    ASSERT_NE(buffer, nullptr);
    // Released here because the buffer was not made through Make and so is not in buffers_.
    buffer->Release();
  } else {
    EXPECT_EQ(buffer, nullptr);
  }
}

// The limits are tested from both sides for the rate: DSBFREQUENCY_MIN and MAX pass, one step
// beyond fails. Errors differ by kind: a sample layout the mixer does not take is DSERR_BADFORMAT,
// while values out of range or at odds with each other, such as a block size of 2 for 16-bit
// stereo, are DSERR_INVALIDPARAM.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptionTest,
    ::testing::Values(
        DescriptionCase{"Valid", [](DSBUFFERDESC&, WAVEFORMATEX&) {}, DS_OK},
        DescriptionCase{"OlderRecordSize",
                        [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwSize = sizeof(DSBUFFERDESC1); }, DS_OK},
        DescriptionCase{"SizeZero", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwSize = 0; }, DSERR_INVALIDPARAM},
        DescriptionCase{"NoBytes", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwBufferBytes = 0; },
                        DSERR_INVALIDPARAM},
        DescriptionCase{"BelowMinimum",
                        [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwBufferBytes = DSBSIZE_MIN - 1; },
                        DSERR_INVALIDPARAM},
        DescriptionCase{"AboveMaximum",
                        [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwBufferBytes = DSBSIZE_MAX + 1; },
                        DSERR_INVALIDPARAM},
        DescriptionCase{"NoFormat", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.lpwfxFormat = nullptr; },
                        DSERR_INVALIDPARAM},
        DescriptionCase{"NotPcm", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f.wFormatTag = WAVE_FORMAT_ADPCM; },
                        DSERR_BADFORMAT},
        DescriptionCase{"TwentyFourBits", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f = Pcm(22050, 2, 24); },
                        DSERR_BADFORMAT},
        DescriptionCase{"ThreeChannels", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f = Pcm(22050, 3, 16); },
                        DSERR_BADFORMAT},
        DescriptionCase{"NoChannels", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f = Pcm(22050, 0, 16); },
                        DSERR_BADFORMAT},
        DescriptionCase{"WrongBlockAlign", [](DSBUFFERDESC&, WAVEFORMATEX& f) { f.nBlockAlign = 2; },
                        DSERR_INVALIDPARAM},
        DescriptionCase{"LowestRate",
                        [](DSBUFFERDESC&, WAVEFORMATEX& f) { f = Pcm(DSBFREQUENCY_MIN, 2, 16); }, DS_OK},
        DescriptionCase{"HighestRate",
                        [](DSBUFFERDESC&, WAVEFORMATEX& f) { f = Pcm(DSBFREQUENCY_MAX, 2, 16); }, DS_OK},
        DescriptionCase{"RateTooLow",
                        [](DSBUFFERDESC&, WAVEFORMATEX& f) { f = Pcm(DSBFREQUENCY_MIN - 1, 2, 16); },
                        DSERR_INVALIDPARAM},
        DescriptionCase{"RateTooHigh",
                        [](DSBUFFERDESC&, WAVEFORMATEX& f) { f = Pcm(DSBFREQUENCY_MAX + 1, 2, 16); },
                        DSERR_INVALIDPARAM},
        DescriptionCase{"ThreeD", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwFlags |= DSBCAPS_CTRL3D; },
                        DSERR_CONTROLUNAVAIL},
        DescriptionCase{"Hardware", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwFlags |= DSBCAPS_LOCHARDWARE; },
                        DSERR_CONTROLUNAVAIL},
        DescriptionCase{
            "HardwareAndSoftware",
            [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwFlags |= DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE; },
            DSERR_INVALIDPARAM},
        DescriptionCase{"StreamFlags",
                        [](DSBUFFERDESC& d, WAVEFORMATEX&) {
                          // Adds to the control flags instead of replacing them, so this also
                          // shows that the two groups can be combined.
                          d.dwFlags |=
                              DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_LOCSOFTWARE;
                        },
                        DS_OK},
        DescriptionCase{"UnknownFlag", [](DSBUFFERDESC& d, WAVEFORMATEX&) { d.dwFlags |= 0x80000000; },
                        DSERR_INVALIDPARAM},
        DescriptionCase{"PrimaryWithBytes",
                        [](DSBUFFERDESC& d, WAVEFORMATEX&) {
                          // The 4000 bytes of the valid description stay in place, and they are
                          // the only thing wrong: a primary buffer must be asked for with no size.
                          d.dwFlags = DSBCAPS_PRIMARYBUFFER;
                          d.lpwfxFormat = nullptr;
                        },
                        DSERR_INVALIDPARAM},
        DescriptionCase{"PrimaryWithFormat",
                        [](DSBUFFERDESC& d, WAVEFORMATEX&) {
                          // The reverse of the case above: the size is cleared and the format
                          // pointer left in, which a primary buffer does not accept either.
                          d.dwFlags = DSBCAPS_PRIMARYBUFFER;
                          d.dwBufferBytes = 0;
                        },
                        DSERR_INVALIDPARAM}),
    [](const ::testing::TestParamInfo<DescriptionCase>& info) { return info.param.name; });

TEST_F(CaptureTest, CreateSoundBufferRefusesMissingArguments) {
  IDirectSoundBuffer* buffer = nullptr;
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  EXPECT_EQ(ds_->CreateSoundBuffer(nullptr, &buffer, nullptr), DSERR_INVALIDPARAM);
  EXPECT_EQ(ds_->CreateSoundBuffer(&desc, nullptr, nullptr), DSERR_INVALIDPARAM);
  // Any outer object that is not null is refused; the device pointer merely serves as one.
  EXPECT_EQ(ds_->CreateSoundBuffer(&desc, &buffer, reinterpret_cast<LPUNKNOWN>(ds_)), DSERR_NOAGGREGATION);
}

TEST_F(CaptureTest, ControlsNeedTheirCapabilities) {
  const WAVEFORMATEX format = Pcm(22050, 1, 16);
  // Has no control flags, so setting and reading volume, pan and frequency must all be refused,
  // even with values in range.
  IDirectSoundBuffer* bare = Make(format, 4000, DSBCAPS_STATIC);
  LONG value = 0;
  DWORD frequency = 0;
  EXPECT_EQ(bare->SetVolume(-100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(bare->GetVolume(&value), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(bare->SetPan(100), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(bare->GetPan(&value), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(bare->SetFrequency(11025), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(bare->GetFrequency(&frequency), DSERR_CONTROLUNAVAIL);

  IDirectSoundBuffer* full = Make(format, 4000);
  EXPECT_EQ(full->GetFrequency(&frequency), DS_OK);
  EXPECT_EQ(frequency, 22050u);
  // The calls run in this order on one buffer. For each control the refused values come before the
  // accepted one, so the getters afterwards read the accepted values.
  struct {
    HRESULT (*call)(IDirectSoundBuffer*);
    HRESULT expected;
  } const cases[] = {
      {[](IDirectSoundBuffer* b) { return b->SetVolume(DSBVOLUME_MAX + 1); }, DSERR_INVALIDPARAM},
      {[](IDirectSoundBuffer* b) { return b->SetVolume(DSBVOLUME_MIN - 1); }, DSERR_INVALIDPARAM},
      {[](IDirectSoundBuffer* b) { return b->SetVolume(-2500); }, DS_OK},
      {[](IDirectSoundBuffer* b) { return b->SetPan(DSBPAN_LEFT - 1); }, DSERR_INVALIDPARAM},
      {[](IDirectSoundBuffer* b) { return b->SetPan(DSBPAN_RIGHT + 1); }, DSERR_INVALIDPARAM},
      {[](IDirectSoundBuffer* b) { return b->SetPan(-1234); }, DS_OK},
      {[](IDirectSoundBuffer* b) { return b->SetFrequency(DSBFREQUENCY_MIN - 1); }, DSERR_INVALIDPARAM},
      {[](IDirectSoundBuffer* b) { return b->SetFrequency(DSBFREQUENCY_MAX + 1); }, DSERR_INVALIDPARAM},
      {[](IDirectSoundBuffer* b) { return b->SetFrequency(44100); }, DS_OK},
  };
  for (const auto& c : cases) EXPECT_EQ(c.call(full), c.expected);
  EXPECT_EQ(full->GetVolume(&value), DS_OK);
  EXPECT_EQ(value, -2500);
  EXPECT_EQ(full->GetPan(&value), DS_OK);
  EXPECT_EQ(value, -1234);
  EXPECT_EQ(full->GetFrequency(&frequency), DS_OK);
  EXPECT_EQ(frequency, 44100u);
  // DSBFREQUENCY_ORIGINAL goes back to the rate of the buffer's format, 22050, and not to the
  // 44100 set just before.
  EXPECT_EQ(full->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
  EXPECT_EQ(full->GetFrequency(&frequency), DS_OK);
  EXPECT_EQ(frequency, 22050u);
}

TEST_F(CaptureTest, BufferCapsFormatAndInterfaces) {
  const WAVEFORMATEX format = Pcm(22050, 2, 8);
  IDirectSoundBuffer* buffer = Make(format, 4001, 0xE2);
  DSBCAPS caps{};
  // The caller must fill in dwSize first; a zeroed structure is refused.
  EXPECT_EQ(buffer->GetCaps(&caps), DSERR_INVALIDPARAM);
  caps.dwSize = sizeof(caps);
  ASSERT_EQ(buffer->GetCaps(&caps), DS_OK);
  // The flags come back as given, with the software location added because the caller named none.
  EXPECT_EQ(caps.dwFlags, 0xE2u | DSBCAPS_LOCSOFTWARE);
  // An odd size is reported unchanged although a frame has 2 bytes.
  EXPECT_EQ(caps.dwBufferBytes, 4001u);

  DWORD size = 0;
  // With no destination the call only reports how many bytes the format needs.
  ASSERT_EQ(buffer->GetFormat(nullptr, 0, &size), DS_OK);
  EXPECT_EQ(size, sizeof(WAVEFORMATEX));
  WAVEFORMATEX got{};
  // PCMWAVEFORMAT lacks the last field of WAVEFORMATEX, so this size is too small, and the call
  // fails instead of copying a part.
  EXPECT_EQ(buffer->GetFormat(&got, sizeof(PCMWAVEFORMAT), &size), DSERR_INVALIDPARAM);
  ASSERT_EQ(buffer->GetFormat(&got, sizeof(got), &size), DS_OK);
  EXPECT_EQ(std::memcmp(&got, &format, sizeof(got)), 0);
  // SetFormat belongs to the primary buffer; a secondary buffer keeps the format it was made with.
  EXPECT_EQ(buffer->SetFormat(&format), DSERR_INVALIDCALL);
  EXPECT_EQ(buffer->Initialize(ds_, nullptr), DSERR_ALREADYINITIALIZED);
  EXPECT_EQ(buffer->Restore(), DS_OK);

  void* same = nullptr;
  ASSERT_EQ(buffer->QueryInterface(IID_IDirectSoundBuffer, &same), S_OK);
  EXPECT_EQ(same, buffer);
  // QueryInterface added a reference. Giving it back leaves the one that the fixture releases in
  // TearDown.
  EXPECT_EQ(buffer->Release(), 1u);
  EXPECT_EQ(buffer->QueryInterface(IID_IDirectSound, &same), E_NOINTERFACE);
  // `same` still held the buffer's address, so null here shows that a failed query clears the
  // result.
  EXPECT_EQ(same, nullptr);
}

TEST_F(CaptureTest, PrimaryBuffer) {
  // The same primary buffer each time it is asked for.
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* again = nullptr;
  ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &again, nullptr), DS_OK);
  EXPECT_EQ(again, primary_);
  // The second request added a reference to the shared object; the fixture still owns the first.
  again->Release();

  WAVEFORMATEX format{};
  ASSERT_EQ(primary_->GetFormat(&format, sizeof(format), nullptr), DS_OK);
  EXPECT_EQ(format.nSamplesPerSec, kRate);
  EXPECT_EQ(format.nChannels, 2);
  EXPECT_EQ(format.wBitsPerSample, 16);
  EXPECT_EQ(format.nBlockAlign, 4);
  EXPECT_EQ(format.nAvgBytesPerSec, kRate * 4);

  const WAVEFORMATEX mono8 = Pcm(48000, 1, 8);
  ASSERT_EQ(primary_->SetFormat(&mono8), DS_OK);
  // 12 bits is a width the output does not take. The refusal leaves the mono 8-bit format in
  // force, as the comparison with the captured format shows later.
  const WAVEFORMATEX bad = Pcm(48000, 1, 12);
  EXPECT_EQ(primary_->SetFormat(&bad), DSERR_BADFORMAT);
  ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  // The same format was accepted a few lines earlier, so it is the lowered cooperative level alone
  // that makes this fail.
  EXPECT_EQ(primary_->SetFormat(&mono8), DSERR_PRIOLEVELNEEDED);

  void *p1 = nullptr, *p2 = nullptr;
  DWORD b1 = 0, b2 = 0;
  EXPECT_EQ(primary_->Lock(0, 0, &p1, &b1, &p2, &b2, DSBLOCK_ENTIREBUFFER), DSERR_PRIOLEVELNEEDED);
  // The primary buffer can only be played looping; without the flag the call is refused and the
  // status below is still 0.
  EXPECT_EQ(primary_->Play(0, 0, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(primary_->SetCurrentPosition(0), DSERR_INVALIDCALL);
  EXPECT_EQ(primary_->SetFrequency(22050), DSERR_CONTROLUNAVAIL);
  // Volume 0 is a valid value, but SetUp created this primary buffer without the control flag.
  EXPECT_EQ(primary_->SetVolume(0), DSERR_CONTROLUNAVAIL);
  DWORD status = 1;
  ASSERT_EQ(primary_->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  ASSERT_EQ(primary_->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  ASSERT_EQ(primary_->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, static_cast<DWORD>(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
  // Playing the primary buffer opens the output, in the format set before.
  const WAVEFORMATEX captured = CapturedFormat();
  EXPECT_EQ(std::memcmp(&captured, &mono8, sizeof(captured)), 0);
  IDirectSoundBuffer* duplicate = nullptr;
  EXPECT_EQ(ds_->DuplicateSoundBuffer(primary_, &duplicate), DSERR_INVALIDCALL);
}

TEST_F(CaptureTest, DuplicateSharesTheSamples) {
  const WAVEFORMATEX format = Pcm(kRate, 1, 16);
  IDirectSoundBuffer* original = MakeWith(format, Constant(format, 1000, 0.0));
  // Set before the duplicate is made, because the copy takes over the settings the original has at
  // that moment.
  ASSERT_EQ(original->SetVolume(-600), DS_OK);
  IDirectSoundBuffer* duplicate = nullptr;
  ASSERT_EQ(ds_->DuplicateSoundBuffer(original, &duplicate), DS_OK);
  // Hands the reference to the fixture, which releases it in TearDown with the others.
  buffers_.push_back(duplicate);
  LONG volume = 0;
  ASSERT_EQ(duplicate->GetVolume(&volume), DS_OK);
  EXPECT_EQ(volume, -600);
  // Written through the original after the copy was made. Hearing it from the duplicate proves
  // that the two share one block of samples.
  Write(original, 0, Constant(format, 1000, 0.5));
  ASSERT_EQ(duplicate->Play(0, 0, 0), DS_OK);
  RenderAudio(10);
  // Only the samples are shared: playing the duplicate leaves the original stopped.
  EXPECT_EQ(Status(original), 0u);
  const std::vector<int> out = TakeCaptured();
  EXPECT_NEAR(out[0], 0.5 * 32767 * Db(-600), 2);
}

// Waits (at most a generous while) for a condition that a thread of the platform brings about.
bool Eventually(const std::function<bool()>& condition) {
  // The steady clock cannot be set back or forward, so a change of the system time does not
  // stretch or cut the wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tested before the first sleep, so one that already holds costs no time.
  // Callers turn a false result into a test failure.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The device opens at the first play, not with DirectSound, and closes after three seconds of
// output without a sound; a play after that opens it again and sounds as before.
TEST_F(CaptureTest, TheOutputOpensOnlyWhileThereIsSomethingToHear) {
  using platform::testing::AudioOutputOpen;
  using platform::testing::AudioOutputsOpened;
  const WAVEFORMATEX format = Pcm(kRate, 1, 16);
  IDirectSoundBuffer* buffer = MakeWith(format, Constant(format, 1000, 0.5));
  EXPECT_FALSE(AudioOutputOpen());
  EXPECT_EQ(AudioOutputsOpened(), 0u);
  DWORD play = 1;
  // With no output open there is nothing to move the cursor, so it must still read 0 afterwards;
  // `play` starts at 1 to show that it was written.
  RenderAudio(1000);
  buffer->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 0u);

  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  // Checked without waiting: the output must be open by the time Play returns.
  EXPECT_TRUE(AudioOutputOpen());
  EXPECT_EQ(AudioOutputsOpened(), 1u);
  // The silence is counted in the mixer's blocks of 1024 frames from the first one without sound.
  RenderAudio(3 * kRate);
  EXPECT_EQ(Status(buffer), 0u);
  // Closing happens on another thread, so a wrong early close gets time to show. The sound fills
  // 1000 frames, silent blocks count from frame 1024, and 132300 - 1024 = 131276 frames are still
  // short of the three seconds, 132300.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(AudioOutputOpen());
  std::vector<int> out = TakeCaptured();
  ASSERT_EQ(out.size(), 2u * 3 * kRate);
  EXPECT_NEAR(out[2 * 999], 0.5 * 32767, 2);
  EXPECT_EQ(out[2 * 1000], 0);
  // Brings the silence to 131276 + 2048 = 133324 frames, past the limit of 132300.
  RenderAudio(2048);
  EXPECT_TRUE(Eventually([] { return !AudioOutputOpen(); }));

  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  EXPECT_TRUE(AudioOutputOpen());
  EXPECT_EQ(AudioOutputsOpened(), 2u);
  // Drops the silence rendered since the last take, so index 0 is the first frame of the second
  // play.
  ClearCapturedAudio();
  RenderAudio(500);
  out = TakeCaptured();
  ASSERT_EQ(out.size(), 1000u);
  EXPECT_NEAR(out[0], 0.5 * 32767, 2);
  EXPECT_NEAR(out[2 * 499], 0.5 * 32767, 2);

  // A playing primary buffer holds the output through any silence; its stop lets it go.
  ASSERT_EQ(primary_->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // The buffer has 500 frames left, so nearly all of these five seconds are silent, well over the
  // limit that closed the output before.
  RenderAudio(5 * kRate);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(AudioOutputOpen());
  ASSERT_EQ(primary_->Stop(), DS_OK);
  RenderAudio(3 * kRate);
  EXPECT_TRUE(Eventually([] { return !AudioOutputOpen(); }));
  // The count is still 2 because the primary buffer's Play found the output open and used it.
  EXPECT_EQ(AudioOutputsOpened(), 2u);
}

// A device that was there at DirectSoundCreate but cannot be opened at the play: the mix goes
// to nowhere at a real output's pace, so the buffer still plays to its end.
TEST_F(CaptureTest, AnOutputThatCannotOpenStillKeepsTime) {
  const WAVEFORMATEX format = Pcm(kRate, 1, 16);
  IDirectSoundBuffer* buffer = MakeWith(format, Constant(format, kRate / 10, 0.5));
  // Changed only after SetUp has created the device, as DirectSoundCreate itself would fail with a
  // missing output.
  UseAudioOutput(AudioOutput::Missing);
  ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
  EXPECT_TRUE(platform::testing::AudioOutputOpen());
  // No RenderAudio here: time passes by itself, and the 4410 frames, a tenth of a second, should
  // end well before the wait does.
  EXPECT_TRUE(Eventually([&] { return Status(buffer) == 0; }));
  EXPECT_TRUE(CapturedAudio().empty());
}

TEST(DirectSoundTest, PlayNeedsACooperativeLevel) {
  UseAudioOutput(AudioOutput::Capture);
  IDirectSound* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  WAVEFORMATEX format = Pcm(22050, 1, 8);
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwBufferBytes = 100;
  desc.lpwfxFormat = &format;
  IDirectSoundBuffer* buffer = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
  // Creating a buffer works without a cooperative level, playing it does not. At DSSCL_NORMAL, set
  // below, the same call succeeds.
  EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_PRIOLEVELNEEDED);
  EXPECT_EQ(ds->SetCooperativeLevel(nullptr, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(ds->SetCooperativeLevel(nullptr, 4), DSERR_INVALIDPARAM);
  ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_NORMAL), DS_OK);
  // The first argument of Play is reserved and must be 0; the next call tries a flag bit that Play
  // does not accept.
  EXPECT_EQ(buffer->Play(1, 0, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Play(0, 0, 0x80), DSERR_INVALIDPARAM);
  EXPECT_EQ(buffer->Play(0, 0, 0), DS_OK);
  buffer->Release();
  ds->Release();
}

TEST(DirectSoundTest, DeviceObject) {
  UseAudioOutput(AudioOutput::Capture);
  IDirectSound* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  DSCAPS caps{};
  // Refused because dwSize is still 0.
  EXPECT_EQ(ds->GetCaps(&caps), DSERR_INVALIDPARAM);
  caps.dwSize = sizeof(caps);
  ASSERT_EQ(ds->GetCaps(&caps), DS_OK);
  EXPECT_EQ(caps.dwMinSecondarySampleRate, 100u);
  EXPECT_EQ(caps.dwMaxSecondarySampleRate, 100000u);
  EXPECT_TRUE(caps.dwFlags & DSCAPS_SECONDARY16BIT);
  EXPECT_FALSE(caps.dwFlags & DSCAPS_EMULDRIVER);
  EXPECT_EQ(ds->Initialize(nullptr), DSERR_ALREADYINITIALIZED);
  // Compact needs the priority level, and no level has been set on this object.
  EXPECT_EQ(ds->Compact(), DSERR_PRIOLEVELNEEDED);
  DWORD speakers = 0;
  ASSERT_EQ(ds->GetSpeakerConfig(&speakers), DS_OK);
  EXPECT_EQ(speakers, static_cast<DWORD>(DSSPEAKER_STEREO));
  EXPECT_EQ(ds->SetSpeakerConfig(DSSPEAKER_HEADPHONE), DS_OK);
  EXPECT_EQ(ds->SetSpeakerConfig(0), DSERR_INVALIDPARAM);
  void* same = nullptr;
  ASSERT_EQ(ds->QueryInterface(IID_IDirectSound, &same), S_OK);
  EXPECT_EQ(same, ds);
  // One reference from the creation, one from QueryInterface and this one make 3; the three
  // releases below count down to 0 and free the object.
  EXPECT_EQ(ds->AddRef(), 3u);
  EXPECT_EQ(ds->Release(), 2u);
  EXPECT_EQ(ds->Release(), 1u);
  EXPECT_EQ(ds->Release(), 0u);

  IDirectSound* other = nullptr;
  const GUID someDevice = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  // The GUID is made up and names no device. Only null, the default device, is used for successful
  // creation in these tests.
  EXPECT_EQ(DirectSoundCreate(&someDevice, &other, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(DirectSoundCreate(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);
}

// Buffers still held when their DirectSound object goes stop sounding and cannot play again.
TEST(DirectSoundTest, ReleasingTheDeviceSilencesItsBuffers) {
  UseAudioOutput(AudioOutput::Capture);
  IDirectSound* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  WAVEFORMATEX format = Pcm(22050, 1, 8);
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(desc);
  desc.dwBufferBytes = 100;
  desc.lpwfxFormat = &format;
  IDirectSoundBuffer* buffer = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &buffer, nullptr), DS_OK);
  ASSERT_EQ(buffer->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  // Reaches 0 although the buffer still exists, so buffers do not add to the device's count and
  // have to outlive it on their own.
  EXPECT_EQ(ds->Release(), 0u);
  DWORD status = 1;
  ASSERT_EQ(buffer->GetStatus(&status), DS_OK);
  EXPECT_EQ(status, 0u);
  // Without its device a buffer has nothing to play on, and Restore cannot bring it back either.
  EXPECT_EQ(buffer->Play(0, 0, 0), DSERR_NODRIVER);
  EXPECT_EQ(buffer->Restore(), DSERR_NODRIVER);
  void *p1 = nullptr, *p2 = nullptr;
  DWORD b1 = 0, b2 = 0;
  // The samples belong to the buffer and can still be locked after the device is gone.
  EXPECT_EQ(buffer->Lock(0, 10, &p1, &b1, &p2, &b2, 0), DS_OK);
  EXPECT_EQ(buffer->Unlock(p1, b1, p2, b2), DS_OK);
  EXPECT_EQ(buffer->Release(), 0u);
}

TEST(DirectSoundTest, NoOutputDevice) {
  UseAudioOutput(AudioOutput::Missing);
  // A value that is not null, to show that the failed call sets it to null.
  IDirectSound* ds = reinterpret_cast<IDirectSound*>(1);
  EXPECT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(ds, nullptr);
}

// --- The real output through SDL -----------------------------------------------------------------

// A looping buffer on the default output, 16-bit mono at 22050 Hz, holding `level`.
class SdlTest : public ::testing::Test {
 protected:
  // Only selects the output. Each test sets SDL_AUDIODRIVER before it creates the device, because
  // an unknown driver already makes DirectSoundCreate fail.
  void SetUp() override { UseAudioOutput(AudioOutput::Real); }
  // Does not set a format on the primary buffer, so the output stays at its default. A failed
  // ASSERT returns to the test, which then goes on to its own checks.
  void StartLooping(double level) {
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds_, nullptr), DS_OK);
    ASSERT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    WAVEFORMATEX format = Pcm(22050, 1, 16);
    const std::vector<BYTE> data = Constant(format, 22050, level);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwBufferBytes = static_cast<DWORD>(data.size());
    desc.lpwfxFormat = &format;
    ASSERT_EQ(ds_->CreateSoundBuffer(&desc, &buffer_, nullptr), DS_OK);
    void *p1 = nullptr, *p2 = nullptr;
    DWORD b1 = 0, b2 = 0;
    // Locking the whole buffer from its start gives a single region, so there is no second part to
    // copy.
    ASSERT_EQ(buffer_->Lock(0, 0, &p1, &b1, &p2, &b2, DSBLOCK_ENTIREBUFFER), DS_OK);
    std::memcpy(p1, data.data(), b1);
    ASSERT_EQ(buffer_->Unlock(p1, b1, p2, b2), DS_OK);
    ASSERT_EQ(buffer_->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
  }
  void TearDown() override {
    // Null after a failed start, and also when a test has released the object itself and cleared
    // the field.
    if (buffer_ != nullptr) buffer_->Release();
    if (ds_ != nullptr) ds_->Release();
  }
  // Waits (at most a generous while) for the condition the output thread brings about.
  static bool Eventually(const std::function<bool()>& condition) {
    // This member hides the free function of the same name inside the tests of this fixture.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  IDirectSound* ds_ = nullptr;
  IDirectSoundBuffer* buffer_ = nullptr;
};

TEST_F(SdlTest, DummyDriverMovesThePlayCursor) {
  // The 1 replaces a value already set. The setting stays in the process afterwards, so every test
  // here sets its own driver.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  StartLooping(0.25);
  // No RenderAudio in this test: SDL's driver asks for data at its own pace on its own thread, so
  // the cursor has to be polled.
  EXPECT_TRUE(Eventually([&] {
    DWORD play = 0;
    buffer_->GetCurrentPosition(&play, nullptr);
    return play != 0;
  }));
}

// The disk driver writes what it is given to a file: the mix of one buffer at a constant level
// in the default output format (22050 Hz, 8-bit stereo), 0.5 being byte 192.
TEST_F(SdlTest, DiskDriverRecordsTheMix) {
  // mkdtemp replaces the six X characters in place, so this must be a writable array and not a
  // pointer to a literal.
  char folder[] = "/tmp/zo-dsound-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  StartLooping(0.5);
  // Reads the whole file again on each try. While it does not exist yet the stream yields nothing,
  // the count is 0 and the wait goes on.
  EXPECT_TRUE(Eventually([&] {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The cast makes 192 compare equal to the stored bytes also where char is signed. 2000 bytes
    // are 1000 stereo frames, about 45 ms of sound at 22050 Hz.
    return std::count(bytes.begin(), bytes.end(), static_cast<char>(192)) > 2000;
  }));
  // Released here and not in TearDown, so the device is gone before its file is removed. Clearing
  // the fields keeps TearDown from releasing them a second time.
  buffer_->Release();
  buffer_ = nullptr;
  ds_->Release();
  ds_ = nullptr;
  std::remove(file.c_str());
  // rmdir removes only an empty folder, so the file has to go first.
  rmdir(folder);
}

TEST_F(SdlTest, UnknownDriverMeansNoDevice) {
  // The name matches no SDL driver, so the device is found missing at creation and not at the
  // first Play.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_EQ(DirectSoundCreate(nullptr, &ds_, nullptr), DSERR_NODRIVER);
  EXPECT_EQ(ds_, nullptr);
}

}  // namespace
