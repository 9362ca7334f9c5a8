// zo_sound.h -- the sound layer: DirectSound and the sound table, MIDI through MCI, wave
// objects and wave packs.
#pragma once

#include <windows.h>
#include <dsound.h>
#include <mmsystem.h>

namespace zoSound {

constexpr int ObjectCount = 70;
constexpr int MaxMix = 10;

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
  DWORD streamDataSize[ObjectCount];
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

// The standard simple beep.
void Beep();

}  // namespace zoSound

// Reads a RIFF WAVE file: 0 with fresh format and data blocks, 1 on failure.
int ReadWaveFile(const char* path, WAVEFORMATEX** format, DWORD* formatSize, BYTE** data, DWORD* dataSize);
