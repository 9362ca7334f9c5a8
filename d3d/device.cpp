// device.cpp -- the Direct3D device: its choice and set-up, the Z buffer, texture formats,
// the frame bracket, the render-state operations and the shutdown.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "d3d/zo_4d.h"
#include "draw/zo_draw.h"
#include "system/zo_system.h"
#include "text/zo_text.h"

namespace zo4D {

// Init creates these three interfaces and Release gives them back and sets them to null.
IDirect3D7* Direct3D = nullptr;
IDirect3DDevice7* Device = nullptr;
IDirectDrawSurface7* ZBuffer = nullptr;
GUID DeviceGuid = {};
// Bit 1 asks for a device without hardware rasterization, bit 2 for the reference device, bit 4
// for formats at the display's depth. With neither 1 nor 2 set, only hardware will do.
WORD DeviceRequest = 0;
// Bit 1 means a device was chosen, bit 2 that it rasterizes in hardware, bit 4 that it also
// transforms and lights in hardware.
WORD DeviceCaps = 0;
// Bit 1 means texture sides must be powers of two, bit 2 that textures must be square.
WORD TextureCaps = 0;
DWORD MinTextureWidth = 0, MinTextureHeight = 0, MaxTextureWidth = 0, MaxTextureHeight = 0;
WORD AntialiasValue = 0;
WORD ZBufferMode = D3DZB_TRUE;
int BlendSupport[5] = {};
DDPIXELFORMAT TextureFormatList[16];
int TextureFormatCount = 0;
// An index into TextureFormatList, or -1 when no listed format has alpha.
int AlphaTextureFormat = -1;
int TextureManagement = 0;
int Viewport[4] = {};
D3DMATRIX Projection = {};
D3DMATRIX ViewMatrix = {};
DWORD ClearFlags = 0;
D3DCOLOR ClearColor = 0;
DWORD ClearRectCount = 0;
D3DRECT* ClearRects = nullptr;
// Counts corners rather than triangles; PrintPolygonCount divides by three and starts it again
// from zero.
DWORD PolygonCount = 0;
DWORD BoundTexture = 0xFFFF;

namespace {

// The screen's depth as a DDBD_ flag, 0 for a depth no device renders.
DWORD DepthFlag(int bits) {
  switch (bits) {
    case 16:
      return DDBD_16;
    case 24:
      return DDBD_24;
    case 32:
      return DDBD_32;
    default:
      return 0;
  }
}

// Called once per device: D3DENUMRET_OK passes on to the next, D3DENUMRET_CANCEL stops at the
// first that fits. The caps are cleared on each call, so a refused device leaves no bits behind.
HRESULT CALLBACK ChooseDevice(LPSTR description, LPSTR name, LPD3DDEVICEDESC7 desc, LPVOID context) {
  DeviceCaps = 0;
  TextureCaps = 0;
  bool hardware = (desc->dwDevCaps & D3DDEVCAPS_HWRASTERIZATION) != 0;
  if (!(DeviceRequest & 3) && !hardware) return D3DENUMRET_OK;
  if ((DeviceRequest & 1) && hardware) return D3DENUMRET_OK;
  if ((DeviceRequest & 2) && std::memcmp(&desc->deviceGUID, &IID_IDirect3DRefDevice, sizeof(GUID)) != 0)
    return D3DENUMRET_OK;
  if (DeviceRequest & 4) {
    DWORD depth = DepthFlag(zoDraw::DisplayDepth);
    // The device must handle the display's depth both for rendering and for its Z buffer.
    if (depth == 0 || !(desc->dwDeviceRenderBitDepth & depth) || !(desc->dwDeviceZBufferBitDepth & depth))
      return D3DENUMRET_OK;
  }
  if (hardware) DeviceCaps |= 2;
  if (desc->dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) DeviceCaps |= 4;
  const D3DPRIMCAPS& tri = desc->dpcTriCaps;
  if (tri.dwTextureCaps & D3DPTEXTURECAPS_POW2) TextureCaps |= 1;
  if (tri.dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY) TextureCaps |= 2;
  AntialiasValue =
      (tri.dwRasterCaps & (D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT | D3DPRASTERCAPS_ANTIALIASSORTDEPENDENT)) ? 2 : 0;
  ZBufferMode = (tri.dwRasterCaps & D3DPRASTERCAPS_WBUFFER) ? D3DZB_USEW : D3DZB_TRUE;
  // The two tables are read in pairs, and a blend counts as supported only if the device has both
  // halves. Pair 0 is ordinary alpha blending; pair 1, source alpha with one, is additive.
  const DWORD sources[5] = {D3DPBLENDCAPS_SRCALPHA, D3DPBLENDCAPS_SRCALPHA, D3DPBLENDCAPS_ZERO,
                            D3DPBLENDCAPS_INVDESTCOLOR, D3DPBLENDCAPS_DESTCOLOR};
  const DWORD destinations[5] = {D3DPBLENDCAPS_INVSRCALPHA, D3DPBLENDCAPS_ONE, D3DPBLENDCAPS_INVSRCALPHA,
                                 D3DPBLENDCAPS_ZERO, D3DPBLENDCAPS_SRCALPHA};
  for (int i = 0; i < 5; ++i)
    BlendSupport[i] = (tri.dwSrcBlendCaps & sources[i]) && (tri.dwDestBlendCaps & destinations[i]) ? 1 : 0;
  MinTextureWidth = desc->dwMinTextureWidth;
  MinTextureHeight = desc->dwMinTextureHeight;
  MaxTextureWidth = desc->dwMaxTextureWidth;
  MaxTextureHeight = desc->dwMaxTextureHeight;
  DeviceGuid = desc->deviceGUID;
  DeviceCaps |= 1;
  return D3DENUMRET_CANCEL;
}

HRESULT CALLBACK ChooseZBufferFormat(LPDDPIXELFORMAT format, LPVOID context) {
  // The flags must equal DDPF_ZBUFFER exactly, so formats that carry stencil bits as well are
  // passed over.
  if (format->dwFlags != DDPF_ZBUFFER) return D3DENUMRET_OK;
  if ((DeviceRequest & 4) && format->dwZBufferBitDepth != static_cast<DWORD>(zoDraw::DisplayDepth))
    return D3DENUMRET_OK;
  // The caller's structure is written only on a match; Init tells success by its dwSize no longer
  // being zero.
  std::memcpy(context, format, sizeof(DDPIXELFORMAT));
  return D3DENUMRET_CANCEL;
}

// Keeps uncompressed formats of at least 16 bits, in the device's order. It appends at
// TextureFormatCount, which must be zero before an enumeration, and stops it when the 16 entries
// are full.
HRESULT CALLBACK ListTextureFormat(LPDDPIXELFORMAT format, LPVOID context) {
  const DWORD skipped = DDPF_PALETTEINDEXED8 | DDPF_LUMINANCE | DDPF_BUMPLUMINANCE | DDPF_BUMPDUDV;
  if (format->dwRGBBitCount < 16 || (format->dwFlags & DDPF_FOURCC) || (format->dwFlags & skipped))
    return D3DENUMRET_OK;
  TextureFormatList[TextureFormatCount] = *format;
  TextureFormatCount += 1;
  return TextureFormatCount < 16 ? D3DENUMRET_OK : D3DENUMRET_CANCEL;
}

int EnumerateDevices() {
  // Cleared here as well, since the callback does not run at all when there is no device.
  DeviceCaps = 0;
  Direct3D->EnumDevices(ChooseDevice, nullptr);
  return DeviceCaps & 1;
}

// Each pass relaxes the choice: first an alpha format at the display's depth without the 0xF000
// mask, then with it, then any alpha format. On a 16-bit display that lists 4-4-4-4 before
// 1-5-5-5, pass 1 skips the former and takes the latter.
void ChooseAlphaTextureFormat() {
  AlphaTextureFormat = -1;
  DWORD depth = static_cast<DWORD>(zoDraw::DisplayDepth);
  for (int pass = 1; pass <= 3 && AlphaTextureFormat < 0; ++pass) {
    for (int i = 0; i < TextureFormatCount; ++i) {
      const DDPIXELFORMAT& f = TextureFormatList[i];
      if (!(f.dwFlags & DDPF_ALPHAPIXELS)) continue;
      if (pass == 1 && (f.dwRGBAlphaBitMask == 0xF000 || f.dwRGBBitCount != depth)) continue;
      if (pass == 2 && f.dwRGBBitCount != depth) continue;
      AlphaTextureFormat = i;
      break;
    }
  }
}

void SetIdentity(D3DMATRIX& m) {
  std::memset(&m, 0, sizeof m);
  m._11 = m._22 = m._33 = m._44 = 1.0f;
}

}  // namespace

// Channels must lie between 0 and 1, as nothing clamps them. The fraction is cut off: 0.5 becomes
// 127, so a mid grey packs to 0xFF7F7F7F. Alpha is fixed at 255.
D3DCOLOR PackColor(float red, float green, float blue) {
  return 0xFF000000u | (static_cast<DWORD>(static_cast<int>(red * 255.0f)) << 16) |
         (static_cast<DWORD>(static_cast<int>(green * 255.0f)) << 8) |
         static_cast<DWORD>(static_cast<int>(blue * 255.0f));
}

void SetDeviceRequest(WORD flags) {
  // The reference device wins when both kinds are asked for: 7 is stored as 6.
  if ((flags & 3) == 3) flags &= ~1;
  DeviceRequest = flags;
}

// DirectDraw, the back surface and the screen size must already be in place. The order is device
// choice, Z buffer, device, then tables and default states, because each step uses the one before.
// Returns 1, or what ReportError gives.
int Init() {
  if (FAILED(zoDraw::DirectDraw->QueryInterface(IID_IDirect3D7, reinterpret_cast<LPVOID*>(&Direct3D)))) {
    Direct3D = nullptr;
    return ReportError("zo4D::Init", "Direct3D IMが取得できません");
  }
  // The request is loosened step by step: first the depth condition goes, then a software device
  // replaces the hardware or reference one. The changes stay in DeviceRequest, so the Z format
  // search follows them too.
  if (!EnumerateDevices() && (DeviceRequest & 4)) {
    DeviceRequest &= ~4;
    EnumerateDevices();
  }
  if (!(DeviceCaps & 1)) {
    if (DeviceRequest & 1) return ReportError("zo4D::Init", "Direct3D IMが見つかりません");
    DeviceRequest = static_cast<WORD>((DeviceRequest & ~2) | 1);
    if (!EnumerateDevices()) return ReportError("zo4D::Init", "Direct3D IMが見つかりません");
  }

  DDPIXELFORMAT zFormat;
  // The zeroed dwSize serves as the "nothing found" mark tested after each search.
  std::memset(&zFormat, 0, sizeof zFormat);
  Direct3D->EnumZBufferFormats(DeviceGuid, ChooseZBufferFormat, &zFormat);
  if (zFormat.dwSize != sizeof(DDPIXELFORMAT) && (DeviceRequest & 4)) {
    DeviceRequest &= ~4;
    Direct3D->EnumZBufferFormats(DeviceGuid, ChooseZBufferFormat, &zFormat);
  }
  if (zFormat.dwSize != sizeof(DDPIXELFORMAT)) return ReportError("zo4D::Init", "Z Bufferが無効です");

  DDSURFACEDESC2 desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  desc.dwWidth = zoDraw::ScreenWidth;
  desc.dwHeight = zoDraw::ScreenHeight;
  desc.ddpfPixelFormat = zFormat;
  // The Z buffer has to live where the device can reach it: video memory for hardware, system
  // memory for software.
  desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | ((DeviceCaps & 2) ? DDSCAPS_VIDEOMEMORY : DDSCAPS_SYSTEMMEMORY);
  if (FAILED(zoDraw::DirectDraw->CreateSurface(&desc, &ZBuffer, nullptr))) {
    ZBuffer = nullptr;
    return ReportError("zo4D::Init", "Z Bufferが生成できません");
  }
  // It must be attached before CreateDevice, which takes up the depth buffer found on its render
  // target.
  if (FAILED(zoDraw::BackSurface->AddAttachedSurface(ZBuffer)))
    return ReportError("zo4D::Init", "Z Bufferが接続できません");
  if (FAILED(Direct3D->CreateDevice(DeviceGuid, zoDraw::BackSurface, &Device))) {
    Device = nullptr;
    return ReportError("zo4D::Init", "Direct3D IMが使用できません");
  }

  TextureFormatCount = 0;
  Device->EnumTextureFormats(ListTextureFormat, nullptr);
  ChooseAlphaTextureFormat();

  // Pointers held from an earlier device are dropped here without being released, so Release has
  // to run before Init is called again.
  for (int i = 0; i < ObjectCount; ++i) {
    RenderObject& object = RenderTable[i];
    object.vertexBuffer = nullptr;
    object.vertices = nullptr;
    object.litVertices = nullptr;
    object.screenVertices = nullptr;
    object.indices = nullptr;
    ResetObject(i);
  }
  for (DeviceLight& slot : DeviceLightTable) slot.used = 0;
  // Slot 0 is reserved for the camera, whose matrix ApplyView sends; the loop in Release starts at
  // 1 for the same reason.
  RenderTable[0].kind = CameraKind;

  SetViewport(0, 0, zoDraw::ScreenWidth, zoDraw::ScreenHeight);
  SetProjection(1.0f, 1000.0f,
                static_cast<float>(Viewport[3] - Viewport[1]) / static_cast<float>(Viewport[2] - Viewport[0]),
                3.141592653589793f / 3.0f);
  ApplyScale(0);
  ApplyView();
  DisableFog();
  Device->SetRenderState(D3DRENDERSTATE_FOGVERTEXMODE, D3DFOG_LINEAR);
  Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  Device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  Device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  PolygonCount = 0;

  // From here on the defaults go through the public setters, so that ClearFlags and the other
  // globals agree with the device.
  SetZEnable(1);
  SetDither(1);
  SetSpecular(1);
  SetShadeMode(1);
  SetAntialias(0);
  SetAlphaOp(2);
  SetPerspective(1);
  SetTextureFilter(2, 2);
  SetColorKey(0);
  SetTextureManagement(1);
  SetClearTarget(1);
  SetClearZ(1);
  ResetClearRects();
  SetClearColor(0.0f, 0.0f, 0.0f);
  SetAmbient(0.5f, 0.5f, 0.5f);
  return 1;
}

// Objects and managed textures go first, while the device still exists, and Direct3D itself goes
// last. The null checks allow for an Init that stopped half-way.
void Release() {
  for (int i = 1; i < ObjectCount; ++i)
    if (RenderTable[i].kind != 0 && RenderTable[i].kind < 0xFFFF) ResetObject(i);
  if (Direct3D != nullptr) Direct3D->EvictManagedTextures();
  if (ZBuffer != nullptr) {
    ZBuffer->Release();
    ZBuffer = nullptr;
  }
  if (Device != nullptr) {
    Device->Release();
    Device = nullptr;
  }
  if (Direct3D != nullptr) {
    Direct3D->Release();
    Direct3D = nullptr;
  }
}

int BeginScene() {
  // Forgets which texture was bound last, so each scene starts from the same value.
  BoundTexture = 0xFFFF;
  return Device->BeginScene() == D3D_OK ? 1 : 0;
}

HRESULT EndScene() { return Device->EndScene(); }

// Depth is cleared to 1.0, the far end of the viewport's range. A count of zero with null
// rectangles clears the whole viewport.
HRESULT Clear() { return Device->Clear(ClearRectCount, ClearRects, ClearFlags, ClearColor, 1.0f, 0); }

void SetClearColor(float red, float green, float blue) { ClearColor = PackColor(red, green, blue); }

void ResetClearRects() {
  ClearRectCount = 0;
  ClearRects = nullptr;
}

// Only the value 1 turns this on, and any other turns it off; SetZEnable, SetWBuffer, SetClearZ
// and SetAntialias follow the same rule, while setters such as SetDither accept any non-zero
// value.
void SetClearTarget(int on) {
  if (on == 1)
    ClearFlags |= D3DCLEAR_TARGET;
  else
    ClearFlags &= ~static_cast<DWORD>(D3DCLEAR_TARGET);
}

void SetClearZ(int on) {
  if (on == 1)
    ClearFlags |= D3DCLEAR_ZBUFFER;
  else
    ClearFlags &= ~static_cast<DWORD>(D3DCLEAR_ZBUFFER);
}

// Right and bottom lie one past the last pixel, so 0, 0, 640, 480 covers a 640 x 480 screen.
void SetViewport(int left, int top, int right, int bottom) {
  Viewport[0] = left;
  Viewport[1] = top;
  Viewport[2] = right;
  Viewport[3] = bottom;
  D3DVIEWPORT7 view;
  view.dwX = left;
  view.dwY = top;
  view.dwWidth = right - left;
  view.dwHeight = bottom - top;
  view.dvMinZ = 0.0f;
  view.dvMaxZ = 1.0f;
  Device->SetViewport(&view);
}

// Maps nearZ to depth 0 and farZ to 1, so the two must differ; the angle is vertical, in radians,
// and must not be zero. For 1, 1000, 0.75 and 60 degrees, _22 is about 1.732, _11 about 1.299, _33
// about 1.001 and _43 about -1.001: z = 1 gives 0, and z = 1000 gives 1 after the division by z.
void SetProjection(float nearZ, float farZ, float aspect, float fieldOfView) {
  float half = fieldOfView / 2.0f;
  float cotangent = std::cos(half) / std::sin(half);
  std::memset(&Projection, 0, sizeof Projection);
  Projection._11 = cotangent * aspect;
  Projection._22 = cotangent;
  Projection._33 = farZ / (farZ - nearZ);
  Projection._34 = 1.0f;
  Projection._43 = -nearZ * farZ / (farZ - nearZ);
  Device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &Projection);
}

void ApplyScale(int index) {
  RenderObject& object = RenderTable[index];
  D3DMATRIX scale;
  SetIdentity(scale);
  scale._11 = object.scaleX;
  scale._22 = object.scaleY;
  scale._33 = object.scaleZ;
  // The product replaces the object's matrix, so a second call scales it again.
  MultiplyMatrix(&object.matrix, object.matrix, scale);
}

void ApplyView() {
  Device->SetTransform(D3DTRANSFORMSTATE_VIEW, &RenderTable[0].matrix);
  // ViewMatrix keeps the view in force, since the camera's own matrix is reset next. Whoever moves
  // the camera must build its matrix anew before each call.
  Device->GetTransform(D3DTRANSFORMSTATE_VIEW, &ViewMatrix);
  SetIdentity(RenderTable[0].matrix);
}

void SetZEnable(int on) {
  Device->SetRenderState(D3DRENDERSTATE_ZENABLE, on == 1 ? 1 : 0);
  // Clearing follows the Z test, so Clear does not ask for a depth clear while the test is off.
  SetClearZ(on);
}

void SetWBuffer(int on) {
  // On a device without W buffering, ZBufferMode is D3DZB_TRUE and this amounts to the plain Z
  // buffer.
  Device->SetRenderState(D3DRENDERSTATE_ZENABLE, on == 1 ? ZBufferMode : 0);
  SetClearZ(on);
}

HRESULT SetZFunc(D3DCMPFUNC function) { return Device->SetRenderState(D3DRENDERSTATE_ZFUNC, function); }

HRESULT SetZWrite(int on) { return Device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, on != 0); }

HRESULT SetDither(int on) { return Device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, on != 0); }

HRESULT SetSpecular(int on) { return Device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, on != 0); }

void SetShadeMode(int code) {
  static const struct {
    DWORD shade, fill;
  } modes[4] = {{D3DSHADE_GOURAUD, D3DFILL_SOLID},
                {D3DSHADE_FLAT, D3DFILL_SOLID},
                {D3DSHADE_FLAT, D3DFILL_WIREFRAME},
                {D3DSHADE_FLAT, D3DFILL_POINT}};
  // Codes run from 1 to 4: smooth, flat, wireframe and points. Others leave the state as it was.
  if (code < 1 || code > 4) return;
  Device->SetRenderState(D3DRENDERSTATE_SHADEMODE, modes[code - 1].shade);
  Device->SetRenderState(D3DRENDERSTATE_FILLMODE, modes[code - 1].fill);
}

void SetAntialias(int on) {
  Device->SetRenderState(D3DRENDERSTATE_ANTIALIAS,
                         on == 1 ? static_cast<DWORD>(AntialiasValue) : static_cast<DWORD>(D3DANTIALIAS_NONE));
}

void SetAlphaOp(int code) {
  // Code 1 takes alpha from the texture alone; any other code multiplies it by the vertex alpha,
  // so a half-opaque texel on a half-opaque vertex comes out at a quarter.
  if (code == 1) {
    Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  } else {
    Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    Device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    Device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  }
}

// Only records the choice; no device state changes here.
void SetTextureManagement(int on) { TextureManagement = on != 0; }

void SetAmbient(float red, float green, float blue) {
  Device->SetRenderState(D3DRENDERSTATE_AMBIENT, PackColor(red, green, blue));
}

void SetColorKey(int on) { Device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, on != 0); }

void SetTextureFilter(int minification, int magnification) {
  if (minification == 1) Device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_POINT);
  if (minification == 2) Device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
  // A magnification of -1 copies the other argument, so (2, -1) makes both linear. Codes other
  // than 1 and 2 leave that filter alone.
  if (magnification == -1) magnification = minification;
  if (magnification == 1) Device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
  if (magnification == 2) Device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
}

void SetPerspective(int on) { Device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, on != 0); }

void DisableFog() { Device->SetRenderState(D3DRENDERSTATE_FOGENABLE, 0); }

void PrintPolygonCount() {
  // The count covers the time since the last call, so the figures hold only with one call per
  // frame: 4800 corners give 1600 ppf, and at 60 frames a second 96000 pps.
  DWORD polygons = PolygonCount != 0 ? PolygonCount / 3 : 0;
  char text[64];
  std::snprintf(text, sizeof text, "%ld ppf ( %ld pps )", static_cast<long>(polygons),
                static_cast<long>(polygons * zoDraw::FrameRate));
  PolygonCount = 0;
  zoText::SetFont(1, 12, 0, 0, 0, 0);
  zoText::SetColor(0xFFFFFF, 0x800000, 0);
  zoText::Print(0, 15, text);
  zoText::EndFont();
}

}  // namespace zo4D
