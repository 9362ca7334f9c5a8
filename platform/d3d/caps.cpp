// caps.cpp -- the software device's description as the rasterizer is, the formats it lists, and
// the other devices tests make the Direct3D object report.
#include "d3d/caps.h"

#include <utility>

#include "d3d/injection.h"

namespace d3d {

namespace {

using platform::testing::D3DDeviceKind;
using platform::testing::D3DDeviceProfile;

// What the rasterizer does with triangles, lines and points alike.
D3DPRIMCAPS PrimitiveCaps(const D3DDeviceProfile& profile) {
  D3DPRIMCAPS c{};
  c.dwSize = sizeof(D3DPRIMCAPS);
  // The three cull bits cover the D3DCULL values NONE, CW and CCW, and MASKZ tells programs that Z
  // writes can be switched off.
  c.dwMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
  c.dwRasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_SUBPIXEL;
  const DWORD allCompares = D3DPCMPCAPS_NEVER | D3DPCMPCAPS_LESS | D3DPCMPCAPS_EQUAL | D3DPCMPCAPS_LESSEQUAL |
                            D3DPCMPCAPS_GREATER | D3DPCMPCAPS_NOTEQUAL | D3DPCMPCAPS_GREATEREQUAL |
                            D3DPCMPCAPS_ALWAYS;
  c.dwZCmpCaps = allCompares;
  c.dwAlphaCmpCaps = allCompares;
  const DWORD factors = D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_SRCCOLOR |
                        D3DPBLENDCAPS_INVSRCCOLOR | D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_INVSRCALPHA |
                        D3DPBLENDCAPS_DESTALPHA | D3DPBLENDCAPS_INVDESTALPHA | D3DPBLENDCAPS_DESTCOLOR |
                        D3DPBLENDCAPS_INVDESTCOLOR;
  // As a source the list also takes the saturated alpha factor and the two BOTH factors, which a
  // destination does not get. The profile's missing bits are masked out last, so one set in
  // missingBlendCaps disappears from the source and the destination list alike, whatever was added
  // before.
  c.dwSrcBlendCaps =
      (factors | D3DPBLENDCAPS_SRCALPHASAT | D3DPBLENDCAPS_BOTHSRCALPHA | D3DPBLENDCAPS_BOTHINVSRCALPHA) &
      ~profile.missingBlendCaps;
  c.dwDestBlendCaps = factors & ~profile.missingBlendCaps;
  c.dwShadeCaps = D3DPSHADECAPS_COLORFLATRGB | D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARFLATRGB |
                  D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAFLATBLEND |
                  D3DPSHADECAPS_ALPHAGOURAUDBLEND;
  // POW2 and SQUAREONLY are limits, not abilities: a set bit tells programs to keep texture sides
  // to powers of two, or to equal sides. Without them in the profile, textures of other shapes are
  // announced as usable.
  c.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA |
                    (profile.pow2Textures ? D3DPTEXTURECAPS_POW2 : 0) |
                    (profile.squareTextures ? D3DPTEXTURECAPS_SQUAREONLY : 0);
  c.dwTextureFilterCaps = D3DPTFILTERCAPS_NEAREST | D3DPTFILTERCAPS_LINEAR | D3DPTFILTERCAPS_MINFPOINT |
                          D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
  c.dwTextureBlendCaps = D3DPTBLENDCAPS_DECAL | D3DPTBLENDCAPS_MODULATE | D3DPTBLENDCAPS_MODULATEALPHA |
                         D3DPTBLENDCAPS_COPY | D3DPTBLENDCAPS_ADD;
  c.dwTextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_CLAMP | D3DPTADDRESSCAPS_INDEPENDENTUV;
  return c;
}

// Builds one description in two steps: first what every kind shares, with the texture limits and
// blend gaps of the profile, then the switch on the kind, which gives the GUID and names and adds
// the hardware bits. A capability set before the switch therefore shows on every listed device.
DeviceInfo Describe(const D3DDeviceProfile& profile) {
  DeviceInfo info;
  D3DDEVICEDESC7& d = info.desc;
  d = D3DDEVICEDESC7{};
  d.dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                D3DDEVCAPS_TEXTURESYSTEMMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP |
                D3DDEVCAPS_DRAWPRIMITIVES2 | D3DDEVCAPS_DRAWPRIMITIVES2EX;
  d.dpcLineCaps = PrimitiveCaps(profile);
  d.dpcTriCaps = PrimitiveCaps(profile);
  d.dwDeviceRenderBitDepth = DDBD_16 | DDBD_24 | DDBD_32;
  // Agrees with the plain 16-bit format that ZBufferFormats returns by default; the two have to
  // change together, or programs would be told of a depth they cannot find.
  d.dwDeviceZBufferBitDepth = DDBD_16;
  d.dwMinTextureWidth = profile.minTextureWidth;
  d.dwMinTextureHeight = profile.minTextureHeight;
  d.dwMaxTextureWidth = profile.maxTextureWidth;
  d.dwMaxTextureHeight = profile.maxTextureHeight;
  d.dwMaxTextureRepeat = 32768;
  d.dwMaxTextureAspectRatio = 4096;
  d.dwMaxAnisotropy = 1;
  // Primitives reach the rasterizer unclipped within 2^20 pixels of the origin.
  d.dvGuardBandLeft = -1048576.0f;
  d.dvGuardBandTop = -1048576.0f;
  d.dvGuardBandRight = 1048576.0f;
  d.dvGuardBandBottom = 1048576.0f;
  // The low word of dwFVFCaps is the number of texture coordinate sets, so this says one set per
  // vertex, in step with the single blend stage and single texture below.
  d.dwFVFCaps = 1;
  d.dwTextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                      D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_ADD;
  d.wMaxTextureBlendStages = 1;
  d.wMaxSimultaneousTextures = 1;
  // Lighting in software: any number of lights, no generated texture coordinates, no vertex fog.
  d.dwMaxActiveLights = 0xFFFFFFFF;
  d.dvMaxVertexW = 1.0e10f;
  d.dwVertexProcessingCaps = D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                             D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
  switch (profile.kind) {
    case D3DDeviceKind::Software:
      d.deviceGUID = IID_IDirect3DRGBDevice;
      info.description = "Direct3D software rasterizer";
      info.name = "RGB Emulation";
      break;
    case D3DDeviceKind::Hardware:
    case D3DDeviceKind::HardwareTnL:
      // Both hardware kinds take these bits with |=, on top of the common ones, so nothing
      // announced for the software device is lost. The transform and lighting kind then gets one
      // bit more and its own GUID.
      d.dwDevCaps |= D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_EXECUTEVIDEOMEMORY |
                     D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY;
      if (profile.kind == D3DDeviceKind::Hardware) {
        d.deviceGUID = IID_IDirect3DHALDevice;
        info.description = "Direct3D hardware rasterizer";
        info.name = "Direct3D HAL";
      } else {
        d.dwDevCaps |= D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        d.deviceGUID = IID_IDirect3DTnLHalDevice;
        info.description = "Direct3D hardware transform and lighting";
        info.name = "Direct3D T&L HAL";
      }
      break;
    case D3DDeviceKind::Reference:
      d.deviceGUID = IID_IDirect3DRefDevice;
      info.description = "Direct3D reference rasterizer";
      info.name = "Reference Rasterizer";
      break;
  }
  return info;
}

// The alpha mask decides whether the format has alpha at all: with a = 0 the DDPF_ALPHAPIXELS flag
// stays off. Rgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000) is 1-5-5-5 with alpha, and the same call
// ending in 0 is the format with an unused top bit.
DDPIXELFORMAT Rgb(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a) {
  DDPIXELFORMAT pf{};
  pf.dwSize = sizeof(pf);
  pf.dwFlags = DDPF_RGB | (a ? DDPF_ALPHAPIXELS : 0);
  pf.dwRGBBitCount = bits;
  pf.dwRBitMask = r;
  pf.dwGBitMask = g;
  pf.dwBBitMask = b;
  pf.dwRGBAlphaBitMask = a;
  return pf;
}

// The bit depth counts Z and stencil together: Depth(32, 0xFFFFFF00, 8, 0x000000FF) has 24 bits of
// Z and 8 of stencil. With stencilBits 0 the stencil flag stays off.
DDPIXELFORMAT Depth(DWORD bits, DWORD zMask, DWORD stencilBits, DWORD stencilMask) {
  DDPIXELFORMAT pf{};
  pf.dwSize = sizeof(pf);
  pf.dwFlags = DDPF_ZBUFFER | (stencilBits ? DDPF_STENCILBUFFER : 0);
  pf.dwZBufferBitDepth = bits;
  pf.dwStencilBitDepth = stencilBits;
  pf.dwZBitMask = zMask;
  pf.dwStencilBitMask = stencilMask;
  return pf;
}

}  // namespace

// Built afresh from the profiles on each call, so a change of profiles shows in the next listing
// and the caller owns what it gets.
std::vector<DeviceInfo> ListedDevices() {
  std::vector<DeviceInfo> out;
  for (const D3DDeviceProfile& profile : DeviceProfiles()) out.push_back(Describe(profile));
  return out;
}

// Looks through the devices listed at this moment and leaves *info untouched when none matches.
bool FindDevice(REFCLSID guid, DeviceInfo* info) {
  // The MMX GUID is swapped for the RGB one before the search, so the description handed back
  // carries the RGB GUID, not the one asked for.
  const GUID wanted = guid == IID_IDirect3DMMXDevice ? IID_IDirect3DRGBDevice : guid;
  for (const DeviceInfo& device : ListedDevices()) {
    if (device.desc.deviceGUID == wanted) {
      *info = device;
      return true;
    }
  }
  return false;
}

// The plain 16-bit format, the one Z buffers can have. Tests may have the stencil formats listed
// too, as some drivers list them, for programs to pass over.
std::vector<DDPIXELFORMAT> ZBufferFormats() {
  const DDPIXELFORMAT z15s1 = Depth(16, 0xFFFE, 1, 0x0001);
  const DDPIXELFORMAT z16 = Depth(16, 0xFFFF, 0, 0);
  const DDPIXELFORMAT z24s8 = Depth(32, 0xFFFFFF00, 8, 0x000000FF);
  // The stencil-only choice is tested first and wins when both switches are on; the plain 16-bit
  // format is then absent.
  if (StencilOnlyZBufferFormats()) return {z15s1, z24s8};
  if (UncreatableFormatsListed()) return {z15s1, z16, z24s8};
  return {z16};
}

// The order matters to programs that take the first format that fits: opaque 16-bit formats, then
// 16-bit ones with alpha, then the 32-bit ones. The full list has six entries, and the one without
// alpha three.
std::vector<DDPIXELFORMAT> TextureFormats() {
  using platform::testing::D3DTextureFormatList;
  const D3DTextureFormatList list = TextureFormatList();
  std::vector<DDPIXELFORMAT> rgb = {Rgb(16, 0xF800, 0x07E0, 0x001F, 0), Rgb(16, 0x7C00, 0x03E0, 0x001F, 0)};
  if (list != D3DTextureFormatList::WithoutAlpha) {
    rgb.push_back(Rgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000));
    rgb.push_back(Rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000));
    // Entries 0 and 1 are the opaque formats, so 2 and 3 are the two alpha formats just added. A
    // format inserted ahead of them would make this swap the wrong pair.
    if (list == D3DTextureFormatList::A4R4G4B4First) std::swap(rgb[2], rgb[3]);
  }
  rgb.push_back(Rgb(32, 0xFF0000, 0x00FF00, 0x0000FF, 0));
  if (list != D3DTextureFormatList::WithoutAlpha)
    rgb.push_back(Rgb(32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000));

  std::vector<DDPIXELFORMAT> out;
  // Many repeats the whole list three times, 18 entries instead of 6, which makes a long list
  // without any new format in it.
  for (int copies = list == D3DTextureFormatList::Many ? 3 : 1; copies > 0; --copies)
    out.insert(out.end(), rgb.begin(), rgb.end());

  if (!UncreatableFormatsListed()) return out;
  // Formats surfaces cannot have, listed as some drivers list them.
  DDPIXELFORMAT palette{};
  palette.dwSize = sizeof(palette);
  palette.dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
  palette.dwRGBBitCount = 8;
  DDPIXELFORMAT luminance{};
  luminance.dwSize = sizeof(luminance);
  luminance.dwFlags = DDPF_LUMINANCE;
  luminance.dwLuminanceBitCount = 8;
  luminance.dwLuminanceBitMask = 0xFF;
  DDPIXELFORMAT bump{};
  bump.dwSize = sizeof(bump);
  bump.dwFlags = DDPF_BUMPDUDV;
  bump.dwBumpBitCount = 16;
  bump.dwBumpDuBitMask = 0x00FF;
  bump.dwBumpDvBitMask = 0xFF00;
  DDPIXELFORMAT dxt1{};
  dxt1.dwSize = sizeof(dxt1);
  dxt1.dwFlags = DDPF_FOURCC;
  // A FOURCC holds its first character in the lowest byte, so these four characters give
  // 0x31545844.
  dxt1.dwFourCC = DWORD('D') | DWORD('X') << 8 | DWORD('T') << 16 | DWORD('1') << 24;
  out.insert(out.end(), {palette, luminance, bump, dxt1});
  return out;
}

}  // namespace d3d
