// midi.cpp -- background music from MIDI files through the MCI sequencer under the alias
// "midi".
#include <cstdio>

#include "sound/zo_sound.h"
#include "system/zo_system.h"

namespace zoSound {

int MidiOpen = 0;
int MidiEnded = 0;
int MidiLoop = 1;

int InitMidi() {
  MidiOpen = 0;
  MidiEnded = 0;
  MidiLoop = 1;
  return 1;
}

void PlayMidi(const char* name, int loop) {
  char path[256], command[256];
  // A path too long for the command is not cut into another path: nothing is opened.
  if (!zoSystem::BuildPath(path, sizeof path, 0, name)) return;
  int length = std::snprintf(command, sizeof command, "open \"%s\" type sequencer alias midi", path);
  if (length < 0 || length >= static_cast<int>(sizeof command)) return;
  if (MidiOpen == 1) StopMidi();
  mciSendStringA(command, nullptr, 0, nullptr);
  mciSendStringA("seek midi to start", nullptr, 0, nullptr);
  mciSendStringA("play midi notify", nullptr, 0, MainWindow);
  MidiOpen = 1;
  MidiEnded = 0;
  MidiLoop = loop;
}

void ReplayMidi() {
  if (MidiLoop == 1) {
    mciSendStringA("seek midi to start", nullptr, 0, nullptr);
    mciSendStringA("play midi notify", nullptr, 0, MainWindow);
  } else {
    StopMidi();
  }
  MidiEnded = 1;
}

void StopMidi() {
  if (MidiOpen != 1) return;
  mciSendStringA("stop midi", nullptr, 0, nullptr);
  mciSendStringA("close midi", nullptr, 0, nullptr);
  MidiOpen = 0;
}

void CloseMidi() {
  mciSendStringA("stop midi", nullptr, 0, nullptr);
  mciSendStringA("close midi", nullptr, 0, nullptr);
}

void EndMidiLoop() {
  MidiLoop = 0;
}

}  // namespace zoSound
