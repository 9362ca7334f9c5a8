// objects.h -- the DirectSound object and its buffers as the platform implements them.
#pragma once

#include <dsound.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "dsound/mixer.h"

namespace dsound {

class PrimaryBuffer;

// What a DirectSound object shares with its buffers; it outlives the object while buffers hold
// it, so that a buffer whose device is gone still answers.
struct Device {
  std::shared_ptr<mixer::Group> group = std::make_shared<mixer::Group>();
  DWORD level = 0;  // cooperative level, 0 until set
  bool released = false;
  PrimaryBuffer* primary = nullptr;  // the one primary buffer while it exists
};

// The output format before any SetFormat: 22 kHz, 8-bit stereo, as DirectSound starts.
inline constexpr mixer::Format kDefaultFormat{22050, 2, 8};

// The play cursor's lead of the write cursor: 10 ms of the buffer's current rate.
inline DWORD WriteLeadFrames(DWORD frequency) {
  return frequency / 100 + 1;
}

inline bool SameGuid(REFGUID a, REFGUID b) {
  return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

// Checks a wave format for the mixer: PCM, 8 or 16 bits, one or two channels, a consistent
// block alignment, 100 to 100000 Hz.
HRESULT CheckFormat(const WAVEFORMATEX* format, mixer::Format* out);
WAVEFORMATEX ToWaveFormat(const mixer::Format& format);
HRESULT CopyFormatOut(const WAVEFORMATEX& format, LPWAVEFORMATEX to, DWORD sizeAllocated,
                      LPDWORD sizeWritten);

// Reference counting and QueryInterface shared by both kinds of buffer.
class BufferBase : public IDirectSoundBuffer {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTSOUND pDirectSound, LPCDSBUFFERDESC pcDSBufferDesc) override;

 protected:
  explicit BufferBase(std::shared_ptr<Device> device) : device_(std::move(device)) {}
  virtual ~BufferBase() = default;
  const std::shared_ptr<Device> device_;

 private:
  std::atomic<ULONG> refs_{1};
};

class PrimaryBuffer final : public BufferBase {
 public:
  PrimaryBuffer(std::shared_ptr<Device> device, DWORD flags);
  ~PrimaryBuffer() override;

  HRESULT STDMETHODCALLTYPE GetCaps(LPDSBCAPS pDSBufferCaps) override;
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD pdwCurrentPlayCursor,
                                               LPDWORD pdwCurrentWriteCursor) override;
  HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX pwfxFormat, DWORD dwSizeAllocated,
                                      LPDWORD pdwSizeWritten) override;
  HRESULT STDMETHODCALLTYPE GetVolume(LPLONG plVolume) override;
  HRESULT STDMETHODCALLTYPE GetPan(LPLONG plPan) override;
  HRESULT STDMETHODCALLTYPE GetFrequency(LPDWORD pdwFrequency) override;
  HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD pdwStatus) override;
  HRESULT STDMETHODCALLTYPE Lock(DWORD dwOffset, DWORD dwBytes, LPVOID* ppvAudioPtr1, LPDWORD pdwAudioBytes1,
                                 LPVOID* ppvAudioPtr2, LPDWORD pdwAudioBytes2, DWORD dwFlags) override;
  HRESULT STDMETHODCALLTYPE Play(DWORD dwReserved1, DWORD dwPriority, DWORD dwFlags) override;
  HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD dwNewPosition) override;
  HRESULT STDMETHODCALLTYPE SetFormat(LPCWAVEFORMATEX pcfxFormat) override;
  HRESULT STDMETHODCALLTYPE SetVolume(LONG lVolume) override;
  HRESULT STDMETHODCALLTYPE SetPan(LONG lPan) override;
  HRESULT STDMETHODCALLTYPE SetFrequency(DWORD dwFrequency) override;
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Unlock(LPVOID pvAudioPtr1, DWORD dwAudioBytes1, LPVOID pvAudioPtr2,
                                   DWORD dwAudioBytes2) override;
  HRESULT STDMETHODCALLTYPE Restore() override;

 private:
  DWORD Bytes() const;
  const DWORD flags_;
  LONG volume_ = 0;
  LONG pan_ = 0;
  bool playing_ = false;
};

class SecondaryBuffer final : public BufferBase {
 public:
  // `format` has passed CheckFormat; `samples` holds the buffer's bytes.
  SecondaryBuffer(std::shared_ptr<Device> device, DWORD flags, const WAVEFORMATEX& format,
                  std::shared_ptr<mixer::Samples> samples);
  // The same samples with the original's format, flags and levels; stopped at frame 0.
  SecondaryBuffer(std::shared_ptr<Device> device, const SecondaryBuffer& original);

  HRESULT STDMETHODCALLTYPE GetCaps(LPDSBCAPS pDSBufferCaps) override;
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD pdwCurrentPlayCursor,
                                               LPDWORD pdwCurrentWriteCursor) override;
  HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX pwfxFormat, DWORD dwSizeAllocated,
                                      LPDWORD pdwSizeWritten) override;
  HRESULT STDMETHODCALLTYPE GetVolume(LPLONG plVolume) override;
  HRESULT STDMETHODCALLTYPE GetPan(LPLONG plPan) override;
  HRESULT STDMETHODCALLTYPE GetFrequency(LPDWORD pdwFrequency) override;
  HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD pdwStatus) override;
  HRESULT STDMETHODCALLTYPE Lock(DWORD dwOffset, DWORD dwBytes, LPVOID* ppvAudioPtr1, LPDWORD pdwAudioBytes1,
                                 LPVOID* ppvAudioPtr2, LPDWORD pdwAudioBytes2, DWORD dwFlags) override;
  HRESULT STDMETHODCALLTYPE Play(DWORD dwReserved1, DWORD dwPriority, DWORD dwFlags) override;
  HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD dwNewPosition) override;
  HRESULT STDMETHODCALLTYPE SetFormat(LPCWAVEFORMATEX pcfxFormat) override;
  HRESULT STDMETHODCALLTYPE SetVolume(LONG lVolume) override;
  HRESULT STDMETHODCALLTYPE SetPan(LONG lPan) override;
  HRESULT STDMETHODCALLTYPE SetFrequency(DWORD dwFrequency) override;
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE Unlock(LPVOID pvAudioPtr1, DWORD dwAudioBytes1, LPVOID pvAudioPtr2,
                                   DWORD dwAudioBytes2) override;
  HRESULT STDMETHODCALLTYPE Restore() override;

 private:
  DWORD Bytes() const { return static_cast<DWORD>(samples_->app.size()); }
  // Whether [pointer, pointer + bytes) lies inside the buffer; its offset when so.
  bool InBuffer(LPVOID pointer, DWORD bytes, size_t* offset) const;

  const DWORD flags_;
  const WAVEFORMATEX format_;
  const std::shared_ptr<mixer::Samples> samples_;
  mixer::Voice voice_;
  LONG volume_ = 0;
  LONG pan_ = 0;
  DWORD frequency_;
};

}  // namespace dsound
