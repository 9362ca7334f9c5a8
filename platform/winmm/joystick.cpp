// joystick.cpp -- the multimedia joystick services over SDL's joystick and game-controller layer:
// sixteen joystick numbers that devices take as they are plugged in, positions in the driver's
// 0..65535 units, buttons and the point-of-view hat.
#include <windows.h>
#include <mmsystem.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "host/sdl.h"
#include "kernel/cp932.h"
#include "testing.h"

namespace {

// Windows' driver serves sixteen joystick numbers, whether or not a device is behind them.
constexpr UINT kJoystickNumbers = 16;
constexpr DWORD kCentre = 32767;
// A stick within this distance of its rest (in SDL units, about 5 % of the half range) reads
// as centred when the caller asks for the dead zone.
constexpr int kDeadZone = 1638;

struct Slot {
  SDL_JoystickID instance = -1;
  SDL_Joystick* joystick = nullptr;
  SDL_GameController* controller = nullptr;  // set when SDL knows the device's layout
};

// The six axes, the buttons and the hat of one device, in the driver's order.
struct Reading {
  DWORD axes[6];
  bool present[6];
  DWORD buttons;
  DWORD buttonCount;
  DWORD pov;
  bool hasPov;
};

std::mutex lock;
bool started = false;
bool unavailable = false;
bool only_virtual = false;
Slot slots[kJoystickNumbers];

// The test door's own handles on the virtual devices it plugged in.
struct VirtualDevice {
  SDL_JoystickID instance = -1;
  SDL_Joystick* joystick = nullptr;
};
VirtualDevice virtual_devices[kJoystickNumbers];

void Stop() {
  std::lock_guard<std::mutex> guard(lock);
  for (Slot& slot : slots) {
    if (slot.controller != nullptr) SDL_GameControllerClose(slot.controller);
    else if (slot.joystick != nullptr) SDL_JoystickClose(slot.joystick);
    slot = Slot{};
  }
  for (VirtualDevice& d : virtual_devices) {
    if (d.joystick != nullptr) SDL_JoystickClose(d.joystick);
    d = VirtualDevice{};
  }
  if (started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started = false;
}

// The subsystem starts at the first joystick call; when SDL cannot start it there is no driver.
bool Start() {
  if (started) return true;
  if (unavailable) return false;
  if (!sdl::StartSubsystem(SDL_INIT_GAMECONTROLLER)) {
    unavailable = true;
    return false;
  }
  // Nobody reads SDL's event queue here: keep joystick events out of it.
  SDL_JoystickEventState(SDL_IGNORE);
  SDL_GameControllerEventState(SDL_IGNORE);
  static bool registered = false;
  if (!registered) std::atexit(Stop);
  registered = true;
  started = true;
  return true;
}

void Close(Slot& slot) {
  if (slot.controller != nullptr) SDL_GameControllerClose(slot.controller);
  else SDL_JoystickClose(slot.joystick);
  slot = Slot{};
}

// The device index SDL lists an instance under now, or -1.
int DeviceIndexOf(SDL_JoystickID instance) {
  int count = SDL_NumJoysticks();
  for (int index = 0; index < count; ++index)
    if (SDL_JoystickGetDeviceInstanceID(index) == instance) return index;
  return -1;
}

bool Assigned(SDL_JoystickID instance) {
  return std::any_of(std::begin(slots), std::end(slots), [&](const Slot& s) { return s.instance == instance; });
}

// Reads every device and follows plugging: a device that went away frees its number, a new one
// takes the lowest free number.
void Refresh() {
  SDL_JoystickUpdate();
  for (Slot& slot : slots)
    if (slot.instance >= 0 && !SDL_JoystickGetAttached(slot.joystick)) Close(slot);
  int count = SDL_NumJoysticks();
  for (int index = 0; index < count; ++index) {
    SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
    if (instance < 0 || Assigned(instance)) continue;
    if (only_virtual && !SDL_JoystickIsVirtual(index)) continue;
    Slot* free = std::find_if(std::begin(slots), std::end(slots), [](const Slot& s) { return s.instance < 0; });
    if (free == std::end(slots)) return;
    Slot slot;
    if (SDL_IsGameController(index)) {
      slot.controller = SDL_GameControllerOpen(index);
      if (slot.controller != nullptr) slot.joystick = SDL_GameControllerGetJoystick(slot.controller);
    }
    if (slot.joystick == nullptr) slot.joystick = SDL_JoystickOpen(index);
    if (slot.joystick == nullptr) continue;
    slot.instance = instance;
    *free = slot;
  }
}

// SDL's -32768..32767 onto 0..65535, with rest (0) on 32767 as the Windows driver reports it.
DWORD DriverUnits(int value) {
  if (value <= 0) return static_cast<DWORD>((value + 32768) * 32767 / 32768);
  return kCentre + static_cast<DWORD>(value * 32768 / 32767);
}

DWORD HatAngle(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return JOY_POVCENTERED;
  }
}

// A pad SDL knows is laid out as the Windows driver shows such pads: left stick on X and Y, the
// triggers sharing Z (left above the centre, right below), the right stick on U (across) and
// R (down), ten buttons from A to the right stick, the direction pad as the hat.
void ReadController(SDL_GameController* pad, Reading& r, int deadZone) {
  auto axis = [&](SDL_GameControllerAxis a) { return static_cast<int>(SDL_GameControllerGetAxis(pad, a)); };
  auto stick = [&](int v) { return DriverUnits(std::abs(v) <= deadZone ? 0 : v); };
  int triggers = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT) - axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
  r.axes[0] = stick(axis(SDL_CONTROLLER_AXIS_LEFTX));
  r.axes[1] = stick(axis(SDL_CONTROLLER_AXIS_LEFTY));
  r.axes[2] = stick(std::clamp(triggers, -32768, 32767));
  r.axes[3] = stick(axis(SDL_CONTROLLER_AXIS_RIGHTY));
  r.axes[4] = stick(axis(SDL_CONTROLLER_AXIS_RIGHTX));
  r.axes[5] = kCentre;
  std::fill(r.present, r.present + 5, true);
  r.present[5] = false;
  static const SDL_GameControllerButton order[] = {
      SDL_CONTROLLER_BUTTON_A,     SDL_CONTROLLER_BUTTON_B,         SDL_CONTROLLER_BUTTON_X,
      SDL_CONTROLLER_BUTTON_Y,     SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
      SDL_CONTROLLER_BUTTON_BACK,  SDL_CONTROLLER_BUTTON_START,     SDL_CONTROLLER_BUTTON_LEFTSTICK,
      SDL_CONTROLLER_BUTTON_RIGHTSTICK};
  r.buttons = 0;
  r.buttonCount = 0;
  for (DWORD i = 0; i < std::size(order); ++i)
    if (SDL_GameControllerGetButton(pad, order[i])) {
      r.buttons |= 1u << i;
      r.buttonCount += 1;
    }
  Uint8 hat = SDL_HAT_CENTERED;
  if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP)) hat |= SDL_HAT_UP;
  if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) hat |= SDL_HAT_DOWN;
  if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) hat |= SDL_HAT_LEFT;
  if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) hat |= SDL_HAT_RIGHT;
  r.pov = HatAngle(hat);
  r.hasPov = true;
}

// Any other device: its first six axes in order, its first 32 buttons, its first hat. Axes it
// lacks rest on the centre.
void ReadJoystick(SDL_Joystick* stick, Reading& r, int deadZone) {
  int axes = SDL_JoystickNumAxes(stick);
  for (int i = 0; i < 6; ++i) {
    r.present[i] = i < axes;
    int v = r.present[i] ? SDL_JoystickGetAxis(stick, i) : 0;
    r.axes[i] = DriverUnits(std::abs(v) <= deadZone ? 0 : v);
  }
  int buttons = std::min(SDL_JoystickNumButtons(stick), 32);
  r.buttons = 0;
  r.buttonCount = 0;
  for (int i = 0; i < buttons; ++i)
    if (SDL_JoystickGetButton(stick, i)) {
      r.buttons |= 1u << i;
      r.buttonCount += 1;
    }
  r.hasPov = SDL_JoystickNumHats(stick) > 0;
  r.pov = r.hasPov ? HatAngle(SDL_JoystickGetHat(stick, 0)) : JOY_POVCENTERED;
}

void Read(const Slot& slot, Reading& r, int deadZone) {
  if (slot.controller != nullptr) ReadController(slot.controller, r, deadZone);
  else ReadJoystick(slot.joystick, r, deadZone);
}

// Copies a UTF-8 name into a code page 932 field, never splitting a double-byte character.
void CopyName(char* field, size_t size, const char* utf8) {
  std::string name = cp932::FromUtf8(utf8 != nullptr ? utf8 : "");
  size_t length = 0;
  while (length < name.size()) {
    size_t step = cp932::IsLeadByte(static_cast<unsigned char>(name[length])) ? 2 : 1;
    if (length + step > size - 1) break;
    length += step;
  }
  std::memcpy(field, name.data(), length);
  field[length] = '\0';
}

}  // namespace

UINT WINAPI joyGetNumDevs(void) {
  std::lock_guard<std::mutex> guard(lock);
  return Start() ? kJoystickNumbers : 0;
}

MMRESULT WINAPI joyConfigChanged(DWORD dwFlags) {
  if (dwFlags != 0) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> guard(lock);
  if (!Start()) return MMSYSERR_NODRIVER;
  Refresh();
  return JOYERR_NOERROR;
}

MMRESULT WINAPI joyGetPosEx(UINT uJoyID, LPJOYINFOEX pji) {
  if (pji == nullptr || pji->dwSize != sizeof(JOYINFOEX)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> guard(lock);
  if (!Start()) return MMSYSERR_NODRIVER;
  if (uJoyID >= kJoystickNumbers) return JOYERR_PARMS;
  Refresh();
  const Slot& slot = slots[uJoyID];
  if (slot.instance < 0) return JOYERR_UNPLUGGED;
  DWORD flags = pji->dwFlags;
  Reading r;
  Read(slot, r, (flags & JOY_USEDEADZONE) ? kDeadZone : 0);
  // Only what was asked for is written, as the driver does.
  DWORD* fields[6] = {&pji->dwXpos, &pji->dwYpos, &pji->dwZpos, &pji->dwRpos, &pji->dwUpos, &pji->dwVpos};
  for (int i = 0; i < 6; ++i)
    if (flags & (JOY_RETURNX << i)) *fields[i] = r.axes[i];
  if (flags & JOY_RETURNBUTTONS) {
    pji->dwButtons = r.buttons;
    pji->dwButtonNumber = r.buttonCount;
  }
  if (flags & (JOY_RETURNPOV | JOY_RETURNPOVCTS)) pji->dwPOV = r.pov;
  return JOYERR_NOERROR;
}

// Number -1 asks only for the registry key name, device or not. A record shorter than JOYCAPSA
// gets as much as it holds.
MMRESULT WINAPI joyGetDevCapsA(UINT_PTR uJoyID, LPJOYCAPSA pjc, UINT cbjc) {
  if (pjc == nullptr || cbjc == 0) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> guard(lock);
  if (!Start()) return MMSYSERR_NODRIVER;
  JOYCAPSA caps = {};
  std::strcpy(caps.szRegKey, "DINPUT.DLL");
  if (uJoyID == static_cast<UINT_PTR>(-1)) {
    size_t offset = offsetof(JOYCAPSA, szRegKey);
    if (cbjc > offset) std::memcpy(pjc->szRegKey, caps.szRegKey, std::min<size_t>(sizeof caps.szRegKey, cbjc - offset));
    return JOYERR_NOERROR;
  }
  if (uJoyID >= kJoystickNumbers) return JOYERR_PARMS;
  Refresh();
  const Slot& slot = slots[uJoyID];
  // A number without a device has no capabilities to report.
  if (slot.instance < 0) return JOYERR_PARMS;
  Reading r;
  Read(slot, r, 0);
  caps.wMid = SDL_JoystickGetVendor(slot.joystick);
  caps.wPid = SDL_JoystickGetProduct(slot.joystick);
  CopyName(caps.szPname, sizeof caps.szPname,
           slot.controller != nullptr ? SDL_GameControllerName(slot.controller) : SDL_JoystickName(slot.joystick));
  caps.wXmin = caps.wYmin = caps.wZmin = caps.wRmin = caps.wUmin = caps.wVmin = 0;
  caps.wXmax = caps.wYmax = caps.wZmax = caps.wRmax = caps.wUmax = caps.wVmax = 65535;
  caps.wNumButtons = slot.controller != nullptr ? 10 : std::min(SDL_JoystickNumButtons(slot.joystick), 32);
  caps.wPeriodMin = 10;
  caps.wPeriodMax = 1000;
  caps.wMaxAxes = 6;
  caps.wNumAxes = static_cast<UINT>(std::count(r.present, r.present + 6, true));
  caps.wMaxButtons = 32;
  static const UINT axisCaps[4] = {JOYCAPS_HASZ, JOYCAPS_HASR, JOYCAPS_HASU, JOYCAPS_HASV};
  for (int i = 0; i < 4; ++i)
    if (r.present[2 + i]) caps.wCaps |= axisCaps[i];
  if (r.hasPov) caps.wCaps |= JOYCAPS_HASPOV | JOYCAPS_POV4DIR | JOYCAPS_POVCTS;
  std::memcpy(pjc, &caps, std::min<size_t>(sizeof caps, cbjc));
  return JOYERR_NOERROR;
}

namespace platform::testing {

namespace {

VirtualDevice* FindVirtual(int handle) {
  for (VirtualDevice& d : virtual_devices)
    if (d.joystick != nullptr && d.instance == handle) return &d;
  return nullptr;
}

}  // namespace

void UseOnlyVirtualJoysticks(bool only) {
  std::lock_guard<std::mutex> guard(lock);
  only_virtual = only;
  if (!only || !Start()) return;
  for (Slot& slot : slots)
    if (slot.instance >= 0 && !SDL_JoystickIsVirtual(DeviceIndexOf(slot.instance)))
      Close(slot);
}

int PlugVirtualJoystick(VirtualJoystickKind kind, int axes, int buttons, int hats) {
  std::lock_guard<std::mutex> guard(lock);
  if (!Start()) return -1;
  VirtualDevice* free = std::find_if(std::begin(virtual_devices), std::end(virtual_devices),
                                     [](const VirtualDevice& d) { return d.joystick == nullptr; });
  if (free == std::end(virtual_devices)) return -1;
  int index = kind == VirtualJoystickKind::GameController
                  ? SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0)
                  : SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, axes, buttons, hats);
  if (index < 0) return -1;
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  if (joystick == nullptr) {
    SDL_JoystickDetachVirtual(index);
    return -1;
  }
  *free = {SDL_JoystickInstanceID(joystick), joystick};
  return free->instance;
}

void UnplugVirtualJoystick(int handle) {
  std::lock_guard<std::mutex> guard(lock);
  VirtualDevice* d = FindVirtual(handle);
  if (d == nullptr) return;
  SDL_JoystickDetachVirtual(DeviceIndexOf(d->instance));
  SDL_JoystickClose(d->joystick);
  *d = VirtualDevice{};
}

void SetVirtualJoystickAxis(int handle, int axis, int value) {
  std::lock_guard<std::mutex> guard(lock);
  if (VirtualDevice* d = FindVirtual(handle))
    SDL_JoystickSetVirtualAxis(d->joystick, axis, static_cast<Sint16>(std::clamp(value, -32768, 32767)));
}

void SetVirtualJoystickButton(int handle, int button, bool down) {
  std::lock_guard<std::mutex> guard(lock);
  if (VirtualDevice* d = FindVirtual(handle)) SDL_JoystickSetVirtualButton(d->joystick, button, down ? 1 : 0);
}

void SetVirtualJoystickHat(int handle, int hat, unsigned directions) {
  std::lock_guard<std::mutex> guard(lock);
  if (VirtualDevice* d = FindVirtual(handle))
    SDL_JoystickSetVirtualHat(d->joystick, hat, static_cast<Uint8>(directions & 0x0F));
}

}  // namespace platform::testing
