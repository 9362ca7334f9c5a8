// dsound.cpp -- DirectSoundCreate and the DirectSound object: cooperative level, capabilities,
// buffer creation and duplication.
#include <new>

#include "dsound/objects.h"

namespace dsound {
namespace {

// Code written for 32-bit Windows may state the record sizes as numbers: 36 and 20 bytes there.
bool KnownDescriptionSize(DWORD size) {
  return size == sizeof(DSBUFFERDESC) || size == sizeof(DSBUFFERDESC1) || size == 36 || size == 20;
}

// A flag outside this set is an invalid parameter. The unavailable ones below are part of it, so
// they get the more precise DSERR_CONTROLUNAVAIL.
constexpr DWORD kKnownFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_STATIC | DSBCAPS_LOCHARDWARE |
                              DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN |
                              DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_STICKYFOCUS |
                              DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;
// Mixing happens in software and has neither 3D nor position notification.
constexpr DWORD kUnavailableFlags = DSBCAPS_LOCHARDWARE | DSBCAPS_CTRL3D | DSBCAPS_CTRLPOSITIONNOTIFY;

// Used for pairs of flags that exclude each other.
bool Both(DWORD flags, DWORD a, DWORD b) {
  return (flags & a) && (flags & b);
}

// The reference-counted object a program gets from DirectSoundCreate. Its device record is shared
// with the buffers it makes, so a buffer that outlives this object can still read the level, the
// group and the released mark.
class DirectSound final : public IDirectSound {
 public:
  ~DirectSound() {
    // Buffers the caller still holds stop sounding and answer DSERR_NODRIVER where they would
    // need the device.
    device_->released = true;
    // The primary buffer gives up its hold and the group falls silent while the mixer is still
    // acquired. The release comes last and pairs with the Acquire in DirectSoundCreate.
    if (device_->primary != nullptr) device_->primary->Stop();
    mixer::StopGroup(device_->group);
    mixer::Release();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    *ppvObject = nullptr;
    if (!SameGuid(riid, IID_IUnknown) && !SameGuid(riid, IID_IDirectSound)) return E_NOINTERFACE;
    *ppvObject = static_cast<IDirectSound*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer,
                                              LPUNKNOWN outer) override;

  HRESULT STDMETHODCALLTYPE GetCaps(LPDSCAPS caps) override {
    if (caps == nullptr || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
    *caps = DSCAPS{};
    // Clearing the record wiped its size as well, so it is stated again. Fields not set below,
    // such as those for hardware buffers, stay zero.
    caps->dwSize = sizeof(DSCAPS);
    caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                    DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO |
                    DSCAPS_SECONDARY8BIT | DSCAPS_SECONDARY16BIT;
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER original,
                                                 LPDIRECTSOUNDBUFFER* duplicate) override {
    if (duplicate == nullptr || original == nullptr) return DSERR_INVALIDPARAM;
    *duplicate = nullptr;
    // The primary buffer is told apart first because it has its own error. An object that is
    // neither of our two classes fails the next cast and counts as an invalid parameter.
    if (dynamic_cast<PrimaryBuffer*>(original) != nullptr) return DSERR_INVALIDCALL;
    auto* secondary = dynamic_cast<SecondaryBuffer*>(original);
    if (secondary == nullptr) return DSERR_INVALIDPARAM;
    // The duplicate joins this object's device, whichever device the original was created on.
    try {
      *duplicate = new SecondaryBuffer(device_, *secondary);
    } catch (const std::bad_alloc&) {
      return DSERR_OUTOFMEMORY;
    }
    return DS_OK;
  }

  // The window is taken as given: focus does not mute buffers here.
  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND, DWORD level) override {
    if (level < DSSCL_NORMAL || level > DSSCL_EXCLUSIVE) return DSERR_INVALIDPARAM;
    // The buffers read this shared value at each Play and SetFormat, so a change also reaches
    // buffers that already exist.
    device_->level = level;
    return DS_OK;
  }

  // Buffers are ordinary memory: there is nothing to move together.
  HRESULT STDMETHODCALLTYPE Compact() override {
    // The level is still checked, so a program below DSSCL_PRIORITY gets the error it would
    // expect.
    return device_->level >= DSSCL_PRIORITY ? DS_OK : DSERR_PRIOLEVELNEEDED;
  }

  HRESULT STDMETHODCALLTYPE GetSpeakerConfig(LPDWORD config) override {
    if (config == nullptr) return DSERR_INVALIDPARAM;
    *config = speakers_;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE SetSpeakerConfig(DWORD config) override {
    // Only the low byte, the kind of speakers, is checked. The whole value is stored, so
    // GetSpeakerConfig also returns the geometry part.
    const BYTE kind = DSSPEAKER_CONFIG(config);
    if (kind < DSSPEAKER_HEADPHONE || kind > DSSPEAKER_SURROUND) return DSERR_INVALIDPARAM;
    speakers_ = config;
    return DS_OK;
  }

  HRESULT STDMETHODCALLTYPE Initialize(LPCGUID) override { return DSERR_ALREADYINITIALIZED; }

 private:
  HRESULT CreatePrimary(DWORD flags, LPDIRECTSOUNDBUFFER* buffer);

  std::atomic<ULONG> refs_{1};
  // Shared ownership: every buffer holds the record too, and it goes away with the last holder.
  const std::shared_ptr<Device> device_ = std::make_shared<Device>();
  DWORD speakers_ = DSSPEAKER_STEREO;
};

HRESULT DirectSound::CreatePrimary(DWORD flags, LPDIRECTSOUNDBUFFER* buffer) {
  // These flags make sense for sample memory only; the primary buffer stands for the output.
  if (flags & (DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY)) return DSERR_INVALIDPARAM;
  // One primary buffer per device: asking again gives the same one.
  if (device_->primary != nullptr) {
    // The caller receives a reference of its own. The existing buffer keeps the flags it was first
    // made with; those of this request are not applied.
    device_->primary->AddRef();
    *buffer = device_->primary;
    return DS_OK;
  }
  // The constructor enters the new buffer in the device, which is how the check above finds it
  // next time.
  try {
    *buffer = new PrimaryBuffer(device_, flags);
  } catch (const std::bad_alloc&) {
    return DSERR_OUTOFMEMORY;
  }
  return DS_OK;
}

// The result is cleared before the other checks, so a failure past that point leaves the caller
// with null. The tests then run from the record's size and flags to the kind of buffer, and only a
// secondary buffer needs a length and a format.
HRESULT DirectSound::CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer, LPUNKNOWN outer) {
  if (buffer == nullptr) return DSERR_INVALIDPARAM;
  *buffer = nullptr;
  if (outer != nullptr) return DSERR_NOAGGREGATION;
  if (desc == nullptr || !KnownDescriptionSize(desc->dwSize)) return DSERR_INVALIDPARAM;
  const DWORD flags = desc->dwFlags;
  if ((flags & ~kKnownFlags) != 0 || Both(flags, DSBCAPS_LOCHARDWARE, DSBCAPS_LOCSOFTWARE) ||
      Both(flags, DSBCAPS_STICKYFOCUS, DSBCAPS_GLOBALFOCUS))
    return DSERR_INVALIDPARAM;
  if (flags & DSBCAPS_PRIMARYBUFFER) {
    // The primary buffer takes its size and format from the mixer's output, so a request may name
    // neither.
    if (desc->dwBufferBytes != 0 || desc->lpwfxFormat != nullptr) return DSERR_INVALIDPARAM;
    if (flags & kUnavailableFlags) return DSERR_CONTROLUNAVAIL;
    return CreatePrimary(flags, buffer);
  }
  if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
  if (flags & kUnavailableFlags) return DSERR_CONTROLUNAVAIL;
  if (desc->lpwfxFormat == nullptr) return DSERR_INVALIDPARAM;
  // A PCM format is read as its 16 bytes: the size field of the extended record is not used.
  WAVEFORMATEX format{};
  std::memcpy(&format, desc->lpwfxFormat, sizeof(PCMWAVEFORMAT));
  mixer::Format checked;
  if (HRESULT hr = CheckFormat(&format, &checked); FAILED(hr)) return hr;
  try {
    // The samples have shared ownership because duplicates use them too. If creating the buffer
    // then runs out of memory, they are freed on the way out.
    auto samples = std::make_shared<mixer::Samples>(desc->dwBufferBytes);
    *buffer = new SecondaryBuffer(device_, flags, format, std::move(samples));
  } catch (const std::bad_alloc&) {
    return DSERR_OUTOFMEMORY;
  }
  return DS_OK;
}

}  // namespace
}  // namespace dsound

HRESULT WINAPI DirectSoundCreate(LPCGUID pcGuidDevice, LPDIRECTSOUND* ppDS, LPUNKNOWN pUnkOuter) {
  if (ppDS == nullptr) return DSERR_INVALIDPARAM;
  *ppDS = nullptr;
  if (pUnkOuter != nullptr) return DSERR_NOAGGREGATION;
  // Only the default device exists.
  if (pcGuidDevice != nullptr && !dsound::SameGuid(*pcGuidDevice, GUID{})) return DSERR_NODRIVER;
  // The mixer is acquired before the object exists because the object's destructor releases it.
  if (!mixer::Acquire(dsound::kDefaultFormat)) return DSERR_NODRIVER;
  try {
    *ppDS = new dsound::DirectSound;
  } catch (const std::bad_alloc&) {
    // No object was made, so no destructor will undo the Acquire; it is given back here.
    mixer::Release();
    return DSERR_OUTOFMEMORY;
  }
  return DS_OK;
}
