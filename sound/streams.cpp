// streams.cpp -- long waves played from a wave pack through a four-second ring buffer that
// zoSound::Streaming refills two seconds at a time.
#include <crt.h>
#include <cstring>

#include "sound/zo_sound.h"
#include "system/zo_system.h"

namespace zoSound {
namespace {

constexpr size_t MaxNameLength = 30;
// Waves shorter than this many seconds are held in memory instead.
constexpr DWORD ShortestStream = 5;

// `bytes` bytes from the file's position in a fresh block; null when they cannot be read.
BYTE* ReadChunk(FILE* file, DWORD bytes) {
  BYTE* chunk = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, bytes != 0 ? bytes : 1));
  if (chunk != nullptr && crt::fread(chunk, 1, bytes, file) != bytes) {
    GlobalFree(chunk);
    return nullptr;
  }
  return chunk;
}

// Writes `bytes` bytes into the ring buffer at `offset`, over its end and on at its start where
// the range crosses it: the chunk, or silence when it is null.
void WriteRing(IDirectSoundBuffer* buffer, DWORD offset, const BYTE* chunk, DWORD bytes) {
  void* first;
  void* second;
  DWORD firstSize, secondSize;
  if (FAILED(buffer->Lock(offset, bytes, &first, &firstSize, &second, &secondSize, 0))) return;
  if (chunk != nullptr) {
    std::memcpy(first, chunk, firstSize);
    if (second != nullptr) std::memcpy(second, chunk + firstSize, secondSize);
  } else {
    // Silence is the middle value: 128 for 8-bit samples, 0 for 16-bit ones.
    WAVEFORMATEX format;
    std::memset(&format, 0, sizeof format);
    buffer->GetFormat(&format, sizeof format, nullptr);
    const int silence = format.wBitsPerSample == 8 ? 0x80 : 0;
    std::memset(first, silence, firstSize);
    if (second != nullptr) std::memset(second, silence, secondSize);
  }
  buffer->Unlock(first, firstSize, second, secondSize);
}

// Whether the play cursor has entered the chunk written last, so that the half it left is due.
bool RefillDue(const StreamState& stream, DWORD cursor) {
  if (stream.wrapMark == -1) return cursor >= stream.refillMark || cursor < stream.lastPlayPosition;
  const DWORD wrap = static_cast<DWORD>(stream.wrapMark);
  if (stream.refillMark < wrap) return stream.refillMark <= cursor && cursor < wrap;
  return cursor >= stream.refillMark;
}

// Refills stream n after the cursor was seen at `cursor`. 1, or 0 after a report.
int Refill(int n, DWORD cursor) {
  const char* where = "zoSound::Streaming";
  StreamState& stream = SoundTable.stream[n];
  FILE* file = crt::fopen(stream.packPath, "rb");
  if (file == nullptr) return ReportError(where, "パックファイル名が指定されていません");
  if (crt::fseek(file, static_cast<long>(stream.readPosition), SEEK_SET) != 0) {
    crt::fclose(file);
    return ReportError(where, "ストリーミング再生できません");
  }
  // The last one to two halves go as two equal chunks rather than a full one and a short one.
  const DWORD left = stream.dataSize - stream.dataPosition;
  DWORD length = stream.halfSize;
  if (length > left)
    length = left;
  else if (left - length < length)
    length = left / 2;
  BYTE* chunk = ReadChunk(file, length);
  stream.readPosition = static_cast<DWORD>(crt::ftell(file));
  crt::fclose(file);
  if (chunk == nullptr) return ReportError(where, "ストリーミング再生できません");
  stream.dataPosition += length;
  if (stream.dataPosition >= stream.dataSize) {
    stream.readPosition = stream.loopStart;
    stream.dataPosition = stream.loopStart - stream.dataStart;
    // A countdown that runs already goes on, so that a short loop cannot keep a stream that
    // plays once from ever ending.
    if (!SoundTable.loop[n] && stream.endCountdown == 0) stream.endCountdown = 2;
  }
  WriteRing(SoundTable.buffers[n][0], stream.writePosition, stream.endCountdown == 1 ? nullptr : chunk, length);
  stream.wrapMark = stream.writePosition < stream.refillMark ? static_cast<int>(cursor) : -1;
  stream.refillMark = stream.writePosition;
  stream.writePosition += length;
  if (stream.writePosition >= stream.bufferSize) stream.writePosition -= stream.bufferSize;
  GlobalFree(chunk);
  return 1;
}

}  // namespace

int LoadStream(const char* name, int loopOffset) {
  const char* where = "zoSound::LoadStream";
  if (!Ready) return -1;
  int n = TakeSlot();
  if (n < 0) {
    ReportError(where, "オブジェクト数が多過ぎます");
    return -1;
  }
  // The stream is built aside and becomes the entry's only once it is complete, so that a load
  // that fails leaves no stream for zoSound::Streaming to visit.
  StreamState stream;
  std::memset(&stream, 0, sizeof stream);
  zoSystem::CopyText(stream.packPath, sizeof stream.packPath, PackPath);
  DWORD dataSize = 0, formatSize = 0;
  FILE* file = OpenPackEntry(where, stream.packPath, name, &dataSize, &formatSize);
  if (file == nullptr) return -1;
  WAVEFORMATEX* format = static_cast<WAVEFORMATEX*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, formatSize));
  if (format == nullptr || crt::fread(format, 1, formatSize, file) != formatSize) {
    crt::fclose(file);
    GlobalFree(format);
    ReportError(where, "WAVEファイルを読み込めません");
    return -1;
  }
  const DWORD perSecond = format->nAvgBytesPerSec;
  if (perSecond == 0 || dataSize / perSecond < ShortestStream) {
    crt::fclose(file);
    GlobalFree(format);
    return LoadPack(name, 1);
  }
  stream.halfSize = 2 * perSecond;
  stream.bufferSize = 4 * perSecond;
  stream.refillMark = 0;
  stream.writePosition = stream.halfSize;
  stream.dataStart = static_cast<DWORD>(crt::ftell(file));
  // A loop point outside the data loops to its start; one inside a sample frame, to the
  // frame's start, so that the channels and bytes of the samples stay in step.
  const DWORD align = format->nBlockAlign != 0 ? format->nBlockAlign : 1;
  DWORD offset = 0;
  if (loopOffset > 0 && static_cast<DWORD>(loopOffset) < dataSize)
    offset = static_cast<DWORD>(loopOffset) - static_cast<DWORD>(loopOffset) % align;
  stream.loopStart = stream.dataStart + offset;
  stream.dataSize = dataSize;
  BYTE* chunk = ReadChunk(file, stream.halfSize);
  stream.readPosition = static_cast<DWORD>(crt::ftell(file));
  crt::fclose(file);
  if (chunk == nullptr) {
    GlobalFree(format);
    ReportError(where, "WAVEファイルを読み込めません");
    return -1;
  }
  stream.dataPosition = stream.halfSize;
  stream.wrapMark = -1;
  stream.lastPlayPosition = 0;
  stream.endCountdown = 0;
  SoundTable.mixCount[n] = 1;
  SoundTable.echoCounter[n] = -1;
  if (!Reloading) SoundTable.nextBuffer[n] = 0;
  DSBUFFERDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN |
                 DSBCAPS_CTRLFREQUENCY | DSBCAPS_STATIC;
  desc.dwBufferBytes = stream.bufferSize;
  desc.lpwfxFormat = format;
  IDirectSoundBuffer*& buffer = SoundTable.buffers[n][0];
  if (FAILED(DirectSound->CreateSoundBuffer(&desc, &buffer, nullptr))) {
    buffer = nullptr;
    GlobalFree(format);
    GlobalFree(chunk);
    ReportError(where, "サウンドバッファが生成できません");
    return -1;
  }
  WriteRing(buffer, 0, chunk, stream.halfSize);
  if (!Reloading) {
    buffer->GetFrequency(&SoundTable.frequency[n][0]);
    SoundTable.baseFrequency[n] = SoundTable.frequency[n][0];
    SoundTable.volume[n][0] = 0;
    SoundTable.pan[n][0] = 0;
  } else {
    buffer->SetVolume(SoundTable.volume[n][0]);
    buffer->SetFrequency(SoundTable.frequency[n][0]);
    buffer->SetPan(SoundTable.pan[n][0]);
  }
  GlobalFree(format);
  GlobalFree(chunk);
  SoundTable.inUse[n] = 1;
  SoundTable.fromPack[n] = 1;
  if (!Reloading) {
    if (std::strlen(name) > MaxNameLength) {
      DropEntry(n);
      ReportError(where, "ファイル名が長すぎます");
      return -1;
    }
    zoSystem::CopyText(SoundTable.name[n], sizeof SoundTable.name[n], name);
  }
  SoundTable.stream[n] = stream;
  return n;
}

int ResetStream(int number) {
  const char* where = "zoSound::ResetStream";
  if (!Ready) return 0;
  StreamState& stream = SoundTable.stream[number];
  FILE* file = crt::fopen(stream.packPath, "rb");
  if (file == nullptr) return ReportError(where, "パックファイル名が指定されていません");
  if (crt::fseek(file, static_cast<long>(stream.dataStart), SEEK_SET) != 0) {
    crt::fclose(file);
    return ReportError(where, "ストリーミング再生できません");
  }
  BYTE* chunk = ReadChunk(file, stream.halfSize);
  const long behind = crt::ftell(file);
  crt::fclose(file);
  if (chunk == nullptr) return ReportError(where, "ストリーミング再生できません");
  stream.refillMark = 0;
  stream.writePosition = stream.halfSize;
  stream.readPosition = static_cast<DWORD>(behind);
  stream.dataPosition = stream.halfSize;
  stream.wrapMark = -1;
  stream.lastPlayPosition = 0;
  stream.endCountdown = 0;
  WriteRing(SoundTable.buffers[number][0], 0, chunk, stream.halfSize);
  GlobalFree(chunk);
  return 1;
}

int Streaming() {
  if (!Ready) return 0;
  for (int n = 0; n < ObjectCount; ++n) {
    StreamState& stream = SoundTable.stream[n];
    IDirectSoundBuffer* buffer = SoundTable.buffers[n][0];
    // After zoSound::Release a stream keeps its record but has no buffer until the reload.
    if (stream.dataSize == 0 || buffer == nullptr) continue;
    DWORD status = 0;
    buffer->GetStatus(&status);
    if (!(status & DSBSTATUS_PLAYING)) continue;
    DWORD cursor = 0;
    buffer->GetCurrentPosition(&cursor, nullptr);
    if (!RefillDue(stream, cursor)) continue;
    stream.lastPlayPosition = cursor;
    if (stream.endCountdown > 0 && --stream.endCountdown == 0) {
      Stop(n, -1);
      continue;
    }
    if (!Refill(n, cursor)) return 0;
  }
  return 1;
}

}  // namespace zoSound
