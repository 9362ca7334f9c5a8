// The sound layer: the device and its format, wave objects from files and packs, MIDI through
// the MCI sequencer, on the capture output and the virtual clock.
#include <cstring>
#include <string>
#include <vector>

#include "tests/sound/sound_support.h"

namespace {

using Sound = SoundTest;

// The second argument is either a short code or a full rate: 22 gives 22050 Hz and 8 gives 8000
// Hz, while 48000 passes through as it is. The other expected values follow from it: 2 channels of
// 16 bits make an align of 2 * 16 / 8 = 4, and 22050 * 4 = 88200 bytes a second.
TEST_F(Sound, SelectFormatSetsThePrimaryFormat) {
  Start();
  struct Case {
    int channels, code, bits;
    DWORD rate;
    WORD align;
    DWORD bytes;
  } cases[] = {{2, 22, 16, 22050, 4, 88200},
               {1, 48000, 8, 48000, 1, 48000},
               {2, 44, 16, 44100, 4, 176400},
               {1, 11, 8, 11025, 1, 11025},
               {1, 8, 16, 8000, 2, 16000}};
  for (const Case& c : cases) {
    ASSERT_EQ(zoSound::SelectFormat(c.channels, c.code, c.bits), 1) << c.code;
    WAVEFORMATEX format;
    DWORD written = 0;
    ASSERT_EQ(zoSound::PrimaryBuffer->GetFormat(&format, sizeof format, &written), DS_OK);
    EXPECT_EQ(format.nSamplesPerSec, c.rate);
    EXPECT_EQ(format.nChannels, c.channels);
    EXPECT_EQ(format.wBitsPerSample, c.bits);
    EXPECT_EQ(format.nBlockAlign, c.align);
    EXPECT_EQ(format.nAvgBytesPerSec, c.bytes);
  }
}

TEST_F(Sound, ObjectsKeepTheirSettingsAcrossFormatChangesAndReloads) {
  Start();
  WriteFile("boom.wav", Wave(22050, 2000));
  int n = zoSound::LoadObject("boom.wav", 3);
  ASSERT_EQ(n, 0);
  // These writes change only the table, not the DirectSound buffer. The buffer can show the values
  // later only if the layer applies the table to it. Index 1 is the second of the three mix
  // buffers, and DirectSound counts volume and pan in hundredths of a decibel, so -1200 is -12 dB.
  zoSound::SoundTable.volume[n][1] = -1200;
  zoSound::SoundTable.frequency[n][1] = 11025;
  zoSound::SoundTable.pan[n][1] = 2500;
  ASSERT_EQ(zoSound::SelectFormat(2, 44, 16), 1);
  // The first round checks the state SelectFormat left, the second the state after the Release and
  // Reload that end the first.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(zoSound::SoundTable.inUse[n], 1);
    EXPECT_STREQ(zoSound::SoundTable.name[n], "boom.wav");
    EXPECT_EQ(zoSound::SoundTable.mixCount[n], 3);
    // The buffer is fetched through the table in each round, since a pointer kept from before
    // Release would not be valid to use after it.
    ASSERT_NE(zoSound::SoundTable.buffers[n][1], nullptr);
    LONG volume, pan;
    DWORD frequency;
    zoSound::SoundTable.buffers[n][1]->GetVolume(&volume);
    zoSound::SoundTable.buffers[n][1]->GetPan(&pan);
    zoSound::SoundTable.buffers[n][1]->GetFrequency(&frequency);
    EXPECT_EQ(volume, -1200);
    EXPECT_EQ(pan, 2500);
    EXPECT_EQ(frequency, 11025u);
    zoSound::Release();
    zoSound::Reload();
  }
}

TEST_F(Sound, WithoutAnOutputDeviceEverythingFailsQuietly) {
  // The output has to be switched before Init, because SetUp has already chosen the capture
  // output. Start is not used here, as it asserts that Init succeeds.
  pt::UseAudioOutput(pt::AudioOutput::Missing);
  EXPECT_EQ(zoSound::Init(), 0);
  WriteFile("boom.wav", Wave(22050, 100));
  EXPECT_EQ(zoSound::LoadObject("boom.wav", 1), -1);
  EXPECT_EQ(zoSound::LoadPack("boom.wav", 1), -1);
  // Choosing a format still returns 1 without a device, unlike the loads, which return -1 even
  // though boom.wav exists.
  EXPECT_EQ(zoSound::SelectFormat(2, 44, 16), 1);
  zoSound::ReleaseObject(0);
  zoSound::Release();
  EXPECT_TRUE(pt::MessageBoxCalls().empty());
}

// The size of the mix count gives the number of buffers. A negative count sets the echo counter to
// -1, and so does a single buffer whatever its sign; 3 and 10 leave it at 0. Nothing is released
// in between, so the objects take the numbers 0 to 4.
TEST_F(Sound, MixCountsGiveBuffersAndTheEcho) {
  Start();
  WriteFile("a.wav", Wave(11025, 300));
  struct Case {
    int mix, result, buffers, echo;
  } cases[] = {{3, 0, 3, 0}, {-3, 1, 3, -1}, {1, 2, 1, -1}, {-1, 3, 1, -1}, {10, 4, 10, 0}};
  for (const Case& c : cases) {
    ASSERT_EQ(zoSound::LoadObject("a.wav", c.mix), c.result) << c.mix;
    EXPECT_EQ(zoSound::SoundTable.mixCount[c.result], c.buffers) << c.mix;
    EXPECT_EQ(zoSound::SoundTable.echoCounter[c.result], c.echo) << c.mix;
    for (int b = 0; b < c.buffers; ++b) EXPECT_NE(zoSound::SoundTable.buffers[c.result][b], nullptr);
  }
  // Ten is the largest count in either direction, so 11 and -11 are the first values refused.
  for (int mix : {11, -11}) {
    pt::ClearRecords();
    EXPECT_EQ(zoSound::LoadObject("a.wav", mix), -1);
    EXPECT_EQ(LastReport(), "zoSound::LoadObject : ミックス数が多過ぎます");
  }
}

TEST_F(Sound, TheTableHoldsSeventyObjectsAndReusesTheLowest) {
  Start();
  WriteFile("a.wav", Wave(11025, 50));
  for (int i = 0; i < 70; ++i) ASSERT_EQ(zoSound::LoadObject("a.wav", 1), i);
  EXPECT_EQ(zoSound::LoadObject("a.wav", 1), -1);
  EXPECT_EQ(LastReport(), "zoSound::LoadObject : オブジェクト数が多過ぎます");
  // Releasing 12 leaves one free entry in a full table, and the next load must take that number
  // instead of failing.
  zoSound::ReleaseObject(12);
  EXPECT_EQ(zoSound::SoundTable.inUse[12], 0);
  EXPECT_EQ(zoSound::LoadObject("a.wav", 1), 12);
}

TEST_F(Sound, MalformedWavesFallBackToTheResourceOrFail) {
  Start();
  std::string good = Wave(11025, 100);
  // The good file has 244 bytes: 44 of headers and 200 of samples. Cutting 40 leaves 160 sample
  // bytes behind a data chunk that still claims 200.
  std::string truncated = good.substr(0, good.size() - 40);
  // The data chunk's size field (behind "data") claims far more than the file holds.
  std::string sizes = good;
  size_t data = sizes.find("data") + 4;
  // The size is stored low byte first, so these four bytes read as 0x7FFFFFF0, still positive as a
  // signed 32-bit number.
  sizes[data] = static_cast<char>(0xF0);
  sizes[data + 1] = static_cast<char>(0xFF);
  sizes[data + 2] = static_cast<char>(0xFF);
  sizes[data + 3] = static_cast<char>(0x7F);
  // A format chunk of 14 bytes ends before the bits-per-sample field, which a PCM format needs.
  const std::pair<const char*, std::string> files[] = {
      {"short.wav", Wave(11025, 100, 14)},
      {"notriff.wav", "JUNKJUNKJUNKJUNKJUNK"},
      {"cut.wav", truncated},
      {"big.wav", sizes},
  };
  for (const auto& [name, bytes] : files) {
    WriteFile(name, bytes);
    pt::ClearRecords();
    EXPECT_EQ(zoSound::LoadObject(name, 1), -1) << name;
    // A file that cannot be used sends the load on to the resources, and none carries these names,
    // so the report speaks of a missing resource rather than a bad file.
    EXPECT_EQ(LastReport(), "zoSound::LoadObject : WAVEリソースが見つかりません") << name;
  }
}

// The test program carries sounds.rc: boom as a "WAVE" resource (tiny.wav, 56 sample bytes),
// clap only as RCDATA (click.wav, 12 sample bytes), both 8000 Hz.
TEST_F(Sound, ResourcesServeNamesWithoutAFileAndAFileComesFirst) {
  Start();
  auto bufferBytes = [](int n) {
    DSBCAPS caps = {};
    // GetCaps requires dwSize to be filled in before the call.
    caps.dwSize = sizeof caps;
    EXPECT_EQ(zoSound::SoundTable.buffers[n][0]->GetCaps(&caps), DS_OK);
    return caps.dwBufferBytes;
  };
  auto frequency = [](int n) {
    DWORD value = 0;
    zoSound::SoundTable.buffers[n][0]->GetFrequency(&value);
    return value;
  };
  int boom = zoSound::LoadObject("boom", 1);
  ASSERT_EQ(boom, 0);
  EXPECT_EQ(bufferBytes(boom), 56u);
  EXPECT_EQ(frequency(boom), 8000u);
  EXPECT_STREQ(zoSound::SoundTable.name[boom], "boom");
  int clap = zoSound::LoadObject("clap", 1);
  ASSERT_EQ(clap, 1);
  EXPECT_EQ(bufferBytes(clap), 12u);
  EXPECT_EQ(frequency(clap), 8000u);
  // The file has the same name as the resource, without an extension. Its 300 samples of two bytes
  // give 600 bytes against the resource's 56, so the buffer size tells which of the two was
  // loaded.
  WriteFile("boom", Wave(22050, 300));
  int file = zoSound::LoadObject("boom", 1);
  ASSERT_EQ(file, 2);
  EXPECT_EQ(bufferBytes(file), 600u);
  EXPECT_EQ(frequency(file), 22050u);
  pt::ClearRecords();
  EXPECT_EQ(zoSound::LoadObject("snare", 1), -1);
  EXPECT_EQ(LastReport(), "zoSound::LoadObject : WAVEリソースが見つかりません");
}

// Thirty characters fill the name; one more is refused and leaves the entry free.
TEST_F(Sound, NamesOfThirtyCharactersAreTheLimit) {
  Start();
  const std::string thirty = std::string(26, 'w') + ".wav";
  const std::string longer = "x" + thirty;
  ASSERT_EQ(thirty.size(), 30u);
  WriteFile(thirty, Wave(11025, 10));
  // The longer name also has a valid file behind it, so only its length can make the load fail.
  WriteFile(longer, Wave(11025, 10));
  pt::ClearRecords();
  int kept = zoSound::LoadObject(thirty.c_str(), 1);
  ASSERT_EQ(kept, 0);
  EXPECT_STREQ(zoSound::SoundTable.name[kept], thirty.c_str());
  EXPECT_TRUE(pt::MessageBoxCalls().empty());
  EXPECT_EQ(zoSound::LoadObject(longer.c_str(), 1), -1);
  EXPECT_EQ(LastReport(), "zoSound::LoadObject : ファイル名またはリソース名が長すぎます");
  EXPECT_EQ(zoSound::SoundTable.inUse[1], 0);
}

TEST_F(Sound, PacksFindTheFirstEntryByItsUpperCasedName) {
  Start();
  fs::create_directory(folder / "SE");
  WriteFile("SE/boom.wav", Wave(11025, 120));
  WriteFile("SE/clap.wav", Wave(22050, 60));
  ASSERT_EQ(zoSound::MakePack("se.pak", "SE", 1), 1);
  // The second call, with 0 as its last argument, adds to the pack the first one made, so each
  // entry stands in it twice.
  ASSERT_EQ(zoSound::MakePack("se.pak", "SE", 0), 1);
  zoSound::SetPack("se.pak");
  int boom = zoSound::LoadPack("boom.wav", 2);
  ASSERT_EQ(boom, 0);
  EXPECT_STREQ(zoSound::SoundTable.name[boom], "boom.wav");
  EXPECT_EQ(zoSound::SoundTable.fromPack[boom], 1);
  int clap = zoSound::LoadPack("CLAP.WAV", 1);
  ASSERT_EQ(clap, 1);
  DWORD frequency = 0;
  // The two waves differ in rate, 11025 against 22050, so the frequency proves that the right
  // entry was found.
  zoSound::SoundTable.buffers[clap][0]->GetFrequency(&frequency);
  EXPECT_EQ(frequency, 22050u);
  // Two copies of every entry: the pack is twice the size of one.
  auto size = fs::file_size(folder / "se.pak");
  zoSound::MakePack("one.pak", "SE", 1);
  EXPECT_EQ(size, 2 * fs::file_size(folder / "one.pak"));
  pt::ClearRecords();
  EXPECT_EQ(zoSound::LoadPack("none.wav", 1), -1);
  EXPECT_EQ(LastReport(), "zoSound::LoadPack : WAVEファイルを読み込めません");
  // Selecting a pack that does not exist shows up at the next LoadPack, with a different report
  // from that for a missing entry.
  zoSound::SetPack("absent.pak");
  EXPECT_EQ(zoSound::LoadPack("boom.wav", 1), -1);
  EXPECT_EQ(LastReport(), "zoSound::LoadPack : パックファイル名が指定されていません");
  std::string longName(200, 'x');
  zoSound::SetPack("se.pak");
  EXPECT_EQ(zoSound::LoadPack(longName.c_str(), 1), -1);
}

// A pack entry whose sizes run past the end of the pack (found by fuzz/pack_fuzz): refused,
// and the entry before it still loads.
TEST_F(Sound, PackEntriesLargerThanThePackAreRefused) {
  Start();
  // The two sizes are what the entry claims, while dataHeld is what it really holds. The nine
  // words form an 18-byte record: PCM, mono, 11025 Hz, 8 bits.
  auto entry = [](const std::string& name, uint32_t formatSize, uint32_t dataSize, size_t dataHeld) {
    std::string bytes;
    Put32(bytes, dataSize);
    bytes += name;
    bytes += '\0';
    Put32(bytes, formatSize);
    std::string format;
    for (uint16_t v : {1, 1, 0x2B11, 0, 0x2B11, 0, 1, 8, 0}) Put16(format, v);
    // A huge claimed format size must not be built in memory, so from 64 up the record keeps its
    // real 18 bytes.
    format.resize(formatSize < 64 ? formatSize : 18);
    return bytes + format + std::string(dataHeld, '\x80');
  };
  const std::string good = entry("GOOD.WAV", 18, 10, 10);
  // The claims cover sizes near the top of 32 bits, one that is still positive when signed, two
  // whose 32-bit sum wraps round to 0xFFFFFFE0, and a data size just one byte too long.
  const std::pair<const char*, std::string> packs[] = {
      {"data.pak", good + entry("BOOM.WAV", 18, 0xFFFFFF00u, 10)},
      {"format.pak", good + entry("BOOM.WAV", 0x7FFFFFF0u, 10, 10)},
      {"both.pak", good + entry("BOOM.WAV", 0xFFFFFFF0u, 0xFFFFFFF0u, 10)},
      {"short.pak", good + entry("BOOM.WAV", 18, 11, 10)},
  };
  for (const auto& [name, bytes] : packs) {
    WriteFile(name, bytes);
    zoSound::SetPack(name);
    pt::ClearRecords();
    EXPECT_EQ(zoSound::LoadPack("boom.wav", 1), -1) << name;
    EXPECT_EQ(LastReport(), "zoSound::LoadPack : WAVEファイルを読み込めません") << name;
    int n = zoSound::LoadPack("good.wav", 1);
    EXPECT_GE(n, 0) << name;
    // Releasing the object keeps the table from filling up as the packs go by.
    zoSound::ReleaseObject(n);
  }
}

TEST_F(Sound, ALoadedWavePlaysIntoTheOutput) {
  Start();
  // The output takes the wave's own format, so 2205 rendered frames are a tenth of a second and
  // 4410 bytes.
  ASSERT_EQ(zoSound::SelectFormat(1, 22, 16), 1);
  WriteFile("tone.wav", Wave(22050, 2205));
  int n = zoSound::LoadObject("tone.wav", 1);
  ASSERT_EQ(n, 0);
  // Whatever was captured before is dropped, so the count below covers only what is rendered from
  // here on.
  pt::ClearCapturedAudio();
  ASSERT_EQ(zoSound::SoundTable.buffers[n][0]->Play(0, 0, 0), DS_OK);
  pt::RenderAudio(2205);
  std::vector<BYTE> audio = pt::CapturedAudio();
  ASSERT_GE(audio.size(), 4410u);
  int nonZero = 0;
  for (size_t i = 0; i + 1 < audio.size(); i += 2)
    if (audio[i] != 0 || audio[i + 1] != 0) ++nonZero;
  // Every fiftieth sample of the wave is zero, 45 of the 2205, which leaves 2160 that are not. The
  // limit of 1000 asks only for clearly audible output, not an exact copy.
  EXPECT_GT(nonZero, 1000);
}

}  // namespace
