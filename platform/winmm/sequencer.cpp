// sequencer.cpp -- the MCI sequencer device on FluidSynth: the process's one synthesizer as a
// stream of the mixer, its players timed by the samples the output takes, and the end of a
// piece found by ticks.
//
// The synthesizer's lock covers its players and the devices' play state. The output thread
// holds it while it makes one block (a few milliseconds at most), so a command waits at worst
// that long; notifications are posted after it is let go.
#include "winmm/sequencer.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "dsound/mixer.h"
#include "testing.h"

namespace sequencer {

class Synth final : public mixer::Stream {
 public:
  Synth(uint32_t rate, fluid_settings_t* settings, fluid_synth_t* synth)
      : Stream(rate), settings(settings), synth(synth) {}
  ~Synth() override {
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
  }
  void Produce(float* out, uint32_t frames) override;

  fluid_settings_t* const settings;
  fluid_synth_t* const synth;
  std::mutex lock;
  Device* playing = nullptr;  // the device that holds the port
};

namespace {

// Standard MIDI files are small; anything this large is not one.
constexpr off_t kMaxFileBytes = 16 << 20;
// The synthesizer's own block: the player moves on once per block, and the end is looked for
// after each, so a piece ends within 64 frames of its last tick.
constexpr uint32_t kChunkFrames = 64;
// The output, when the sequencer is the first to open it.
constexpr mixer::Format kOutputFormat{44100, 2, 16};

struct Port {
  std::mutex lock;
  std::shared_ptr<Synth> synth;
  int devices = 0;
  std::vector<std::string> fontFolders = {"/usr/share/sounds/sf2", "/usr/share/soundfonts"};
};

Port& ThePort() {
  static Port* port = new Port;  // never destroyed: the output thread may outlive exit
  return *port;
}

bool HasFontExtension(const std::string& name) {
  if (name.size() < 5) return false;
  const char* ext = name.c_str() + name.size() - 4;
  return strcasecmp(ext, ".sf2") == 0 || strcasecmp(ext, ".sf3") == 0;
}

// Sound fonts to try in order: the one the Debian synthesizer packages install, the system's
// default General MIDI choice, then whatever else is there.
std::vector<std::string> FontCandidates(const std::vector<std::string>& folders) {
  std::vector<std::string> out;
  for (const std::string& folder : folders) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) continue;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
      if (HasFontExtension(entry->d_name)) names.emplace_back(entry->d_name);
    closedir(dir);
    auto rank = [](const std::string& name) {
      return name == "TimGM6mb.sf2" ? 0 : name == "default-GM.sf2" ? 1 : 2;
    };
    std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
      return rank(a) != rank(b) ? rank(a) < rank(b) : a < b;
    });
    for (const std::string& name : names) out.push_back(folder + "/" + name);
  }
  return out;
}

// Our own errors are MCI's; the synthesizer's messages would only reach the terminal.
void SilenceFluidLog() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
      fluid_set_log_function(level, nullptr, nullptr);
  });
}

std::shared_ptr<Synth> MakeSynth(uint32_t rate, const std::vector<std::string>& folders) {
  SilenceFluidLog();
  const std::vector<std::string> fonts = FontCandidates(folders);
  if (fonts.empty()) return nullptr;
  fluid_settings_t* settings = new_fluid_settings();
  if (settings == nullptr) return nullptr;
  // The players follow the samples we take from the synthesizer, not the wall clock.
  fluid_settings_setstr(settings, "player.timing-source", "sample");
  fluid_settings_setnum(settings, "synth.sample-rate", rate);
  fluid_settings_setint(settings, "synth.lock-memory", 0);
  fluid_synth_t* synth = new_fluid_synth(settings);
  if (synth == nullptr) {
    delete_fluid_settings(settings);
    return nullptr;
  }
  std::shared_ptr<Synth> owner;
  try {
    owner = std::make_shared<Synth>(rate, settings, synth);
  } catch (const std::bad_alloc&) {
    delete_fluid_synth(synth);
    delete_fluid_settings(settings);
    throw;
  }
  // The header check first: the loaders complain loudly about files that only look like fonts.
  for (const std::string& font : fonts)
    if (fluid_is_soundfont(font.c_str()) && fluid_synth_sfload(synth, font.c_str(), 1) != FLUID_FAILED)
      return owner;
  return nullptr;
}

// The port's synthesizer for one more device, started for the first; null when it cannot start.
std::shared_ptr<Synth> JoinPort() {
  Port& port = ThePort();
  std::lock_guard<std::mutex> guard(port.lock);
  try {
    if (!port.synth) {
      // Synthesizing at a low output rate would dull every instrument; the mixer resamples.
      const uint32_t rate = std::clamp<uint32_t>(mixer::OutputFormat().rate, 22050, 96000);
      std::shared_ptr<Synth> synth = MakeSynth(rate, port.fontFolders);
      if (!synth) return nullptr;
      mixer::AddStream(synth);
      port.synth = std::move(synth);
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  ++port.devices;
  return port.synth;
}

// The last device to leave takes the synthesizer out of the mix.
void LeavePort() {
  Port& port = ThePort();
  std::lock_guard<std::mutex> guard(port.lock);
  if (--port.devices == 0) {
    mixer::RemoveStream(port.synth.get());
    port.synth.reset();
  }
}

MCIERROR ReadWhole(const std::string& path, std::vector<uint8_t>* bytes) {
  // Not blocking: a FIFO of that name must not hang the open (it is refused as no file below).
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return MCIERR_FILE_NOT_FOUND;
  struct stat st;
  MCIERROR result = 0;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result = MCIERR_FILE_NOT_FOUND;
  } else if (st.st_size > kMaxFileBytes) {
    result = MCIERR_INVALID_FILE;
  } else {
    bytes->resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes->size()) {
      const ssize_t n = ::read(fd, bytes->data() + got, bytes->size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got < bytes->size()) result = MCIERR_FILE_READ;
  }
  ::close(fd);
  return result;
}

DWORD RoundMs(double ms) {
  return static_cast<DWORD>(std::min(std::lround(ms), 0xFFFFFFFFL));
}

}  // namespace

void PostNotify(HWND window, WPARAM flag, MCIDEVICEID id) {
  if (window != nullptr) PostMessageA(window, MM_MCINOTIFY, flag, static_cast<LPARAM>(id));
}

void Synth::Produce(float* out, uint32_t frames) {
  std::optional<Device::Notice> notice;
  MCIDEVICEID id = 0;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (playing == nullptr && fluid_synth_get_active_voice_count(synth) == 0) {
      std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
      return;
    }
    for (uint32_t done = 0; done < frames;) {
      const int n = static_cast<int>(std::min(frames - done, kChunkFrames));
      fluid_synth_write_float(synth, n, out, static_cast<int>(2 * done), 2, out,
                              static_cast<int>(2 * done + 1), 2);
      done += static_cast<uint32_t>(n);
      if (playing != nullptr && playing->ReachedEndLocked()) {
        id = playing->id_;
        notice = playing->FinishLocked();
      }
    }
  }
  if (notice) PostNotify(notice->window, notice->flag, id);
}

Device::Device(midi::File file, MCIDEVICEID id, std::shared_ptr<Synth> synth)
    : file_(std::move(file)), id_(id), synth_(std::move(synth)) {}

MCIERROR Device::Open(const std::string& posixPath, MCIDEVICEID id, std::unique_ptr<Device>* device) {
  midi::File file;
  try {
    std::vector<uint8_t> bytes;
    if (MCIERROR error = ReadWhole(posixPath, &bytes)) return error;
    if (!midi::Read(bytes.data(), bytes.size(), &file)) return MCIERR_INVALID_FILE;
  } catch (const std::bad_alloc&) {
    return MCIERR_OUT_OF_MEMORY;
  }
  // Without an output there is nothing to play the synthesizer on, as without a MIDI device.
  if (!mixer::Acquire(kOutputFormat)) return MCIERR_SEQ_NOMIDIPRESENT;
  std::shared_ptr<Synth> synth = JoinPort();
  if (!synth) {
    mixer::Release();
    return MCIERR_SEQ_NOMIDIPRESENT;
  }
  device->reset(new (std::nothrow) Device(std::move(file), id, std::move(synth)));
  if (*device) return 0;
  LeavePort();
  mixer::Release();
  return MCIERR_OUT_OF_MEMORY;
}

Device::~Device() {
  std::optional<Notice> aborted;
  {
    std::lock_guard<std::mutex> guard(synth_->lock);
    aborted = TakePendingLocked(MCI_NOTIFY_ABORTED);
    StopSoundLocked();
  }
  Post(aborted);
  LeavePort();
  mixer::Release();
}

void Device::Post(const std::optional<Notice>& notice) const {
  if (notice) PostNotify(notice->window, notice->flag, id_);
}

std::optional<Device::Notice> Device::TakePendingLocked(WPARAM flag) {
  if (!pending_) return std::nullopt;
  Notice notice{*pending_, flag};
  pending_.reset();
  return notice;
}

uint32_t Device::PositionLocked() const {
  if (mode_ != Mode::Playing) return position_;
  // A new player is at tick 0 until its first block takes it to where it starts.
  const int tick = fluid_player_get_current_tick(player_);
  return std::clamp(static_cast<uint32_t>(std::max(tick, 0)), start_, end_);
}

bool Device::StartSoundLocked(uint32_t start) {
  // A new player for every start: it loads the piece afresh (resetting the synthesizer) and
  // takes the controllers and programs in force at `start` on its way there.
  player_ = new_fluid_player(synth_->synth);
  if (player_ == nullptr) return false;
  if (fluid_player_add_mem(player_, file_.image.data(), file_.image.size()) != FLUID_OK ||
      fluid_player_seek(player_, static_cast<int>(start)) != FLUID_OK ||
      fluid_player_play(player_) != FLUID_OK) {
    delete_fluid_player(player_);
    player_ = nullptr;
    return false;
  }
  synth_->playing = this;
  return true;
}

// The notes that sound are released, as MCI's stop sends note-offs; a held pedal lets go too.
void Device::StopSoundLocked() {
  if (synth_->playing == this) synth_->playing = nullptr;
  if (player_ == nullptr) return;
  fluid_player_stop(player_);
  delete_fluid_player(player_);
  player_ = nullptr;
  fluid_synth_t* synth = synth_->synth;
  for (int channel = 0; channel < fluid_synth_count_midi_channels(synth); ++channel) {
    fluid_synth_cc(synth, channel, 64, 0);
    fluid_synth_all_notes_off(synth, channel);
  }
}

// The player's own "done" comes seconds after the last event; its tick says at once.
bool Device::ReachedEndLocked() const {
  return fluid_player_get_status(player_) == FLUID_PLAYER_DONE ||
         fluid_player_get_current_tick(player_) >= static_cast<int>(end_);
}

std::optional<Device::Notice> Device::FinishLocked() {
  StopSoundLocked();
  mode_ = Mode::Stopped;
  position_ = end_;
  return TakePendingLocked(MCI_NOTIFY_SUCCESSFUL);
}

MCIERROR Device::PlayLocked(std::optional<uint32_t> from, uint32_t end, const Notify& notify,
                            Notices* notices) {
  if (synth_->playing != nullptr && synth_->playing != this) return MCIERR_SEQ_PORT_INUSE;
  const uint32_t start = from ? *from : PositionLocked();
  if (end < start) return MCIERR_OUTOFRANGE;
  // The waiting notification goes first, whatever becomes of this play.
  notices->old = TakePendingLocked(notify.requested ? MCI_NOTIFY_SUPERSEDED : MCI_NOTIFY_ABORTED);
  const bool playsOn = !from && mode_ == Mode::Playing;
  if (!playsOn) {
    StopSoundLocked();
    mode_ = Mode::Stopped;
    position_ = start;
    start_ = start;
  }
  end_ = end;
  if (start >= end) {
    // Nothing left to play: done at once.
    StopSoundLocked();
    mode_ = Mode::Stopped;
    position_ = end;
    if (notify.requested) notices->now = Notice{notify.window, MCI_NOTIFY_SUCCESSFUL};
    return 0;
  }
  if (!playsOn && !StartSoundLocked(start)) return MCIERR_SEQ_PORT_MISCERROR;
  mode_ = Mode::Playing;
  if (notify.requested) pending_ = notify.window;
  return 0;
}

MCIERROR Device::Play(std::optional<DWORD> fromMs, std::optional<DWORD> toMs, const Notify& notify) {
  const DWORD length = LengthMs();
  if ((fromMs && *fromMs > length) || (toMs && *toMs > length)) return MCIERR_OUTOFRANGE;
  Notices notices;
  MCIERROR result;
  {
    std::lock_guard<std::mutex> guard(synth_->lock);
    std::optional<uint32_t> from;
    if (fromMs) from = file_.TickAt(*fromMs);
    result = PlayLocked(from, toMs ? file_.TickAt(*toMs) : file_.endTick, notify, &notices);
  }
  Post(notices.old);
  Post(notices.now);
  return result;
}

MCIERROR Device::Resume(const Notify& notify) {
  Notices notices;
  MCIERROR result = 0;
  {
    std::lock_guard<std::mutex> guard(synth_->lock);
    if (mode_ == Mode::Paused) {
      result = PlayLocked(std::nullopt, end_, notify, &notices);
    } else if (notify.requested) {
      notices.old = TakePendingLocked(MCI_NOTIFY_SUPERSEDED);
      notices.now = Notice{notify.window, MCI_NOTIFY_SUCCESSFUL};
    }
  }
  Post(notices.old);
  Post(notices.now);
  return result;
}

void Device::Stop() {
  std::optional<Notice> aborted;
  {
    std::lock_guard<std::mutex> guard(synth_->lock);
    aborted = TakePendingLocked(MCI_NOTIFY_ABORTED);
    position_ = PositionLocked();
    StopSoundLocked();
    mode_ = Mode::Stopped;
  }
  Post(aborted);
}

void Device::Pause() {
  std::optional<Notice> aborted;
  {
    std::lock_guard<std::mutex> guard(synth_->lock);
    if (mode_ != Mode::Playing) return;
    aborted = TakePendingLocked(MCI_NOTIFY_ABORTED);
    position_ = PositionLocked();
    StopSoundLocked();
    mode_ = Mode::Paused;
  }
  Post(aborted);
}

MCIERROR Device::Seek(DWORD ms) {
  if (ms > LengthMs()) return MCIERR_OUTOFRANGE;
  std::optional<Notice> aborted;
  {
    std::lock_guard<std::mutex> guard(synth_->lock);
    aborted = TakePendingLocked(MCI_NOTIFY_ABORTED);
    StopSoundLocked();
    mode_ = Mode::Stopped;
    position_ = file_.TickAt(ms);
  }
  Post(aborted);
  return 0;
}

void Device::SeekToEnd() {
  std::optional<Notice> aborted;
  {
    std::lock_guard<std::mutex> guard(synth_->lock);
    aborted = TakePendingLocked(MCI_NOTIFY_ABORTED);
    StopSoundLocked();
    mode_ = Mode::Stopped;
    position_ = file_.endTick;
  }
  Post(aborted);
}

void Device::Supersede() {
  std::optional<Notice> superseded;
  {
    std::lock_guard<std::mutex> guard(synth_->lock);
    superseded = TakePendingLocked(MCI_NOTIFY_SUPERSEDED);
  }
  Post(superseded);
}

Mode Device::mode() const {
  std::lock_guard<std::mutex> guard(synth_->lock);
  return mode_;
}

DWORD Device::PositionMs() const {
  std::lock_guard<std::mutex> guard(synth_->lock);
  return RoundMs(file_.MsAt(PositionLocked()));
}

DWORD Device::LengthMs() const {
  return RoundMs(file_.LengthMs());
}

}  // namespace sequencer

namespace platform::testing {

void SetSoundFontFolders(const std::vector<std::string>& folders) {
  sequencer::Port& port = sequencer::ThePort();
  std::lock_guard<std::mutex> guard(port.lock);
  port.fontFolders = folders;
}

}  // namespace platform::testing
