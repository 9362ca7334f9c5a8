// midi_file.cpp -- standard MIDI file reading: structure checks, track lengths, tempo map.
#include "winmm/midi_file.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace midi {
namespace {

// A bounded view of the bytes; every read checks what is left.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  size_t left() const { return size_ - at_; }
  bool Bytes(size_t count, const uint8_t** out) {
    if (left() < count) return false;
    *out = data_ + at_;
    at_ += count;
    return true;
  }
  bool Skip(size_t count) {
    const uint8_t* ignored;
    return Bytes(count, &ignored);
  }
  bool Byte(uint8_t* out) {
    const uint8_t* p;
    if (!Bytes(1, &p)) return false;
    *out = *p;
    return true;
  }
  bool Tag(const char (&tag)[5]) {
    const uint8_t* p;
    return Bytes(4, &p) && std::memcmp(p, tag, 4) == 0;
  }
  bool Big(int bytes, uint32_t* out) {
    const uint8_t* p;
    if (!Bytes(static_cast<size_t>(bytes), &p)) return false;
    *out = 0;
    for (int i = 0; i < bytes; ++i) *out = (*out << 8) | p[i];
    return true;
  }
  bool Little32(uint32_t* out) {
    const uint8_t* p;
    if (!Bytes(4, &p)) return false;
    *out = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    return true;
  }
  // A variable-length quantity: at most four bytes, seven bits each.
  bool Variable(uint32_t* out) {
    *out = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b;
      if (!Byte(&b)) return false;
      *out = (*out << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) return true;
    }
    return false;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

struct TempoChange {
  uint64_t tick;
  uint32_t microsPerQuarter;
};

// One track chunk's events up to its end of track. Running status carries over meta and
// system exclusive events, as lenient readers (the synthesizer's among them) allow.
bool ReadTrack(Reader track, uint64_t* endTick, std::vector<TempoChange>* tempos) {
  uint64_t tick = 0;
  uint8_t running = 0;
  for (;;) {
    uint32_t delta;
    if (!track.Variable(&delta)) return false;
    tick += delta;
    uint8_t status;
    if (!track.Byte(&status)) return false;
    if (status < 0x80) {
      if (running == 0) return false;
      // The byte was the first data byte.
      if (running >= 0xC0 && running < 0xE0) continue;
      if (!track.Skip(1)) return false;
      continue;
    }
    if (status < 0xF0) {
      running = status;
      if (!track.Skip(status >= 0xC0 && status < 0xE0 ? 1 : 2)) return false;
    } else if (status == 0xF0 || status == 0xF7) {
      uint32_t length;
      if (!track.Variable(&length) || !track.Skip(length)) return false;
    } else if (status == 0xFF) {
      uint8_t type;
      uint32_t length;
      const uint8_t* data;
      if (!track.Byte(&type) || !track.Variable(&length) || !track.Bytes(length, &data)) return false;
      if (type == 0x2F) {
        *endTick = tick;
        return true;
      }
      if (type == 0x51) {
        if (length != 3) return false;
        const uint32_t micros = data[0] << 16 | data[1] << 8 | data[2];
        if (micros == 0) return false;
        tempos->push_back(TempoChange{tick, micros});
      }
    } else {
      return false;  // system common and real-time messages have no place in a file
    }
  }
}

bool ReadSmf(Reader reader, File* file) {
  uint32_t headerSize, format, tracks, division;
  if (!reader.Tag("MThd") || !reader.Big(4, &headerSize) || headerSize < 6) return false;
  if (!reader.Big(2, &format) || !reader.Big(2, &tracks) || !reader.Big(2, &division)) return false;
  if (!reader.Skip(headerSize - 6)) return false;
  // Format 2 holds independent patterns, not one piece; SMPTE divisions the synthesizer cannot time.
  if (format > 1 || tracks == 0 || (format == 0 && tracks != 1)) return false;
  if (division == 0 || (division & 0x8000) != 0) return false;

  // The synthesizer gets the header and the tracks alone: it does not skip other chunks.
  std::vector<uint8_t> image = {'M',
                                'T',
                                'h',
                                'd',
                                0,
                                0,
                                0,
                                6,
                                0,
                                static_cast<uint8_t>(format),
                                static_cast<uint8_t>(tracks >> 8),
                                static_cast<uint8_t>(tracks),
                                static_cast<uint8_t>(division >> 8),
                                static_cast<uint8_t>(division)};
  uint64_t endTick = 0;
  std::vector<TempoChange> changes;
  for (uint32_t found = 0; found < tracks;) {
    const uint8_t* id;
    uint32_t size;
    const uint8_t* body;
    if (!reader.Bytes(4, &id) || !reader.Big(4, &size) || !reader.Bytes(size, &body)) return false;
    // Chunks of other kinds are skipped, as the format asks.
    if (std::memcmp(id, "MTrk", 4) != 0) continue;
    uint64_t trackEnd = 0;
    if (!ReadTrack(Reader(body, size), &trackEnd, &changes)) return false;
    endTick = std::max(endTick, trackEnd);
    image.insert(image.end(), id, body + size);
    ++found;
  }
  // The synthesizer counts ticks in an int.
  if (endTick > INT_MAX) return false;

  std::stable_sort(changes.begin(), changes.end(),
                   [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  file->image = std::move(image);
  file->endTick = static_cast<uint32_t>(endTick);
  file->tempos.clear();
  // 120 beats a minute until the first tempo.
  file->tempos.push_back(File::Tempo{0, 0.0, 500.0 / division});
  for (const TempoChange& change : changes) {
    if (change.tick > endTick) break;
    const File::Tempo& last = file->tempos.back();
    const double ms = last.ms + (static_cast<double>(change.tick) - last.tick) * last.msPerTick;
    const double msPerTick = change.microsPerQuarter / 1000.0 / division;
    if (change.tick == last.tick)
      file->tempos.back().msPerTick = msPerTick;
    else
      file->tempos.push_back(File::Tempo{static_cast<uint32_t>(change.tick), ms, msPerTick});
  }
  return true;
}

}  // namespace

double File::MsAt(uint32_t tick) const {
  auto it = std::upper_bound(tempos.begin(), tempos.end(), tick,
                             [](uint32_t t, const Tempo& tempo) { return t < tempo.tick; });
  const Tempo& tempo = *(it - 1);
  return tempo.ms + (static_cast<double>(tick) - tempo.tick) * tempo.msPerTick;
}

uint32_t File::TickAt(double ms) const {
  auto it = std::upper_bound(tempos.begin(), tempos.end(), ms,
                             [](double m, const Tempo& tempo) { return m < tempo.ms; });
  const Tempo& tempo = *(it - 1);
  const double tick = tempo.tick + (ms - tempo.ms) / tempo.msPerTick;
  const double nearest = std::round(tick);
  return nearest >= endTick ? endTick : static_cast<uint32_t>(std::max(nearest, 0.0));
}

bool Read(const uint8_t* data, size_t size, File* file) {
  Reader reader(data, size);
  if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0) {
    if (!reader.Skip(8) || !reader.Tag("RMID")) return false;
    // The "data" chunk holds the standard file; a form that claims more than is there ends early.
    for (;;) {
      const uint8_t* id;
      uint32_t chunkSize;
      if (!reader.Bytes(4, &id) || !reader.Little32(&chunkSize)) return false;
      if (std::memcmp(id, "data", 4) == 0) {
        const uint8_t* body;
        if (!reader.Bytes(chunkSize, &body)) return false;
        data = body;
        size = chunkSize;
        break;
      }
      if (!reader.Skip(static_cast<size_t>(chunkSize) + (chunkSize & 1))) return false;
    }
  }
  return ReadSmf(Reader(data, size), file);
}

}  // namespace midi
