// d3d_tests.cpp -- Direct3D 7 on the software device: enumeration and profiles, device creation,
// clears and draws read back from the surfaces, textures, vertex buffers, scenes and loss.
#include <d3d.h>
#include <windows.h>

#include "testing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

namespace testing = platform::testing;
using testing::D3DDeviceKind;
using testing::D3DDeviceProfile;

// A non-zero alpha mask is what turns on DDPF_ALPHAPIXELS, so passing no fifth argument gives an
// opaque format. The rest of the structure stays zero, which lets EveryListedFormatCanBeCreated
// compare whole structures byte by byte.
DDPIXELFORMAT Rgb(DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a = 0) {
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

const DDPIXELFORMAT k565 = Rgb(16, 0xF800, 0x07E0, 0x001F);
const DDPIXELFORMAT k555 = Rgb(16, 0x7C00, 0x03E0, 0x001F);
const DDPIXELFORMAT k888 = Rgb(24, 0xFF0000, 0xFF00, 0xFF);
const DDPIXELFORMAT kX888 = Rgb(32, 0xFF0000, 0xFF00, 0xFF);
// Differs from kX888 only in the alpha mask and the flag that follows from it. It is a listed
// texture format, yet CreateDevice refuses it for a render target.
const DDPIXELFORMAT k8888 = Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);

// The depth and mask fields share unions with the RGB bit count and green mask, so a reader must
// look at DDPF_ZBUFFER before interpreting them, as Pixel does.
DDPIXELFORMAT Z16() {
  DDPIXELFORMAT pf{};
  pf.dwSize = sizeof(pf);
  pf.dwFlags = DDPF_ZBUFFER;
  pf.dwZBufferBitDepth = 16;
  pf.dwZBitMask = 0xFFFF;
  return pf;
}

// --- Enumeration callbacks ---------------------------------------------------------------------

struct Listed {
  // Holds copies of what the callback was shown, so the results can be examined after EnumDevices
  // has returned. The guid repeats desc.deviceGUID.
  GUID guid;
  D3DDEVICEDESC7 desc;
};
// The context must point to a std::vector<Listed>; the cast is unchecked. Returning D3DENUMRET_OK
// asks for the next device, so the vector ends up holding the whole list in enumeration order.
HRESULT CALLBACK CollectDevice(LPSTR, LPSTR, LPD3DDEVICEDESC7 desc, LPVOID context) {
  static_cast<std::vector<Listed>*>(context)->push_back({desc->deviceGUID, *desc});
  return D3DENUMRET_OK;
}
// Serves both the Z buffer and the texture enumeration, whose callbacks have the same signature.
// It only appends, so a test that enumerates twice into one vector has to clear it in between.
HRESULT CALLBACK CollectFormat(LPDDPIXELFORMAT pf, LPVOID context) {
  static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(*pf);
  return D3DENUMRET_OK;
}

// The usable texture formats as the 3D layer filters them.
bool Usable(const DDPIXELFORMAT& pf) {
  // A format carrying any one of these flags is passed over. The bit count test also drops formats
  // below 16 bits, whatever their flags say.
  const DWORD skipped = DDPF_PALETTEINDEXED8 | DDPF_LUMINANCE | DDPF_BUMPLUMINANCE | DDPF_BUMPDUDV;
  return pf.dwRGBBitCount >= 16 && !(pf.dwFlags & DDPF_FOURCC) && !(pf.dwFlags & skipped);
}

// Builds a vertex already in screen coordinates. Depth 0 is the nearest value, so it passes the
// default less-or-equal test against a buffer cleared to 1.0 and leaves 0 behind. The same rhw on
// every vertex means textures are mapped without perspective.
D3DTLVERTEX Tl(float x, float y, D3DCOLOR color, float u, float v) {
  D3DTLVERTEX t{};
  t.sx = x;
  t.sy = y;
  t.sz = 0.0f;
  t.rhw = 0.99f;
  t.color = color;
  t.specular = 0xFF000000;
  t.tu = u;
  t.tv = v;
  return t;
}

// Splits the four corners of Flat into two triangles along the diagonal from top-left to
// bottom-right. Both run clockwise on screen when the flat is not mirrored; reordering one
// triangle would let the default culling drop half of the flat.
const WORD kFlatIndices[6] = {0, 1, 2, 1, 3, 2};

// Holds the COM objects of one test and releases them afterwards. A test calls MakeDevice before
// it uses the device, and gets its surfaces and vertex buffers from Make, Texture, Buffer or Flat,
// which register them for release.
class Direct3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here skips the test body but not TearDown, which is why the pointers
    // start as null and are checked before release.
    ASSERT_TRUE(testing::SetDesktopMode(640, 480, 16));
    ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    ASSERT_EQ(dd->QueryInterface(IID_IDirect3D7, reinterpret_cast<void**>(&d3d)), DD_OK);
  }
  void TearDown() override {
    // Goes from dependents to what they depend on: vertex buffers and the device first, then the
    // surfaces the device draws into and reads from, and the two interfaces that created
    // everything last.
    for (IDirect3DVertexBuffer7* vb : buffers) vb->Release();
    if (device) device->Release();
    for (IDirectDrawSurface7* s : surfaces) s->Release();
    if (d3d) d3d->Release();
    if (dd) dd->Release();
  }

  // Creates a surface in system memory whatever other caps are asked for. A failure is recorded
  // without ending the test and null is returned, so a caller that goes on to use the surface
  // relies on success. The fixture keeps the reference; callers must not release it.
  IDirectDrawSurface7* Make(DWORD caps, int w, int h, const DDPIXELFORMAT& pf) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = w;
    desc.dwHeight = h;
    desc.ddpfPixelFormat = pf;
    desc.ddsCaps.dwCaps = caps | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface7* s = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
    if (s) surfaces.push_back(s);
    return s;
  }
  // A back buffer, with a Z buffer attached when asked, and the device on it.
  HRESULT MakeDevice(const DDPIXELFORMAT& pf, bool withZ, const GUID& guid = IID_IDirect3DRGBDevice) {
    // The target is always kSize by kSize and has DDSCAPS_3DDEVICE, without which device creation
    // is refused. The result of CreateDevice is returned unchecked, because some tests expect it
    // to fail.
    target = Make(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, kSize, kSize, pf);
    if (withZ) {
      zbuffer = Make(DDSCAPS_ZBUFFER, kSize, kSize, Z16());
      // Attached before CreateDevice, since the device takes up the Z buffer it finds on the
      // target at creation and turns depth testing on by default because of it.
      EXPECT_EQ(target->AddAttachedSurface(zbuffer), DD_OK);
    }
    return d3d->CreateDevice(guid, target, &device);
  }
  // The raw value is a pixel in the texture's own format, not a D3DCOLOR: 0xF800 is full red in
  // the default k565. Every texel gets the same value, so filtering cannot change the colour.
  IDirectDrawSurface7* Texture(DWORD raw, const DDPIXELFORMAT& pf = k565) {
    IDirectDrawSurface7* t = Make(DDSCAPS_TEXTURE, 8, 8, pf);
    Fill(t, raw);
    return t;
  }
  IDirect3DVertexBuffer7* Buffer(DWORD fvf, DWORD count) {
    // The initialiser fills size, caps, vertex format and vertex count in that order. As with
    // surfaces, the fixture owns the reference and null comes back on failure.
    D3DVERTEXBUFFERDESC desc{sizeof(desc), D3DVBCAPS_SYSTEMMEMORY, fvf, count};
    IDirect3DVertexBuffer7* vb = nullptr;
    EXPECT_EQ(d3d->CreateVertexBuffer(&desc, &vb, 0), D3D_OK);
    if (vb) buffers.push_back(vb);
    return vb;
  }
  // A flat as the 3D layer builds it: bottom-left, top-left, bottom-right, top-right.
  IDirect3DVertexBuffer7* Flat(float l, float t, float r, float b, D3DCOLOR color) {
    // The edges are used as given, without sorting, so l > r or t > b yields a mirrored flat with
    // reversed winding. Flat(8, 8, 24, 24, c) puts its vertices at (8,24), (8,8), (24,24) and
    // (24,8), the order kFlatIndices expects.
    IDirect3DVertexBuffer7* vb = Buffer(D3DFVF_TLVERTEX, 4);
    D3DTLVERTEX* v = nullptr;
    EXPECT_EQ(vb->Lock(DDLOCK_WAIT, reinterpret_cast<void**>(&v), nullptr), D3D_OK);
    v[0] = Tl(l, b, color, 0, 1);
    v[1] = Tl(l, t, color, 0, 0);
    v[2] = Tl(r, b, color, 1, 1);
    v[3] = Tl(r, t, color, 1, 0);
    // The buffer has to be unlocked before it is drawn from; a draw from a locked one fails with
    // D3DERR_VERTEXBUFFERLOCKED.
    EXPECT_EQ(vb->Unlock(), D3D_OK);
    return vb;
  }
  // The state the 3D layer sets at start-up, then blend mode 3 (additive by alpha).
  void AdditiveState() {
    // Colour and alpha are both texture times diffuse. A texture without an alpha channel counts
    // as opaque, so the vertex alpha alone then sets the strength.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    // The result is source colour times source alpha plus the full destination, so drawing can
    // only brighten the target, and black texels leave it unchanged.
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  }

  // Fills the whole surface with a pixel value in the surface's own format; no colour conversion
  // takes place. Callers that care about the outcome check the returned HRESULT.
  static HRESULT Fill(IDirectDrawSurface7* s, DWORD raw) {
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = raw;
    return s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  }
  // Reads one pixel as it is stored, zero-extended to 32 bits. Callers mask with 0xFFFFFF where
  // the unused top byte of a 32-bit pixel should not count. Each call locks and unlocks the
  // surface, so it must not be called while the surface is already locked.
  static uint32_t Pixel(IDirectDrawSurface7* s, int x, int y) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    // Two bytes are taken for any Z buffer, which fits the 16-bit format of Z16. Colour surfaces
    // give 2, 3 or 4 bytes for 16, 24 or 32 bits.
    const DWORD bytes =
        (desc.ddpfPixelFormat.dwFlags & DDPF_ZBUFFER) ? 2 : desc.ddpfPixelFormat.dwRGBBitCount / 8;
    uint32_t v = 0;
    // Rows are lPitch bytes apart, which may be more than the width needs. Pixel (6,3) of a 24-bit
    // surface is at 3 * lPitch + 18. Copying only the pixel's bytes into a zeroed value puts them
    // at the low end on a little-endian machine and avoids an unaligned read.
    std::memcpy(&v, static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * bytes, bytes);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    return v;
  }

  static constexpr int kSize = 32;
  IDirectDraw7* dd = nullptr;
  IDirect3D7* d3d = nullptr;
  IDirect3DDevice7* device = nullptr;
  // This pointer and zbuffer are borrowed: their references are in the surfaces vector, so
  // releasing them here as well would release them twice.
  IDirectDrawSurface7* target = nullptr;
  IDirectDrawSurface7* zbuffer = nullptr;
  std::vector<IDirectDrawSurface7*> surfaces;
  std::vector<IDirect3DVertexBuffer7*> buffers;
};

// --- Enumeration ---------------------------------------------------------------------------------

TEST_F(Direct3DTest, EnumeratesOneSoftwareDeviceWithTheRasterizersCaps) {
  std::vector<Listed> devices;
  ASSERT_EQ(d3d->EnumDevices(CollectDevice, &devices), D3D_OK);
  ASSERT_EQ(devices.size(), 1u);
  const D3DDEVICEDESC7& d = devices[0].desc;
  EXPECT_TRUE(devices[0].guid == IID_IDirect3DRGBDevice);
  // Neither flag may be set, as programs tell a software device from an accelerated one by them.
  EXPECT_EQ(d.dwDevCaps & (D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT), 0u);
  EXPECT_EQ(d.dwDeviceRenderBitDepth, DWORD(DDBD_16 | DDBD_24 | DDBD_32));
  EXPECT_EQ(d.dwDeviceZBufferBitDepth, DWORD(DDBD_16));
  // With both restrictions absent, textures may have any width and height within the limits
  // checked below, including non-square ones.
  EXPECT_EQ(d.dpcTriCaps.dwTextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY), 0u);
  EXPECT_EQ(d.dwMinTextureWidth, 1u);
  EXPECT_EQ(d.dwMaxTextureHeight, 4096u);
  const DWORD raster = d.dpcTriCaps.dwRasterCaps;
  // Comparing with the full mask demands both bits; a plain non-zero test would pass with only one
  // of them.
  EXPECT_EQ(raster & (D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST),
            DWORD(D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST));
  EXPECT_EQ(raster & (D3DPRASTERCAPS_WBUFFER | D3DPRASTERCAPS_ANTIALIASSORTDEPENDENT |
                      D3DPRASTERCAPS_ANTIALIASSORTINDEPENDENT),
            0u);
  // The factors of the six blend modes.
  const DWORD src =
      D3DPBLENDCAPS_SRCALPHA | D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_INVDESTCOLOR | D3DPBLENDCAPS_DESTCOLOR;
  const DWORD dst =
      D3DPBLENDCAPS_INVSRCALPHA | D3DPBLENDCAPS_ONE | D3DPBLENDCAPS_ZERO | D3DPBLENDCAPS_SRCALPHA;
  // Extra factors may be reported, but none of those in the mask may be missing.
  EXPECT_EQ(d.dpcTriCaps.dwSrcBlendCaps & src, src);
  EXPECT_EQ(d.dpcTriCaps.dwDestBlendCaps & dst, dst);
}

// Every format the enumerations list can be created: Z buffers and textures alike.
TEST_F(Direct3DTest, EveryListedFormatCanBeCreated) {
  std::vector<DDPIXELFORMAT> zFormats;
  // Z buffer formats are asked of the IDirect3D7 object by device GUID, before any device exists,
  // whereas texture formats need a created device.
  ASSERT_EQ(d3d->EnumZBufferFormats(IID_IDirect3DRGBDevice, CollectFormat, &zFormats), D3D_OK);
  ASSERT_EQ(zFormats.size(), 1u);
  EXPECT_EQ(zFormats[0].dwFlags, DWORD(DDPF_ZBUFFER));
  EXPECT_EQ(zFormats[0].dwZBufferBitDepth, 16u);
  ASSERT_EQ(MakeDevice(k565, true), D3D_OK);
  std::vector<DDPIXELFORMAT> textures;
  ASSERT_EQ(device->EnumTextureFormats(CollectFormat, &textures), D3D_OK);
  // The order counts, since the lists are compared index by index. The two formats spelled out are
  // the 16-bit ones with alpha: one alpha bit with 5-5-5 colour, and four bits for each channel.
  const DDPIXELFORMAT expected[] = {
      k565,  k555, Rgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000), Rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000),
      kX888, k8888};
  ASSERT_EQ(textures.size(), 6u);
  // A byte comparison covers size, flags, masks and the fields that must be zero, so a stray flag
  // fails just as a wrong mask does.
  for (size_t i = 0; i < 6; ++i)
    EXPECT_EQ(std::memcmp(&textures[i], &expected[i], sizeof(DDPIXELFORMAT)), 0) << i;

  for (const DDPIXELFORMAT& pf : zFormats) EXPECT_NE(Make(DDSCAPS_ZBUFFER, 8, 8, pf), nullptr);
  for (const DDPIXELFORMAT& pf : textures) EXPECT_NE(Make(DDSCAPS_TEXTURE, 8, 8, pf), nullptr) << pf.dwFlags;
}

// Tests of a program's skip rules can still have formats listed as some drivers list them.
TEST_F(Direct3DTest, UncreatableFormatsCanBeListedForSkipRules) {
  // The switch changes what later enumerations report: three Z buffer formats where the default
  // list has one.
  testing::ListUncreatableFormats(true);
  std::vector<DDPIXELFORMAT> formats;
  ASSERT_EQ(d3d->EnumZBufferFormats(IID_IDirect3DRGBDevice, CollectFormat, &formats), D3D_OK);
  ASSERT_EQ(formats.size(), 3u);
  EXPECT_EQ(formats[0].dwFlags, DWORD(DDPF_ZBUFFER | DDPF_STENCILBUFFER));  // to pass over
  EXPECT_EQ(formats[1].dwFlags, DWORD(DDPF_ZBUFFER));

  // Afterwards no listed format has flags of exactly DDPF_ZBUFFER, so a program looking for a
  // plain Z buffer finds none.
  testing::SetStencilOnlyZBufferFormats(true);
  formats.clear();
  ASSERT_EQ(d3d->EnumZBufferFormats(IID_IDirect3DRGBDevice, CollectFormat, &formats), D3D_OK);
  for (const DDPIXELFORMAT& pf : formats) EXPECT_NE(pf.dwFlags, DWORD(DDPF_ZBUFFER));
  // The hardware device is not among the default devices, so asking for its formats is an invalid
  // parameter rather than an empty list.
  EXPECT_EQ(d3d->EnumZBufferFormats(IID_IDirect3DHALDevice, CollectFormat, &formats), DDERR_INVALIDPARAMS);

  ASSERT_EQ(MakeDevice(k565, true), D3D_OK);
  formats.clear();
  ASSERT_EQ(device->EnumTextureFormats(CollectFormat, &formats), D3D_OK);
  // The six ordinary formats come first and the four to be skipped follow at indices 6 to 9, in
  // the order of skipFlags.
  ASSERT_EQ(formats.size(), 10u);
  const DWORD skipFlags[] = {DDPF_PALETTEINDEXED8, DDPF_LUMINANCE, DDPF_BUMPDUDV, DDPF_FOURCC};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(formats[6 + i].dwFlags & skipFlags[i]) << i;
    EXPECT_FALSE(Usable(formats[6 + i])) << i;
  }

  struct Case {
    testing::D3DTextureFormatList list;
    size_t usable;
    bool alpha;
  };
  // Each list must hold the stated number of usable formats plus the same four to be skipped: 3 +
  // 4 = 7 without alpha, 18 + 4 = 22 for the long one.
  for (const Case& c : {Case{testing::D3DTextureFormatList::WithoutAlpha, 3, false},
                        Case{testing::D3DTextureFormatList::Many, 18, true}}) {
    // Changed while the device exists; the next enumeration on that same device must already show
    // the new list.
    testing::SetTextureFormatList(c.list);
    formats.clear();
    ASSERT_EQ(device->EnumTextureFormats(CollectFormat, &formats), D3D_OK);
    size_t usable = 0;
    bool alpha = false;
    for (const DDPIXELFORMAT& pf : formats) {
      usable += Usable(pf);
      // Looks at every listed format, skipped ones included, so the list without alpha must not
      // carry the flag even on a format that Usable rejects.
      alpha = alpha || (pf.dwFlags & DDPF_ALPHAPIXELS);
    }
    EXPECT_EQ(usable, c.usable);
    EXPECT_EQ(formats.size(), c.usable + 4);
    EXPECT_EQ(alpha, c.alpha);
  }
}

TEST_F(Direct3DTest, ProfilesReportOtherDevicesThatStillDraw) {
  // Describes a card with tight limits; each field set here must turn up in the reported caps
  // below.
  D3DDeviceProfile hardware{D3DDeviceKind::Hardware};
  hardware.pow2Textures = true;
  hardware.squareTextures = true;
  hardware.maxTextureWidth = 128;
  hardware.missingBlendCaps = D3DPBLENDCAPS_INVDESTCOLOR;
  // Devices are enumerated in the order given here. The last profile is left at its defaults and
  // is reported as the RGB software device.
  testing::SetDirect3DDevices({hardware, {D3DDeviceKind::HardwareTnL}, {D3DDeviceKind::Reference}, {}});
  std::vector<Listed> devices;
  ASSERT_EQ(d3d->EnumDevices(CollectDevice, &devices), D3D_OK);
  ASSERT_EQ(devices.size(), 4u);
  EXPECT_TRUE(devices[0].guid == IID_IDirect3DHALDevice);
  EXPECT_TRUE(devices[1].guid == IID_IDirect3DTnLHalDevice);
  EXPECT_TRUE(devices[2].guid == IID_IDirect3DRefDevice);
  EXPECT_TRUE(devices[3].guid == IID_IDirect3DRGBDevice);
  const D3DDEVICEDESC7& hal = devices[0].desc;
  EXPECT_TRUE(hal.dwDevCaps & D3DDEVCAPS_HWRASTERIZATION);
  EXPECT_FALSE(hal.dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_TRUE(devices[1].desc.dwDevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_FALSE(devices[2].desc.dwDevCaps & D3DDEVCAPS_HWRASTERIZATION);
  EXPECT_EQ(hal.dpcTriCaps.dwTextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY),
            DWORD(D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY));
  EXPECT_EQ(hal.dwMaxTextureWidth, 128u);
  EXPECT_FALSE(hal.dpcTriCaps.dwSrcBlendCaps & D3DPBLENDCAPS_INVDESTCOLOR);

  // The "hardware" device is ours underneath.
  ASSERT_EQ(MakeDevice(kX888, true, IID_IDirect3DHALDevice), D3D_OK);
  D3DDEVICEDESC7 caps{};
  ASSERT_EQ(device->GetCaps(&caps), D3D_OK);
  EXPECT_TRUE(caps.deviceGUID == IID_IDirect3DHALDevice);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00123456, 1.0f, 0), D3D_OK);
  // The top byte is masked off because the target has no alpha channel and only the colour matters
  // here.
  EXPECT_EQ(Pixel(target, 5, 5) & 0xFFFFFF, 0x123456u);
}

TEST_F(Direct3DTest, NoDeviceAtAll) {
  testing::SetDirect3DDevices({});
  std::vector<Listed> devices;
  // An empty list is not an error: the enumeration succeeds without calling back, so a program has
  // to check for itself that it found something.
  ASSERT_EQ(d3d->EnumDevices(CollectDevice, &devices), D3D_OK);
  EXPECT_TRUE(devices.empty());
  // MakeDevice still creates its surfaces, and it is CreateDevice that refuses. The device pointer
  // must stay null, or TearDown would release something that was never created.
  EXPECT_EQ(MakeDevice(k565, true), D3DERR_INVALID_DEVICE);
  EXPECT_EQ(device, nullptr);
}

// --- Device creation and clears ----------------------------------------------------------------

struct TargetFormat {
  // Becomes the suffix of the generated test's name, so it must be unique and made of letters,
  // digits or underscores only.
  const char* name;
  DDPIXELFORMAT pf;
};
// Combines the Direct3D fixture with a parameter, so each target format runs as a test of its own
// with a fresh device.
class Direct3DTargetTest : public Direct3DTest, public ::testing::WithParamInterface<TargetFormat> {};

TEST_P(Direct3DTargetTest, ClearsTargetAndZBufferOfTheBackBuffer) {
  const DDPIXELFORMAT& pf = GetParam().pf;
  ASSERT_EQ(MakeDevice(pf, true), D3D_OK);
  DWORD z = 0;
  // Nobody has set this state: depth testing is on by default because a Z buffer was attached when
  // the device was created. The viewport likewise starts out covering the target.
  ASSERT_EQ(device->GetRenderState(D3DRENDERSTATE_ZENABLE, &z), D3D_OK);
  EXPECT_EQ(z, DWORD(D3DZB_TRUE));
  D3DVIEWPORT7 vp{};
  ASSERT_EQ(device->GetViewport(&vp), D3D_OK);
  EXPECT_EQ(vp.dwWidth, DWORD(kSize));

  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0), D3D_OK);
  // Right and bottom are exclusive, so columns 2 to 5 and rows 3 to 6 are cleared. That is why
  // (6,3) must still be white while (5,6) is the last pixel inside.
  D3DRECT rect = {{2}, {3}, {6}, {7}};
  ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.0f, 0), D3D_OK);
  // White is all colour bits set: 0xFFFF with six green bits, 0x7FFF with five, since the top bit
  // is unused there, and 0xFFFFFF for 24 and 32 bits.
  const uint32_t white = pf.dwRGBBitCount == 16 ? (pf.dwRBitMask == 0xF800 ? 0xFFFF : 0x7FFF) : 0xFFFFFF;
  EXPECT_EQ(Pixel(target, 0, 0) & 0xFFFFFF, white);
  // Compared without a mask, so the unused bits must be written as zero too, although the clear
  // colour has an alpha of 255.
  EXPECT_EQ(Pixel(target, 2, 3), 0u);
  EXPECT_EQ(Pixel(target, 6, 3) & 0xFFFFFF, white);
  // Depth 1.0 is stored as 0xFFFF and 0.0 as 0 in the 16-bit buffer.
  EXPECT_EQ(Pixel(zbuffer, 0, 0), 0xFFFFu);
  EXPECT_EQ(Pixel(zbuffer, 5, 6), 0u);
}

// These are the four colour formats without alpha that a device can draw into.
INSTANTIATE_TEST_SUITE_P(Formats, Direct3DTargetTest,
                         ::testing::Values(TargetFormat{"R5G6B5", k565}, TargetFormat{"X1R5G5B5", k555},
                                           TargetFormat{"R8G8B8", k888}, TargetFormat{"X8R8G8B8", kX888}),
                         [](const ::testing::TestParamInfo<TargetFormat>& info) { return info.param.name; });

TEST_F(Direct3DTest, DeviceWithoutZBufferHasZOff) {
  ASSERT_EQ(MakeDevice(k565, false), D3D_OK);
  // Starts at 1 so that the zero checked below must have been written by the call.
  DWORD z = 1;
  ASSERT_EQ(device->GetRenderState(D3DRENDERSTATE_ZENABLE, &z), D3D_OK);
  EXPECT_EQ(z, DWORD(D3DZB_FALSE));
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_ZBUFFER_NOTPRESENT);
}

TEST_F(Direct3DTest, CreateDeviceRefusesSurfacesItCannotDrawInto) {
  IDirectDrawSurface7* plain = Make(DDSCAPS_OFFSCREENPLAIN, kSize, kSize, k565);
  IDirectDrawSurface7* alpha = Make(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, kSize, kSize, k8888);
  // The first surface lacks DDSCAPS_3DDEVICE; the second has it, but its format carries alpha.
  // Each is refused with its own error code.
  EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DRGBDevice, plain, &device), DDERR_INVALIDCAPS);
  EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DRGBDevice, alpha, &device), DDERR_INVALIDPIXELFORMAT);
  // The surface is unsuitable as well, yet the missing device is what gets reported: the GUID is
  // judged before the pixel format.
  EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DHALDevice, alpha, &device), D3DERR_INVALID_DEVICE);
  // The ramp device of older versions can be named but is not there.
  IDirectDrawSurface7* target = Make(DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, kSize, kSize, k565);
  EXPECT_EQ(d3d->CreateDevice(IID_IDirect3DRampDevice, target, &device), D3DERR_INVALID_DEVICE);
  EXPECT_FALSE(IID_IDirect3DRampDevice == IID_IDirect3DRGBDevice);
  EXPECT_EQ(device, nullptr);
}

// --- Drawing -----------------------------------------------------------------------------------

// A light as the screensaver draws it: a textured flat, additive by its alpha.
TEST_F(Direct3DTest, AdditiveFlatAddsTextureTimesAlpha) {
  ASSERT_EQ(MakeDevice(kX888, true), D3D_OK);
  AdditiveState();
  IDirectDrawSurface7* red = Texture(0xF800);
  // Vertex alpha 0x80 is about half strength; white leaves the texture's colour as it is.
  IDirect3DVertexBuffer7* flat = Flat(8, 8, 24, 24, 0x80FFFFFF);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00404040, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->SetTexture(0, red), D3D_OK);
  ASSERT_EQ(
      device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, flat, 0, 4, const_cast<WORD*>(kFlatIndices), 6, 0),
      D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);

  const uint32_t inside = Pixel(target, 16, 16);
  // Red is 255 * 128/255 = 128 on top of the background's 0x40 = 64, giving 192, with 2 allowed
  // for rounding. The texture has no green or blue, so those channels keep 0x40 exactly.
  EXPECT_NEAR(int((inside >> 16) & 255), 64 + 128, 2);
  EXPECT_EQ((inside >> 8) & 255, 0x40u);
  EXPECT_EQ(inside & 255, 0x40u);
  EXPECT_EQ(Pixel(target, 4, 4) & 0xFFFFFF, 0x404040u);
  // The right edge at x = 24 is exclusive, so adjoining flats do not draw a shared column twice,
  // which would show as a bright line with additive blending.
  EXPECT_EQ(Pixel(target, 24, 16) & 0xFFFFFF, 0x404040u);
}

// Windows culls counter-clockwise triangles under the default D3DCULL_CCW, pre-transformed or not:
// a flat mirrored in one axis disappears; mirrored in both it is drawn.
TEST_F(Direct3DTest, MirroredFlatsAreCulledByWinding) {
  ASSERT_EQ(MakeDevice(kX888, true), D3D_OK);
  testing::SetRasterizerThreads(1);
  // Takes the vertex colour alone, so a drawn flat is plain white and no texture is needed.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  struct Case {
    float l, t, r, b;
    DWORD cull;
    bool drawn;
  };
  // With l and r swapped, the first triangle runs (24,24), (24,8), (8,24), which is
  // counter-clockwise. Swapping t and b too turns the flat by 180 degrees and restores the
  // clockwise winding. The last two cases show that the cull mode decides, not the mirroring
  // itself.
  const Case cases[] = {
      {8, 8, 24, 24, D3DCULL_CCW, true},  {24, 8, 8, 24, D3DCULL_CCW, false},
      {8, 24, 24, 8, D3DCULL_CCW, false}, {24, 24, 8, 8, D3DCULL_CCW, true},
      {24, 8, 8, 24, D3DCULL_NONE, true}, {8, 8, 24, 24, D3DCULL_CW, false},
  };
  for (const Case& c : cases) {
    IDirect3DVertexBuffer7* flat = Flat(c.l, c.t, c.r, c.b, 0xFFFFFFFF);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_CULLMODE, c.cull), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    ASSERT_EQ(
        device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, flat, 0, 4, const_cast<WORD*>(kFlatIndices), 6, 0),
        D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // Every case covers the square from 8 to 24, so this pixel is white if the flat survived
    // culling and keeps the black of the clear otherwise.
    EXPECT_EQ(Pixel(target, 16, 16) & 0xFFFFFF, c.drawn ? 0xFFFFFFu : 0u)
        << c.l << "," << c.t << " cull " << c.cull;
  }
}

TEST_F(Direct3DTest, TextureIsReadAgainAfterItsSurfaceChanged) {
  ASSERT_EQ(MakeDevice(k565, true), D3D_OK);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  IDirectDrawSurface7* texture = Texture(0xF800);
  IDirect3DVertexBuffer7* flat = Flat(0, 0, kSize, kSize, 0xFFFFFFFF);
  // Bound once, before the loop. The fills that follow must be noticed without another SetTexture,
  // so a converted copy kept from an earlier draw would show the previous colour.
  ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
  for (DWORD raw : {0xF800u, 0x001Fu, 0x07E0u}) {
    ASSERT_EQ(Fill(texture, raw), DD_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(
        device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, flat, 0, 4, const_cast<WORD*>(kFlatIndices), 6, 0),
        D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // Texture and target are both 5-6-5 and each value is one channel at full strength, so the raw
    // texel must arrive unchanged.
    EXPECT_EQ(Pixel(target, 10, 10), raw);
  }
}

// Queued drawing is finished before the target's memory is handed out.
TEST_F(Direct3DTest, LockInsideASceneSeesWhatWasDrawn) {
  ASSERT_EQ(MakeDevice(k565, true), D3D_OK);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // The corners are in the same order as in Flat, because kFlatIndices is used here too. The
  // vertices come from the program's own memory this time.
  D3DTLVERTEX v[4] = {Tl(0, kSize, 0xFF0000FF, 0, 0), Tl(0, 0, 0xFF0000FF, 0, 0),
                      Tl(kSize, kSize, 0xFF0000FF, 0, 0), Tl(kSize, 0, 0xFF0000FF, 0, 0)};
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  // Nothing is cleared first: depth 0 passes the default less-or-equal test whatever the Z buffer
  // holds.
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 4,
                                         const_cast<WORD*>(kFlatIndices), 6, 0),
            D3D_OK);
  // Read before EndScene on purpose. Pixel locks the target, and the lock has to wait for the
  // queued triangles. Blue 0xFF becomes 0x1F in five bits.
  EXPECT_EQ(Pixel(target, 3, 3), 0x001Fu);
  EXPECT_EQ(Pixel(zbuffer, 3, 3), 0u);
  ASSERT_EQ(device->EndScene(), D3D_OK);
}

// Untransformed vertices go through world, view and projection; a triangle reaching behind the
// camera is clipped at the near plane and its visible part still drawn.
TEST_F(Direct3DTest, TransformedTrianglesAreProjectedAndClipped) {
  ASSERT_EQ(MakeDevice(kX888, true), D3D_OK);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  // Lighting is on by default in Direct3D 7, and D3DLVERTEX has no normals to light; left on, it
  // would replace the vertex colours.
  device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);  // the vertices are lit already
  // The 3D layer's start-up projection: near 1, far 1000, aspect 1, a field of view of 60 degrees.
  const float cot = 1.0f / std::tan(3.14159265f / 6.0f), n = 1.0f, f = 1000.0f;
  // Vectors are rows multiplied from the left, so _34 = 1 copies z into w and _43 is the offset
  // added to depth. Depth after the division is f/(f-n) * (1 - n/z): 0 at z = 1, about 0.90 at z =
  // 10 and 1 at z = 1000. World and view are left at identity, so the corners below are in camera
  // space.
  D3DMATRIX proj{};
  proj._11 = cot;
  proj._22 = cot;
  proj._33 = f / (f - n);
  proj._34 = 1.0f;
  proj._43 = -n * f / (f - n);
  ASSERT_EQ(device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &proj), D3D_OK);
  D3DMATRIX back{};
  ASSERT_EQ(device->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &back), D3D_OK);
  EXPECT_EQ(back._43, proj._43);

  // Makes a green vertex in camera space; the fields not set here stay zero.
  auto lv = [](float x, float y, float z) {
    D3DLVERTEX v{};
    v.x = x;
    v.y = y;
    v.z = z;
    v.color = 0xFF00FF00;
    return v;
  };
  struct Case {
    D3DLVERTEX corners[3];
    bool centreDrawn;
  };
  // In the first case x = 1 at z = 10 projects to 1.732 / 10 = 0.17, under 3 pixels from the
  // centre of a 32-pixel target. In the second, the corner at z = -10 has a negative w and cannot
  // be divided; clipping cuts the edges at z = 1, where y is 2.5, and the rest still covers the
  // centre. At z = 2000 depth comes out just above 1, so nothing is left.
  const Case cases[] = {
      {{lv(-1, -1, 10), lv(0, 1, 10), lv(1, -1, 10)}, true},         // in front: around the centre
      {{lv(-2, -2, 10), lv(2, -2, 10), lv(0, 8, -10)}, true},        // one corner behind the camera
      {{lv(-1, -1, -5), lv(0, 1, -5), lv(1, -1, -5)}, false},        // all behind
      {{lv(-1, -1, 2000), lv(0, 1, 2000), lv(1, -1, 2000)}, false},  // beyond the far plane
  };
  for (const Case& c : cases) {
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    // DrawPrimitive takes a non-const pointer, so the corners of the constant case are copied
    // first.
    D3DLVERTEX v[3] = {c.corners[0], c.corners[1], c.corners[2]};
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, v, 3, 0), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(Pixel(target, kSize / 2, kSize / 2) & 0xFFFFFF, c.centreDrawn ? 0x00FF00u : 0u);
    // The corner stays black in every case, so a clipped triangle that spilled over the whole
    // target would be caught.
    EXPECT_EQ(Pixel(target, 0, 0) & 0xFFFFFF, 0u);
  }
}

// Texels matching the texture's source colour key are not drawn while colour keying is on, with
// either filter; with it off they are drawn as they are.
TEST_F(Direct3DTest, ColourKeyedTexelsAreDiscarded) {
  ASSERT_EQ(MakeDevice(k565, true), D3D_OK);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Left half magenta (the key), right half green.
  IDirectDrawSurface7* texture = Texture(0x07E0);
  DDBLTFX fx{};
  fx.dwSize = sizeof(fx);
  fx.dwFillColor = 0xF81F;
  // The rectangle ends before column 4, so texels 0 to 3 are magenta. Stretched over 32 pixels
  // each texel is 4 wide, and the halves meet at x = 16.
  RECT left = {0, 0, 4, 8};
  ASSERT_EQ(texture->Blt(&left, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
  IDirect3DVertexBuffer7* flat = Flat(0, 0, kSize, kSize, 0xFFFFFFFF);
  struct Case {
    bool key, keying;
    DWORD filter;
    uint32_t left;  // what the left half shows
  };
  // Texels are dropped only when the texture has a key and the render state is on. The expected
  // value is then the blue of the clear, 0x001F; otherwise the magenta itself, 0xF81F.
  const Case cases[] = {
      {true, true, D3DTFG_POINT, 0x001F},   {true, true, D3DTFG_LINEAR, 0x001F},
      {true, false, D3DTFG_POINT, 0xF81F},  {false, true, D3DTFG_POINT, 0xF81F},
  };
  for (const Case& c : cases) {
    // The key is a range from low to high; equal ends match a single colour.
    DDCOLORKEY key = {0xF81F, 0xF81F};
    // A null key takes the key off again, which matters because the same texture serves all the
    // cases.
    ASSERT_EQ(texture->SetColorKey(DDCKEY_SRCBLT, c.key ? &key : nullptr), DD_OK);
    ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, c.keying), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_MAGFILTER, c.filter), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0), D3D_OK);
    ASSERT_EQ(
        device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, flat, 0, 4, const_cast<WORD*>(kFlatIndices), 6, 0),
        D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    SCOPED_TRACE(::testing::Message() << "key " << c.key << " keying " << c.keying << " filter " << c.filter);
    // This pixel lies well inside the left half, so even the linear filter mixes only keyed texels
    // here and the result does not depend on how it treats the border.
    EXPECT_EQ(Pixel(target, 4, 16), c.left);
    // A discarded texel must leave depth alone as well: the buffer keeps 0xFFFF from the clear,
    // while a drawn one stores the flat's depth of 0.
    EXPECT_EQ(Pixel(zbuffer, 4, 16), c.left == 0x001F ? 0xFFFFu : 0u);
    EXPECT_EQ(Pixel(target, 28, 16), 0x07E0u);
  }
}

// With the device's default stage states and no texture, the stage passes the vertex colour and
// alpha on: a translucent quad blends.
TEST_F(Direct3DTest, WithoutATextureTheDiffuseAlphaIsKept) {
  ASSERT_EQ(MakeDevice(kX888, true), D3D_OK);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Red with alpha 0x80, drawn over the blue of the clear.
  IDirect3DVertexBuffer7* flat = Flat(0, 0, kSize, kSize, 0x80FF0000);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0), D3D_OK);
  ASSERT_EQ(
      device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, flat, 0, 4, const_cast<WORD*>(kFlatIndices), 6, 0),
      D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  const uint32_t p = Pixel(target, 16, 16);
  // Alpha is 128/255, so red is 255 * 128/255 = 128 and the remaining blue 255 * 127/255 = 127. If
  // the stage lost the vertex alpha and gave 255 instead, red would be 255 and blue 0.
  EXPECT_NEAR(int((p >> 16) & 255), 128, 1);
  EXPECT_NEAR(int(p & 255), 127, 1);
}

// Draws of no vertices or no indices succeed and draw nothing, in every form.
TEST_F(Direct3DTest, ZeroCountDrawsSucceedAndDrawNothing) {
  ASSERT_EQ(MakeDevice(kX888, true), D3D_OK);
  // Without culling the triangle is visible whatever its winding, so a black pixel in the loop can
  // only mean that nothing was drawn.
  device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  D3DTLVERTEX v[3] = {Tl(0, 0, 0xFFFFFFFF, 0, 0), Tl(kSize, 0, 0xFFFFFFFF, 0, 0),
                      Tl(0, kSize, 0xFFFFFFFF, 0, 0)};
  WORD indices[3] = {0, 1, 2};
  IDirect3DVertexBuffer7* vb = Buffer(D3DFVF_TLVERTEX, 3);
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(DDLOCK_WAIT, &data, nullptr), D3D_OK);
  std::memcpy(data, v, sizeof v);
  ASSERT_EQ(vb->Unlock(), D3D_OK);
  // Each component has its own pointer and stride. All of them point into v here, one whole vertex
  // apart, so v has to outlive the strided draws.
  D3DDRAWPRIMITIVESTRIDEDDATA strided{};
  strided.position = {&v[0].sx, sizeof(D3DTLVERTEX)};
  strided.diffuse = {&v[0].color, sizeof(D3DTLVERTEX)};
  strided.specular = {&v[0].specular, sizeof(D3DTLVERTEX)};
  strided.textureCoords[0] = {&v[0].tu, sizeof(D3DTLVERTEX)};
  const D3DPRIMITIVETYPE list = D3DPT_TRIANGLELIST;
  struct Case {
    const char* name;
    // The lambdas capture the test's locals by reference, so they may be called only while this
    // test is running.
    std::function<HRESULT()> draw;
  };
  // Null vertices or indices are allowed where their count is zero. In the last case the range
  // starts at vertex 3 of a 3-vertex buffer: it is empty and lies exactly at the end, which must
  // not count as out of range.
  const Case cases[] = {
      {"no vertices", [&] { return device->DrawPrimitive(list, D3DFVF_TLVERTEX, nullptr, 0, 0); }},
      {"no indices, none given",
       [&] { return device->DrawIndexedPrimitive(list, D3DFVF_TLVERTEX, v, 3, nullptr, 0, 0); }},
      {"no indices", [&] { return device->DrawIndexedPrimitive(list, D3DFVF_TLVERTEX, v, 3, indices, 0, 0); }},
      {"indices of no vertices",
       [&] { return device->DrawIndexedPrimitive(list, D3DFVF_TLVERTEX, v, 0, indices, 3, 0); }},
      {"strided, no vertices",
       [&] { return device->DrawPrimitiveStrided(list, D3DFVF_TLVERTEX, &strided, 0, 0); }},
      {"strided, no indices",
       [&] { return device->DrawIndexedPrimitiveStrided(list, D3DFVF_TLVERTEX, &strided, 3, nullptr, 0, 0); }},
      {"buffer, no vertices", [&] { return device->DrawPrimitiveVB(list, vb, 0, 0, 0); }},
      {"buffer, no indices", [&] { return device->DrawIndexedPrimitiveVB(list, vb, 0, 3, nullptr, 0, 0); }},
      {"buffer, no indices at the end", [&] { return device->DrawIndexedPrimitiveVB(list, vb, 3, 0, indices, 0, 0); }},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    EXPECT_EQ(c.draw(), D3D_OK) << c.name;
    ASSERT_EQ(device->EndScene(), D3D_OK);
    // Pixel (4,4) is inside the triangle, so any draw that took place would turn it white.
    EXPECT_EQ(Pixel(target, 4, 4) & 0xFFFFFF, 0u) << c.name;
  }
  // The same draws with their counts do draw.
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  // Shows that the vertices and states do produce a picture, without which the black results above
  // would prove nothing. The target is still black from the last clear.
  EXPECT_EQ(device->DrawIndexedPrimitive(list, D3DFVF_TLVERTEX, v, 3, indices, 3, 0), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(Pixel(target, 4, 4) & 0xFFFFFF, 0xFFFFFFu);
}

// --- Records, buffers, scenes, loss --------------------------------------------------------------

TEST_F(Direct3DTest, RecordsBindsStatesAndDraws) {
  ASSERT_EQ(MakeDevice(k565, true), D3D_OK);
  IDirectDrawSurface7* texture = Texture(0xFFFF);
  IDirect3DVertexBuffer7* flat = Flat(0, 0, 8, 8, 0xFFFFFFFF);
  // Switched on after the texture and flat are made, so the list starts with the SetTexture below.
  testing::RecordDirect3DCalls(true);
  ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE), D3D_OK);
  ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(
      device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, flat, 0, 4, const_cast<WORD*>(kFlatIndices), 6, 0),
      D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);

  const std::vector<testing::D3DDeviceCall>& calls = testing::Direct3DCalls();
  // Seven calls were made and five are listed: BeginScene and EndScene leave no record.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].method, "SetTexture");
  EXPECT_EQ(calls[0].texture, static_cast<const void*>(texture));
  EXPECT_EQ(calls[1].method, "SetRenderState");
  EXPECT_EQ(calls[1].state, DWORD(D3DRENDERSTATE_ALPHABLENDENABLE));
  EXPECT_EQ(calls[1].value, DWORD(TRUE));
  EXPECT_EQ(calls[2].method, "SetTextureStageState");
  EXPECT_EQ(calls[2].state, DWORD(D3DTSS_MAGFILTER));
  EXPECT_EQ(calls[3].method, "DrawIndexedPrimitiveVB");
  // The value field depends on the method: the new value for a state call, the primitive type for
  // a draw.
  EXPECT_EQ(calls[3].value, DWORD(D3DPT_TRIANGLELIST));
  EXPECT_EQ(calls[3].vertexCount, 4u);
  EXPECT_EQ(calls[3].indexCount, 6u);
  EXPECT_EQ(calls[4].texture, nullptr);
  // The calls reference points at the recorder's own list, so its elements must not be used after
  // this.
  testing::ClearDirect3DCalls();
  EXPECT_TRUE(testing::Direct3DCalls().empty());
}

TEST_F(Direct3DTest, VertexBuffersOfTheThreeFormatsLockAndUnlock) {
  ASSERT_EQ(MakeDevice(k565, true), D3D_OK);
  for (DWORD fvf : {DWORD(D3DFVF_VERTEX), DWORD(D3DFVF_LVERTEX), DWORD(D3DFVF_TLVERTEX)}) {
    IDirect3DVertexBuffer7* vb = Buffer(fvf, 5);
    ASSERT_NE(vb, nullptr);
    void* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(vb->Lock(DDLOCK_WAIT, &data, &size), D3D_OK) << fvf;
    // All three formats take 32 bytes a vertex: position and normal 12 + 12, or position, reserved
    // word and two colours 12 + 4 + 8, or position with rhw and two colours 16 + 8, each followed
    // by 8 bytes of texture coordinates.
    EXPECT_EQ(size, 5u * 32u);
    std::memset(data, 0, size);
    void* again = nullptr;
    // Locks do not nest. The failed second lock leaves the first in force, so one Unlock succeeds
    // and the next one fails.
    EXPECT_EQ(vb->Lock(DDLOCK_WAIT, &again, nullptr), D3DERR_VERTEXBUFFERLOCKED);
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, vb, 0, 3, 0), D3DERR_VERTEXBUFFERLOCKED);
    ASSERT_EQ(vb->Unlock(), D3D_OK);
    EXPECT_EQ(vb->Unlock(), D3DERR_VERTEXBUFFERUNLOCKFAILED);
    D3DVERTEXBUFFERDESC desc{sizeof(desc), 0, 0, 0};
    ASSERT_EQ(vb->GetVertexBufferDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.dwFVF, fvf);
    EXPECT_EQ(desc.dwNumVertices, 5u);
    EXPECT_EQ(desc.dwCaps, DWORD(D3DVBCAPS_SYSTEMMEMORY));
    // Vertices 3 to 5 are asked for, but the buffer ends at 4; the range is refused as a whole and
    // not cut short.
    EXPECT_EQ(device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, vb, 3, 3, 0), DDERR_INVALIDPARAMS);
  }
  // The three have no position at all, a normal on vertices that are already transformed, and nine
  // sets of texture coordinates where eight is the limit.
  for (DWORD bad :
       {0u, DWORD(D3DFVF_XYZRHW | D3DFVF_NORMAL), DWORD(D3DFVF_XYZ | (D3DFVF_TEX8 + D3DFVF_TEX1))}) {
    D3DVERTEXBUFFERDESC desc{sizeof(desc), 0, bad, 4};
    IDirect3DVertexBuffer7* vb = nullptr;
    EXPECT_EQ(d3d->CreateVertexBuffer(&desc, &vb, 0), D3DERR_INVALIDVERTEXFORMAT) << bad;
  }
}

TEST_F(Direct3DTest, ScenesDoNotNest) {
  ASSERT_EQ(MakeDevice(k565, true), D3D_OK);
  EXPECT_EQ(device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
  EXPECT_EQ(device->BeginScene(), D3D_OK);
  // The refused call neither ends the open scene nor adds a level: the next EndScene succeeds and
  // the one after it finds no scene.
  EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_IN_SCENE);
  EXPECT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
}

TEST_F(Direct3DTest, LostTargetFailsSceneClearAndDraw) {
  ASSERT_EQ(MakeDevice(k565, true), D3D_OK);
  // Made before the loss, so the draw below fails because of the surfaces and not for want of
  // vertices.
  IDirect3DVertexBuffer7* flat = Flat(0, 0, 8, 8, 0xFFFFFFFF);
  testing::LoseAllSurfaces();
  EXPECT_EQ(device->BeginScene(), DDERR_SURFACELOST);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0), DDERR_SURFACELOST);
  EXPECT_EQ(
      device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, flat, 0, 4, const_cast<WORD*>(kFlatIndices), 6, 0),
      DDERR_SURFACELOST);
  // Target and Z buffer are restored separately, and the device works again only when both are
  // back.
  ASSERT_EQ(target->Restore(), DD_OK);
  EXPECT_EQ(device->BeginScene(), DDERR_SURFACELOST);  // the Z buffer is still lost
  ASSERT_EQ(zbuffer->Restore(), DD_OK);
  EXPECT_EQ(device->BeginScene(), D3D_OK);
  // A restored surface has no defined contents, so it is cleared before its pixel is read.
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FFFFFF, 1.0f, 0), D3D_OK);
  EXPECT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(Pixel(target, 1, 1), 0xFFFFu);
}

TEST_F(Direct3DTest, StatesLightsAndMaterialAreKept) {
  ASSERT_EQ(MakeDevice(k565, true), D3D_OK);
  DWORD value = 0;
  EXPECT_EQ(device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFF7F7F7F), D3D_OK);
  EXPECT_EQ(device->GetRenderState(D3DRENDERSTATE_AMBIENT, &value), D3D_OK);
  EXPECT_EQ(value, 0xFF7F7F7Fu);
  // Nobody has set the cull mode, so this reads its default, the one
  // MirroredFlatsAreCulledByWinding relies on.
  EXPECT_EQ(device->GetRenderState(D3DRENDERSTATE_CULLMODE, &value), D3D_OK);
  EXPECT_EQ(value, DWORD(D3DCULL_CCW));
  EXPECT_EQ(device->SetRenderState(D3DRENDERSTATETYPE(1), 0), DDERR_INVALIDPARAMS);
  // D3DTSS_ADDRESS sets the mode for both directions at once; reading it back through ADDRESSV
  // shows that it was passed on.
  EXPECT_EQ(device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP), D3D_OK);
  EXPECT_EQ(device->GetTextureStageState(0, D3DTSS_ADDRESSV, &value), D3D_OK);
  EXPECT_EQ(value, DWORD(D3DTADDRESS_CLAMP));
  // Stages run from 0 to 7, so 8 is the first one out of range.
  EXPECT_EQ(device->SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE), DDERR_INVALIDPARAMS);

  D3DLIGHT7 light{};
  light.dltType = D3DLIGHT_SPOT;
  light.dvFalloff = 1.0f;
  // Light 3 can be set although lights 0 to 2 were never given; indices need not be contiguous.
  EXPECT_EQ(device->SetLight(3, &light), D3D_OK);
  EXPECT_EQ(device->LightEnable(3, TRUE), D3D_OK);
  D3DLIGHT7 back{};
  BOOL enabled = FALSE;
  EXPECT_EQ(device->GetLight(3, &back), D3D_OK);
  EXPECT_EQ(back.dvFalloff, 1.0f);
  EXPECT_EQ(device->GetLightEnable(3, &enabled), D3D_OK);
  EXPECT_TRUE(enabled);
  // Zero is not a light type. The refused SetLight must not leave a light behind either, so asking
  // for light 4 fails as well.
  light.dltType = D3DLIGHTTYPE(0);
  EXPECT_EQ(device->SetLight(4, &light), DDERR_INVALIDPARAMS);
  EXPECT_EQ(device->GetLight(4, &back), DDERR_INVALIDPARAMS);

  D3DMATERIAL7 material{};
  material.power = 0.5f;
  EXPECT_EQ(device->SetMaterial(&material), D3D_OK);
  D3DMATERIAL7 kept{};
  EXPECT_EQ(device->GetMaterial(&kept), D3D_OK);
  EXPECT_EQ(kept.power, 0.5f);

  DWORD passes = 0;
  EXPECT_EQ(device->ValidateDevice(&passes), D3D_OK);
  EXPECT_EQ(passes, 1u);
  // ValidateDevice judges the stage states as they are set at the time: the defaults pass in one
  // pass, while this operation is reported as unsupported there.
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
  EXPECT_EQ(device->ValidateDevice(&passes), D3DERR_UNSUPPORTEDCOLOROPERATION);
}

}  // namespace
