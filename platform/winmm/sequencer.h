// sequencer.h -- the MCI sequencer device: one standard MIDI file played on the process's
// synthesizer into the mixer, and the notification that a "play ... notify" sends.
#pragma once

#include <fluidsynth.h>
#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "winmm/midi_file.h"

namespace sequencer {

enum class Mode { Stopped, Playing, Paused };

// A command's notify flag and the window it names.
struct Notify {
  bool requested = false;
  HWND window = nullptr;
};

// Posts MM_MCINOTIFY to `window` (nothing when it is null).
void PostNotify(HWND window, WPARAM flag, MCIDEVICEID id);

class Synth;

// Every device plays on the one synthesizer, so only one plays at a time (the others answer
// MCIERR_SEQ_PORT_INUSE, as when the MIDI port is taken). A play with notify leaves a
// notification waiting: MCI_NOTIFY_SUCCESSFUL at its end, MCI_NOTIFY_SUPERSEDED when another
// notify asks in its place, MCI_NOTIFY_ABORTED when a command cuts the play short.
class Device {
 public:
  // The piece at `posixPath` on a new device, or the MCIERR_* why not.
  static MCIERROR Open(const std::string& posixPath, MCIDEVICEID id, std::unique_ptr<Device>* device);
  // Stops; a waiting notification is aborted.
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // From `fromMs` (the current position when absent) to `toMs` (the end); while it plays
  // already and no `fromMs` is given it plays on, to the new end.
  MCIERROR Play(std::optional<DWORD> fromMs, std::optional<DWORD> toMs, const Notify& notify);
  // Play on from where a pause stopped, to the same end; nothing to do unless paused.
  MCIERROR Resume(const Notify& notify);
  void Stop();
  void Pause();
  // Stops there. MCIERR_OUTOFRANGE past the end.
  MCIERROR Seek(DWORD ms);
  void SeekToEnd();
  // A command that does not touch the play asked for a notification of its own.
  void Supersede();

  Mode mode() const;
  DWORD PositionMs() const;
  DWORD LengthMs() const;
  MCIDEVICEID id() const { return id_; }

 private:
  friend class Synth;
  Device(midi::File file, MCIDEVICEID id, std::shared_ptr<Synth> synth);
  struct Notice {
    HWND window;
    WPARAM flag;
  };
  // What a play posts once the lock is let go: the waiting notification, then its own.
  struct Notices {
    std::optional<Notice> old;
    std::optional<Notice> now;
  };
  // All under the synthesizer's lock.
  uint32_t PositionLocked() const;
  std::optional<Notice> TakePendingLocked(WPARAM flag);
  // From `from` (the current position when absent: a playing device then plays on) to `end`.
  MCIERROR PlayLocked(std::optional<uint32_t> from, uint32_t end, const Notify& notify, Notices* notices);
  bool StartSoundLocked(uint32_t start);
  void StopSoundLocked();
  bool ReachedEndLocked() const;
  std::optional<Notice> FinishLocked();
  void Post(const std::optional<Notice>& notice) const;

  const midi::File file_;
  const MCIDEVICEID id_;
  const std::shared_ptr<Synth> synth_;
  Mode mode_ = Mode::Stopped;
  fluid_player_t* player_ = nullptr;  // while playing
  uint32_t position_ = 0;             // ticks, while not playing
  uint32_t start_ = 0;                // the current or paused play's range, ticks
  uint32_t end_ = 0;
  std::optional<HWND> pending_;  // the window of a waiting notification
};

}  // namespace sequencer
