// display.cpp -- the process's one display: desktop and emulated modes, exclusive owner, live objects.
#include "ddraw/display.h"

#include "ddraw/clipper.h"
#include "ddraw/connections.h"
#include "ddraw/injection.h"
#include "ddraw/surface.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace ddraw {

namespace {

// Keeps the display state shared by the whole process, reached through S(). A mode change stores
// or clears the emulated mode, bumps the serial, marks the registered surfaces lost and then
// notifies the window system, in that order. Surfaces and clippers must be registered while alive
// and removed before they die, because the Find functions rely on membership alone before they
// cast.
struct State {
  std::optional<DisplayMode> emulated;
  unsigned modeSerial = 0;
  DirectDraw* exclusiveOwner = nullptr;
  // Keyed by interface pointer, so a caller's pointer can be looked up by address before anything
  // casts or dereferences it.
  std::unordered_set<IDirectDrawSurface7*> surfaces;
  std::unordered_set<IDirectDrawClipper*> clippers;
  size_t videoMemoryInUse = 0;
};

State& S() {
  static State state;
  return state;
}

}  // namespace

bool DesktopMode(DisplayMode* mode) {
  int width = 0, height = 0, depth = 0;
  if (!DesktopOverride(&width, &height, &depth)) {
    host::Host* host = DisplayHost();
    if (!host) return false;
    width = host->ScreenWidth();
    height = host->ScreenHeight();
    depth = host->ScreenDepth();
  }
  Format format;
  // A desktop of a depth without a surface format of its own (8, 30) is taken as 32-bit.
  if (!FormatForDepth(static_cast<DWORD>(depth), &format)) format = Format::X8R8G8B8;
  // Applies to the override's size as well as the host's; on failure the caller's mode stays
  // untouched.
  if (width <= 0 || height <= 0) return false;
  *mode = DisplayMode{width, height, format};
  return true;
}

bool ScreenMode(DisplayMode* mode) {
  if (S().emulated) {
    *mode = *S().emulated;
    return true;
  }
  return DesktopMode(mode);
}

unsigned ModeSerial() {
  return S().modeSerial;
}

DWORD RefreshRate() {
  host::Host* host = DisplayHost();
  const int rate = host ? host->RefreshRate() : 0;
  // No host, or a host reporting zero or less, gives 60, so callers never get a zero rate.
  return rate > 0 ? static_cast<DWORD>(rate) : 60;
}

void SetEmulatedMode(const DisplayMode& mode) {
  // Stored first, so a ScreenMode call made during the steps below already sees the new mode.
  S().emulated = mode;
  ++S().modeSerial;
  LoseAllSurfaces();
  // Both 16-bit layouts take two bytes, so bytes * 8 would report X1R5G5B5 as 16, the depth of
  // R5G6B5.
  const int bits = mode.format == Format::X1R5G5B5 ? 15 : Info(mode.format).bytes * 8;
  EmulatedScreenChanged(mode.width, mode.height, bits);
}

void ClearEmulatedMode() {
  // With no mode set, nothing changes: the serial stays and surfaces are not lost.
  if (!S().emulated) return;
  S().emulated.reset();
  ++S().modeSerial;
  LoseAllSurfaces();
  EmulatedScreenRestored();
}

bool EmulatedMode(DisplayMode* mode) {
  if (!S().emulated) return false;
  *mode = *S().emulated;
  return true;
}

DirectDraw* ExclusiveOwner() {
  return S().exclusiveOwner;
}
void SetExclusiveOwner(DirectDraw* owner) {
  S().exclusiveOwner = owner;
}

void AddSurface(Surface* surface) {
  S().surfaces.insert(surface);
}
void RemoveSurface(Surface* surface) {
  S().surfaces.erase(surface);
}

Surface* FindSurface(IDirectDrawSurface7* surface) {
  return S().surfaces.count(surface) ? static_cast<Surface*>(surface) : nullptr;
}

void AddClipper(Clipper* clipper) {
  S().clippers.insert(clipper);
}
void RemoveClipper(Clipper* clipper) {
  S().clippers.erase(clipper);
}

Clipper* FindClipper(IDirectDrawClipper* clipper) {
  return S().clippers.count(clipper) ? static_cast<Clipper*>(clipper) : nullptr;
}

std::vector<Surface*> AllSurfaces() {
  std::vector<Surface*> all;
  for (IDirectDrawSurface7* s : S().surfaces) all.push_back(static_cast<Surface*>(s));
  return all;
}

void LoseAllSurfaces() {
  // Walks the live set, so MarkLost must not register or remove surfaces; that could invalidate
  // the iterator.
  for (IDirectDrawSurface7* s : S().surfaces) static_cast<Surface*>(s)->MarkLost();
}

bool ReserveVideoMemory(size_t bytes) {
  // Compares with the remaining space because adding a huge request to the total could wrap. With
  // 60 MB of the 64 in use, a 5 MB request fails and leaves the count alone.
  if (bytes > kVideoMemory - S().videoMemoryInUse) return false;
  S().videoMemoryInUse += bytes;
  return true;
}

void FreeVideoMemory(size_t bytes) {
  // Capped at the amount in use, so the unsigned count stops at zero.
  S().videoMemoryInUse -= std::min(bytes, S().videoMemoryInUse);
}
size_t VideoMemoryInUse() {
  return S().videoMemoryInUse;
}

}  // namespace ddraw
