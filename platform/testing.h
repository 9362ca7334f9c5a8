// testing.h -- the only door for tests into the platform. Everything else a test does goes
// through the Windows calls themselves.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform::testing {

// --- Clock (timeGetTime) ---------------------------------------------------------------------
// From now on timeGetTime answers a virtual clock that moves only when told.
void UseVirtualClock(DWORD startMs);
void UseRealClock();
void SetClock(DWORD ms);
void AdvanceClock(DWORD ms);
// Every timeGetTime read moves the virtual clock on by `ms` afterwards (so busy waits end).
void SetClockStepPerRead(DWORD ms);

// --- Program folder, Windows directory and machine figures -----------------------------------
// GetModuleFileNameA answers this Windows path (code page 932) from now on.
void SetModuleFileName(const std::string& windowsPath);
// GetWindowsDirectoryA answers this Windows path from now on.
void SetWindowsDirectory(const std::string& windowsPath);
// The Z: form of a POSIX path, and back.
std::string WindowsPathOf(const std::string& posixPath);
std::string PosixPathOf(const std::string& windowsPath);
// GetVersionExA answers these figures from now on.
void SetVersion(DWORD platformId, DWORD major, DWORD minor, DWORD build);
// GetLocalTime answers this time from now on.
void SetLocalTime(const SYSTEMTIME& time);
// The flag WINNLSEnableIME last recorded (1 at start).
BOOL ImeEnabled();

// --- C runtime -------------------------------------------------------------------------------
// crt::srand seeds `seed` from now on, whatever it is given, so that a run repeats itself.
void FixRandomSeed(unsigned seed);

// --- Headless display ------------------------------------------------------------------------
// Only while the headless host serves the process (ZO_HOST=headless, or no display).
void SetScreenSize(int width, int height);
void SetScreenDepth(int bitsPerPixel);
// Input as the desktop would deliver it to one of our windows; positions in client coordinates.
void InjectKey(HWND window, unsigned vk, bool down, bool alt = false);
void InjectMouseMove(HWND window, int x, int y);
void InjectButton(HWND window, int button, bool down, int x, int y);  // button: 1 left, 2 middle, 3 right
void InjectWheel(HWND window, int delta, int x, int y);
// The desktop gives our window the focus, or gives it to another program.
void InjectActivation(HWND window, bool active);
// The desktop's close button.
void InjectCloseRequest(HWND window);
// A window of another program on the headless display (a screensaver host's preview window).
HWND CreateForeignWindow(int x, int y, int width, int height, HWND parent = nullptr);
void DestroyForeignWindow(HWND window);
// The pointer as the desktop sees it.
POINT PointerPosition();
bool PointerConfined(RECT* area);
bool CursorHiddenOver(HWND window);
// Windows that the desktop shows right now (our own and foreign), top-level first.
std::vector<HWND> VisibleWindows();
// The window the desktop keeps in front, and whether it is kept above the others.
HWND ForegroundWindow();
bool IsTopmost(HWND window);

// --- Message boxes and beeps -----------------------------------------------------------------
struct MessageBoxCall {
  HWND owner;
  std::string text;     // code page 932, as given
  std::string caption;  // code page 932, as given
  UINT type;
};
// Answers every MessageBoxA from now on (the answer is its result); null restores the default
// (on the headless host: the box is printed to standard error and its default button answers).
void SetMessageBoxResponder(std::function<int(const MessageBoxCall&)> responder);
const std::vector<MessageBoxCall>& MessageBoxCalls();
// On the headless host, MessageBoxA without a responder shows the real box from now on (its own
// window and modal loop, driven by injected input to the box window) instead of printing it and
// answering with its default button at once.
void SetInteractiveMessageBoxes(bool interactive);
std::vector<UINT> Beeps();
void ClearRecords();

// --- Audio output ----------------------------------------------------------------------------
// The output that DirectSoundCreate and sndPlaySoundA use from now on (one already open stays).
// DirectSoundCreate only looks whether there is one; the device opens when a buffer first plays
// and closes after three seconds of output without any sound.
// Real: the machine's default device through SDL (SDL_AUDIODRIVER=dummy or disk choose a silent
// or a recorded one). Capture: a device that plays only when a test renders and keeps every
// sample it mixed; its clock is virtual. Missing: none can be opened, as on a machine without a
// sound card (DirectSoundCreate gives DSERR_NODRIVER).
enum class AudioOutput { Real, Capture, Missing };
void UseAudioOutput(AudioOutput output);
// With the capture device open: mixes the next `frames` output frames, exactly as the SDL
// device's callback would, and appends them to the capture; every play cursor moves on by as
// much. Nothing happens while no capture device is open. A wait for the output to play (the
// SND_SYNC of sndPlaySoundA) renders what it waits for itself.
void RenderAudio(DWORD frames);
// The format the capture device was last opened in (the primary buffer's) and the frames it
// mixed since it was opened in that format or since ClearCapturedAudio, in that format.
WAVEFORMATEX CapturedFormat();
std::vector<BYTE> CapturedAudio();
void ClearCapturedAudio();
// Whether an output device of any kind is open now, and how many were opened since the process
// started. The closing after a silence happens on a thread of the platform's own, soon after the
// RenderAudio that completed the silence.
bool AudioOutputOpen();
unsigned AudioOutputsOpened();

// --- Joysticks -------------------------------------------------------------------------------
// SDL's virtual joysticks stand in for devices: the multimedia joystick calls find them through
// SDL exactly as they find real ones, and they are plugged in and pulled out as real ones are.
// With `only` set, real devices get no joystick number (a pad on the test machine stays out).
void UseOnlyVirtualJoysticks(bool only);
// Joystick: `axes`, `buttons` and `hats` of its own, read in that order. GameController: a pad
// SDL knows the layout of, with SDL's game-controller order (axes: left x, left y, right x,
// right y, left trigger, right trigger; buttons: A, B, X, Y, back, guide, start, left stick,
// right stick, left shoulder, right shoulder, pad up, down, left, right).
enum class VirtualJoystickKind { Joystick, GameController };
// Plugs a device in; its handle, or -1 when SDL cannot make one.
int PlugVirtualJoystick(VirtualJoystickKind kind, int axes, int buttons, int hats);
void UnplugVirtualJoystick(int handle);
// What the device reports from its next reading on: an axis in SDL's units (-32768..32767,
// rest 0), a button, a hat as SDL's direction bits (1 up, 2 right, 4 down, 8 left).
void SetVirtualJoystickAxis(int handle, int axis, int value);
void SetVirtualJoystickButton(int handle, int button, bool down);
void SetVirtualJoystickHat(int handle, int hat, unsigned directions);

// --- MCI sequencer ---------------------------------------------------------------------------
// The folders (POSIX paths) the sequencer looks in for its General MIDI sound font when it next
// starts its synthesizer; by default /usr/share/sounds/sf2, then /usr/share/soundfonts. In each,
// TimGM6mb.sf2 comes first, then default-GM.sf2, then the other .sf2 and .sf3 files by name.
// With none that loads, open answers MCIERR_SEQ_NOMIDIPRESENT.
void SetSoundFontFolders(const std::vector<std::string>& folders);
// --- DirectDraw ------------------------------------------------------------------------------
// Every surface is lost, as when another program takes the display; IsLost and every pixel
// operation answer DDERR_SURFACELOST until Restore.
void LoseAllSurfaces();
// SetDisplayMode refuses this mode with DDERR_INVALIDMODE, and EnumDisplayModes leaves it out.
void RefuseDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel);
// The desktop that DirectDraw sees instead of the host's screen: the windowed primary surface
// takes this size and depth (16, 24 or 32; false for other depths and sizes).
bool SetDesktopMode(int width, int height, int bitsPerPixel);
// The nth call from now of `call` fails with `result` (nth 1: the next one). Names:
// "DirectDrawCreateEx", "IDirectDraw7::SetCooperativeLevel", "IDirectDraw7::SetDisplayMode",
// "IDirectDraw7::CreateSurface", "IDirectDraw7::CreateClipper", "IDirectDraw7::WaitForVerticalBlank",
// "IDirectDrawClipper::SetHWnd", "IDirectDrawSurface7::SetClipper", "IDirectDrawSurface7::GetPixelFormat",
// "IDirectDrawSurface7::Lock", "IDirectDrawSurface7::GetDC", "IDirectDrawSurface7::Blt",
// "IDirectDrawSurface7::BltFast", "IDirectDrawSurface7::SetColorKey",
// "IDirectDrawSurface7::AddAttachedSurface", "IDirect3D7::CreateVertexBuffer".
void FailDirectDrawCall(const std::string& call, int nth, HRESULT result);
// Every CreateSurface asking for all of `caps` (DDSCAPS_*) fails with `result`; caps 0 stops it.
void FailSurfacesWithCaps(DWORD caps, HRESULT result);
// The last frame presentation handed to the host: X8R8G8B8 pixels (the top byte is not defined),
// the window, and where in its client area the frame went.
struct PresentedFrame {
  HWND window = nullptr;
  RECT dest = {};
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};
bool LastPresentedFrame(PresentedFrame* frame);
unsigned PresentedFrameCount();
// Calls `callback` each time presentation has handed a frame to the host, once LastPresentedFrame
// answers it (null: no more calls).
void OnFramePresented(std::function<void()> callback);

// --- What windows show -----------------------------------------------------------------------
// The last picture the headless desktop was given for one of our windows, by a window DC's
// release or by DirectDraw: X8R8G8B8 pixels and where in the client area they went (scaled).
// False when the window has shown nothing yet.
bool ShownImage(HWND window, PresentedFrame* frame);
// What the headless desktop shows of one of our windows: its client area with the pictures of its
// shown child windows over it, as the desktop stacks them (black where nothing was shown). False
// when neither the window nor any of its children has shown anything.
bool CaptureWindow(HWND window, PresentedFrame* frame);

// --- Direct3D --------------------------------------------------------------------------------
// What IDirect3D7::EnumDevices lists. Whatever a device reports, our rasterizer draws its pixels.
enum class D3DDeviceKind {
  Software,     // IID_IDirect3DRGBDevice: our own device as it is
  Hardware,     // IID_IDirect3DHALDevice, with D3DDEVCAPS_HWRASTERIZATION
  HardwareTnL,  // IID_IDirect3DTnLHalDevice, with D3DDEVCAPS_HWRASTERIZATION and HWTRANSFORMANDLIGHT
  Reference,    // IID_IDirect3DRefDevice, a software device
};
struct D3DDeviceProfile {
  D3DDeviceKind kind = D3DDeviceKind::Software;
  bool pow2Textures = false;    // D3DPTEXTURECAPS_POW2
  bool squareTextures = false;  // D3DPTEXTURECAPS_SQUAREONLY
  DWORD minTextureWidth = 1, minTextureHeight = 1;
  DWORD maxTextureWidth = 4096, maxTextureHeight = 4096;
  DWORD missingBlendCaps = 0;  // D3DPBLENDCAPS_* left out of both the source and destination caps
};
// EnumDevices lists these devices in this order from now on (none: an empty list, as on a
// machine without any); at start it lists the software device alone.
void SetDirect3DDevices(const std::vector<D3DDeviceProfile>& devices);
// EnumZBufferFormats lists only formats with a stencil buffer from now on.
void SetStencilOnlyZBufferFormats(bool stencilOnly);
// From now on the enumerations also list formats that surfaces cannot have, as some drivers list
// them for a program to pass over: EnumZBufferFormats a 15-bit Z with stencil ahead of the plain
// 16-bit format and a 24-bit Z with stencil after it; EnumTextureFormats a palettised, a
// luminance, a bump and a compressed format after the others. Off at start: every format listed
// can be created.
void ListUncreatableFormats(bool listed);
// EnumTextureFormats from now on: the standard list, the list without any alpha format, the
// standard list three times over (18 formats of 16 bits or more), or the standard list with
// A4R4G4B4 ahead of A1R5G5B5 (as some drivers order them).
enum class D3DTextureFormatList { Standard, WithoutAlpha, Many, A4R4G4B4First };
void SetTextureFormatList(D3DTextureFormatList list);
// Threads each device's rasterizer shares its rows among (0, the default: one per CPU the
// process may run on; 1: everything on the caller's thread). Devices already made change too.
void SetRasterizerThreads(int count);
// The calls devices received while recording was on: SetTexture (stage, texture),
// SetRenderState (state, value), SetTextureStageState (stage, state, value) and the draws
// (primitive type as value, vertex and index counts).
struct D3DDeviceCall {
  std::string method;  // "SetTexture", "SetRenderState", "DrawIndexedPrimitiveVB", ...
  DWORD stage = 0;
  DWORD state = 0;
  DWORD value = 0;
  const void* texture = nullptr;  // the IDirectDrawSurface7 given to SetTexture
  DWORD vertexCount = 0;
  DWORD indexCount = 0;
};
void RecordDirect3DCalls(bool on);
const std::vector<D3DDeviceCall>& Direct3DCalls();
void ClearDirect3DCalls();

}  // namespace platform::testing
