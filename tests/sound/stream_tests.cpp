// Streams from wave packs: the ring buffer's refills against the play cursor, the loop point and
// the play-out, proved at the mixer with waves whose samples count their own frames.
#include <string>
#include <vector>

#include "tests/sound/sound_support.h"

namespace {

// 8000 Hz 16-bit mono: 16000 bytes a second, so a half of the ring is 32000 bytes (16000
// frames) and the ring 64000 bytes. The output runs in the same format, so every sample reaches
// the capture unchanged.
constexpr uint32_t Rate = 8000;
constexpr DWORD Half = 32000;
constexpr DWORD Ring = 64000;

// Frame i holds i + 1: whatever sounds tells which frame of the wave it is (0 is silence).
std::string Counting(int frames) {
  std::string data;
  for (int i = 0; i < frames; ++i) Put16(data, static_cast<uint16_t>(i + 1));
  return data;
}

// The chunks a stream reads from byte `from` of its data to the end: whole halves, the last one
// to two halves as two equal chunks, less than a half as it is.
std::vector<DWORD> Chunks(DWORD from, DWORD size) {
  std::vector<DWORD> chunks;
  while (from < size) {
    const DWORD left = size - from;
    const DWORD n = left < Half ? left : left < 2 * Half ? left / 2 : Half;
    chunks.push_back(n);
    from += n;
  }
  return chunks;
}

struct Refill {
  int call;        // which call of zoSound::Streaming made it
  DWORD cursor;    // the play cursor it saw
  DWORD at;        // where in the ring it wrote
  DWORD length;    // how much
};

class Streams : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_EQ(zoSound::SelectFormat(1, Rate, 16), 1);
  }
  // A pack "music.pak" holding these entries, selected for the next loads.
  void Pack(const std::string& entries, const char* name = "music.pak") {
    WriteFile(name, entries);
    zoSound::SetPack(name);
  }
  // Calls zoSound::Streaming `calls` times, `step` output frames apart, as a game does once a
  // frame; the refills it made, and the call at which the stream stopped (-1 if it did not).
  std::vector<Refill> Run(int n, int calls, DWORD step, int* stoppedAt = nullptr) {
    std::vector<Refill> refills;
    if (stoppedAt != nullptr) *stoppedAt = -1;
    for (int call = 0; call < calls; ++call) {
      const zoSound::StreamState before = zoSound::SoundTable.stream[n];
      EXPECT_EQ(zoSound::Streaming(), 1);
      const zoSound::StreamState& after = zoSound::SoundTable.stream[n];
      if (after.writePosition != before.writePosition)
        refills.push_back({call, after.lastPlayPosition, before.writePosition,
                           (after.writePosition + Ring - before.writePosition) % Ring});
      DWORD status = 0;
      zoSound::SoundTable.buffers[n][0]->GetStatus(&status);
      if (stoppedAt != nullptr && *stoppedAt < 0 && !(status & DSBSTATUS_PLAYING)) *stoppedAt = call;
      pt::RenderAudio(step);
    }
    return refills;
  }
  // The refills a stream playing `chunks` in turn must make with calls `step` frames apart: the
  // one that writes chunk k comes at the first call that finds the cursor inside chunk k - 1.
  static std::vector<Refill> Expected(const std::vector<DWORD>& chunks, DWORD step) {
    std::vector<Refill> refills;
    uint64_t start = 0;  // of the chunk before, counted along the whole play
    for (size_t k = 1; k < chunks.size(); ++k) {
      const uint64_t call = (start + 2 * step - 1) / (2 * step);
      const uint64_t at = start + chunks[k - 1];
      refills.push_back({static_cast<int>(call), static_cast<DWORD>(call * 2 * step % Ring),
                         static_cast<DWORD>(at % Ring), chunks[k]});
      start = at;
    }
    return refills;
  }
  static void ExpectRefills(const std::vector<Refill>& got, const std::vector<Refill>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].call, want[i].call) << "refill " << i;
      EXPECT_EQ(got[i].cursor, want[i].cursor) << "refill " << i;
      EXPECT_EQ(got[i].at, want[i].at) << "refill " << i;
      EXPECT_EQ(got[i].length, want[i].length) << "refill " << i;
    }
  }
  // The frame numbers the output played (value - 1; -1 for silence).
  static std::vector<int> PlayedFrames() {
    std::vector<int> frames;
    for (int sample : TakeCaptured()) frames.push_back(static_cast<uint16_t>(sample) - 1);
    return frames;
  }
};

// 5.6 seconds, 2.8 halves: after the first half the last 1.8 halves go as two chunks of 0.9.
// Played once, every frame sounds once in order, then silence; the stream stops at the first
// call after the cursor has passed the last frame.
TEST_F(Streams, PlayedOnceEveryFramePlaysInOrderThenItStops) {
  constexpr int Frames = 44800;
  constexpr DWORD Step = 120;
  Pack(PackEntry("SONG.WAV", Rate, 1, 16, Counting(Frames)));
  const int n = zoSound::LoadStream("song.wav", 0);
  ASSERT_EQ(n, 0);
  pt::ClearCapturedAudio();
  zoSound::Play(n, 0);
  EXPECT_EQ(zoSound::SoundTable.loop[n], 0);
  const int calls = 420;  // 6.3 seconds
  int stoppedAt = -1;
  const std::vector<Refill> refills = Run(n, calls, Step, &stoppedAt);

  std::vector<DWORD> chunks = {Half};
  for (DWORD c : Chunks(Half, 2 * Frames)) chunks.push_back(c);
  ASSERT_EQ(chunks, (std::vector<DWORD>{Half, 28800, 28800}));
  chunks.push_back(Half);  // the silence behind the data, as long as a chunk from the loop start
  ExpectRefills(refills, Expected(chunks, Step));
  const int lastCall = (2 * Frames + 2 * Step - 1) / (2 * Step);
  EXPECT_EQ(stoppedAt, lastCall);
  EXPECT_EQ(zoSound::GetPosition(n), 0u);

  const std::vector<int> played = PlayedFrames();
  ASSERT_EQ(played.size(), static_cast<size_t>(calls) * Step);
  for (int f = 0; f < Frames; ++f) ASSERT_EQ(played[f], f) << "output frame " << f;
  for (size_t f = Frames; f < played.size(); ++f) ASSERT_EQ(played[f], -1) << "output frame " << f;
}

// Played looping with a loop point one second in: the data plays to its end and goes on at the
// loop point without a gap, lap after lap; the refills follow the cursor across the ring's end.
TEST_F(Streams, PlayedLoopingItGoesOnAtTheLoopPointWithoutAGap) {
  constexpr int Frames = 44800;
  constexpr int LoopFrame = 8000;
  constexpr DWORD Step = 120;
  Pack(PackEntry("SONG.WAV", Rate, 1, 16, Counting(Frames)));
  const int n = zoSound::LoadStream("song.wav", 2 * LoopFrame);
  ASSERT_EQ(n, 0);
  pt::ClearCapturedAudio();
  zoSound::PlayLoop(n, -1);
  const int calls = 1100;  // 16.5 seconds: the data once and three laps from the loop point
  const std::vector<Refill> refills = Run(n, calls, Step);

  std::vector<DWORD> chunks = {Half};
  for (DWORD c : Chunks(Half, 2 * Frames)) chunks.push_back(c);
  while (chunks.size() < 16)
    for (DWORD c : Chunks(2 * LoopFrame, 2 * Frames)) chunks.push_back(c);
  ASSERT_EQ(std::vector<DWORD>(chunks.begin() + 3, chunks.begin() + 6), (std::vector<DWORD>{Half, 20800, 20800}));
  std::vector<Refill> want = Expected(chunks, Step);
  std::erase_if(want, [&](const Refill& r) { return r.call >= calls; });
  ExpectRefills(refills, want);

  const std::vector<int> played = PlayedFrames();
  ASSERT_EQ(played.size(), static_cast<size_t>(calls) * Step);
  int expected = 0;
  for (size_t f = 0; f < played.size(); ++f) {
    ASSERT_EQ(played[f], expected) << "output frame " << f;
    if (++expected == Frames) expected = LoopFrame;
  }
  DWORD status = 0;
  zoSound::SoundTable.buffers[n][0]->GetStatus(&status);
  EXPECT_TRUE(status & DSBSTATUS_PLAYING);
}

// A game that stops calling for longer than the ring finds the cursor behind the one it saw at
// the last refill, and refills at once.
TEST_F(Streams, APauseLongerThanTheRingRefillsAtOnce) {
  Pack(PackEntry("SONG.WAV", Rate, 1, 16, Counting(44800)));
  const int n = zoSound::LoadStream("song.wav", 0);
  zoSound::PlayLoop(n, 0);
  std::vector<Refill> refills = Run(n, 200, 120);
  ASSERT_EQ(refills.size(), 2u);
  const zoSound::StreamState& stream = zoSound::SoundTable.stream[n];
  ASSERT_EQ(stream.wrapMark, -1);
  const DWORD last = stream.lastPlayPosition;
  const DWORD now = zoSound::GetPosition(n);
  ASSERT_GT(now, last);
  // On to two bytes short of the last refill's cursor, by way of a whole lap and more.
  pt::RenderAudio(Ring / 2 + (last - 2 + Ring - now) % Ring / 2);
  EXPECT_EQ(zoSound::GetPosition(n), last - 2);
  refills = Run(n, 1, 0);
  ASSERT_EQ(refills.size(), 1u);
  EXPECT_EQ(refills[0].cursor, last - 2);
}

struct SizeCase {
  uint32_t rate;
  uint16_t channels, bits;
  uint32_t bytes;
  bool stream;
  DWORD buffer;  // the buffer's bytes: the ring, or the whole wave
  DWORD half;
};

// Five seconds or more make a stream with a ring of four seconds; 4.9 seconds an ordinary
// pack object with one buffer holding all of it.
TEST_F(Streams, FiveSecondsOrMoreStreamShorterWavesLoadWhole) {
  const SizeCase cases[] = {
      {8000, 1, 16, 78400, false, 78400, 0},
      {8000, 1, 16, 80000, true, 64000, 32000},
      {22050, 2, 16, 441000, true, 352800, 176400},
      {11025, 1, 8, 55125, true, 44100, 22050},
  };
  for (const SizeCase& c : cases) {
    Pack(PackEntry("A.WAV", c.rate, c.channels, c.bits, std::string(c.bytes, '\x10')));
    const int n = zoSound::LoadStream("a.wav", 0);
    ASSERT_EQ(n, 0) << c.bytes;
    EXPECT_EQ(zoSound::SoundTable.stream[n].dataSize, c.stream ? c.bytes : 0u) << c.bytes;
    EXPECT_EQ(zoSound::SoundTable.stream[n].halfSize, c.half) << c.bytes;
    EXPECT_EQ(zoSound::SoundTable.mixCount[n], 1);
    EXPECT_EQ(zoSound::SoundTable.echoCounter[n], -1);
    EXPECT_EQ(zoSound::SoundTable.fromPack[n], 1);
    EXPECT_STREQ(zoSound::SoundTable.name[n], "a.wav");
    DSBCAPS caps = {};
    caps.dwSize = sizeof caps;
    ASSERT_EQ(zoSound::SoundTable.buffers[n][0]->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwBufferBytes, c.buffer) << c.bytes;
    if (c.stream) {
      EXPECT_EQ(caps.dwFlags & 0x180E2u, 0x180E2u);
      EXPECT_EQ(zoSound::SoundTable.stream[n].bufferSize, 2 * c.half);
    }
    zoSound::ReleaseObject(n);
  }
}

// zoSound::Streaming leaves a loaded stream that does not play, a stopped one and ordinary
// objects alone; a released stream is no stream any more.
TEST_F(Streams, OnlyPlayingStreamsAreRefilled) {
  Pack(PackEntry("SONG.WAV", Rate, 1, 16, Counting(44800)) + PackEntry("BEEP.WAV", Rate, 1, 16, Counting(800)));
  const int beep = zoSound::LoadPack("beep.wav", 1);
  const int song = zoSound::LoadStream("song.wav", 0);
  ASSERT_EQ(song, 1);
  zoSound::Play(beep, 0);
  const zoSound::StreamState loaded = zoSound::SoundTable.stream[song];
  EXPECT_TRUE(Run(song, 50, 120).empty());
  EXPECT_EQ(zoSound::SoundTable.stream[song].readPosition, loaded.readPosition);
  EXPECT_EQ(zoSound::SoundTable.stream[song].dataPosition, loaded.dataPosition);
  EXPECT_EQ(zoSound::SoundTable.stream[song].lastPlayPosition, loaded.lastPlayPosition);
  zoSound::Play(song, 0);
  EXPECT_EQ(Run(song, 1, 120).size(), 1u);
  zoSound::Stop(song, -1);
  EXPECT_EQ(zoSound::GetPosition(song), 0u);
  EXPECT_TRUE(Run(song, 300, 120).empty());
  zoSound::ReleaseObject(song);
  EXPECT_EQ(zoSound::SoundTable.stream[song].dataSize, 0u);
  EXPECT_EQ(zoSound::Streaming(), 1);
  EXPECT_EQ(zoSound::LoadStream("song.wav", 0), song);
}

// A start always begins again at the beginning of the data, also in the middle of a lap.
TEST_F(Streams, AStartBeginsAtTheBeginningOfTheData) {
  Pack(PackEntry("SONG.WAV", Rate, 1, 16, Counting(44800)));
  const int n = zoSound::LoadStream("song.wav", 16000);
  zoSound::PlayLoop(n, 0);
  Run(n, 700, 120);
  pt::ClearCapturedAudio();
  zoSound::Play(n, 0);
  Run(n, 300, 120);
  const std::vector<int> played = PlayedFrames();
  for (size_t f = 0; f < played.size(); ++f) ASSERT_EQ(played[f], static_cast<int>(f)) << f;
}

// A loop point outside the data loops to its start, one inside a sample frame to the frame's
// start; a stream played once with its loop point near the end still ends, and its silence is
// silence in 8-bit samples too.
TEST_F(Streams, LoopPointsAreKeptInsideTheDataAndOnFrames) {
  const struct {
    int offset;
    DWORD loopAt;
  } cases[] = {{-4, 0}, {89600, 0}, {100000, 0}, {16001, 16000}, {89598, 89598}};
  Pack(PackEntry("SONG.WAV", Rate, 1, 16, Counting(44800)));
  for (const auto& c : cases) {
    const int n = zoSound::LoadStream("song.wav", c.offset);
    ASSERT_EQ(n, 0);
    const zoSound::StreamState& stream = zoSound::SoundTable.stream[n];
    EXPECT_EQ(stream.loopStart - stream.dataStart, c.loopAt) << c.offset;
    zoSound::ReleaseObject(n);
  }
  const int n = zoSound::LoadStream("song.wav", 89598);
  zoSound::Play(n, 0);
  int stoppedAt = -1;
  Run(n, 420, 120, &stoppedAt);
  EXPECT_EQ(stoppedAt, (89600 + 239) / 240);
  zoSound::ReleaseObject(n);

  // 8-bit samples: 128 is silence, and so is the output behind the data.
  Pack(PackEntry("LOW.WAV", Rate, 1, 8, std::string(40000, '\xC0')), "low.pak");
  const int low = zoSound::LoadStream("low.wav", 0);
  ASSERT_EQ(zoSound::SoundTable.stream[low].dataSize, 40000u);
  pt::ClearCapturedAudio();
  zoSound::Play(low, 0);
  Run(low, 400, 120, &stoppedAt);
  EXPECT_EQ(stoppedAt, (40000 + 119) / 120);
  const std::vector<int> out = TakeCaptured();
  EXPECT_NEAR(out[39999], 0.5 * 32768, 1);
  for (size_t f = 40000; f < out.size(); ++f) ASSERT_EQ(out[f], 0) << f;
}

// A pause and a resume go on where the stream was, and its ring goes on round past its end.
TEST_F(Streams, APausedStreamGoesOnWhereItWas) {
  Pack(PackEntry("SONG.WAV", Rate, 1, 16, Counting(44800)));
  const int n = zoSound::LoadStream("song.wav", 0);
  pt::ClearCapturedAudio();
  zoSound::Play(n, 0);
  Run(n, 100, 120);
  zoSound::Pause(n, -1);
  pt::RenderAudio(5000);
  zoSound::Pause(n, 0);
  Run(n, 300, 120);
  std::vector<int> played = PlayedFrames();
  played.erase(played.begin() + 12000, played.begin() + 17000);
  for (int f = 0; f < 44800 && f < static_cast<int>(played.size()); ++f) ASSERT_EQ(played[f], f) << f;
  EXPECT_GE(played.size(), 44800u);
}

TEST_F(Streams, FailuresAreReported) {
  const std::string song = PackEntry("SONG.WAV", Rate, 1, 16, Counting(44800));
  zoSound::SetPack("none.pak");
  EXPECT_EQ(zoSound::LoadStream("song.wav", 0), -1);
  EXPECT_EQ(LastReport(), "zoSound::LoadStream : パックファイル名が指定されていません");
  Pack(song);
  EXPECT_EQ(zoSound::LoadStream("other.wav", 0), -1);
  EXPECT_EQ(LastReport(), "zoSound::LoadStream : WAVEファイルを読み込めません");
  const std::string longName = std::string(27, 'L') + ".WAV";
  Pack(song + PackEntry(longName, Rate, 1, 16, Counting(44800)));
  EXPECT_EQ(zoSound::LoadStream(longName.c_str(), 0), -1);
  EXPECT_EQ(LastReport(), "zoSound::LoadStream : ファイル名が長すぎます");
  EXPECT_EQ(zoSound::SoundTable.inUse[0], 0);
  EXPECT_EQ(zoSound::SoundTable.stream[0].dataSize, 0u);
  Pack(PackEntry("BAD.WAV", 1, 1, 16, Counting(44800)));
  EXPECT_EQ(zoSound::LoadStream("bad.wav", 0), -1);
  EXPECT_EQ(LastReport(), "zoSound::LoadStream : サウンドバッファが生成できません");
  EXPECT_EQ(zoSound::SoundTable.stream[0].dataSize, 0u);
  for (int i = 0; i < 70; ++i) zoSound::SoundTable.inUse[i] = 1;
  EXPECT_EQ(zoSound::LoadStream("song.wav", 0), -1);
  EXPECT_EQ(LastReport(), "zoSound::LoadStream : オブジェクト数が多過ぎます");
  for (int i = 0; i < 70; ++i) zoSound::SoundTable.inUse[i] = 0;

  // Two streams from two packs; the first pack goes away while both play. The refill of the
  // first fails, and the second waits for the next call.
  WriteFile("a.pak", song);
  WriteFile("b.pak", song);
  zoSound::SetPack("a.pak");
  const int a = zoSound::LoadStream("song.wav", 0);
  zoSound::SetPack("b.pak");
  const int b = zoSound::LoadStream("song.wav", 0);
  ASSERT_EQ(b, a + 1);
  zoSound::Play(a, 0);
  zoSound::Play(b, 0);
  fs::remove(folder / "a.pak");
  const zoSound::StreamState before = zoSound::SoundTable.stream[b];
  pt::ClearRecords();
  EXPECT_EQ(zoSound::Streaming(), 0);
  EXPECT_EQ(LastReport(), "zoSound::Streaming : パックファイル名が指定されていません");
  EXPECT_EQ(zoSound::SoundTable.stream[b].writePosition, before.writePosition);
  zoSound::Play(a, 0);
  EXPECT_EQ(LastReport(), "zoSound::ResetStream : パックファイル名が指定されていません");
  EXPECT_EQ(zoSound::ResetStream(a), 0);
  // A pack cut short under a playing stream: the refill cannot read its chunk.
  zoSound::Stop(a, -1);
  fs::resize_file(folder / "b.pak", 40000);
  pt::ClearRecords();
  EXPECT_EQ(zoSound::Streaming(), 0);
  EXPECT_EQ(LastReport(), "zoSound::Streaming : ストリーミング再生できません");
}

// zoSound::Release and zoSound::Reload give a stream back under its number with its loop point
// and levels, from its own pack; objects after it reload from the pack the game selected.
TEST_F(Streams, AReloadGivesTheStreamBackFromItsOwnPack) {
  WriteFile("music.pak", PackEntry("SONG.WAV", Rate, 1, 16, Counting(44800)));
  WriteFile("se.pak", PackEntry("BEEP.WAV", Rate, 1, 16, Counting(800)));
  zoSound::SetPack("music.pak");
  const int song = zoSound::LoadStream("song.wav", 16000);
  zoSound::SetPack("se.pak");
  const int beep = zoSound::LoadPack("beep.wav", 2);
  ASSERT_EQ(song, 0);
  ASSERT_EQ(beep, 1);
  zoSound::SetVolume(song, -12, 0);
  zoSound::SetPan(song, 25, 0);
  zoSound::SetFrequency(song, 40, 0);
  const std::string selected = zoSound::PackPath;
  zoSound::PlayLoop(song, 0);
  Run(song, 10, 120);
  zoSound::Release();
  EXPECT_EQ(zoSound::Streaming(), 1);
  zoSound::Reload();
  EXPECT_EQ(zoSound::PackPath, selected);
  EXPECT_EQ(zoSound::SoundTable.inUse[beep], 1);
  EXPECT_EQ(zoSound::SoundTable.mixCount[beep], 2);
  const zoSound::StreamState& stream = zoSound::SoundTable.stream[song];
  EXPECT_EQ(stream.dataSize, 89600u);
  EXPECT_EQ(stream.loopStart - stream.dataStart, 16000u);
  EXPECT_STREQ(zoSound::SoundTable.name[song], "song.wav");
  LONG volume = 0, pan = 0;
  DWORD frequency = 0;
  zoSound::SoundTable.buffers[song][0]->GetVolume(&volume);
  zoSound::SoundTable.buffers[song][0]->GetPan(&pan);
  zoSound::SoundTable.buffers[song][0]->GetFrequency(&frequency);
  EXPECT_EQ(volume, -1200);
  EXPECT_EQ(pan, 2500);
  EXPECT_EQ(frequency, Rate + 4000);
  // At its own levels again, it plays every frame in order from the beginning (the new
  // DirectSound object starts in the default output format: the test's is set again).
  ASSERT_EQ(zoSound::SelectFormat(1, Rate, 16), 1);
  zoSound::ResetFrequency(song, 0);
  zoSound::ResetVolume(song, 0);
  zoSound::ResetPan(song, 0);
  pt::ClearCapturedAudio();
  zoSound::Play(song, 0);
  Run(song, 100, 120);
  const std::vector<int> played = PlayedFrames();
  for (size_t f = 0; f < played.size(); ++f) ASSERT_EQ(played[f], static_cast<int>(f)) << f;

  // An entry that cannot be loaded again is emptied rather than left without buffers.
  fs::remove(folder / "music.pak");
  zoSound::Release();
  zoSound::Reload();
  EXPECT_EQ(zoSound::SoundTable.inUse[song], 0);
  EXPECT_EQ(zoSound::SoundTable.buffers[song][0], nullptr);
  EXPECT_EQ(zoSound::SoundTable.stream[song].dataSize, 0u);
  EXPECT_EQ(zoSound::SoundTable.inUse[beep], 1);
}

}  // namespace
