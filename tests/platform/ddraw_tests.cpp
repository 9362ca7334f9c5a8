// ddraw_tests.cpp -- DirectDraw 7: formats, locks, fills, blits and keys, clipping, loss, modes,
// presentation.
#include <ddraw.h>
#include <windows.h>

#include "ddraw/blit.h"
#include "ddraw/frame.h"
#include "host/headless/picture.h"
#include "testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

namespace testing = platform::testing;

// Windows that exist nowhere: DirectDraw takes any handle, and shows or clips to nothing there.
HWND const kWindow = reinterpret_cast<HWND>(0x4200001);

// Builds an RGB pixel format from its depth and masks. A zero alpha mask leaves DDPF_ALPHAPIXELS
// out, so a 32-bit format without alpha differs from k8888 in a flag as well as in a mask. The
// struct starts zeroed and carries its own size because the tests compare whole formats with
// memcmp, where one stray field would count as a difference.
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

// Also the format the display has after SetUp's 16-bit desktop, so tests that create a surface
// without a format compare the result with this one.
const DDPIXELFORMAT k565 = Rgb(16, 0xF800, 0x07E0, 0x001F);
const DDPIXELFORMAT k8888 = Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);

// The fixture owns one reference to the display object and one to each surface created through
// Make. A test that releases such a surface itself must first take it off the surfaces list, or
// TearDown would release it a second time.
class DirectDrawTest : public ::testing::Test {
 protected:
  // The desktop is set anew for each test because some tests leave it at another size or depth. It
  // comes before the object is created, so each test starts windowed on 1024x768 with 16-bit
  // pixels. A failed ASSERT here keeps the test body from running, so the bodies may use dd
  // without checking it.
  void SetUp() override {
    ASSERT_TRUE(testing::SetDesktopMode(1024, 768, 16));
    ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&dd), IID_IDirectDraw7, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  }
  // Surfaces go before the display object, since a surface that outlives its object answers
  // DDERR_INVALIDOBJECT. The pointer is null when SetUp failed early or when a test has already
  // released the object and cleared it.
  void TearDown() override {
    for (IDirectDrawSurface7* s : surfaces) s->Release();
    if (dd) dd->Release();
  }

  // Takes the description by value, so the size can be filled in without touching the caller's
  // copy. Only a successful call adds to the list: a failed one gives no reference to release. A
  // test that needs a description without a size has to call CreateSurface directly.
  HRESULT Make(DDSURFACEDESC2 desc, IDirectDrawSurface7** out) {
    desc.dwSize = sizeof(desc);
    HRESULT hr = dd->CreateSurface(&desc, out, nullptr);
    if (SUCCEEDED(hr)) surfaces.push_back(*out);
    return hr;
  }
  // The caps given are added to DDSCAPS_OFFSCREENPLAIN, and the default puts the surface in system
  // memory. The helper returns a value, so it can't use ASSERT: on failure the test is marked
  // failed and goes on with whatever pointer CreateSurface left.
  IDirectDrawSurface7* Plain(int w, int h, const DDPIXELFORMAT& pf = k565,
                             DWORD caps = DDSCAPS_SYSTEMMEMORY) {
    DDSURFACEDESC2 desc{};
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = w;
    desc.dwHeight = h;
    desc.ddpfPixelFormat = pf;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | caps;
    IDirectDrawSurface7* s = nullptr;
    EXPECT_EQ(Make(desc, &s), DD_OK);
    return s;
  }
  // Gives neither size nor format, because a primary takes both from the display mode and a sized
  // request is refused. The result is on the surfaces list, and a second primary can't be made
  // until this one is popped and released.
  IDirectDrawSurface7* Primary() {
    DDSURFACEDESC2 desc{};
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface7* s = nullptr;
    EXPECT_EQ(Make(desc, &s), DD_OK);
    return s;
  }

  // Every pixel of a surface, row by row, as raw values.
  static std::vector<uint32_t> Pixels(IDirectDrawSurface7* s) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // 16 bits give 2 bytes and 24 give 3. This works for a Z buffer too, because its bit depth
    // shares a union with dwRGBBitCount in DDPIXELFORMAT.
    const int bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
    std::vector<uint32_t> out;
    for (DWORD y = 0; y < desc.dwHeight; ++y)
      for (DWORD x = 0; x < desc.dwWidth; ++x) {
        // Zeroed for each pixel because memcpy fills only the pixel's own bytes. On a
        // little-endian machine those are the low ones, so a 24-bit pixel reads back with a zero
        // top byte.
        uint32_t v = 0;
        std::memcpy(&v, static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * bytes, bytes);
        out.push_back(v);
      }
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    return out;
  }
  // The counterpart of Pixels: takes raw values row by row and stores the low bytes of each. The
  // vector must hold at least width times height values, as nothing here checks its length. A
  // failed ASSERT ends only this helper, and the calling test carries on.
  static void Paint(IDirectDrawSurface7* s, const std::vector<uint32_t>& pixels) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    const int bytes = desc.ddpfPixelFormat.dwRGBBitCount / 8;
    size_t i = 0;
    for (DWORD y = 0; y < desc.dwHeight; ++y)
      for (DWORD x = 0; x < desc.dwWidth; ++x, ++i)
        std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch + x * bytes, &pixels[i], bytes);
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
  }
  // The colour is a raw pixel in the surface's own format, not an RGB value to be converted. A
  // null rectangle fills the whole surface. The result is handed back unchecked so that tests can
  // also expect refusals.
  static HRESULT Fill(IDirectDrawSurface7* s, DWORD color, RECT* rect = nullptr) {
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = color;
    return s->Blt(rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
  }
  // Low and high ends are equal, which makes the key one single colour instead of a range. The
  // value is raw, in the format of the surface that carries the key.
  static void Key(IDirectDrawSurface7* s, DWORD value) {
    DDCOLORKEY key{value, value};
    ASSERT_EQ(s->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  }

  IDirectDraw7* dd = nullptr;
  std::vector<IDirectDrawSurface7*> surfaces;
};

// --- Device, capabilities ----------------------------------------------------------------------

BOOL WINAPI CountDevice(GUID* guid, LPSTR description, LPSTR name, LPVOID context, HMONITOR) {
  // Condenses each device into one string that the test can compare as a whole. A null GUID is how
  // DirectDraw marks the primary display device. Returning TRUE keeps the enumeration going, so a
  // further device would show up as an extra entry.
  auto* seen = static_cast<std::vector<std::string>*>(context);
  seen->push_back(std::string(guid ? "guid" : "null") + "|" + name + "|" +
                  (description[0] ? "described" : ""));
  return TRUE;
}

TEST(DirectDraw, EnumeratesOneDisplayDeviceAsThePrimary) {
  std::vector<std::string> seen;
  // The flags ask for attached, detached and non-display devices as well, so a list of one entry
  // shows that none of those kinds is reported either.
  EXPECT_EQ(DirectDrawEnumerateExA(
                CountDevice, &seen,
                DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES),
            DD_OK);
  EXPECT_EQ(seen, std::vector<std::string>{"null|display|described"});
  EXPECT_EQ(DirectDrawEnumerateExA(nullptr, nullptr, 0), DDERR_INVALIDPARAMS);
}

TEST_F(DirectDrawTest, CapsAreSoftware2DWithEmulatedBlits) {
  DDCAPS driver{}, hel{};
  driver.dwSize = hel.dwSize = sizeof(DDCAPS);
  // The size is checked first because GetCaps judges the caller's structure by its dwSize. If the
  // header gave another layout, the calls below would fail for a reason that has nothing to do
  // with caps.
  ASSERT_EQ(sizeof(DDCAPS), 380u);
  ASSERT_EQ(dd->GetCaps(&driver, &hel), DD_OK);
  EXPECT_FALSE(driver.dwCaps & DDCAPS_3D);
  EXPECT_FALSE(driver.ddsCaps.dwCaps & DDSCAPS_TEXTURE);
  // Masked and compared with the full set, so that each of the four bits has to be present.
  // EXPECT_TRUE on the masked value would pass with just one of them.
  const DWORD blits = DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_BLTSTRETCH | DDCAPS_COLORKEY;
  EXPECT_EQ(hel.dwCaps & blits, blits);
  EXPECT_TRUE(hel.dwCKeyCaps & DDCKEYCAPS_SRCBLT);
  // A dwSize that matches no DDCAPS layout is refused, even though the memory behind it is large
  // enough.
  DDCAPS wrong{};
  wrong.dwSize = 100;
  EXPECT_EQ(dd->GetCaps(&wrong, nullptr), DDERR_INVALIDPARAMS);

  DDDEVICEIDENTIFIER2 id{};
  ASSERT_EQ(dd->GetDeviceIdentifier(&id, 0), DD_OK);
  EXPECT_STREQ(id.szDriver, "display");
}

TEST(DirectDraw, CreateExAsksForIDirectDraw7) {
  // The two refusals have different causes: first an interface other than IDirectDraw7, then a
  // device GUID that names no display device. IID_IDirectDraw merely serves as some GUID of that
  // kind.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDrawSurface7, nullptr), DDERR_INVALIDPARAMS);
  GUID other = IID_IDirectDraw;
  EXPECT_EQ(DirectDrawCreateEx(&other, &object, IID_IDirectDraw7, nullptr), DDERR_INVALIDDIRECTDRAWGUID);
  ASSERT_EQ(DirectDrawCreateEx(nullptr, &object, IID_IDirectDraw7, nullptr), DD_OK);
  static_cast<IDirectDraw7*>(object)->Release();
}

// --- Cooperative level and display modes -------------------------------------------------------

TEST_F(DirectDrawTest, CooperativeLevelFlagRules) {
  struct Case {
    HWND window;
    DWORD flags;
    HRESULT result;
  };
  // The rows run in order on one object, so the second also shows that DDSCL_NORMAL is accepted
  // straight after exclusive mode. The rules they pin down: full screen and exclusive need each
  // other and a window, normal excludes both, normal may do without a window, and a call with no
  // level at all is refused.
  const Case cases[] = {
      {kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT, DD_OK},
      {kWindow, DDSCL_NORMAL, DD_OK},
      {nullptr, DDSCL_NORMAL, DD_OK},
      {kWindow, DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
      {kWindow, DDSCL_FULLSCREEN, DDERR_INVALIDPARAMS},
      {nullptr, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
      {kWindow, DDSCL_NORMAL | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, DDERR_INVALIDPARAMS},
      {kWindow, 0, DDERR_INVALIDPARAMS},
      {kWindow, DDSCL_NORMAL | DDSCL_ALLOWMODEX, DDERR_INVALIDPARAMS},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dd->SetCooperativeLevel(c.window, c.flags), c.result) << std::hex << c.flags;
}

TEST_F(DirectDrawTest, ASecondObjectCannotTakeExclusiveMode) {
  // Exclusive mode belongs to one object at a time, even if both name the same window. The second
  // object gets it as soon as the first steps back to DDSCL_NORMAL, without either being released.
  ASSERT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  IDirectDraw7* other = nullptr;
  ASSERT_EQ(DirectDrawCreateEx(nullptr, reinterpret_cast<void**>(&other), IID_IDirectDraw7, nullptr), DD_OK);
  EXPECT_EQ(other->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE),
            DDERR_EXCLUSIVEMODEALREADYSET);
  dd->SetCooperativeLevel(kWindow, DDSCL_NORMAL);
  EXPECT_EQ(other->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  other->Release();
}

TEST_F(DirectDrawTest, DisplayModesBecomeTheVirtualScreen) {
  struct Case {
    DWORD width, height, bpp;
    HRESULT result;
    DDPIXELFORMAT format;
  };
  // A depth of 15 is asked for as such but is described as a 16-bit format with 5-5-5 masks. The
  // refused rows cover a depth that isn't offered, a width one pixel off a real mode, and a size
  // of zero.
  const Case cases[] = {
      {640, 480, 16, DD_OK, k565},
      {640, 480, 15, DD_OK, Rgb(16, 0x7C00, 0x03E0, 0x001F)},
      {800, 600, 24, DD_OK, Rgb(24, 0xFF0000, 0xFF00, 0xFF)},
      {1024, 768, 32, DD_OK, Rgb(32, 0xFF0000, 0xFF00, 0xFF)},
      {640, 480, 8, DDERR_INVALIDMODE, {}},
      {641, 480, 16, DDERR_INVALIDMODE, {}},
      {0, 0, 16, DDERR_INVALIDMODE, {}},
  };
  // SetUp left the object at DDSCL_NORMAL, so even a valid mode is refused until exclusive mode is
  // taken. This has to be tried before the next line.
  EXPECT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
  ASSERT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT), DD_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.bpp);
    ASSERT_EQ(dd->SetDisplayMode(c.width, c.height, c.bpp, 0, 0), c.result);
    // After a refused mode there is nothing new to inspect, so only accepted modes go on to create
    // a primary.
    if (c.result != DD_OK) continue;
    IDirectDrawSurface7* primary = Primary();
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(primary->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, c.width);
    EXPECT_EQ(desc.dwHeight, c.height);
    EXPECT_EQ(std::memcmp(&desc.ddpfPixelFormat, &c.format, sizeof(DDPIXELFORMAT)), 0);
    // The primary must be gone before the next round, as only one may exist. It comes off the list
    // first so that TearDown won't release it again; pop_back is right because Primary has just
    // added it at the end.
    surfaces.pop_back();
    primary->Release();
  }
  EXPECT_EQ(dd->RestoreDisplayMode(), DD_OK);
}

// Counts the 640x480 entries only, whatever their depth, into the int behind the context pointer.
// Returning DDENUMRET_OK lets the enumeration run through to the last mode.
HRESULT WINAPI CountMode(LPDDSURFACEDESC2 desc, LPVOID context) {
  if (desc->dwWidth == 640 && desc->dwHeight == 480) ++*static_cast<int*>(context);
  return DDENUMRET_OK;
}

TEST_F(DirectDrawTest, RefusedModesAreRefusedAndNotListed) {
  int listed = 0;
  dd->EnumDisplayModes(0, nullptr, &listed, CountMode);
  EXPECT_EQ(listed, 3);
  // The refusal applies to size and depth together. The list loses one entry, from 3 to 2, and
  // 640x480 can still be set with 32 bits.
  testing::RefuseDisplayMode(640, 480, 16);
  listed = 0;
  dd->EnumDisplayModes(0, nullptr, &listed, CountMode);
  EXPECT_EQ(listed, 2);
  // Exclusive mode comes first, since without it SetDisplayMode would answer DDERR_NOEXCLUSIVEMODE
  // and the refused mode would not be what is tested.
  ASSERT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  EXPECT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DDERR_INVALIDMODE);
  EXPECT_EQ(dd->SetDisplayMode(640, 480, 32, 0, 0), DD_OK);
}

TEST_F(DirectDrawTest, WindowedPrimaryTakesTheDesktop) {
  struct Case {
    int depth;
    DWORD bits, red;
  };
  // Each round changes the desktop while no primary exists, then creates one to see what it took
  // over. The red mask tells the 16-bit format from the deeper ones, and the bit count tells 24
  // from 32.
  for (const Case& c : {Case{16, 16, 0xF800}, Case{24, 24, 0xFF0000}, Case{32, 32, 0xFF0000}}) {
    ASSERT_TRUE(testing::SetDesktopMode(1280, 1024, c.depth));
    IDirectDrawSurface7* primary = Primary();
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(primary->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 1280u);
    EXPECT_EQ(desc.dwHeight, 1024u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, c.bits);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, c.red);
    EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
    // One primary at a time.
    IDirectDrawSurface7* second = nullptr;
    DDSURFACEDESC2 again{};
    again.dwFlags = DDSD_CAPS;
    again.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    EXPECT_EQ(Make(again, &second), DDERR_PRIMARYSURFACEALREADYEXISTS);
    // Makes room for the next round's primary, which would otherwise be refused just as the second
    // one was. The refused surface was never added to the list, so the last entry is still this
    // round's primary.
    surfaces.pop_back();
    primary->Release();
  }
  // A desktop of 8 bits is refused by the test hook, in line with the display modes, where 8 bits
  // are refused too.
  EXPECT_FALSE(testing::SetDesktopMode(1280, 1024, 8));
}

// --- Surface creation --------------------------------------------------------------------------

TEST_F(DirectDrawTest, PixelFormatsKeepTheirMasks) {
  // Some entries differ only in alpha: the two 5-5-5 formats share their colour masks, as do the
  // last two 32-bit ones. Comparing the whole structure catches a surface that drops or invents
  // the alpha flag or mask.
  const DDPIXELFORMAT formats[] = {
      k565,
      Rgb(16, 0x7C00, 0x03E0, 0x001F),
      Rgb(16, 0x7C00, 0x03E0, 0x001F, 0x8000),
      Rgb(16, 0x0F00, 0x00F0, 0x000F, 0xF000),
      Rgb(24, 0xFF0000, 0xFF00, 0xFF),
      Rgb(32, 0xFF0000, 0xFF00, 0xFF),
      k8888,
  };
  for (const DDPIXELFORMAT& pf : formats) {
    IDirectDrawSurface7* s = Plain(5, 3, pf);
    ASSERT_NE(s, nullptr);
    DDPIXELFORMAT got{};
    got.dwSize = sizeof(got);
    ASSERT_EQ(s->GetPixelFormat(&got), DD_OK);
    EXPECT_EQ(std::memcmp(&got, &pf, sizeof(pf)), 0)
        << std::hex << pf.dwRBitMask << " " << pf.dwRGBAlphaBitMask;
  }
  // Without a format a surface takes the display's.
  DDSURFACEDESC2 desc{};
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = desc.dwHeight = 4;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  IDirectDrawSurface7* s = nullptr;
  ASSERT_EQ(Make(desc, &s), DD_OK);
  DDPIXELFORMAT got{};
  got.dwSize = sizeof(got);
  ASSERT_EQ(s->GetPixelFormat(&got), DD_OK);
  EXPECT_EQ(std::memcmp(&got, &k565, sizeof(k565)), 0);
}

TEST_F(DirectDrawTest, InvalidSurfaceRequestsGiveTheDirectDrawError) {
  struct Case {
    const char* what;
    DWORD flags, width, height, caps, caps2;
    DDPIXELFORMAT pf;
    HRESULT result;
  };
  // The flags say which fields count. The "no height" row leaves DDSD_HEIGHT out, which makes the
  // request incomplete.
  const DWORD sized = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  DDPIXELFORMAT z{};
  z.dwSize = sizeof(z);
  z.dwFlags = DDPF_ZBUFFER;
  z.dwZBufferBitDepth = 16;
  z.dwZBitMask = 0xFFFF;
  // The two memory rows give no format, so they take the display's 2 bytes a pixel: 16384 x 16384
  // comes to 512 MiB and 8192 x 8192 to 128 MiB. Each is over the limit of its kind of memory, and
  // the error tells which. The "odd masks" row is 5-6-5 with red and blue exchanged, and
  // 0xFFFFFFFF is -1 when read as a signed height.
  const Case cases[] = {
      {"zero width", sized, 0, 4, DDSCAPS_OFFSCREENPLAIN, 0, {}, DDERR_INVALIDPARAMS},
      {"negative height", sized, 4, 0xFFFFFFFF, DDSCAPS_OFFSCREENPLAIN, 0, {}, DDERR_INVALIDPARAMS},
      {"no height", DDSD_CAPS | DDSD_WIDTH, 4, 0, DDSCAPS_OFFSCREENPLAIN, 0, {}, DDERR_INVALIDPARAMS},
      {"too much memory", sized, 16384, 16384, DDSCAPS_SYSTEMMEMORY, 0, {}, DDERR_OUTOFMEMORY},
      {"too much video memory", sized, 8192, 8192, DDSCAPS_VIDEOMEMORY, 0, {}, DDERR_OUTOFVIDEOMEMORY},
      {"8-bit format", sized | DDSD_PIXELFORMAT, 4, 4, 0, 0, Rgb(8, 0xE0, 0x1C, 0x03),
       DDERR_INVALIDPIXELFORMAT},
      {"odd masks", sized | DDSD_PIXELFORMAT, 4, 4, 0, 0, Rgb(16, 0x001F, 0x07E0, 0xF800),
       DDERR_INVALIDPIXELFORMAT},
      {"both memories", sized, 4, 4, DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY, 0, {}, DDERR_INVALIDCAPS},
      {"managed in system memory",
       sized,
       4,
       4,
       DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY,
       DDSCAPS2_TEXTUREMANAGE,
       {},
       DDERR_INVALIDCAPS},
      {"Z without format", sized, 4, 4, DDSCAPS_ZBUFFER, 0, {}, DDERR_INVALIDPIXELFORMAT},
      {"Z format on a texture", sized | DDSD_PIXELFORMAT, 4, 4, DDSCAPS_TEXTURE, 0, z,
       DDERR_INVALIDPIXELFORMAT},
      {"sized primary", sized, 4, 4, DDSCAPS_PRIMARYSURFACE, 0, {}, DDERR_INVALIDPARAMS},
      {"flipping chain",
       DDSD_CAPS,
       0,
       0,
       DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX,
       0,
       {},
       DDERR_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    DDSURFACEDESC2 desc{};
    desc.dwFlags = c.flags;
    desc.dwWidth = c.width;
    desc.dwHeight = c.height;
    desc.ddsCaps.dwCaps = c.caps;
    desc.ddsCaps.dwCaps2 = c.caps2;
    desc.ddpfPixelFormat = c.pf;
    // Starts as a non-null value so that the check below proves CreateSurface cleared the pointer.
    // Starting from null, the check would pass even if the call had left it alone. The value is
    // never used as a surface.
    IDirectDrawSurface7* s = reinterpret_cast<IDirectDrawSurface7*>(1);
    EXPECT_EQ(Make(desc, &s), c.result) << c.what;
    EXPECT_EQ(s, nullptr) << c.what;
  }
  // Calls CreateSurface directly because Make would fill in the size that this case leaves at
  // zero.
  DDSURFACEDESC2 unsized{};
  IDirectDrawSurface7* s = nullptr;
  EXPECT_EQ(dd->CreateSurface(&unsized, &s, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(DirectDrawTest, CapsAreKeptWithTheMemoryTheSurfaceGot) {
  struct Case {
    DWORD caps, caps2, flags;
    DWORD expectCaps;
  };
  // Expected caps are the requested ones plus the memory that was chosen. A surface that names no
  // memory lands in local video memory, one that asks for system memory keeps just that, and a
  // managed texture reports no memory at all.
  const Case cases[] = {
      {DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY, 0, 0, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY},
      {DDSCAPS_OFFSCREENPLAIN, 0, 0, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM},
      {DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE, 0, 0,
       DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM},
      {DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 0, DDSD_TEXTURESTAGE, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY},
      {DDSCAPS_TEXTURE, DDSCAPS2_TEXTUREMANAGE, DDSD_TEXTURESTAGE, DDSCAPS_TEXTURE},
  };
  for (const Case& c : cases) {
    DDSURFACEDESC2 desc{};
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | c.flags;
    desc.dwWidth = 16;
    desc.dwHeight = 8;
    desc.ddsCaps.dwCaps = c.caps;
    desc.ddsCaps.dwCaps2 = c.caps2;
    IDirectDrawSurface7* s = nullptr;
    ASSERT_EQ(Make(desc, &s), DD_OK);
    DDSCAPS2 caps{};
    ASSERT_EQ(s->GetCaps(&caps), DD_OK);
    // Compared for equality, not masked, so an extra bit in the reported caps fails as well as a
    // missing one.
    EXPECT_EQ(caps.dwCaps, c.expectCaps) << std::hex << c.caps;
    EXPECT_EQ(caps.dwCaps2, c.caps2);
  }
}

TEST_F(DirectDrawTest, ZBufferAttachesOnceAndGoesWithItsTarget) {
  IDirectDrawSurface7* target = Plain(8, 8, k565, DDSCAPS_3DDEVICE);
  DDSURFACEDESC2 desc{};
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  // Pins the header's flag values: caps 0x1, height 0x2, width 0x4 and pixel format 0x1000 add up
  // to 0x1007.
  ASSERT_EQ(desc.dwFlags, 0x1007u);
  desc.dwWidth = desc.dwHeight = 8;
  desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
  desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  desc.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
  desc.ddpfPixelFormat.dwZBufferBitDepth = 16;
  desc.ddpfPixelFormat.dwZBitMask = 0xFFFF;
  IDirectDrawSurface7* z = nullptr;
  ASSERT_EQ(Make(desc, &z), DD_OK);
  // The test gives up its own reference to the Z buffer further down, so the fixture must not
  // release it again. Only this entry comes off; the target stays on the list.
  surfaces.pop_back();

  EXPECT_EQ(target->AddAttachedSurface(z), DD_OK);
  EXPECT_EQ(target->AddAttachedSurface(z), DDERR_SURFACEALREADYATTACHED);
  // An offscreen surface can't be attached, even with the same size and pixel depth: the
  // attachment has to be a Z buffer.
  EXPECT_EQ(target->AddAttachedSurface(Plain(8, 8)), DDERR_CANNOTATTACHSURFACE);
  DDSCAPS2 caps{DDSCAPS_ZBUFFER, 0, 0, {0}};
  IDirectDrawSurface7* found = nullptr;
  ASSERT_EQ(target->GetAttachedSurface(&caps, &found), DD_OK);
  EXPECT_EQ(found, z);
  // GetAttachedSurface hands out a reference of its own. Unless it is returned here, the counts at
  // the end of the test would be one too high.
  found->Release();
  DDBLTFX fx{};
  fx.dwSize = sizeof(fx);
  fx.dwFillDepth = 0xFFFF;
  EXPECT_EQ(z->Blt(nullptr, nullptr, nullptr, DDBLT_DEPTHFILL | DDBLT_WAIT, &fx), DD_OK);
  // Index 63 is the last of the 8 x 8 values, so the depth fill must have reached the far corner.
  EXPECT_EQ(Pixels(z)[63], 0xFFFFu);

  // Our reference goes; the target still holds the Z buffer until it goes itself.
  EXPECT_EQ(z->Release(), 1u);
  // AddRef and Release as a pair read the count without changing it. The pointer may still be used
  // here because the attachment holds the one reference that is left.
  EXPECT_EQ(z->AddRef(), 2u);
  EXPECT_EQ(z->Release(), 1u);
}

// --- Lock --------------------------------------------------------------------------------------

TEST_F(DirectDrawTest, LockGivesPitchAndRectangleAddress) {
  // A width of 3 makes the row size and the pitch differ (6 and 8 bytes), so an address worked out
  // from the width instead of the pitch would come out wrong below.
  IDirectDrawSurface7* s = Plain(3, 4);  // 6 bytes a row, rounded to whole words
  DDSURFACEDESC2 whole{};
  whole.dwSize = sizeof(whole);
  ASSERT_EQ(s->Lock(nullptr, &whole, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(whole.lPitch, 8);
  // The description says what the surface is; the memory address is not one of its flags.
  EXPECT_EQ(whole.dwFlags, DWORD{DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT});
  ASSERT_EQ(s->Unlock(nullptr), DD_OK);

  // The address starts at the rectangle's top-left pixel: 2 rows of 8 bytes plus 1 pixel of 2
  // bytes is 18 bytes in. The whole surface's address is kept from a lock that has ended and
  // serves only for the subtraction, which relies on the memory staying put between locks.
  RECT r{1, 2, 3, 4};
  DDSURFACEDESC2 part{};
  part.dwSize = sizeof(part);
  ASSERT_EQ(s->Lock(&r, &part, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(static_cast<uint8_t*>(part.lpSurface) - static_cast<uint8_t*>(whole.lpSurface), 2 * 8 + 1 * 2);
  ASSERT_EQ(s->Unlock(&r), DD_OK);

  // On a surface of 3 x 4 these fail in turn for a right edge past the width, a negative left,
  // left beyond right, top beyond bottom, and a bottom past the height.
  for (RECT bad : {RECT{0, 0, 4, 1}, RECT{-1, 0, 1, 1}, RECT{2, 0, 1, 1}, RECT{0, 2, 1, 1}, RECT{0, 4, 1, 5}}) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    EXPECT_EQ(s->Lock(&bad, &desc, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(desc.lpSurface, nullptr);
  }
  // Empty rectangles lock at their corner.
  for (RECT empty : {RECT{0, 0, 0, 0}, RECT{1, 2, 1, 4}, RECT{0, 3, 3, 3}, RECT{3, 4, 3, 4}}) {
    // The corner may even be the one past the last pixel: {3, 4, 3, 4} gives 4 * 8 + 3 * 2 = 38
    // bytes. That address is compared here and never read.
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof(desc);
    ASSERT_EQ(s->Lock(&empty, &desc, DDLOCK_WAIT, nullptr), DD_OK) << empty.left << "," << empty.top;
    EXPECT_EQ(static_cast<uint8_t*>(desc.lpSurface) - static_cast<uint8_t*>(whole.lpSurface),
              empty.top * 8 + empty.left * 2);
    ASSERT_EQ(s->Unlock(&empty), DD_OK);
  }
  DDSURFACEDESC2 unsized{};
  EXPECT_EQ(s->Lock(nullptr, &unsized, 0, nullptr), DDERR_INVALIDPARAMS);
}

// What GetSurfaceDesc and Lock describe makes another surface of the same size, format, caps and
// keys: their pitch comes without memory and is ignored.
TEST_F(DirectDrawTest, DescriptionsReadBackMakeAnotherSurfaceLikeIt) {
  // The three originals differ in what a description has to carry: a plain surface, a video memory
  // surface with alpha and a colour key, and a texture with a stage number.
  IDirectDrawSurface7* plain = Plain(5, 3);
  IDirectDrawSurface7* wide = Plain(7, 2, k8888, DDSCAPS_VIDEOMEMORY);
  Key(wide, 0x123456);
  DDSURFACEDESC2 texture{};
  texture.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_TEXTURESTAGE;
  texture.dwWidth = 8;
  texture.dwHeight = 4;
  texture.dwTextureStage = 1;
  texture.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
  IDirectDrawSurface7* stage = nullptr;
  ASSERT_EQ(Make(texture, &stage), DD_OK);
  for (IDirectDrawSurface7* original : {plain, wide, stage}) {
    DDSURFACEDESC2 described{};
    described.dwSize = sizeof(described);
    ASSERT_EQ(original->GetSurfaceDesc(&described), DD_OK);
    DDSURFACEDESC2 locked{};
    locked.dwSize = sizeof(locked);
    ASSERT_EQ(original->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    ASSERT_EQ(original->Unlock(nullptr), DD_OK);
    // The description from Lock still holds the surface's address, but without DDSD_LPSURFACE
    // among its flags. That is why a copy can be made from it, while the request at the end of
    // this test, which sets that flag, is refused.
    for (const DDSURFACEDESC2& desc : {described, locked}) {
      ASSERT_TRUE(desc.dwFlags & DDSD_PITCH);
      IDirectDrawSurface7* copy = nullptr;
      ASSERT_EQ(Make(desc, &copy), DD_OK) << desc.dwWidth;
      DDSURFACEDESC2 got{};
      got.dwSize = sizeof(got);
      ASSERT_EQ(copy->GetSurfaceDesc(&got), DD_OK);
      // Both copies are measured against the GetSurfaceDesc result, also the one made from Lock's
      // description, so the two ways of describing a surface must lead to the same new one. The
      // copies join the fixture's list through Make.
      EXPECT_EQ(got.dwFlags, described.dwFlags) << desc.dwWidth;
      EXPECT_EQ(got.dwWidth, described.dwWidth);
      EXPECT_EQ(got.dwHeight, described.dwHeight);
      EXPECT_EQ(got.lPitch, described.lPitch);
      EXPECT_EQ(got.dwTextureStage, described.dwTextureStage);
      EXPECT_EQ(got.ddckCKSrcBlt.dwColorSpaceLowValue, described.ddckCKSrcBlt.dwColorSpaceLowValue);
      EXPECT_EQ(std::memcmp(&got.ddsCaps, &described.ddsCaps, sizeof(DDSCAPS2)), 0) << desc.dwWidth;
      EXPECT_EQ(std::memcmp(&got.ddpfPixelFormat, &described.ddpfPixelFormat, sizeof(DDPIXELFORMAT)), 0);
    }
  }
  // A format whose own size was left 0 is taken for what its masks say.
  DDPIXELFORMAT unsized = k8888;
  // Only the format's own size is cleared. The surface must report the full format again with the
  // size filled in, since the comparison below covers that field too.
  unsized.dwSize = 0;
  IDirectDrawSurface7* made = Plain(2, 2, unsized);
  ASSERT_NE(made, nullptr);
  DDPIXELFORMAT got{};
  got.dwSize = sizeof(got);
  ASSERT_EQ(made->GetPixelFormat(&got), DD_OK);
  EXPECT_EQ(std::memcmp(&got, &k8888, sizeof(k8888)), 0);
  // Memory of the caller's own is still not taken.
  DDSURFACEDESC2 given{};
  // DDSD_LPSURFACE is what gets this refused; a pitch alone was accepted above. The pointer only
  // has to be non-null, as no surface is expected to come of it.
  given.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_LPSURFACE;
  given.dwWidth = given.dwHeight = 2;
  given.lPitch = 8;
  given.lpSurface = &given;
  given.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  IDirectDrawSurface7* refused = nullptr;
  EXPECT_EQ(Make(given, &refused), DDERR_UNSUPPORTED);
}

// A failed lock hands out no memory, whatever made it fail.
TEST_F(DirectDrawTest, AFailedLockNullsTheSurfacePointer) {
  IDirectDrawSurface7* s = Plain(4, 4);
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  // Set to something non-null, so that the null found afterwards can only have been written by the
  // failing Lock. It is set again before the second case for the same reason.
  desc.lpSurface = &desc;
  // Two different ways to fail are tried: an injected error on the next Lock, then a lost surface.
  // The second Lock reports the loss, so the injected failure is used up by the first.
  testing::FailDirectDrawCall("IDirectDrawSurface7::Lock", 1, DDERR_GENERIC);
  EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_GENERIC);
  EXPECT_EQ(desc.lpSurface, nullptr);
  desc.lpSurface = &desc;
  testing::LoseAllSurfaces();
  EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(desc.lpSurface, nullptr);
}

TEST_F(DirectDrawTest, ALockedSurfaceIsBusy) {
  IDirectDrawSurface7* s = Plain(4, 4);
  IDirectDrawSurface7* other = Plain(4, 4);
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  // This lock stays open through the calls below. Although they pass their WAIT flags, each
  // returns DDERR_SURFACEBUSY at once: the lock is held by this same thread, so waiting for it
  // could never end.
  ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  DDSURFACEDESC2 again{};
  again.dwSize = sizeof(again);
  again.lpSurface = &again;
  EXPECT_EQ(s->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  EXPECT_EQ(again.lpSurface, nullptr);
  EXPECT_EQ(Fill(s, 0), DDERR_SURFACEBUSY);
  EXPECT_EQ(s->BltFast(0, 0, other, nullptr, DDBLTFAST_WAIT), DDERR_SURFACEBUSY);
  // A locked surface is as busy as a source as it is as a destination, for Blt and BltFast alike,
  // even though the other surface is free.
  EXPECT_EQ(other->BltFast(0, 0, s, nullptr, DDBLTFAST_WAIT), DDERR_SURFACEBUSY);
  EXPECT_EQ(other->Blt(nullptr, s, nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACEBUSY);
  HDC dc = nullptr;
  EXPECT_EQ(s->GetDC(&dc), DDERR_SURFACEBUSY);
  EXPECT_EQ(s->Unlock(nullptr), DD_OK);
  // The second Unlock finds nothing to undo, which shows that the refused Lock above was not
  // counted. The fill afterwards works, so none of the refused calls left the surface busy.
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
  EXPECT_EQ(Fill(s, 0), DD_OK);
}

// --- Fills and copies --------------------------------------------------------------------------

TEST_F(DirectDrawTest, ColorFillWritesTheRawPixel) {
  IDirectDrawSurface7* s = Plain(4, 3);
  EXPECT_EQ(Fill(s, 0x1F), DD_OK);
  EXPECT_EQ(Pixels(s), std::vector<uint32_t>(12, 0x001F));
  // Bits above the pixel's own do not count.
  EXPECT_EQ(Fill(s, 0xFFFF), DD_OK);
  // The low 16 bits of 0x1001F are 0x001F. The surface was filled with 0xFFFF just before so that
  // the expected value can't be left over from the first fill.
  EXPECT_EQ(Fill(s, 0x1001F), DD_OK);
  EXPECT_EQ(Pixels(s), std::vector<uint32_t>(12, 0x001F));

  // Right and bottom edges are exclusive: the rectangle covers row 1, columns 1 and 2, which are
  // indices 1 * 4 + 1 = 5 and 6 of the twelve.
  RECT r{1, 1, 3, 2};
  EXPECT_EQ(Fill(s, 0xF800, &r), DD_OK);
  EXPECT_EQ(Pixels(s), (std::vector<uint32_t>{0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0xF800, 0xF800, 0x1F, 0x1F, 0x1F,
                                              0x1F, 0x1F}));
  for (RECT bad : {RECT{0, 0, 5, 1}, RECT{2, 0, 1, 1}, RECT{-1, 0, 1, 1}})
    EXPECT_EQ(Fill(s, 0, &bad), DDERR_INVALIDRECT);

  // With 3 bytes a pixel the top byte of 0x12345678 has no place and 0x345678 is stored. Reading
  // back through Pixels leaves that byte zero.
  IDirectDrawSurface7* wide = Plain(2, 2, Rgb(24, 0xFF0000, 0xFF00, 0xFF));
  EXPECT_EQ(Fill(wide, 0x12345678), DD_OK);
  EXPECT_EQ(Pixels(wide), std::vector<uint32_t>(4, 0x345678));
}

// BltFast at each edge of the destination and just past it: inside it copies, past it the
// destination is refused untouched (and nothing is written outside the surface: ASan watches).
TEST_F(DirectDrawTest, BltFastAtEveryEdge) {
  struct Case {
    DWORD x, y;
    HRESULT result;
  };
  // A 2 x 2 source fits on the 5 x 4 destination up to x = 5 - 2 = 3 and y = 4 - 2 = 2; one
  // further is refused, not clipped. The huge values guard the range check itself: 0xFFFFFFFF + 2
  // wraps to 1 in 32 bits and would look as if it fitted, and 0x80000000 is negative when taken as
  // signed.
  const Case cases[] = {
      {0, 0, DD_OK},
      {3, 0, DD_OK},
      {0, 2, DD_OK},
      {3, 2, DD_OK},
      {4, 0, DDERR_INVALIDRECT},
      {0, 3, DDERR_INVALIDRECT},
      {4, 3, DDERR_INVALIDRECT},
      {0xFFFFFFFF, 0, DDERR_INVALIDRECT},
      {0, 0x80000000, DDERR_INVALIDRECT},
  };
  IDirectDrawSurface7* src = Plain(2, 2);
  Paint(src, {1, 2, 3, 4});
  // The key stays on the source in the opaque rounds too, which shows that it has no effect until
  // the keyed flag asks for it.
  Key(src, 2);
  IDirectDrawSurface7* dst = Plain(5, 4);
  for (bool keyed : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << (keyed ? "keyed " : "opaque ") << c.x << "," << c.y);
      // Painted afresh for each case with a value that the source doesn't contain, so untouched
      // and skipped pixels both read 9.
      ASSERT_EQ(Fill(dst, 9), DD_OK);
      const DWORD trans = (keyed ? DDBLTFAST_SRCCOLORKEY : DDBLTFAST_NOCOLORKEY) | DDBLTFAST_WAIT;
      ASSERT_EQ(dst->BltFast(c.x, c.y, src, nullptr, trans), c.result);
      std::vector<uint32_t> expect(20, 9);
      if (c.result == DD_OK) {
        // At x = 3, y = 2 the four pixels land on indices 13, 14, 18 and 19, the last of the 20.
        // The source's second pixel equals the key, so a keyed copy leaves the 9 there.
        expect[c.y * 5 + c.x] = 1;
        expect[c.y * 5 + c.x + 1] = keyed ? 9 : 2;
        expect[(c.y + 1) * 5 + c.x] = 3;
        expect[(c.y + 1) * 5 + c.x + 1] = 4;
      }
      EXPECT_EQ(Pixels(dst), expect);
    }
  }
  // The same rule for the source side: too wide, left beyond right, and a negative top are
  // refused.
  for (RECT bad : {RECT{0, 0, 3, 1}, RECT{1, 0, 0, 1}, RECT{0, -1, 1, 1}})
    EXPECT_EQ(dst->BltFast(0, 0, src, &bad, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
}

TEST_F(DirectDrawTest, BltRefusesRectanglesOutsideItsSurfaces) {
  IDirectDrawSurface7* src = Plain(4, 4);
  IDirectDrawSurface7* dst = Plain(4, 4);
  RECT whole{0, 0, 4, 4};
  // Each rectangle is tried once on either side with a valid one opposite, so the refusal can come
  // from that side only. The last one has no height: Blt refuses an empty rectangle, while Lock
  // accepts one.
  for (RECT bad : {RECT{0, 0, 5, 4}, RECT{-1, 0, 3, 4}, RECT{3, 0, 1, 4}, RECT{0, 2, 4, 2}}) {
    EXPECT_EQ(dst->Blt(&bad, src, &whole, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
    EXPECT_EQ(dst->Blt(&whole, src, &bad, DDBLT_WAIT, nullptr), DDERR_INVALIDRECT);
  }
  // Without a source and without a flag for a fill there is nothing to do, which counts as a wrong
  // call. DDBLT_ZBUFFER is refused as unsupported although the rest of that call is valid.
  EXPECT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_ZBUFFER, nullptr), DDERR_UNSUPPORTED);
}

TEST_F(DirectDrawTest, StretchBltPicksNearestPixels) {
  // Doubling turns each source pixel into a 2 x 2 block. No value other than 1 to 4 may appear, as
  // one would if neighbours were blended.
  IDirectDrawSurface7* small = Plain(2, 2);
  Paint(small, {1, 2, 3, 4});
  IDirectDrawSurface7* big = Plain(4, 4);
  ASSERT_EQ(big->Blt(nullptr, small, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Pixels(big), (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));

  Paint(big, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
  // Halving takes the first pixel of each 2 x 2 block, which is columns 0 and 2 of rows 0 and 2:
  // values 1, 3, 9 and 11. The surrounding pixels are dropped, not averaged.
  ASSERT_EQ(small->Blt(nullptr, big, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Pixels(small), (std::vector<uint32_t>{1, 3, 9, 11}));

  // A keyed stretch picks the same pixels and leaves keyed ones alone.
  Key(big, 3);
  // Cleared first, because the pixel skipped by the key would otherwise still hold the 3 from the
  // copy before and the skip would not show.
  ASSERT_EQ(Fill(small, 0), DD_OK);
  ASSERT_EQ(small->Blt(nullptr, big, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Pixels(small), (std::vector<uint32_t>{1, 0, 9, 11}));
}

TEST_F(DirectDrawTest, KeyedBltSkipsTheKeyColour) {
  IDirectDrawSurface7* src = Plain(3, 1);
  Paint(src, {0xF81F, 0x07E0, 0xF81F});
  IDirectDrawSurface7* dst = Plain(3, 1);
  ASSERT_EQ(Fill(dst, 0x001F), DD_OK);
  // Before a key is set, reading it and blitting with it both answer DDERR_NOCOLORKEY; the blit
  // does not fall back to a plain copy.
  DDCOLORKEY key{};
  EXPECT_EQ(src->GetColorKey(DDCKEY_SRCBLT, &key), DDERR_NOCOLORKEY);
  EXPECT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DDERR_NOCOLORKEY);
  Key(src, 0xF81F);
  ASSERT_EQ(src->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  EXPECT_EQ(key.dwColorSpaceLowValue, 0xF81Fu);
  ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
  // Positions 0 and 2 hold the key in the source, so the destination's earlier fill of 0x001F
  // shows through there.
  EXPECT_EQ(Pixels(dst), (std::vector<uint32_t>{0x001F, 0x07E0, 0x001F}));
  // Without DDBLT_KEYSRC the key is not used.
  ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Pixels(dst), (std::vector<uint32_t>{0xF81F, 0x07E0, 0xF81F}));
}

// The destination key picks where the source goes; the source key, given too, what of it.
TEST_F(DirectDrawTest, DestinationKeysLetTheSourceOnlyOntoTheKeyColour) {
  DDCAPS hel{};
  hel.dwSize = sizeof(hel);
  ASSERT_EQ(dd->GetCaps(nullptr, &hel), DD_OK);
  EXPECT_TRUE(hel.dwCKeyCaps & DDCKEYCAPS_DESTBLT);
  const DWORD k = 0x0010;
  IDirectDrawSurface7* src = Plain(4, 1);
  Paint(src, {7, 8, 9, 6});
  IDirectDrawSurface7* dst = Plain(4, 1);
  const std::vector<uint32_t> painted{k, 1, k, 2};
  Paint(dst, painted);
  // Neither surface has a key yet, so both calls fail for want of one. The destination key has to
  // sit on the destination, and the source key set below would not stand in for it.
  EXPECT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_KEYDEST | DDBLT_WAIT, nullptr), DDERR_NOCOLORKEY);
  EXPECT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_DESTCOLORKEY), DDERR_NOCOLORKEY);
  DDCOLORKEY key{k, k};
  ASSERT_EQ(dst->SetColorKey(DDCKEY_DESTBLT, &key), DD_OK);
  Key(src, 9);
  DDBLTFX fx{};
  fx.dwSize = sizeof(fx);
  // A key of 1, different from the surface's own k, so that the override picks another pixel. The
  // same structure goes into all three cases, and only the override flag makes this key count.
  fx.ddckDestColorkey = DDCOLORKEY{1, 1};
  struct Case {
    const char* what;
    DWORD flags;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"dest key", DDBLT_KEYDEST, {7, 1, 9, 2}},
      {"dest override", DDBLT_KEYDESTOVERRIDE, {k, 8, k, 2}},
      {"dest and source keys", DDBLT_KEYDEST | DDBLT_KEYSRC, {7, 1, k, 2}},
  };
  for (const Case& c : cases) {
    // Each case changes the destination, including the pixels that hold the key, so it is painted
    // again before the next one. With both keys given, position 2 is open in the destination but
    // its source pixel is 9, the source's key, so k stays there.
    Paint(dst, painted);
    ASSERT_EQ(dst->Blt(nullptr, src, nullptr, c.flags | DDBLT_WAIT, &fx), DD_OK) << c.what;
    EXPECT_EQ(Pixels(dst), c.expected) << c.what;
  }
  Paint(dst, painted);
  ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_DESTCOLORKEY | DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(Pixels(dst), (std::vector<uint32_t>{7, 1, 9, 2}));
  // A stretch: each destination pixel of the key colour takes its nearest source pixel.
  Paint(dst, painted);
  // Two source pixels over four give 7, 7, 8, 8. Positions 0 and 2 hold the key, so they become 7
  // and 8 while 1 and 2 stay where they were.
  RECT half{0, 0, 2, 1};
  ASSERT_EQ(dst->Blt(nullptr, src, &half, DDBLT_KEYDEST | DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(Pixels(dst), (std::vector<uint32_t>{7, 1, 8, 2}));
  // The surface's key and the override can't be asked for together, as they would be two answers
  // to the same question.
  EXPECT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_KEYDEST | DDBLT_KEYDESTOVERRIDE | DDBLT_WAIT, &fx),
            DDERR_INVALIDPARAMS);
}

// Raster operations: the copy, and black and white as fills; the rest need hardware.
TEST_F(DirectDrawTest, RasterOperationsCopyBlackenOrWhitenAndTheRestNeedHardware) {
  DDCAPS hel{};
  hel.dwSize = sizeof(hel);
  ASSERT_EQ(dd->GetCaps(nullptr, &hel), DD_OK);
  // The caps list raster operations as 256 bits in eight 32-bit words, indexed by bits 16 to 23 of
  // the operation code. SRCCOPY is 0x00CC0020, so its index is 0xCC = 204, which is bit 12 of word
  // 6.
  const auto listed = [&](DWORD rop) {
    const DWORD index = rop >> 16 & 0xFF;
    return (hel.dwRops[index / 32] >> (index % 32) & 1) != 0;
  };
  EXPECT_TRUE(listed(SRCCOPY));
  EXPECT_TRUE(listed(BLACKNESS));
  EXPECT_TRUE(listed(WHITENESS));
  EXPECT_FALSE(listed(SRCPAINT));
  EXPECT_FALSE(listed(DSTINVERT));

  IDirectDrawSurface7* src = Plain(2, 2);
  Paint(src, {1, 2, 3, 4});
  IDirectDrawSurface7* dst = Plain(2, 2);
  IDirectDrawSurface7* wide = Plain(2, 1, k8888);
  // White sets all the bits of the pixel: 0xFFFF for 16 bits, and 0xFFFFFFFF, alpha included, for
  // the 32-bit surface. The fills work without a source and ignore one that is given.
  struct Case {
    IDirectDrawSurface7* target;
    DWORD rop;
    IDirectDrawSurface7* source;
    HRESULT result;
    std::vector<uint32_t> expected;
  } cases[] = {
      {dst, SRCCOPY, src, DD_OK, {1, 2, 3, 4}},
      {dst, BLACKNESS, nullptr, DD_OK, {0, 0, 0, 0}},
      {dst, WHITENESS, src, DD_OK, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
      {wide, WHITENESS, nullptr, DD_OK, {0xFFFFFFFF, 0xFFFFFFFF}},
      {dst, SRCPAINT, src, DDERR_NORASTEROPHW, {5, 5, 5, 5}},
      {dst, DSTINVERT, nullptr, DDERR_NORASTEROPHW, {5, 5, 5, 5}},
  };
  for (const Case& c : cases) {
    // Gives each case a known start. For the refused operations the 5 is also the expected result,
    // which shows that they fail without writing.
    ASSERT_EQ(Fill(c.target, 5), DD_OK);
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    fx.dwROP = c.rop;
    EXPECT_EQ(c.target->Blt(nullptr, c.source, nullptr, DDBLT_ROP | DDBLT_WAIT, &fx), c.result) << std::hex << c.rop;
    EXPECT_EQ(Pixels(c.target), c.expected) << std::hex << c.rop;
  }
  // The operation code travels in the DDBLTFX, so DDBLT_ROP without one is a wrong call.
  EXPECT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_ROP | DDBLT_WAIT, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(DirectDrawTest, CopiesConvertBetweenFormats) {
  IDirectDrawSurface7* src = Plain(3, 1);
  Paint(src, {0xF800, 0x07E0, 0x001F});
  IDirectDrawSurface7* dst = Plain(3, 1, k8888);
  // Full 5-bit and 6-bit channels widen to a full 0xFF, and since the source has no alpha the
  // result is opaque: 0xF800 becomes 0xFFFF0000.
  ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_NOCOLORKEY), DD_OK);
  EXPECT_EQ(Pixels(dst), (std::vector<uint32_t>{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}));
  // The key is compared with the source pixel before conversion, so it is given as a 16-bit value
  // although the destination has 32 bits.
  Key(src, 0x07E0);
  ASSERT_EQ(Fill(dst, 0), DD_OK);
  ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
  EXPECT_EQ(Pixels(dst), (std::vector<uint32_t>{0xFFFF0000, 0, 0xFF0000FF}));
}

TEST_F(DirectDrawTest, OverlappingCopyWithinOneSurface) {
  IDirectDrawSurface7* s = Plain(4, 1);
  Paint(s, {1, 2, 3, 4});
  RECT src{0, 0, 3, 1};
  // Source and destination share columns 1 and 2. Copying forward pixel by pixel would read values
  // it had just written and give 1, 1, 1, 1; the expected row needs the source as it was before
  // the copy.
  ASSERT_EQ(s->BltFast(1, 0, s, &src, DDBLTFAST_WAIT), DD_OK);
  EXPECT_EQ(Pixels(s), (std::vector<uint32_t>{1, 1, 2, 3}));
}

// --- Clipper -----------------------------------------------------------------------------------

TEST_F(DirectDrawTest, ClipperBindsAWindowAndBltFastRefusesIt) {
  IDirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
  IDirectDrawSurface7* primary = Primary();
  IDirectDrawSurface7* src = Plain(4, 4);
  IDirectDrawClipper* got = nullptr;
  // No clipper is attached yet. The clipper made above belongs to the display object's user, not
  // to a surface, until SetClipper.
  EXPECT_EQ(primary->GetClipper(&got), DDERR_NOCLIPPERATTACHED);
  ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
  // A clipper without a window has nothing to clip to.
  EXPECT_EQ(primary->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DDERR_NOCLIPLIST);
  // The handle names no real window, and SetHWnd accepts it all the same. From here on the clipper
  // has something to clip to, even if nothing of it is visible.
  ASSERT_EQ(clipper->SetHWnd(0, kWindow), DD_OK);
  HWND window = nullptr;
  ASSERT_EQ(clipper->GetHWnd(&window), DD_OK);
  EXPECT_EQ(window, kWindow);
  // BltFast can't clip, so it is refused on a surface with a clipper, even though this copy would
  // lie wholly inside the screen.
  EXPECT_EQ(primary->BltFast(0, 0, src, nullptr, DDBLTFAST_WAIT), DDERR_BLTFASTCANTCLIP);
  // A window that is not on the screen: the Blt succeeds and draws nothing, wherever it aims.
  RECT outside{2000, 2000, 2004, 2004};
  // The rectangle lies past the 1024 x 768 primary and would be refused without a clipper. With
  // one, whatever falls outside the visible area is dropped, and dropping it all still counts as
  // success.
  EXPECT_EQ(primary->Blt(&outside, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  ASSERT_EQ(primary->GetClipper(&got), DD_OK);
  EXPECT_EQ(got, clipper);
  // GetClipper added a reference. It is returned here so that the next line counts only the test's
  // own and the surface's.
  got->Release();
  EXPECT_EQ(clipper->Release(), 1u);  // the primary surface holds it
}

// A clip list of these rectangles, as SetClipList takes it and GetClipList gives it.
std::vector<char> ClipList(const std::vector<RECT>& rects) {
  // A region is a header followed directly by its rectangles, so both share one block: two
  // rectangles take 32 + 2 * 16 = 64 bytes. The bounding box is left zero; the clipper works out
  // its own when the list is read back.
  std::vector<char> data(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  RGNDATA* region = reinterpret_cast<RGNDATA*>(data.data());
  region->rdh.dwSize = sizeof(RGNDATAHEADER);
  region->rdh.iType = RDH_RECTANGLES;
  region->rdh.nCount = static_cast<DWORD>(rects.size());
  region->rdh.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
  // An empty vector's data pointer may be null, and memcpy must not be given a null pointer even
  // for zero bytes.
  if (!rects.empty()) std::memcpy(region->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return data;
}

// The reverse of ClipList. It trusts the header's count, so the buffer must have been filled by
// ClipList or by a successful GetClipList.
std::vector<RECT> RectsOf(const std::vector<char>& data) {
  const RGNDATA* region = reinterpret_cast<const RGNDATA*>(data.data());
  std::vector<RECT> rects(region->rdh.nCount);
  if (!rects.empty()) std::memcpy(rects.data(), region->Buffer, rects.size() * sizeof(RECT));
  return rects;
}

// RECT is four LONGs without padding between them, so comparing the bytes compares the edges.
bool Same(const RECT& a, const RECT& b) {
  return std::memcmp(&a, &b, sizeof(RECT)) == 0;
}

// The list given back, whole or inside a rectangle, and sized as GetClipList sizes it.
TEST_F(DirectDrawTest, ClipListsAreKeptAndGivenBack) {
  IDirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
  DWORD size = 0;
  EXPECT_EQ(clipper->GetClipList(nullptr, nullptr, &size), DDERR_NOCLIPLIST);
  std::vector<char> list = ClipList({{0, 0, 2, 2}, {3, 1, 5, 3}, {4, 0, 4, 2}});
  // The second argument is a flags word, and a value other than the accepted 0 is refused. The
  // same list goes through on the next line, so the list isn't the cause.
  EXPECT_EQ(clipper->SetClipList(reinterpret_cast<RGNDATA*>(list.data()), 1), DDERR_INVALIDPARAMS);
  ASSERT_EQ(clipper->SetClipList(reinterpret_cast<RGNDATA*>(list.data()), 0), DD_OK);
  // With no buffer, GetClipList reports only the number of bytes needed, which then sizes the
  // buffer.
  ASSERT_EQ(clipper->GetClipList(nullptr, nullptr, &size), DD_OK);
  EXPECT_EQ(size, sizeof(RGNDATAHEADER) + 2 * sizeof(RECT));  // the empty rectangle is dropped
  std::vector<char> got(size);
  // One byte short, 63 instead of 64, is enough to be refused. A separate variable is passed so
  // that size keeps the right value for the next call.
  DWORD small = size - 1;
  EXPECT_EQ(clipper->GetClipList(nullptr, reinterpret_cast<RGNDATA*>(got.data()), &small), DDERR_REGIONTOOSMALL);
  ASSERT_EQ(clipper->GetClipList(nullptr, reinterpret_cast<RGNDATA*>(got.data()), &size), DD_OK);
  const RGNDATA* region = reinterpret_cast<const RGNDATA*>(got.data());
  EXPECT_EQ(region->rdh.iType, DWORD{RDH_RECTANGLES});
  // The box around both kept rectangles: leftmost 0 and topmost 0 from the first, right 5 and
  // bottom 3 from the second.
  EXPECT_TRUE(Same(region->rdh.rcBound, RECT{0, 0, 5, 3}));
  std::vector<RECT> rects = RectsOf(got);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_TRUE(Same(rects[0], RECT{0, 0, 2, 2}));
  EXPECT_TRUE(Same(rects[1], RECT{3, 1, 5, 3}));
  // Each rectangle is cut to the area asked for: {3, 1, 5, 3} loses its right column and becomes
  // {3, 1, 4, 3}. Both still have some area left, so the count stays 2 and the same buffer is
  // large enough.
  RECT within{1, 1, 4, 4};
  ASSERT_EQ(clipper->GetClipList(&within, reinterpret_cast<RGNDATA*>(got.data()), &size), DD_OK);
  rects = RectsOf(got);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_TRUE(Same(rects[0], RECT{1, 1, 2, 2}));
  EXPECT_TRUE(Same(rects[1], RECT{3, 1, 4, 3}));
  // A window takes the list's place; a window clipper takes no list.
  ASSERT_EQ(clipper->SetHWnd(0, kWindow), DD_OK);
  EXPECT_EQ(clipper->SetClipList(reinterpret_cast<RGNDATA*>(list.data()), 0), DDERR_CLIPPERISUSINGHWND);
  // Taking the window away doesn't bring the earlier list back: the clipper is empty again, as it
  // was when created.
  ASSERT_EQ(clipper->SetHWnd(0, nullptr), DD_OK);
  EXPECT_EQ(clipper->GetClipList(nullptr, nullptr, &size), DDERR_NOCLIPLIST);
  clipper->Release();
}

// Fills and copies, stretched ones too, write only inside the list's rectangles.
TEST_F(DirectDrawTest, ClipListsLimitFillsAndCopiesToTheirRectangles) {
  IDirectDrawSurface7* dst = Plain(6, 4);
  IDirectDrawSurface7* src = Plain(3, 2);
  Paint(src, {10, 11, 12, 13, 14, 15});
  IDirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
  const std::vector<RECT> rects = {{0, 0, 2, 2}, {3, 1, 5, 3}};
  std::vector<char> list = ClipList(rects);
  ASSERT_EQ(clipper->SetClipList(reinterpret_cast<RGNDATA*>(list.data()), 0), DD_OK);
  // The test's own model of the clip list, with right and bottom edges exclusive. Expected pixels
  // come from here, independently of the code under test.
  const auto inside = [&](int x, int y) {
    for (const RECT& r : rects)
      if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
  };
  // Clears the whole surface before the clipper is attached. Done afterwards, this fill would be
  // clipped too and the pixels outside would be unknown.
  ASSERT_EQ(Fill(dst, 0), DD_OK);
  ASSERT_EQ(dst->SetClipper(clipper), DD_OK);
  ASSERT_EQ(Fill(dst, 1), DD_OK);
  std::vector<uint32_t> pixels = Pixels(dst);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(pixels[y * 6 + x], inside(x, y) ? 1u : 0u) << x << "," << y;
  // Twice the source's size: each destination pixel takes source pixel (x / 2, y / 2).
  ASSERT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DD_OK);
  // Pixel (4, 2) lies in the second rectangle and takes source pixel (2, 1), which is 10 + 1 * 3 +
  // 2 = 15. Clipping must not restart the stretch at the corner of each rectangle.
  pixels = Pixels(dst);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(pixels[y * 6 + x], inside(x, y) ? 10u + (y / 2) * 3 + x / 2 : 0u) << x << "," << y;
  // A clipper lets the rectangle reach past the surface: what lies outside every piece is dropped.
  RECT beyond{-2, -2, 8, 6};
  EXPECT_EQ(Fill(dst, 2, &beyond), DD_OK);
  // Emptying the list is not the same as removing the clipper: drawing is now refused instead of
  // being unlimited. The last check finds the 2s still in place, so the refused calls wrote
  // nothing.
  ASSERT_EQ(clipper->SetClipList(nullptr, 0), DD_OK);
  EXPECT_EQ(Fill(dst, 3), DDERR_NOCLIPLIST);
  EXPECT_EQ(dst->Blt(nullptr, src, nullptr, DDBLT_WAIT, nullptr), DDERR_NOCLIPLIST);
  // Detaching drops the surface's reference, which leaves the test's own as the last, released at
  // the end.
  ASSERT_EQ(dst->SetClipper(nullptr), DD_OK);
  pixels = Pixels(dst);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(pixels[y * 6 + x], inside(x, y) ? 2u : 0u) << x << "," << y;
  clipper->Release();
}

// A window clipper gives the part of the window's client area on the screen.
TEST_F(DirectDrawTest, AWindowClipperGivesTheVisiblePartOfItsClientArea) {
  // Fixes the screen that the second case below is cut against.
  testing::SetScreenSize(1024, 768);
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ClipTest";
  RegisterClassA(&wc);
  // WS_POPUP gives the window no border or caption, so its client area equals its 200 x 100
  // rectangle and the expected values need no frame sizes.
  HWND window = CreateWindowExA(0, "ClipTest", "clip", WS_POPUP, 100, 50, 200, 100, nullptr, nullptr, nullptr,
                                nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOW);
  IDirectDrawClipper* clipper = nullptr;
  ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
  ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
  // The second position runs over the left and bottom edges: x from -50 to 150 and y from 700 to
  // 800, cut to the 1024 x 768 screen, leaves {0, 700, 150, 768}. The result is in screen
  // coordinates.
  struct Case {
    int x, y;
    RECT visible;
  } cases[] = {{100, 50, {100, 50, 300, 150}}, {-50, 700, {0, 700, 150, 768}}};
  for (const Case& c : cases) {
    // The window moves after it was bound to the clipper, so the list has to be worked out when it
    // is asked for, not when SetHWnd is called.
    MoveWindow(window, c.x, c.y, 200, 100, FALSE);
    DWORD size = 0;
    ASSERT_EQ(clipper->GetClipList(nullptr, nullptr, &size), DD_OK);
    std::vector<char> got(size);
    ASSERT_EQ(clipper->GetClipList(nullptr, reinterpret_cast<RGNDATA*>(got.data()), &size), DD_OK);
    std::vector<RECT> rects = RectsOf(got);
    ASSERT_EQ(rects.size(), 1u) << c.x;
    EXPECT_TRUE(Same(rects[0], c.visible)) << rects[0].left << "," << rects[0].top << "," << rects[0].right << ","
                                           << rects[0].bottom;
  }
  clipper->Release();
  DestroyWindow(window);
}

TEST(DirectDrawClip, WindowAreaLimitsTheDestinationAndMovesTheSource) {
  // Calls the clipping step directly, without surfaces or windows. The bounds cut the destination,
  // and the source must shrink by the matching part or the picture would shift or change scale.
  struct Case {
    RECT dst, src, bounds;
    bool visible;
    RECT clippedDst, clippedSrc;
  };
  const Case cases[] = {
      {{0, 0, 640, 480},
       {0, 0, 640, 480},
       {100, 50, 300, 250},
       true,
       {100, 50, 300, 250},
       {100, 50, 300, 250}},
      {{100, 50, 740, 530}, {0, 0, 640, 480}, {0, 0, 1024, 768}, true, {100, 50, 740, 530}, {0, 0, 640, 480}},
      {{-10, 0, 90, 10}, {0, 0, 100, 10}, {0, 0, 1024, 768}, true, {0, 0, 90, 10}, {10, 0, 100, 10}},
      // A stretch: the source edge moves in the stretch's proportion.
      {{0, 0, 200, 100}, {0, 0, 100, 50}, {50, 0, 150, 100}, true, {50, 0, 150, 100}, {25, 0, 75, 50}},
      {{0, 0, 10, 10}, {0, 0, 10, 10}, {20, 20, 30, 30}, false, {}, {}},
  };
  for (const Case& c : cases) {
    // Copies, because ClipToBounds changes both rectangles in place. With 200 destination pixels
    // for 100 source ones, cutting the destination to 50..150 gives source columns 25..75.
    RECT dst = c.dst, src = c.src;
    ASSERT_EQ(ddraw::ClipToBounds(&dst, &src, c.bounds), c.visible);
    // When nothing is visible, what the two rectangles hold is left unchecked; only the returned
    // false counts.
    if (!c.visible) continue;
    EXPECT_EQ(std::memcmp(&dst, &c.clippedDst, sizeof(RECT)), 0) << dst.left << "," << dst.top;
    EXPECT_EQ(std::memcmp(&src, &c.clippedSrc, sizeof(RECT)), 0) << src.left << "," << src.top;
  }
}

// --- Enumeration of surfaces ------------------------------------------------------------------

HRESULT WINAPI CollectSurface(LPDIRECTDRAWSURFACE7 surface, LPDDSURFACEDESC2 desc, LPVOID context) {
  // Collects each surface with its width. The callback is given a reference and returns it at
  // once, so the stored pointers serve for comparison only. It cancels at ten entries, which stops
  // an enumeration that would not end by itself.
  auto* seen = static_cast<std::vector<std::pair<IDirectDrawSurface7*, DWORD>>*>(context);
  seen->emplace_back(surface, desc->dwWidth);
  surface->Release();
  return seen->size() < 10 ? DDENUMRET_OK : DDENUMRET_CANCEL;
}

TEST_F(DirectDrawTest, EnumSurfacesListsTheSurfacesThatMatchOrNot) {
  IDirectDrawSurface7* a = Plain(4, 2);
  IDirectDrawSurface7* b = Plain(4, 3, k8888);
  IDirectDrawSurface7* c = Plain(5, 2, k565, DDSCAPS_VIDEOMEMORY);
  using Seen = std::vector<std::pair<IDirectDrawSurface7*, DWORD>>;
  // Sorted by pointer, as are the expected lists, so that the tests don't depend on the order in
  // which surfaces are enumerated.
  const auto enumerate = [&](DWORD flags, DDSURFACEDESC2* desc) {
    Seen seen;
    EXPECT_EQ(dd->EnumSurfaces(flags, desc, &seen, CollectSurface), DD_OK) << std::hex << flags;
    std::sort(seen.begin(), seen.end());
    return seen;
  };
  const auto sorted = [](Seen seen) {
    std::sort(seen.begin(), seen.end());
    return seen;
  };
  EXPECT_EQ(enumerate(DDENUMSURFACES_DOESEXIST | DDENUMSURFACES_ALL, nullptr), sorted({{a, 4}, {b, 4}, {c, 5}}));
  // Only the fields named in dwFlags take part in the match: with DDSD_WIDTH alone, a and b match
  // although their heights and formats differ.
  DDSURFACEDESC2 wide{};
  wide.dwSize = sizeof(wide);
  wide.dwFlags = DDSD_WIDTH;
  wide.dwWidth = 4;
  EXPECT_EQ(enumerate(DDENUMSURFACES_DOESEXIST | DDENUMSURFACES_MATCH, &wide), sorted({{a, 4}, {b, 4}}));
  EXPECT_EQ(enumerate(DDENUMSURFACES_DOESEXIST | DDENUMSURFACES_NOMATCH, &wide), sorted({{c, 5}}));
  DDSURFACEDESC2 format{};
  format.dwSize = sizeof(format);
  format.dwFlags = DDSD_PIXELFORMAT | DDSD_CAPS;
  format.ddpfPixelFormat = k8888;
  // Plain puts b in system memory by default, so both caps and format fit. Neither a nor c has
  // this format.
  format.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  EXPECT_EQ(enumerate(DDENUMSURFACES_DOESEXIST | DDENUMSURFACES_MATCH, &format), sorted({{b, 4}}));
  DDSURFACEDESC2 video{};
  video.dwSize = sizeof(video);
  video.dwFlags = DDSD_CAPS;
  video.ddsCaps.dwCaps = DDSCAPS_VIDEOMEMORY;
  EXPECT_EQ(enumerate(DDENUMSURFACES_DOESEXIST | DDENUMSURFACES_MATCH, &video), sorted({{c, 5}}));
  // Each enumerated surface carried a reference of its own, released by the callback.
  EXPECT_EQ(a->AddRef(), 2u);
  // The pair of calls finds one reference, the fixture's own, after several enumerations that each
  // handed out another.
  EXPECT_EQ(a->Release(), 1u);

  // The surface that can be made is made for the callback.
  DDSURFACEDESC2 make{};
  make.dwSize = sizeof(make);
  make.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  make.dwWidth = 7;
  make.dwHeight = 1;
  make.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  // This callback keeps the surface instead of releasing it, so the reference passes to the test.
  // The surface isn't on the fixture's list either, as it wasn't created through Make.
  struct Kept {
    IDirectDrawSurface7* surface = nullptr;
    DWORD width = 0;
  } kept;
  ASSERT_EQ(dd->EnumSurfaces(DDENUMSURFACES_CANBECREATED | DDENUMSURFACES_MATCH, &make, &kept,
                             [](LPDIRECTDRAWSURFACE7 s, LPDDSURFACEDESC2 d, LPVOID k) -> HRESULT {
                               static_cast<Kept*>(k)->surface = s;
                               static_cast<Kept*>(k)->width = d->dwWidth;
                               return DDENUMRET_OK;
                             }),
            DD_OK);
  ASSERT_NE(kept.surface, nullptr);
  EXPECT_EQ(kept.width, 7u);
  // A count of 0 shows that the callback's reference was the only one: EnumSurfaces kept none for
  // itself.
  EXPECT_EQ(kept.surface->Release(), 0u);

  // A call must name one kind of search and one kind of match. These lack the first, lack the
  // second, give two matches, and ask for all surfaces that could be created, a question without
  // an end.
  for (DWORD bad : {DWORD{DDENUMSURFACES_ALL}, DWORD{DDENUMSURFACES_DOESEXIST},
                    DWORD{DDENUMSURFACES_DOESEXIST | DDENUMSURFACES_ALL | DDENUMSURFACES_MATCH},
                    DWORD{DDENUMSURFACES_CANBECREATED | DDENUMSURFACES_ALL}})
    EXPECT_EQ(dd->EnumSurfaces(bad, &make, nullptr, CollectSurface), DDERR_INVALIDPARAMS) << std::hex << bad;
  // Matching needs a description to match against; only the search for all surfaces may leave it
  // out.
  EXPECT_EQ(dd->EnumSurfaces(DDENUMSURFACES_DOESEXIST | DDENUMSURFACES_MATCH, nullptr, nullptr, CollectSurface),
            DDERR_INVALIDPARAMS);
}

// --- Loss and restore --------------------------------------------------------------------------

TEST_F(DirectDrawTest, LostSurfacesAnswerLostUntilRestored) {
  IDirectDrawSurface7* a = Plain(4, 4);
  IDirectDrawSurface7* b = Plain(4, 4);
  // Written before the loss so that the last check can tell whether the picture survived.
  ASSERT_EQ(Fill(a, 0x1234), DD_OK);
  testing::LoseAllSurfaces();
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof(desc);
  EXPECT_EQ(a->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(a->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(Fill(a, 0), DDERR_SURFACELOST);
  EXPECT_EQ(a->BltFast(0, 0, b, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
  // Only b is restored, so the refusal that follows can come from the lost source alone.
  ASSERT_EQ(b->Restore(), DD_OK);
  EXPECT_EQ(b->BltFast(0, 0, a, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);  // as a source too
  HDC dc = nullptr;
  EXPECT_EQ(a->GetDC(&dc), DDERR_SURFACELOST);
  EXPECT_EQ(a->GetSurfaceDesc(&desc), DD_OK);  // descriptions stay readable
  // Restores a through the display object, while b has already been restored by itself and is not
  // harmed by a second round.
  EXPECT_EQ(dd->RestoreAllSurfaces(), DD_OK);
  EXPECT_EQ(a->IsLost(), DD_OK);
  EXPECT_EQ(Pixels(a)[0], 0x1234u);  // restored memory keeps the old picture
}

TEST_F(DirectDrawTest, ADisplayModeChangeLosesSurfacesAndThePrimaryItsMode) {
  ASSERT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  // Both surfaces are made while the display is still 1024 x 768, so the mode change below hits
  // surfaces that already exist.
  IDirectDrawSurface7* primary = Primary();
  IDirectDrawSurface7* plain = Plain(4, 4);
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
  EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(plain->IsLost(), DDERR_SURFACELOST);
  // An offscreen surface doesn't depend on the mode and can come back. The primary was made for
  // the old mode and can't, so it would have to be released and created again. Restoring the plain
  // one here also lets the steps below see whether it is lost anew.
  EXPECT_EQ(plain->Restore(), DD_OK);
  EXPECT_EQ(primary->Restore(), DDERR_WRONGMODE);
  // Setting the same mode again changes nothing.
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
  EXPECT_EQ(plain->IsLost(), DD_OK);
  // Leaving exclusive mode puts the desktop back.
  ASSERT_EQ(dd->SetCooperativeLevel(kWindow, DDSCL_NORMAL), DD_OK);
  // Going back from 640 x 480 to the desktop is a mode change like any other, so the surface
  // restored above is lost again.
  EXPECT_EQ(plain->IsLost(), DDERR_SURFACELOST);
  DDSURFACEDESC2 mode{};
  mode.dwSize = sizeof(mode);
  ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.dwWidth, 1024u);
}

// A full-screen window made at the desktop's size before a smaller display mode keeps only the
// part on the screen in its picture, and that fills the screen's place on the host.
TEST_F(DirectDrawTest, AWindowPictureKeepsOnlyWhatIsOnTheScreen) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "PictureTest";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND window = CreateWindowExA(0, "PictureTest", "", WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  ShowWindow(window, SW_SHOW);
  auto paint = [&] {
    HDC dc = GetDC(window);
    // Larger than any window here, so the same paint covers the client area at both sizes; GDI
    // cuts it to the window.
    RECT all{0, 0, 4000, 4000};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(window, dc);
  };
  paint();
  testing::PresentedFrame shown;
  ASSERT_TRUE(testing::ShownImage(window, &shown));
  // Kept from before the mode change, because shown is filled again later. It must exceed 640 for
  // the test to mean anything, which is checked below.
  const int desktopWidth = shown.width;
  ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_EXCLUSIVE), DD_OK);
  ASSERT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
  // Painted again after the mode change so that a new picture is shown, this time cut to the
  // smaller screen.
  paint();
  ASSERT_TRUE(testing::ShownImage(window, &shown));
  EXPECT_GT(desktopWidth, 640);
  EXPECT_EQ(shown.width, 640);
  EXPECT_EQ(shown.height, 480);
  testing::PresentedFrame desktop;
  ASSERT_TRUE(testing::CaptureWindow(window, &desktop));
  // The capture has the size of the host's area, so FitInside gives the place where the 640 x 480
  // picture lands in it.
  const RECT fit = ddraw::FitInside(640, 480, desktop.width, desktop.height);
  // One pixel in from the top-left corner, and below one in from the bottom-right, where the edges
  // are exclusive. If the picture still had the desktop's size, the white would not fill this
  // place exactly. The top byte is masked off as it holds no colour.
  EXPECT_EQ(desktop.pixels[(fit.top + 1) * desktop.width + fit.left + 1] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(desktop.pixels[(fit.bottom - 2) * desktop.width + fit.right - 2] & 0xFFFFFF, 0xFFFFFFu);
  DestroyWindow(window);
}

TEST_F(DirectDrawTest, SurfacesOutliveTheirDisplayObjectAsDeadObjects) {
  IDirectDrawSurface7* s = Plain(4, 4);
  dd->Release();
  // Cleared so that TearDown won't release the object again. The surface stays on the list, so
  // TearDown releases it after its display object has gone, which a dead surface has to bear.
  dd = nullptr;
  EXPECT_EQ(s->IsLost(), DDERR_INVALIDOBJECT);
  EXPECT_EQ(Fill(s, 0), DDERR_INVALIDOBJECT);
}

// --- Failure injection -------------------------------------------------------------------------

TEST_F(DirectDrawTest, TheNthCallOfANameFails) {
  // The number counts calls of that name from here on: the first succeeds, the second fails, and
  // the third succeeds again, so each injected failure strikes once.
  testing::FailDirectDrawCall("IDirectDraw7::CreateSurface", 2, DDERR_OUTOFVIDEOMEMORY);
  DDSURFACEDESC2 desc{};
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = desc.dwHeight = 4;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  IDirectDrawSurface7* s = nullptr;
  EXPECT_EQ(Make(desc, &s), DD_OK);
  EXPECT_EQ(Make(desc, &s), DDERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(Make(desc, &s), DD_OK);

  IDirectDrawClipper* clipper = nullptr;
  testing::FailDirectDrawCall("IDirectDraw7::CreateClipper", 1, DDERR_OUTOFMEMORY);
  EXPECT_EQ(dd->CreateClipper(0, &clipper, nullptr), DDERR_OUTOFMEMORY);
  ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
  // Methods of other interfaces and plain functions are named the same way. The clipper exists
  // already, so only the binding to the window fails and the clipper can still be released.
  testing::FailDirectDrawCall("IDirectDrawClipper::SetHWnd", 1, DDERR_INVALIDPARAMS);
  EXPECT_EQ(clipper->SetHWnd(0, kWindow), DDERR_INVALIDPARAMS);
  clipper->Release();

  testing::FailDirectDrawCall("DirectDrawCreateEx", 1, DDERR_NODIRECTDRAWHW);
  void* other = nullptr;
  EXPECT_EQ(DirectDrawCreateEx(nullptr, &other, IID_IDirectDraw7, nullptr), DDERR_NODIRECTDRAWHW);
}

TEST_F(DirectDrawTest, SurfacesOfGivenCapsFail) {
  // Unlike a failure by call count, this one lasts and goes by what is asked for: the primary
  // fails while the offscreen surface is still made.
  testing::FailSurfacesWithCaps(DDSCAPS_PRIMARYSURFACE, DDERR_OUTOFVIDEOMEMORY);
  DDSURFACEDESC2 desc{};
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface7* s = nullptr;
  EXPECT_EQ(Make(desc, &s), DDERR_OUTOFVIDEOMEMORY);
  EXPECT_NE(Plain(4, 4), nullptr);
  // Caps of 0 end the injected failure, and the same request then succeeds.
  testing::FailSurfacesWithCaps(0, DD_OK);
  EXPECT_EQ(Make(desc, &s), DD_OK);
}

// --- Presentation's conversion and scaling -----------------------------------------------------

TEST(DirectDrawFrame, FitKeepsTheAspectAndCentres) {
  struct Case {
    int w, h, areaW, areaH;
    RECT fit;
  };
  // For 640x480 in 1920x1080 the height is the limit: 1080 * 4 / 3 = 1440 wide, with (1920 - 1440)
  // / 2 = 240 left on each side. In 1280x1024 the width is: 960 high, with 32 above and below. In
  // 152x112 the width of 149.3 becomes 149, and the odd 3 pixels left over split into 1 on the
  // left and 2 on the right.
  const Case cases[] = {
      {640, 480, 1920, 1080, {240, 0, 1680, 1080}},
      {640, 480, 1280, 1024, {0, 32, 1280, 992}},
      {640, 480, 640, 480, {0, 0, 640, 480}},
      {640, 480, 152, 112, {1, 0, 150, 112}},
  };
  for (const Case& c : cases) {
    const RECT fit = ddraw::FitInside(c.w, c.h, c.areaW, c.areaH);
    EXPECT_EQ(std::memcmp(&fit, &c.fit, sizeof(RECT)), 0)
        << c.areaW << "x" << c.areaH << ": " << fit.left << "," << fit.top << "," << fit.right << ","
        << fit.bottom;
  }
}

// The desktop keeps the frame as given and scales it only when it is looked at.
TEST(DirectDrawFrame, AShownFrameHasBlackBarsAndTheScreenBetween) {
  const int w = 64, h = 48;
  // The views below only point into this memory, so it has to outlive them. Rows are spaced by
  // PitchFor, which may be more than the width times the pixel size.
  std::vector<uint8_t> memory(ddraw::PitchFor(ddraw::Format::R5G6B5, w) * h);
  ddraw::PixelView screen{memory.data(), w, h, ddraw::PitchFor(ddraw::Format::R5G6B5, w),
                          ddraw::Format::R5G6B5};
  ddraw::FillRect(screen, RECT{0, 0, w, h}, 0xF800);
  const RECT fit = ddraw::FitInside(w, h, 192, 108);  // 16:9 around 4:3: bars left and right
  // The frame has one colour, so both filters must give the same picture. Bilinear is the stricter
  // case: mixing the bars into the edge would darken the first and last columns of the picture.
  for (host::Filter filter : {host::Filter::Bilinear, host::Filter::Nearest}) {
    host::Picture picture;
    picture.Keep(host::Image{memory.data(), w, h, screen.pitch, host::PixelFormat::R5G6B5},
                 host::Rect{fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top}, filter);
    std::vector<uint32_t> frame(192 * 108, 0);
    picture.Draw(frame.data(), 192, 108, 0, 0, host::Rect{0, 0, 192, 108});
    for (int y = 0; y < 108; ++y)
      for (int x = 0; x < 192; ++x) {
        // Only x decides, since the fit covers the full height: 108 * 4 / 3 = 144 columns, from 24
        // up to 168.
        const bool inside = x >= fit.left && x < fit.right;
        ASSERT_EQ(frame[y * 192 + x] & 0xFFFFFF, inside ? 0xFF0000u : 0u) << x << "," << y;
      }
  }
}

TEST(DirectDrawFrame, CutFrameConvertsThePartUnderTheWindow) {
  const int w = 4, h = 2;
  std::vector<uint8_t> memory(ddraw::PitchFor(ddraw::Format::R5G6B5, w) * h);
  ddraw::PixelView screen{memory.data(), w, h, ddraw::PitchFor(ddraw::Format::R5G6B5, w),
                          ddraw::Format::R5G6B5};
  ddraw::FillRect(screen, RECT{0, 0, 4, 2}, 0x001F);
  // One green pixel at column 2, row 1 on blue. It shows that the cut starts at the right column
  // and that rows are not mixed up.
  ddraw::FillRect(screen, RECT{2, 1, 3, 2}, 0x07E0);
  ddraw::Frame frame;
  // The cut covers row 1, columns 1 to 3, so the frame is 3 x 1 and the green pixel moves from
  // column 2 to index 1. The 16-bit values come out as 32-bit colour: 0x07E0 becomes 0x00FF00.
  ddraw::CutFrame(screen, RECT{1, 1, 4, 2}, &frame);
  ASSERT_EQ(frame.width, 3);
  ASSERT_EQ(frame.height, 1);
  EXPECT_EQ(frame.pixels[0] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(frame.pixels[1] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(frame.pixels[2] & 0xFFFFFF, 0x0000FFu);
}

}  // namespace
