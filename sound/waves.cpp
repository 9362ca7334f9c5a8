// waves.cpp -- wave objects from WAV files, wave resources and wave packs; building packs;
// the RIFF WAVE reader.
#include <crt.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "sound/zo_sound.h"
#include "system/zo_system.h"

namespace zoSound {
namespace {

// One less than the 31 bytes of a name row in the sound table, which leaves room for the
// terminator.
constexpr size_t MaxNameLength = 30;
// The wave resource layout: the format record at byte 20, the data size at 40, samples at 44.
constexpr size_t ResourceFormatOffset = 20;
// These offsets fit a plain header with a 16-byte format record: 20 + 16 = 36 holds the "data"
// tag, 40 its size, 44 the samples. The resource is read at these fixed places; its chunks are not
// walked.
constexpr size_t ResourceSizeOffset = 40;
constexpr size_t ResourceDataOffset = 44;
constexpr size_t PackRequestSize = 128;
// Larger than the longest request (127 characters), so an entry name that has to be cut at 163
// characters could not have matched anyway.
constexpr size_t PackEntryNameSize = 164;

// The wave a loader puts into the buffers.
struct WaveSource {
  // Both pointers are borrowed. They may point into global blocks that the loader frees, or into a
  // resource that is not freed, so FillBuffers copies what it needs.
  const WAVEFORMATEX* format;
  const BYTE* data;
  DWORD dataSize;
};

// Makes the mix-count buffers of entry n from the wave. 1, or 0 after a report.
int FillBuffers(int n, int mix, const WaveSource& wave, const char* where) {
  // The size of the mix is the number of buffers; its sign only decides about the echo.
  SoundTable.mixCount[n] = std::abs(mix);
  // A counter of 0 marks an object that can echo, -1 one that cannot. A mix of 4 gives four
  // buffers and 0; a mix of -4 gives four buffers and -1, as does a single buffer.
  SoundTable.echoCounter[n] = mix > 1 ? 0 : -1;
  if (!Reloading) SoundTable.nextBuffer[n] = 0;
  DSBUFFERDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
  desc.dwBufferBytes = wave.dataSize;
  desc.lpwfxFormat = const_cast<WAVEFORMATEX*>(wave.format);
  // Every buffer gets its own copy of the samples. When one cannot be created, those made before
  // it stay in the table, and the caller has to clear them with DropEntry.
  for (int b = 0; b < SoundTable.mixCount[n]; ++b) {
    IDirectSoundBuffer*& buffer = SoundTable.buffers[n][b];
    if (FAILED(DirectSound->CreateSoundBuffer(&desc, &buffer, nullptr))) {
      // DropEntry releases whatever is not null, so a failed place must not keep a stale pointer.
      buffer = nullptr;
      return ReportError(where, "サウンドバッファが生成できません");
    }
    void* first;
    void* second;
    DWORD firstSize, secondSize;
    if (SUCCEEDED(buffer->Lock(0, wave.dataSize, &first, &firstSize, &second, &secondSize, 0))) {
      std::memcpy(first, wave.data, firstSize);
      if (second != nullptr) std::memcpy(second, wave.data + firstSize, secondSize);
      buffer->Unlock(first, firstSize, second, secondSize);
    }
    // A first load takes the wave's own frequency as the base and starts at neutral levels. A
    // reload goes the other way: the table still holds the levels in use, and they are put back on
    // the new buffers.
    if (!Reloading) {
      buffer->GetFrequency(&SoundTable.frequency[n][b]);
      SoundTable.baseFrequency[n] = SoundTable.frequency[n][b];
      SoundTable.volume[n][b] = 0;
      SoundTable.pan[n][b] = 0;
    } else {
      buffer->SetVolume(SoundTable.volume[n][b]);
      buffer->SetFrequency(SoundTable.frequency[n][b]);
      buffer->SetPan(SoundTable.pan[n][b]);
    }
  }
  return 1;
}

// Finds a wave resource: type "WAVE" first, then RT_RCDATA.
const BYTE* FindWaveResource(const char* name, DWORD* size) {
  HRSRC found = FindResourceA(AppInstance, name, "WAVE");
  if (found == nullptr) found = FindResourceA(AppInstance, name, RT_RCDATA);
  if (found == nullptr) return nullptr;
  HGLOBAL loaded = LoadResource(AppInstance, found);
  *size = SizeofResource(AppInstance, found);
  // The pointer leads into the loaded module itself, so callers must not free it.
  return static_cast<const BYTE*>(LockResource(loaded));
}

// Reads the entry's upper-cased name match from an open pack; true when found, with the file
// positioned at the entry's format record.
bool FindPackEntry(FILE* file, const char* wanted, DWORD* dataSize, DWORD* formatSize) {
  // A record is the data size (4 bytes), the zero-terminated name, the format size (4 bytes), the
  // format record and the samples, with no index in front. The search therefore hops from record
  // to record, and of two entries with the same name the first is found.
  for (;;) {
    // The regular end of the search: no further record begins here.
    if (crt::fread(dataSize, 4, 1, file) != 1) return false;
    char name[PackEntryNameSize];
    size_t length = 0;
    int c;
    bool cut = false;
    while ((c = crt::fgetc(file)) != EOF && c != '\0') {
      if (length + 1 < sizeof name)
        name[length++] = static_cast<char>(c);
      else
        cut = true;
    }
    if (c == EOF) return false;
    name[length] = '\0';
    if (crt::fread(formatSize, 4, 1, file) != 1) return false;
    // The comparison is case-sensitive. It relies on the request being upper-cased by
    // OpenPackEntry and the stored name by MakePack; AddToPack stores a name in the case it is
    // given.
    if (!cut && std::strcmp(name, wanted) == 0) return true;
    // Skips this record's format and samples, for example 18 + 1000 = 1018 bytes, to reach the
    // next record's data size.
    if (crt::fseek(file, static_cast<long>(*formatSize) + static_cast<long>(*dataSize), SEEK_CUR) != 0)
      return false;
  }
}

// The bytes from the file's position to its end (0 when that cannot be told); the position stays.
uint64_t RemainingBytes(FILE* file) {
  long here = crt::ftell(file);
  // A result of 0 makes OpenPackEntry refuse the entry, since its format record alone needs at
  // least 18 bytes.
  if (here < 0 || crt::fseek(file, 0, SEEK_END) != 0) return 0;
  long end = crt::ftell(file);
  if (crt::fseek(file, here, SEEK_SET) != 0 || end < here) return 0;
  return static_cast<uint64_t>(end - here);
}

// The checks every loader makes first: the layer ready, the mix count, a slot. The slot, or -1
// (after a report where one is due). A mix of 0 would make an object without buffers: it is
// taken as one buffer.
int StartLoad(const char* where, int* mix) {
  if (!Ready) return -1;
  // MaxMix is the width of the per-buffer arrays, so a larger count would run past an object's
  // row.
  if (std::abs(*mix) > MaxMix) {
    ReportError(where, "ミックス数が多過ぎます");
    return -1;
  }
  if (*mix == 0) *mix = 1;
  // The slot is only chosen here, not reserved. It counts as taken once FinishLoad sets inUse, so
  // no other load may start in between.
  int n = TakeSlot();
  if (n < 0) ReportError(where, "オブジェクト数が多過ぎます");
  return n;
}

// Marks the filled entry in use and, outside a reload, stores its name. A name that does not
// fit the entry leaves no half-made object behind.
int FinishLoad(int n, const char* name, int fromPack, const char* where, const char* tooLong) {
  SoundTable.inUse[n] = 1;
  SoundTable.fromPack[n] = fromPack;
  // Streaming takes any entry with a non-zero data size for a stream, so a wave held in memory
  // must clear what an earlier stream left in this slot.
  SoundTable.stream[n].dataSize = 0;
  if (Reloading) return n;
  if (std::strlen(name) > MaxNameLength) {
    // Undoes the inUse mark set above and releases the buffers that were already filled.
    DropEntry(n);
    ReportError(where, tooLong);
    return -1;
  }
  zoSystem::CopyText(SoundTable.name[n], sizeof SoundTable.name[n], name);
  return n;
}

}  // namespace

int TakeSlot() {
  // A reload fills the slot already in CurrentSlot, whatever its inUse flag says, so that objects
  // keep their numbers.
  if (Reloading) return CurrentSlot;
  // Stays -1 when the table is full. As nothing is marked in use here, a second call before the
  // load finishes gives the same slot; LoadStream relies on that when it passes a short wave on to
  // LoadPack.
  CurrentSlot = -1;
  for (int n = 0; n < ObjectCount; ++n) {
    if (!SoundTable.inUse[n]) {
      CurrentSlot = n;
      break;
    }
  }
  return CurrentSlot;
}

// Walks all MaxMix places rather than mixCount, because a load can fail before the count is set
// for the new object. During a reload a failed load also ends here, and the object then loses its
// name and its slot.
void DropEntry(int number) {
  for (int b = 0; b < MaxMix; ++b) {
    IDirectSoundBuffer*& buffer = SoundTable.buffers[number][b];
    if (buffer != nullptr) {
      buffer->Stop();
      buffer->Release();
      buffer = nullptr;
    }
  }
  SoundTable.inUse[number] = 0;
  SoundTable.mixCount[number] = 1;
  SoundTable.name[number][0] = '\0';
  SoundTable.stream[number].dataSize = 0;
}

FILE* OpenPackEntry(const char* where, const char* packPath, const char* name, DWORD* dataSize,
                    DWORD* formatSize) {
  FILE* file = crt::fopen(packPath, "rb");
  if (file == nullptr) {
    ReportError(where, "パックファイル名が指定されていません");
    return nullptr;
  }
  // Requests longer than the 127 characters a pack entry name may have are refused.
  char wanted[PackRequestSize];
  // Failures are gathered in one message so that the file is closed in a single place before the
  // report.
  const char* failure = nullptr;
  if (std::strlen(name) >= sizeof wanted) {
    failure = "WAVEファイルを読み込めません";
  } else {
    zoSystem::CopyText(wanted, sizeof wanted, name);
    CharUpperBuffA(wanted, static_cast<DWORD>(std::strlen(wanted)));
    // The order matters, as the sizes are only valid once the entry is found. 18 bytes is a full
    // WAVEFORMATEX, the least DirectSound may be handed. The sum is taken in 64 bits because in 32
    // bits 18 + 4294967295 would wrap to 17 and pass.
    if (!FindPackEntry(file, wanted, dataSize, formatSize))
      failure = "WAVEファイルを読み込めません";
    else if (*formatSize < 18)
      failure = "サウンドバッファが生成できません";
    // An entry that claims more than the rest of the pack holds is refused before allocating.
    else if (static_cast<uint64_t>(*formatSize) + *dataSize > RemainingBytes(file))
      failure = "WAVEファイルを読み込めません";
  }
  if (failure != nullptr) {
    crt::fclose(file);
    ReportError(where, failure);
    return nullptr;
  }
  // The caller owns the open file, which stands at the format record with the samples directly
  // behind it.
  return file;
}

int LoadObject(const char* name, int mix) {
  const char* where = "zoSound::LoadObject";
  int n = StartLoad(where, &mix);
  if (n < 0) return -1;
  char path[256];
  zoSystem::BuildPath(path, sizeof path, 0, name);
  WAVEFORMATEX* format = nullptr;
  DWORD formatSize = 0, dataSize = 0;
  BYTE* data = nullptr;
  WaveSource wave;
  // A wave file takes precedence; any failure to read it, not just a missing file, leads to the
  // resource of the same name. Format and data are then null.
  if (ReadWaveFile(path, &format, &formatSize, &data, &dataSize) == 0) {
    wave = {format, data, dataSize};
  } else {
    DWORD size = 0;
    const BYTE* resource = FindWaveResource(name, &size);
    if (resource == nullptr || size < ResourceDataOffset) {
      ReportError(where, "WAVEリソースが見つかりません");
      return -1;
    }
    DWORD declared;
    // The smaller of the declared size and the bytes present is used: a resource of 1044 bytes
    // that declares 5000 gives 1000, one that declares 600 gives 600.
    std::memcpy(&declared, resource + ResourceSizeOffset, 4);
    // Samples beyond the resource's own bytes are not read.
    DWORD available = size - static_cast<DWORD>(ResourceDataOffset);
    wave = {reinterpret_cast<const WAVEFORMATEX*>(resource + ResourceFormatOffset),
            resource + ResourceDataOffset, declared < available ? declared : available};
  }
  int filled = FillBuffers(n, mix, wave, where);
  // The buffers hold their own copies by now. After a resource load both pointers are null, which
  // GlobalFree accepts.
  GlobalFree(format);
  GlobalFree(data);
  if (!filled) {
    DropEntry(n);
    return -1;
  }
  return FinishLoad(n, name, 0, where, "ファイル名またはリソース名が長すぎます");
}

int LoadPack(const char* name, int mix) {
  const char* where = "zoSound::LoadPack";
  int n = StartLoad(where, &mix);
  if (n < 0) return -1;
  DWORD dataSize = 0, formatSize = 0;
  FILE* file = OpenPackEntry(where, PackPath, name, &dataSize, &formatSize);
  if (file == nullptr) return -1;
  WAVEFORMATEX* format = static_cast<WAVEFORMATEX*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, formatSize));
  BYTE* data = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, dataSize != 0 ? dataSize : 1));
  // The null checks must come before the reads. Format and samples lie next to each other in the
  // pack, so no seek is needed between them.
  bool complete = format != nullptr && data != nullptr &&
                  crt::fread(format, 1, formatSize, file) == formatSize &&
                  crt::fread(data, 1, dataSize, file) == dataSize;
  crt::fclose(file);
  int filled = complete && FillBuffers(n, mix, WaveSource{format, data, dataSize}, where);
  // FillBuffers reports its own failures, so only an incomplete read is reported here and each
  // failure gives one message.
  if (!complete) ReportError(where, "WAVEファイルを読み込めません");
  GlobalFree(format);
  GlobalFree(data);
  if (!filled) {
    DropEntry(n);
    return -1;
  }
  return FinishLoad(n, name, 1, where, "ファイル名が長すぎます");
}

void SetPack(const char* name) {
  // Only the path is kept; the pack is opened anew by each load. A stream copies the path into its
  // own record, so choosing another pack does not disturb it.
  zoSystem::BuildPath(PackPath, sizeof PackPath, 0, name);
}

void ReleaseObject(int number) {
  if (!Ready || number < 0 || number >= ObjectCount || !SoundTable.inUse[number]) return;
  SoundTable.inUse[number] = 0;
  SoundTable.baseFrequency[number] = 0;
  SoundTable.name[number][0] = '\0';
  SoundTable.fromPack[number] = 0;
  SoundTable.stream[number].dataSize = 0;
  for (int b = 0; b < SoundTable.mixCount[number]; ++b) {
    SoundTable.volume[number][b] = 0;
    SoundTable.frequency[number][b] = 0;
    SoundTable.pan[number][b] = 0;
    IDirectSoundBuffer*& buffer = SoundTable.buffers[number][b];
    if (buffer == nullptr) continue;
    buffer->Stop();
    buffer->Release();
    buffer = nullptr;
  }
  // Reset only now, because the loop above needs the old count to reach every buffer.
  SoundTable.mixCount[number] = 1;
}

int MakePack(const char* packName, const char* folder, int fresh) {
  char path[256];
  if (fresh) {
    // AddToPack appends, so without this removal a rebuilt pack would keep its old entries in
    // front, and those would be found first.
    if (zoSystem::BuildPath(path, sizeof path, 0, packName)) crt::remove(path);
  }
  char pattern[256];
  if (!zoSystem::BuildPath(pattern, sizeof pattern, 0, folder)) return 1;
  zoSystem::AppendText(pattern, sizeof pattern, folder[0] != '\0' ? "\\*.WAV" : "*.WAV");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return 1;
  do {
    char entry[256] = "";
    if (folder[0] != '\0') {
      zoSystem::CopyText(entry, sizeof entry, folder);
      zoSystem::AppendText(entry, sizeof entry, "\\");
    }
    zoSystem::AppendText(entry, sizeof entry, found.cFileName);
    // Lookups are made in upper case, so the names must be stored that way; Windows still finds
    // the file, as its file names ignore case by default.
    CharUpperBuffA(entry, static_cast<DWORD>(std::strlen(entry)));
    AddToPack(packName, entry);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return 1;
}

void AddToPack(const char* packName, const char* wavePath) {
  char path[256];
  zoSystem::BuildPath(path, sizeof path, 0, wavePath);
  WAVEFORMATEX* format = nullptr;
  DWORD formatSize = 0, dataSize = 0;
  BYTE* data = nullptr;
  // When the wave cannot be read, both sizes stay 0 and the record consists of sizes and name
  // alone. OpenPackEntry later refuses such an entry because its format size is below 18.
  ReadWaveFile(path, &format, &formatSize, &data, &dataSize);
  // The path buffer is used a second time here, so the wave must have been read before. Mode "ab"
  // creates a missing pack and otherwise writes at its end.
  FILE* file = zoSystem::BuildPath(path, sizeof path, 0, packName) ? crt::fopen(path, "ab") : nullptr;
  if (file != nullptr) {
    // Only the part behind the last backslash is stored: "SE\HIT.WAV" becomes "HIT.WAV". Equal
    // file names from two folders therefore collide.
    const char* name = std::strrchr(wavePath, '\\');
    name = name != nullptr ? name + 1 : wavePath;
    crt::fwrite(&dataSize, 4, 1, file);
    // The terminator is written too, since FindPackEntry reads the name up to it.
    crt::fwrite(name, 1, std::strlen(name) + 1, file);
    crt::fwrite(&formatSize, 4, 1, file);
    if (formatSize != 0) crt::fwrite(format, 1, formatSize, file);
    if (dataSize != 0) crt::fwrite(data, 1, dataSize, file);
    crt::fclose(file);
  }
  GlobalFree(format);
  GlobalFree(data);
}

}  // namespace zoSound

// Finds the format chunk, then the data chunk, and copies both into global blocks that the caller
// frees with GlobalFree. The format block has at least 18 bytes even for plain PCM, so it can be
// used as a WAVEFORMATEX.
int ReadWaveFile(const char* path, WAVEFORMATEX** format, DWORD* formatSize, BYTE** data, DWORD* dataSize) {
  *format = nullptr;
  *formatSize = 0;
  *data = nullptr;
  *dataSize = 0;
  // The buffer requested here is what the copy loop below reads from directly.
  HMMIO file = mmioOpenA(const_cast<LPSTR>(path), nullptr, MMIO_READ | MMIO_ALLOCBUF);
  if (file == nullptr) return 1;
  MMCKINFO riff, chunk;
  // Every failure after the open leaves through here, so callers find null blocks and zero sizes
  // and can free them without a check.
  auto fail = [&]() {
    GlobalFree(*format);
    GlobalFree(*data);
    *format = nullptr;
    *data = nullptr;
    *formatSize = 0;
    *dataSize = 0;
    mmioClose(file, 0);
    return 1;
  };
  if (mmioDescend(file, &riff, nullptr, 0) != MMSYSERR_NOERROR || riff.ckid != FOURCC_RIFF ||
      riff.fccType != mmioFOURCC('W', 'A', 'V', 'E'))
    return fail();
  chunk.ckid = mmioFOURCC('f', 'm', 't', ' ');
  if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR || chunk.cksize < 16)
    return fail();
  PCMWAVEFORMAT pcm;
  if (mmioRead(file, reinterpret_cast<HPSTR>(&pcm), 16) != 16) return fail();
  // Plain PCM has no extra bytes; other formats store their count behind the 16 common ones. PCM
  // thus gives a record of 18 bytes, a format with 32 extra bytes one of 50.
  WORD extra = 0;
  if (pcm.wf.wFormatTag != WAVE_FORMAT_PCM &&
      mmioRead(file, reinterpret_cast<HPSTR>(&extra), sizeof extra) != sizeof extra)
    return fail();
  *formatSize = 18 + extra;
  *format = static_cast<WAVEFORMATEX*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, *formatSize));
  if (*format == nullptr) return fail();
  std::memcpy(*format, &pcm, 16);
  (*format)->cbSize = extra;
  if (extra != 0 && mmioRead(file, reinterpret_cast<HPSTR>(*format) + 18, extra) != extra) return fail();
  if (mmioAscend(file, &chunk, 0) != MMSYSERR_NOERROR) return fail();
  // Back to just behind the "WAVE" form type, byte 12 when the RIFF chunk starts the file, so that
  // the data chunk is found even if it precedes the format chunk.
  if (mmioSeek(file, riff.dwDataOffset + 4, SEEK_SET) == -1) return fail();
  chunk.ckid = mmioFOURCC('d', 'a', 't', 'a');
  if (mmioDescend(file, &chunk, &riff, MMIO_FINDCHUNK) != MMSYSERR_NOERROR) return fail();
  // A chunk that claims more than the file holds is refused before anything is allocated for it.
  LONG end = mmioSeek(file, 0, SEEK_END);
  // With the samples starting at byte 44 of a 1000-byte file, at most 956 bytes are accepted. The
  // seek then returns from the end of the file to the samples.
  if (end == -1 || chunk.cksize > static_cast<DWORD>(end) - chunk.dwDataOffset ||
      mmioSeek(file, static_cast<LONG>(chunk.dwDataOffset), SEEK_SET) == -1)
    return fail();
  *dataSize = chunk.cksize;
  *data = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, *dataSize != 0 ? *dataSize : 1));
  if (*data == nullptr) return fail();
  MMIOINFO info;
  if (mmioGetInfo(file, &info, 0) != MMSYSERR_NOERROR) return fail();
  for (DWORD i = 0; i < *dataSize; ++i) {
    // The buffer is used up and has to be refilled. If it is still empty after that, the file has
    // ended early, and going on would read past the buffer.
    if (info.pchNext == info.pchEndRead) {
      if (mmioAdvance(file, &info, MMIO_READ) != MMSYSERR_NOERROR || info.pchNext == info.pchEndRead)
        return fail();
    }
    (*data)[i] = static_cast<BYTE>(*info.pchNext++);
  }
  // Hands the advanced read pointer back to the multimedia layer, which must know it before the
  // file is used again.
  if (mmioSetInfo(file, &info, 0) != MMSYSERR_NOERROR) return fail();
  mmioClose(file, 0);
  return 0;
}
