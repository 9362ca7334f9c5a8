// zo_sound.h -- the sound layer: DirectSound and the sound table, MIDI through MCI, wave
// objects and wave packs, streams, playback controls and the echo.
#pragma once

#include <windows.h>
#include <dsound.h>
#include <mmsystem.h>

#include <cstdio>

namespace zoSound {

constexpr int ObjectCount = 70;
constexpr int MaxMix = 10;

// The streaming record of a sound object. Offsets named "file" are in the pack, "buffer" ones
// in the ring buffer.
struct StreamState {
  DWORD dataStart;         // file offset of the first sample byte
  DWORD loopStart;         // file offset where reading goes on after the end of the data
  DWORD readPosition;      // file offset of the next read
  DWORD dataSize;          // sample bytes of the entry; non-zero exactly for streams
  DWORD dataPosition;      // sample bytes consumed so far
  DWORD refillMark;        // buffer offset of the chunk written last: the next refill is due there
  DWORD writePosition;     // buffer offset of the next chunk
  DWORD halfSize;          // two seconds of the format
  DWORD bufferSize;        // four seconds
  int wrapMark;            // -1, or the cursor seen at the last refill when it wrote behind the mark
  DWORD lastPlayPosition;  // the cursor seen at the last refill
  BYTE endCountdown;       // 0 while data remains; 2 after the last chunk of a stream played once
  char packPath[259];      // the pack file, in full
};

// The sound table, as parallel arrays indexed by object number.
struct SoundTableArrays {
  int inUse[ObjectCount];
  int mixCount[ObjectCount];
  IDirectSoundBuffer* buffers[ObjectCount][MaxMix];
  int nextBuffer[ObjectCount];
  DWORD baseFrequency[ObjectCount];
  char name[ObjectCount][31];
  int echoCounter[ObjectCount];
  int fromPack[ObjectCount];
  StreamState stream[ObjectCount];
  int volume[ObjectCount][MaxMix];
  DWORD frequency[ObjectCount][MaxMix];
  int pan[ObjectCount][MaxMix];
  int loop[ObjectCount];
  DWORD pausedPosition[ObjectCount][MaxMix];
  float echoTimer[ObjectCount];
  int echoLooping[ObjectCount];
  float echoPan[ObjectCount];
  int echoPanDirection[ObjectCount];
};

extern SoundTableArrays SoundTable;
extern IDirectSound* DirectSound;
extern IDirectSoundBuffer* PrimaryBuffer;
extern int Ready;
extern int Reloading;
extern int CurrentSlot;
extern char PackPath[256];

// MIDI state.
extern int MidiOpen;
extern int MidiEnded;
extern int MidiLoop;

// Device, table and format.
int Init();
void Release();
void Reload();
void PlaySync(const char* name);
int SelectFormat(int channels, int rateCode, int bits);
void EmptyTable();

// MIDI.
int InitMidi();
void PlayMidi(const char* name, int loop);
void ReplayMidi();
void StopMidi();
void CloseMidi();
void EndMidiLoop();

// Wave objects and packs.
int LoadObject(const char* name, int mix);
int LoadPack(const char* name, int mix);
void SetPack(const char* name);
void ReleaseObject(int number);
int MakePack(const char* packName, const char* folder, int fresh);
void AddToPack(const char* packName, const char* wavePath);

// Steps the wave and stream loaders share. The slot to fill (the lowest free entry, or the
// current slot during a reload), -1 when all are in use. The pack file opened at the named
// entry's format record, or null after a report under `where`. Releases what an entry that
// failed holds and empties it.
int TakeSlot();
FILE* OpenPackEntry(const char* where, const char* packPath, const char* name, DWORD* dataSize,
                    DWORD* formatSize);
void DropEntry(int number);

// Streams.
int LoadStream(const char* name, int loopOffset);
int ResetStream(int number);
int Streaming();

// Playback controls and the echo. Channel 0 or more names a buffer place. A negative channel
// starts the next buffer in rotation (-2 also starts the echo of an object that can echo), stops
// or pauses all buffers, and changes the levels of all buffers, or of the next one for -2. Steps
// and values of the level controls are in hundreds of DirectSound's units.
void Play(int number, int channel);
void PlayLoop(int number, int channel);
void Stop(int number, int channel);
void Pause(int number, int channel);
void AddFrequency(int number, int step, int channel);
void SetFrequency(int number, int value, int channel);
void ResetFrequency(int number, int channel);
void AddPan(int number, int step, int channel);
void SetPan(int number, int value, int channel);
void ResetPan(int number, int channel);
void PanLeft(int number, int channel);
void PanRight(int number, int channel);
void AddVolume(int number, int step, int channel);
void SetVolume(int number, int value, int channel);
void ResetVolume(int number, int channel);
void Echo(int number, int interval, int repeats, int step);
void EchoPan(int number, int interval, int repeats, int step, int speed);
DWORD GetPosition(int number);

// The standard simple beep.
void Beep();

}  // namespace zoSound

// Reads a RIFF WAVE file: 0 with fresh format and data blocks, 1 on failure.
int ReadWaveFile(const char* path, WAVEFORMATEX** format, DWORD* formatSize, BYTE** data, DWORD* dataSize);
