// midi_file.h -- reading standard MIDI files for the sequencer: the checks that a file will
// play, its length in ticks and the tempo map between ticks and milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace midi {

struct File {
  std::vector<uint8_t> image;  // the header and the tracks, for the synthesizer
  uint32_t endTick = 0;        // the last end of track
  // Where each tempo starts; the first at tick 0.
  struct Tempo {
    uint32_t tick;
    double ms;  // time of `tick` from the start
    double msPerTick;
  };
  std::vector<Tempo> tempos;

  double MsAt(uint32_t tick) const;
  // The tick nearest to `ms`, never past endTick.
  uint32_t TickAt(double ms) const;
  double LengthMs() const { return MsAt(endTick); }
};

// Formats 0 and 1 with a division in ticks per quarter note, bare or in a RIFF "RMID" form.
// False for anything else or anything malformed: every track must end with its end-of-track
// event inside its chunk. Never reads outside data[0, size).
bool Read(const uint8_t* data, size_t size, File* file);

}  // namespace midi
