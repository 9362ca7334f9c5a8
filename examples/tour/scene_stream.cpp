// scene_stream.cpp -- a stream: a ten-second wave played from a wave pack through the four-second
// ring buffer that zoSound::Streaming refills, with the wave, the ring and their cursors drawn.
#include <windows.h>

#include <crt.h>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "draw/zo_draw.h"
#include "examples/tour/tour.h"
#include "sound/zo_sound.h"
#include "system/zo_system.h"
#include "text/zo_text.h"

namespace {

constexpr int Rate = 22050;
constexpr int Seconds = 10;
constexpr int Frames = Rate * Seconds;
constexpr int LoopSeconds = 2;
// Pack entries are named in upper case, as zoSound::MakePack names them.
constexpr char WaveName[] = "TOUR_STREAM.WAV";
constexpr char PackName[] = "tour_stream.pak";

// Where things are drawn: the wave across the top, the ring below it.
constexpr int Left = 40;
constexpr int Width = 560;
constexpr int WaveTop = 72;
constexpr int WaveHeight = 80;
constexpr int RingTop = 222;
constexpr int RingHeight = 90;

int Stream = -1;
// The wave's loudest and quietest sample under each column of the timeline.
short WaveHigh[Width];
short WaveLow[Width];
int Refills = 0;
int Laps = 0;
DWORD LastWrite = 0;
DWORD LastData = 0;

// A little tune in a pentatonic scale, a quarter second a note, each dying away.
short TuneSample(int i) {
  static const float Scale[] = {261.63f, 293.66f, 329.63f, 392.00f, 440.00f, 523.25f, 587.33f, 659.25f};
  static const int Melody[] = {0, 2, 4, 5, 4, 2, 3, 1, 0, 4, 7, 6, 5, 3, 4, 2};
  const int note = i / (Rate / 4);
  const int within = i % (Rate / 4);
  const float hz = Scale[Melody[note % 16]] * (note / 16 % 2 == 0 ? 1.0f : 0.5f);
  const float t = static_cast<float>(within) / Rate;
  const float envelope = std::exp(-6.0f * t) * (within < 64 ? within / 64.0f : 1.0f);
  const float bass = 0.25f * std::sin(static_cast<float>(TwoPi) * 65.41f * (note / 4 % 2 + 1) * i / Rate);
  const float value = 0.45f * envelope * std::sin(static_cast<float>(TwoPi) * hz * i / Rate) +
                      bass * (0.6f + 0.4f * std::exp(-3.0f * t));
  return static_cast<short>(std::lround(value * 32767.0f));
}

short Tune[Frames];

// The tune as a WAV file beside the program, and the file as the one entry of a fresh pack.
int MakePack() {
  for (int column = 0; column < Width; ++column) {
    WaveHigh[column] = 0;
    WaveLow[column] = 0;
  }
  for (int i = 0; i < Frames; ++i) {
    Tune[i] = TuneSample(i);
    const int column = static_cast<int>(static_cast<long long>(i) * Width / Frames);
    if (Tune[i] > WaveHigh[column]) WaveHigh[column] = Tune[i];
    if (Tune[i] < WaveLow[column]) WaveLow[column] = Tune[i];
  }
  if (!WriteWaveFile(WaveName, Tune, Frames, Rate)) return 0;
  char path[MAX_PATH];
  zoSystem::CopyText(path, sizeof path, zoSystem::GetModulePath(0));
  zoSystem::AppendText(path, sizeof path, PackName);
  crt::remove(path);
  zoSound::AddToPack(PackName, WaveName);
  return 1;
}

DWORD Pixel(COLORREF colour) {
  return MatchColor(zoDraw::BackSurface, colour);
}

// A vertical marker across a band, and its label, drawn later inside the text bracket (a
// DirectDraw fill cannot run while the text holds the back buffer's device context).
struct Mark {
  int x;
  int top;
  COLORREF colour;
  const char* label;
  int row;  // label rows above the band
};
Mark Marks[6];
int MarkCount = 0;

void AddMark(int x, int top, int height, COLORREF colour, const char* label, int row) {
  zoDraw::FillRect(x, top - 4, x + 2, top + height + 4, Pixel(colour));
  if (MarkCount < 6) Marks[MarkCount++] = {x, top, colour, label, row};
}

void PrintMarks() {
  for (int i = 0; i < MarkCount; ++i) {
    const Mark& mark = Marks[i];
    zoText::SetColor(mark.colour, RGB(0, 0, 0), 1);
    zoText::Print(mark.x + 90 > Left + Width ? mark.x - 80 : mark.x + 4, mark.top - 18 - 13 * mark.row, mark.label);
  }
}

int ColumnOf(DWORD offset, DWORD size) {
  return Left + static_cast<int>(static_cast<unsigned long long>(offset) * Width / size);
}

// The wave in the pack: its shape, the loop point, how far the stream has read and where it plays.
void DrawWave(const zoSound::StreamState& stream, DWORD playing) {
  const DWORD loopOffset = stream.loopStart - stream.dataStart;
  zoDraw::FillRect(Left, WaveTop, Left + Width, WaveTop + WaveHeight, Pixel(RGB(16, 24, 40)));
  const int middle = WaveTop + WaveHeight / 2;
  const DWORD played = Pixel(RGB(70, 110, 170));
  const DWORD ahead = Pixel(RGB(120, 200, 255));
  const int playColumn = ColumnOf(playing, stream.dataSize);
  for (int column = 0; column < Width; ++column) {
    const int high = middle - WaveHigh[column] * (WaveHeight / 2 - 2) / 32768;
    const int low = middle - WaveLow[column] * (WaveHeight / 2 - 2) / 32768;
    zoDraw::FillRect(Left + column, high, Left + column + 1, low + 1, Left + column < playColumn ? played : ahead);
  }
  AddMark(ColumnOf(loopOffset, stream.dataSize), WaveTop, WaveHeight, RGB(255, 160, 60), "loop point", 0);
  AddMark(ColumnOf(stream.dataPosition, stream.dataSize), WaveTop, WaveHeight, RGB(90, 230, 120), "read up to", 1);
  AddMark(playColumn, WaveTop, WaveHeight, RGB(255, 255, 255), "playing", 2);
}

// The ring buffer as it is now: its samples, the part still to play, and the three marks.
void DrawRing(const zoSound::StreamState& stream, DWORD cursor) {
  IDirectSoundBuffer* buffer = zoSound::SoundTable.buffers[Stream][0];
  zoDraw::FillRect(Left, RingTop, Left + Width, RingTop + RingHeight, Pixel(RGB(24, 24, 24)));
  const DWORD queued = (stream.writePosition + stream.bufferSize - cursor) % stream.bufferSize;
  const int middle = RingTop + RingHeight / 2;
  void* first = nullptr;
  void* second = nullptr;
  DWORD firstSize = 0, secondSize = 0;
  if (SUCCEEDED(buffer->Lock(0, stream.bufferSize, &first, &firstSize, &second, &secondSize, 0))) {
    const short* samples = static_cast<const short*>(first);
    const DWORD count = firstSize / 2;
    const DWORD toPlay = Pixel(RGB(240, 220, 120));
    const DWORD done = Pixel(RGB(110, 100, 70));
    for (int column = 0; column < Width; ++column) {
      const DWORD from = static_cast<DWORD>(static_cast<unsigned long long>(column) * count / Width);
      const DWORD to = static_cast<DWORD>(static_cast<unsigned long long>(column + 1) * count / Width);
      short high = 0, low = 0;
      for (DWORD i = from; i < to; ++i) {
        if (samples[i] > high) high = samples[i];
        if (samples[i] < low) low = samples[i];
      }
      const bool pending = (from * 2 + stream.bufferSize - cursor) % stream.bufferSize < queued;
      zoDraw::FillRect(Left + column, middle - high * (RingHeight / 2 - 2) / 32768, Left + column + 1,
                       middle - low * (RingHeight / 2 - 2) / 32768 + 1, pending ? toPlay : done);
    }
    // Nothing was written: the lock only read the ring.
    buffer->Unlock(first, 0, second, 0);
  }
  zoDraw::FillRect(Left + Width / 2, RingTop, Left + Width / 2 + 1, RingTop + RingHeight, Pixel(RGB(90, 90, 90)));
  AddMark(ColumnOf(stream.refillMark, stream.bufferSize), RingTop, RingHeight, RGB(255, 230, 0), "refill due", 0);
  AddMark(ColumnOf(stream.writePosition, stream.bufferSize), RingTop, RingHeight, RGB(90, 230, 120), "next chunk",
          1);
  AddMark(ColumnOf(cursor, stream.bufferSize), RingTop, RingHeight, RGB(255, 255, 255), "play cursor", 2);
}

}  // namespace

int OpenStream() {
  if (!zoSound::Ready || !MakePack()) return 0;
  zoSound::SetPack(PackName);
  Stream = zoSound::LoadStream(WaveName, LoopSeconds * Rate * 2);
  if (Stream < 0) return 0;
  Refills = 0;
  Laps = 0;
  LastWrite = zoSound::SoundTable.stream[Stream].writePosition;
  LastData = zoSound::SoundTable.stream[Stream].dataPosition;
  zoSound::PlayLoop(Stream, 0);
  return 1;
}

void DrawStream() {
  PaceSoundScene();
  zoSound::Streaming();
  const zoSound::StreamState& stream = zoSound::SoundTable.stream[Stream];
  if (stream.writePosition != LastWrite) ++Refills;
  if (stream.dataPosition < LastData) ++Laps;
  LastWrite = stream.writePosition;
  LastData = stream.dataPosition;
  const DWORD cursor = zoSound::GetPosition(Stream);
  // What plays now lies behind what was read by the part of the ring still to play; across the
  // loop point that is the end of the lap before.
  const DWORD loopOffset = stream.loopStart - stream.dataStart;
  const DWORD queued = (stream.writePosition + stream.bufferSize - cursor) % stream.bufferSize;
  long long playing = static_cast<long long>(stream.dataPosition) - queued;
  if (Laps > 0 && playing < static_cast<long long>(loopOffset)) playing += stream.dataSize - loopOffset;
  if (playing < 0) playing = 0;

  zoDraw::Clear();
  MarkCount = 0;
  DrawWave(stream, static_cast<DWORD>(playing));
  DrawRing(stream, cursor);

  zoText::SetFont(1, 16, 0, FW_BOLD, 0, 0);
  zoText::SetColor(RGB(255, 255, 255), RGB(0, 0, 0), 1);
  zoText::Print(Left, 4, "A stream: 10 s of sound from a pack, through a ring of 4 s");
  zoText::EndFont();
  zoText::SetFont(1, 12, 0, 0, 0, 0);
  PrintMarks();
  zoText::SetColor(RGB(180, 180, 180), RGB(0, 0, 0), 1);
  zoText::Print(Left, WaveTop + WaveHeight + 8, "the wave in the pack (zoSound::LoadStream with a loop offset of 2 s)");
  zoText::Print(Left, RingTop + RingHeight + 8, "the ring buffer, two halves of 2 s (bright: still to play)");
  zoText::EndFont();
  zoText::SetFont(1, 14, 0, 0, 0, 0);
  zoText::SetColor(RGB(220, 220, 220), RGB(0, 0, 0), 1);
  char line[160];
  std::snprintf(line, sizeof line, "playing %5.2f s of %d.00 s    lap %d    refills %d",
                static_cast<double>(playing) / (Rate * 2), Seconds, Laps + 1, Refills);
  zoText::Print(Left, 344, line);
  std::snprintf(line, sizeof line, "play cursor %lu    refill mark %lu    write position %lu    wrap mark %ld",
                static_cast<unsigned long>(cursor), static_cast<unsigned long>(stream.refillMark),
                static_cast<unsigned long>(stream.writePosition), static_cast<long>(stream.wrapMark));
  zoText::Print(Left, 362, line);
  zoText::SetColor(RGB(150, 170, 200), RGB(0, 0, 0), 1);
  zoText::Print(Left, 390, "zoSound::Streaming, called once a frame, waits for the play cursor to enter the");
  zoText::Print(Left, 408, "chunk written last, then reads the next 2 s from the pack into the half the cursor");
  zoText::Print(Left, 426, "has left. At the end of the data it reads on from the loop point without a gap.");
  zoText::EndFont();
}

void CloseStream() {
  if (Stream >= 0) zoSound::ReleaseObject(Stream);
  Stream = -1;
}
