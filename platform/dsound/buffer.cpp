// buffer.cpp -- IDirectSoundBuffer: the primary buffer (the output itself) and secondary
// buffers (sample memory the mixer plays).
#include <algorithm>

#include "dsound/objects.h"

namespace dsound {

namespace {

mixer::Format MixerFormat(const WAVEFORMATEX& format) {
  return mixer::Format{format.nSamplesPerSec, format.nChannels, format.wBitsPerSample};
}

bool ValidVolume(LONG volume) {
  return volume >= DSBVOLUME_MIN && volume <= DSBVOLUME_MAX;
}
bool ValidPan(LONG pan) {
  return pan >= DSBPAN_LEFT && pan <= DSBPAN_RIGHT;
}

// Shared by both kinds of buffer. Looping is the one flag accepted; the primary buffer then goes
// further and insists on it.
HRESULT CheckPlayArguments(DWORD reserved, DWORD priority, DWORD flags) {
  if (reserved != 0 || priority != 0 || (flags & ~DSBPLAY_LOOPING) != 0) return DSERR_INVALIDPARAM;
  return DS_OK;
}

}  // namespace

// Takes uncompressed PCM, mono or stereo, 8 or 16 bits. The output is written only after every
// check has passed, and a null format is answered here, so SetFormat can hand over its argument
// unchecked.
HRESULT CheckFormat(const WAVEFORMATEX* format, mixer::Format* out) {
  if (format == nullptr) return DSERR_INVALIDPARAM;
  if (format->wFormatTag != WAVE_FORMAT_PCM) return DSERR_BADFORMAT;
  if ((format->nChannels != 1 && format->nChannels != 2) ||
      (format->wBitsPerSample != 8 && format->wBitsPerSample != 16))
    return DSERR_BADFORMAT;
  // The block must hold exactly one sample per channel: 16-bit stereo needs 2 * 16 / 8 = 4 bytes.
  if (format->nBlockAlign != format->nChannels * format->wBitsPerSample / 8) return DSERR_INVALIDPARAM;
  if (format->nSamplesPerSec < DSBFREQUENCY_MIN || format->nSamplesPerSec > DSBFREQUENCY_MAX)
    return DSERR_INVALIDPARAM;
  *out = MixerFormat(*format);
  return DS_OK;
}

// The way back from the mixer's format to the Windows record. The derived fields are computed
// here: at 22050 Hz with 4-byte blocks the average is 88200 bytes a second. The extra-size field
// stays zero.
WAVEFORMATEX ToWaveFormat(const mixer::Format& format) {
  WAVEFORMATEX wave{};
  wave.wFormatTag = WAVE_FORMAT_PCM;
  wave.nChannels = format.channels;
  wave.nSamplesPerSec = format.rate;
  wave.wBitsPerSample = format.bits;
  wave.nBlockAlign = static_cast<WORD>(format.BlockAlign());
  wave.nAvgBytesPerSec = format.rate * format.BlockAlign();
  return wave;
}

// Serves the GetFormat of both buffer kinds. A null destination is a question about the size
// needed, and then sizeWritten must be there to take the answer; with a destination it is
// optional.
HRESULT CopyFormatOut(const WAVEFORMATEX& format, LPWAVEFORMATEX to, DWORD sizeAllocated,
                      LPDWORD sizeWritten) {
  const DWORD size = sizeof(WAVEFORMATEX);
  if (to == nullptr) {
    if (sizeWritten == nullptr) return DSERR_INVALIDPARAM;
    *sizeWritten = size;
    return DS_OK;
  }
  if (sizeAllocated < size) return DSERR_INVALIDPARAM;
  *to = format;
  if (sizeWritten != nullptr) *sizeWritten = size;
  return DS_OK;
}

// --- Both kinds ----------------------------------------------------------------------------------

HRESULT BufferBase::QueryInterface(REFIID riid, void** ppvObject) {
  if (ppvObject == nullptr) return E_POINTER;
  *ppvObject = nullptr;
  // The result was cleared above, so a refused interface leaves null with the caller. A granted
  // one carries a new reference.
  if (!SameGuid(riid, IID_IUnknown) && !SameGuid(riid, IID_IDirectSoundBuffer)) return E_NOINTERFACE;
  *ppvObject = static_cast<IDirectSoundBuffer*>(this);
  AddRef();
  return S_OK;
}

ULONG BufferBase::AddRef() {
  return ++refs_;
}

ULONG BufferBase::Release() {
  // The count is kept in a local because the member is gone once the object deletes itself.
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT BufferBase::Initialize(LPDIRECTSOUND, LPCDSBUFFERDESC) {
  return DSERR_ALREADYINITIALIZED;
}

// --- Primary buffer ------------------------------------------------------------------------------

PrimaryBuffer::PrimaryBuffer(std::shared_ptr<Device> device, DWORD flags)
    : BufferBase(std::move(device)), flags_(flags) {
  // Registers the buffer without adding a reference, so the device does not keep it alive.
  // CreatePrimary finds it here when asked again.
  device_->primary = this;
}

// Stop gives back the hold on the mixer if the buffer was still playing. Clearing the device's
// pointer afterwards lets the next request build a new primary buffer instead of reaching a
// deleted one.
PrimaryBuffer::~PrimaryBuffer() {
  Stop();
  device_->primary = nullptr;
}

// The output seen as a ring of 100 ms.
DWORD PrimaryBuffer::Bytes() const {
  const mixer::Format format = mixer::OutputFormat();
  // A tenth of a second in whole frames, at least one: 44100 Hz gives 4410 frames, or 17640 bytes
  // with 4-byte blocks.
  return std::max<DWORD>(format.rate / 10, 1) * format.BlockAlign();
}

HRESULT PrimaryBuffer::GetCaps(LPDSBCAPS caps) {
  if (caps == nullptr || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
  caps->dwFlags = flags_ | DSBCAPS_LOCSOFTWARE;
  caps->dwBufferBytes = Bytes();
  caps->dwUnlockTransferRate = 0;
  caps->dwPlayCpuOverhead = 0;
  return DS_OK;
}

// There is no real ring behind the cursors: they are derived from the count of frames the mixer
// has rendered, wrapped to the length Bytes reports. The minimum of one frame also keeps the
// remainder from dividing by zero.
HRESULT PrimaryBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
  const mixer::Format format = mixer::OutputFormat();
  const uint64_t frames = std::max<DWORD>(format.rate / 10, 1);
  const uint64_t now = mixer::FramesRendered();
  // After 10000 frames at 44100 Hz the remainder by 4410 is 1180, which is byte 4720 with 4-byte
  // blocks.
  if (play != nullptr) *play = static_cast<DWORD>(now % frames) * format.BlockAlign();
  // The lead is added before wrapping, so the write cursor also stays inside the ring.
  if (write != nullptr)
    *write = static_cast<DWORD>((now + WriteLeadFrames(format.rate)) % frames) * format.BlockAlign();
  return DS_OK;
}

HRESULT PrimaryBuffer::GetFormat(LPWAVEFORMATEX to, DWORD sizeAllocated, LPDWORD sizeWritten) {
  return CopyFormatOut(ToWaveFormat(mixer::OutputFormat()), to, sizeAllocated, sizeWritten);
}

HRESULT PrimaryBuffer::GetVolume(LPLONG volume) {
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (volume == nullptr) return DSERR_INVALIDPARAM;
  *volume = volume_;
  return DS_OK;
}

HRESULT PrimaryBuffer::GetPan(LPLONG pan) {
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (pan == nullptr) return DSERR_INVALIDPARAM;
  *pan = pan_;
  return DS_OK;
}

// CreatePrimary turns down the frequency control flag, so no primary buffer could have this
// control.
HRESULT PrimaryBuffer::GetFrequency(LPDWORD) {
  return DSERR_CONTROLUNAVAIL;
}

// The primary buffer plays while it was told to or while any buffer of its device plays.
HRESULT PrimaryBuffer::GetStatus(LPDWORD status) {
  if (status == nullptr) return DSERR_INVALIDPARAM;
  const bool playing = playing_ || mixer::AnyPlaying(device_->group);
  *status = playing ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
  return DS_OK;
}

// Writing the primary buffer directly needs a cooperative level this platform does not offer.
HRESULT PrimaryBuffer::Lock(DWORD, DWORD, LPVOID*, LPDWORD, LPVOID*, LPDWORD, DWORD) {
  return DSERR_PRIOLEVELNEEDED;
}
HRESULT PrimaryBuffer::Unlock(LPVOID, DWORD, LPVOID, DWORD) {
  return DSERR_PRIOLEVELNEEDED;
}

HRESULT PrimaryBuffer::Play(DWORD reserved, DWORD priority, DWORD flags) {
  if (HRESULT hr = CheckPlayArguments(reserved, priority, flags); FAILED(hr)) return hr;
  // The primary buffer has no end to stop at, so playing it without looping is refused.
  if (!(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
  if (device_->released) return DSERR_NODRIVER;
  // SetCooperativeLevel stores nothing below DSSCL_NORMAL, so zero means that no level has been
  // set.
  if (device_->level == 0) return DSERR_PRIOLEVELNEEDED;
  // A playing primary buffer keeps the output running through silence, as on Windows.
  if (!playing_) mixer::Hold();
  // The flag pairs holds with releases: a second Play takes no further hold, and one Stop is
  // enough to end it.
  playing_ = true;
  return DS_OK;
}

HRESULT PrimaryBuffer::SetCurrentPosition(DWORD) {
  return DSERR_INVALIDCALL;
}

HRESULT PrimaryBuffer::SetFormat(LPCWAVEFORMATEX format) {
  if (device_->released) return DSERR_NODRIVER;
  // The output format is shared by everything that is mixed, hence the higher cooperative level
  // than Play asks for.
  if (device_->level < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
  mixer::Format wanted;
  if (HRESULT hr = CheckFormat(format, &wanted); FAILED(hr)) return hr;
  return mixer::SetOutputFormat(wanted) ? DS_OK : DSERR_GENERIC;
}

HRESULT PrimaryBuffer::SetVolume(LONG volume) {
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (!ValidVolume(volume)) return DSERR_INVALIDPARAM;
  volume_ = volume;
  // Volume and pan of the primary buffer act on the device's whole group of voices. The call takes
  // both, so the unchanged one is passed along from its member.
  mixer::SetGroupLevels(*device_->group, volume_, pan_);
  return DS_OK;
}

HRESULT PrimaryBuffer::SetPan(LONG pan) {
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (!ValidPan(pan)) return DSERR_INVALIDPARAM;
  pan_ = pan;
  mixer::SetGroupLevels(*device_->group, volume_, pan_);
  return DS_OK;
}

HRESULT PrimaryBuffer::SetFrequency(DWORD) {
  return DSERR_CONTROLUNAVAIL;
}

HRESULT PrimaryBuffer::Stop() {
  // Only a hold that was taken is given back. Stop can therefore be repeated, as happens when the
  // DirectSound object stops the buffer and the buffer's destructor does so again.
  if (playing_) mixer::Unhold();
  playing_ = false;
  return DS_OK;
}

HRESULT PrimaryBuffer::Restore() {
  return device_->released ? DSERR_NODRIVER : DS_OK;
}

// --- Secondary buffers ---------------------------------------------------------------------------

SecondaryBuffer::SecondaryBuffer(std::shared_ptr<Device> device, DWORD flags, const WAVEFORMATEX& format,
                                 std::shared_ptr<mixer::Samples> samples)
    : BufferBase(std::move(device)),
      flags_(flags),
      format_(format),
      samples_(std::move(samples)),
      voice_(MixerFormat(format_), samples_, device_->group),
      frequency_(format_.nSamplesPerSec) {}

// A duplicate shares the sample memory, so data written through either buffer belongs to both, but
// it has a voice of its own and does not take over the original's position. The voice is built
// from the format and the samples; members are initialised in declaration order, so those two must
// stay declared ahead of it.
SecondaryBuffer::SecondaryBuffer(std::shared_ptr<Device> device, const SecondaryBuffer& original)
    : BufferBase(std::move(device)),
      flags_(original.flags_),
      format_(original.format_),
      samples_(original.samples_),
      voice_(MixerFormat(format_), samples_, device_->group),
      volume_(original.volume_),
      pan_(original.pan_),
      frequency_(original.frequency_) {
  // The voice is constructed without levels or frequency, so the copied settings have to be handed
  // to it here.
  voice_.SetLevels(volume_, pan_);
  voice_.SetFrequency(frequency_);
}

// Checks that a range handed back by the caller lies in the application's sample memory and turns
// it into an offset. Comparing with the space left avoids a sum that could overflow: in a
// 1000-byte buffer, offset 900 allows 100 bytes but not 101. The end itself passes with zero
// bytes.
bool SecondaryBuffer::InBuffer(LPVOID pointer, DWORD bytes, size_t* offset) const {
  const auto base = reinterpret_cast<uintptr_t>(samples_->app.data());
  const auto at = reinterpret_cast<uintptr_t>(pointer);
  if (at < base || at - base > Bytes() || bytes > Bytes() - (at - base)) return false;
  *offset = at - base;
  return true;
}

HRESULT SecondaryBuffer::GetCaps(LPDSBCAPS caps) {
  if (caps == nullptr || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
  caps->dwFlags = flags_ | DSBCAPS_LOCSOFTWARE;
  caps->dwBufferBytes = Bytes();
  caps->dwUnlockTransferRate = 0;
  caps->dwPlayCpuOverhead = 0;
  return DS_OK;
}

// A stopped buffer has both cursors at its position; a playing one may be written from 10 ms
// ahead of the play cursor on.
HRESULT SecondaryBuffer::GetCurrentPosition(LPDWORD play, LPDWORD write) {
  // One snapshot serves both cursors, so they cannot come from different moments of playback.
  const mixer::Voice::State state = voice_.GetState();
  const DWORD align = format_.nBlockAlign;
  if (play != nullptr) *play = state.frame * align;
  if (write != nullptr) {
    // The lead follows the current playing frequency, not the format's rate. The sum is made in 64
    // bits and then wrapped, so a cursor near the end continues at the start.
    const DWORD lead = state.playing ? WriteLeadFrames(frequency_) : 0;
    *write = static_cast<DWORD>((static_cast<uint64_t>(state.frame) + lead) % voice_.frames()) * align;
  }
  return DS_OK;
}

HRESULT SecondaryBuffer::GetFormat(LPWAVEFORMATEX to, DWORD sizeAllocated, LPDWORD sizeWritten) {
  return CopyFormatOut(format_, to, sizeAllocated, sizeWritten);
}

HRESULT SecondaryBuffer::GetVolume(LPLONG volume) {
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (volume == nullptr) return DSERR_INVALIDPARAM;
  *volume = volume_;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetPan(LPLONG pan) {
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (pan == nullptr) return DSERR_INVALIDPARAM;
  *pan = pan_;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetFrequency(LPDWORD frequency) {
  if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  if (frequency == nullptr) return DSERR_INVALIDPARAM;
  *frequency = frequency_;
  return DS_OK;
}

HRESULT SecondaryBuffer::GetStatus(LPDWORD status) {
  if (status == nullptr) return DSERR_INVALIDPARAM;
  const mixer::Voice::State state = voice_.GetState();
  *status = 0;
  // Looping is reported only together with playing; a stopped buffer answers zero.
  if (state.playing) *status = DSBSTATUS_PLAYING | (state.looping ? DSBSTATUS_LOOPING : 0);
  return DS_OK;
}

// Hands out pointers straight into the application's copy of the samples. What the caller writes
// there is passed on to the voice by Unlock.
HRESULT SecondaryBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2,
                              LPDWORD bytes2, DWORD flags) {
  if (part1 == nullptr || bytes1 == nullptr) return DSERR_INVALIDPARAM;
  if ((flags & ~(DSBLOCK_FROMWRITECURSOR | DSBLOCK_ENTIREBUFFER)) != 0) return DSERR_INVALIDPARAM;
  const DWORD size = Bytes();
  // The write cursor replaces the caller's offset. With both flags set, the range is the whole
  // ring beginning at that cursor.
  if (flags & DSBLOCK_FROMWRITECURSOR) GetCurrentPosition(nullptr, &offset);
  if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
  // An offset below the size is also what keeps the subtraction further down from wrapping around.
  if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  // The buffer is a ring: a range over its end continues at its start, as a second region
  // for callers that take one.
  const bool second = part2 != nullptr && bytes2 != nullptr;
  // In a 1000-byte buffer, 300 bytes from offset 900 give 100 here and 200 at the start. A caller
  // that takes no second region gets the first 100 only, as its byte count tells.
  const DWORD first = std::min(bytes, size - offset);
  *part1 = samples_->app.data() + offset;
  *bytes1 = first;
  // The two outputs are filled independently: a caller that passes only one of them finds null or
  // zero in it.
  if (part2 != nullptr) *part2 = second && bytes > first ? samples_->app.data() : nullptr;
  if (bytes2 != nullptr) *bytes2 = second ? bytes - first : 0;
  return DS_OK;
}

// Both regions are checked before either is committed, so a bad second region leaves the first
// uncommitted too. The byte counts are those the caller states, which may be less than Lock
// granted.
HRESULT SecondaryBuffer::Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) {
  size_t offset1 = 0, offset2 = 0;
  if (part1 == nullptr || !InBuffer(part1, bytes1, &offset1)) return DSERR_INVALIDPARAM;
  if (part2 != nullptr && !InBuffer(part2, bytes2, &offset2)) return DSERR_INVALIDPARAM;
  voice_.Commit(offset1, bytes1);
  if (part2 != nullptr) voice_.Commit(offset2, bytes2);
  return DS_OK;
}

HRESULT SecondaryBuffer::Play(DWORD reserved, DWORD priority, DWORD flags) {
  if (HRESULT hr = CheckPlayArguments(reserved, priority, flags); FAILED(hr)) return hr;
  if (device_->released) return DSERR_NODRIVER;
  if (device_->level == 0) return DSERR_PRIOLEVELNEEDED;
  voice_.Play((flags & DSBPLAY_LOOPING) != 0);
  return DS_OK;
}

HRESULT SecondaryBuffer::SetCurrentPosition(DWORD position) {
  if (position >= Bytes()) return DSERR_INVALIDPARAM;
  // Rounds down to a whole frame: with 4-byte blocks, position 10 becomes frame 2, which starts at
  // byte 8.
  voice_.SetFrame(position / format_.nBlockAlign);
  return DS_OK;
}

// The format is fixed at creation, since the voice was built with it.
HRESULT SecondaryBuffer::SetFormat(LPCWAVEFORMATEX) {
  return DSERR_INVALIDCALL;
}

HRESULT SecondaryBuffer::SetVolume(LONG volume) {
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (!ValidVolume(volume)) return DSERR_INVALIDPARAM;
  volume_ = volume;
  // The voice takes both levels in one call, so the pan goes along unchanged.
  voice_.SetLevels(volume_, pan_);
  return DS_OK;
}

HRESULT SecondaryBuffer::SetPan(LONG pan) {
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (!ValidPan(pan)) return DSERR_INVALIDPARAM;
  pan_ = pan;
  voice_.SetLevels(volume_, pan_);
  return DS_OK;
}

HRESULT SecondaryBuffer::SetFrequency(DWORD frequency) {
  if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  // Must come before the range check: DSBFREQUENCY_ORIGINAL is zero and would be refused as too
  // low.
  if (frequency == DSBFREQUENCY_ORIGINAL) frequency = format_.nSamplesPerSec;
  if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
  frequency_ = frequency;
  voice_.SetFrequency(frequency_);
  return DS_OK;
}

HRESULT SecondaryBuffer::Stop() {
  voice_.Stop();
  return DS_OK;
}

// Our buffers live in ordinary memory and are never lost.
HRESULT SecondaryBuffer::Restore() {
  // With no memory to bring back, only the release of the DirectSound object can make this fail.
  return device_->released ? DSERR_NODRIVER : DS_OK;
}

}  // namespace dsound
