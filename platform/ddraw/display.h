// display.h -- the one display of the process: its mode, the exclusive owner and every live object.
#pragma once

#include "ddraw/formats.h"

#include <ddraw.h>

#include <cstddef>
#include <vector>

namespace ddraw {

class DirectDraw;
class Surface;
class Clipper;

struct DisplayMode {
  int width = 0;
  int height = 0;
  Format format = Format::R5G6B5;
};

// The desktop's own mode: the testing override, else the host's screen. False with neither.
bool DesktopMode(DisplayMode* mode);
// What the screen shows now: the emulated full-screen mode while one is set, else the desktop.
bool ScreenMode(DisplayMode* mode);
// Counts display-mode changes; a primary surface belongs to the mode it was made in.
unsigned ModeSerial();
DWORD RefreshRate();

// The emulated full-screen mode, set by the exclusive owner; Clear goes back to the desktop.
// Both make every surface lost and tell the window system.
void SetEmulatedMode(const DisplayMode& mode);
void ClearEmulatedMode();
bool EmulatedMode(DisplayMode* mode);

DirectDraw* ExclusiveOwner();
void SetExclusiveOwner(DirectDraw* owner);

// Registries of live objects, so a stale or foreign pointer passed as an argument finds nothing.
void AddSurface(Surface* surface);
void RemoveSurface(Surface* surface);
Surface* FindSurface(IDirectDrawSurface7* surface);
void AddClipper(Clipper* clipper);
void RemoveClipper(Clipper* clipper);
Clipper* FindClipper(IDirectDrawClipper* clipper);
// A snapshot of every live surface (safe to change surfaces while walking it).
std::vector<Surface*> AllSurfaces();
void LoseAllSurfaces();

// "Video memory": CPU memory too, but of a fixed size, as on a card.
constexpr size_t kVideoMemory = 64u << 20;
bool ReserveVideoMemory(size_t bytes);
void FreeVideoMemory(size_t bytes);
size_t VideoMemoryInUse();

}  // namespace ddraw
