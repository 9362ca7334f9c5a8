// frame_capture.cpp -- the comparison build of the Windows program: every srand call seeds one
// fixed seed, and the given presented frame is written as a picture with the frame rate up to it,
// as tests/compare/native_capture.cpp does for ours. The system's code is unchanged: this file
// takes the place of two imports, srand and DirectDrawCreateEx, at link time.
//
//   ZO_COMPARE_SEED   the seed
//   ZO_COMPARE_FRAME  the frame to write (1 is the first one presented)
//   ZO_COMPARE_OUT    the files' stem: STEM.bmp (24 bits), STEM.txt (frames, seconds, rate)
//
// A frame is presented when the primary surface is blitted from another surface; at the chosen
// one the source is read before the blit and the program ends.
#define CINTERFACE
#include <windows.h>
#include <ddraw.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using SrandFunction = void(__cdecl*)(unsigned);
using CreateFunction = HRESULT(WINAPI*)(GUID*, LPVOID*, REFIID, IUnknown*);
using CreateSurfaceMethod = HRESULT(STDMETHODCALLTYPE*)(IDirectDraw7*, LPDDSURFACEDESC2, LPDIRECTDRAWSURFACE7*,
                                                        IUnknown*);
using BltMethod = HRESULT(STDMETHODCALLTYPE*)(IDirectDrawSurface7*, LPRECT, LPDIRECTDRAWSURFACE7, LPRECT, DWORD,
                                              LPDDBLTFX);

CreateSurfaceMethod RealCreateSurface = nullptr;
BltMethod RealBlt = nullptr;
IDirectDrawSurface7* Primary = nullptr;
unsigned Presented = 0;
LARGE_INTEGER FirstFrame = {};

template <typename Function>
Function Procedure(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

std::string Setting(const char* name) {
  char value[MAX_PATH] = "";
  DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? value : "";
}

unsigned Number(const char* name, unsigned otherwise) {
  std::string value = Setting(name);
  return value.empty() ? otherwise : static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
}

// A channel of `mask` widened to 8 bits by repeating its top bits, as our presentation does.
DWORD Channel(DWORD pixel, DWORD mask) {
  if (mask == 0) return 0;
  int shift = 0, bits = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  while (bits < 32 - shift && ((mask >> (shift + bits)) & 1) != 0) ++bits;
  DWORD value = (pixel & mask) >> shift;
  if (bits >= 8) return value >> (bits - 8);
  DWORD wide = 0;
  int filled = 0;
  for (; filled < 8; filled += bits) wide = wide << bits | value;
  return wide >> (filled - 8);
}

void PutLe(unsigned char* p, DWORD value, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The surface's pixels as a 24-bit BMP; false when it cannot be read or written.
bool WriteSurface(IDirectDrawSurface7* surface, const std::string& path) {
  DDSURFACEDESC2 desc = {};
  desc.dwSize = sizeof desc;
  if (FAILED(surface->lpVtbl->Lock(surface, nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) return false;
  const DDPIXELFORMAT& format = desc.ddpfPixelFormat;
  const int width = static_cast<int>(desc.dwWidth), height = static_cast<int>(desc.dwHeight);
  const int bytes = static_cast<int>(format.dwRGBBitCount / 8);
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  std::vector<unsigned char> file(54 + stride * height, 0);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = static_cast<const unsigned char*>(desc.lpSurface) + static_cast<size_t>(y) * desc.lPitch;
    unsigned char* out = file.data() + 54 + stride * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      DWORD pixel = 0;
      for (int b = 0; b < bytes; ++b) pixel |= static_cast<DWORD>(row[x * bytes + b]) << (8 * b);
      out[3 * x] = static_cast<unsigned char>(Channel(pixel, format.dwBBitMask));
      out[3 * x + 1] = static_cast<unsigned char>(Channel(pixel, format.dwGBitMask));
      out[3 * x + 2] = static_cast<unsigned char>(Channel(pixel, format.dwRBitMask));
    }
  }
  surface->lpVtbl->Unlock(surface, nullptr);
  file[0] = 'B';
  file[1] = 'M';
  PutLe(&file[2], static_cast<DWORD>(file.size()), 4);
  PutLe(&file[10], 54, 4);
  PutLe(&file[14], 40, 4);
  PutLe(&file[18], static_cast<DWORD>(width), 4);
  PutLe(&file[22], static_cast<DWORD>(height), 4);
  PutLe(&file[26], 1, 2);
  PutLe(&file[28], 24, 2);
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  return std::fclose(out) == 0 && written;
}

void WriteRate(const std::string& path, unsigned frames, double seconds) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (out == nullptr) return;
  std::fprintf(out, "frames %u\nseconds %.3f\nrate %.1f\n", frames, seconds,
               seconds > 0 ? (frames - 1) / seconds : 0.0);
  std::fclose(out);
}

HRESULT STDMETHODCALLTYPE CapturingBlt(IDirectDrawSurface7* self, LPRECT target, LPDIRECTDRAWSURFACE7 source,
                                       LPRECT sourceRect, DWORD flags, LPDDBLTFX effects) {
  if (self == Primary && source != nullptr) {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (++Presented == 1) FirstFrame = now;
    if (Presented == Number("ZO_COMPARE_FRAME", 1)) {
      LARGE_INTEGER frequency;
      QueryPerformanceFrequency(&frequency);
      const std::string stem = Setting("ZO_COMPARE_OUT");
      WriteRate(stem + ".txt", Presented, static_cast<double>(now.QuadPart - FirstFrame.QuadPart) / frequency.QuadPart);
      ExitProcess(WriteSurface(source, stem + ".bmp") ? 0 : 1);
    }
  }
  return RealBlt(self, target, source, sourceRect, flags, effects);
}

// Puts `hook` into a method slot of a vtable that all objects of the interface share (Wine checks
// the vtables of the surfaces it is handed, so the objects keep theirs), once.
template <typename Method>
void Hook(Method const* slot, Method hook, Method* real) {
  Method* writable = const_cast<Method*>(slot);
  if (*writable == hook) return;
  DWORD protection;
  if (!VirtualProtect(writable, sizeof *writable, PAGE_READWRITE, &protection)) return;
  *real = *writable;
  *writable = hook;
  VirtualProtect(writable, sizeof *writable, protection, &protection);
}

HRESULT STDMETHODCALLTYPE WatchingCreateSurface(IDirectDraw7* self, LPDDSURFACEDESC2 desc,
                                                LPDIRECTDRAWSURFACE7* surface, IUnknown* outer) {
  HRESULT result = RealCreateSurface(self, desc, surface, outer);
  if (SUCCEEDED(result) && (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0) {
    Primary = *surface;
    Hook(&Primary->lpVtbl->Blt, &CapturingBlt, &RealBlt);
  }
  return result;
}

}  // namespace

extern "C" void __cdecl srand(unsigned) {
  static const auto real = Procedure<SrandFunction>(GetModuleHandleA("msvcrt.dll"), "srand");
  real(Number("ZO_COMPARE_SEED", 1));
}

extern "C" HRESULT WINAPI DirectDrawCreateEx(GUID* guid, LPVOID* object, REFIID iid, IUnknown* outer) {
  static const auto real = Procedure<CreateFunction>(LoadLibraryA("ddraw.dll"), "DirectDrawCreateEx");
  HRESULT result = real(guid, object, iid, outer);
  if (SUCCEEDED(result)) {
    IDirectDraw7* directDraw = static_cast<IDirectDraw7*>(*object);
    Hook(&directDraw->lpVtbl->CreateSurface, &WatchingCreateSurface, &RealCreateSurface);
  }
  return result;
}
