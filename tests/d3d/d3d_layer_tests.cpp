// The 3D layer: device choice and set-up, the render table, flats, the blend modes and their
// pixels on the headless host's software device.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../draw/draw_support.h"
#include "d3d/zo_4d.h"

namespace {

class D3DTest : public DisplayTest {
 protected:
  // Counts boxes whose whole text equals `text`. The log is not cleared here, so a repeated
  // failure in one test raises the count from 1 to 2.
  int MessageCount(const std::string& text) {
    int count = 0;
    for (const pt::MessageBoxCall& call : pt::MessageBoxCalls())
      if (call.text == text) ++count;
    return count;
  }
  DWORD ZBufferCaps() {
    DDSURFACEDESC2 desc = {};
    // DirectDraw checks dwSize to know which version of the structure it was handed, so it must be
    // set before the call.
    desc.dwSize = sizeof desc;
    EXPECT_EQ(zo4D::ZBuffer->GetSurfaceDesc(&desc), DD_OK);
    return desc.ddsCaps.dwCaps;
  }
  // A copy of a flat's four vertices, read between a lock and an unlock.
  std::vector<D3DTLVERTEX> Vertices(int flat) {
    // The vertex pointer is good while the buffer is locked, so the vertices are copied out and
    // the tests compare the copy after the unlock.
    EXPECT_EQ(zo4D::LockObject(flat, DDLOCK_WAIT), 1);
    std::vector<D3DTLVERTEX> out(zo4D::RenderTable[flat].screenVertices,
                                 zo4D::RenderTable[flat].screenVertices + 4);
    zo4D::UnlockObject(flat);
    return out;
  }
  // Keeps the recorded order, and returns copies, so a result can still be read after
  // ClearDirect3DCalls has emptied the log.
  std::vector<pt::D3DDeviceCall> CallsOf(const std::string& method) {
    std::vector<pt::D3DDeviceCall> out;
    for (const pt::D3DDeviceCall& call : pt::Direct3DCalls())
      if (call.method == method) out.push_back(call);
    return out;
  }
};

// Gives the identifier that start-up should have left in zo4D::DeviceGuid for a kind of device;
// the zero GUID at the end is for a value outside the enumeration.
GUID Guid(pt::D3DDeviceKind kind) {
  switch (kind) {
    case pt::D3DDeviceKind::Software:
      return IID_IDirect3DRGBDevice;
    case pt::D3DDeviceKind::Hardware:
      return IID_IDirect3DHALDevice;
    case pt::D3DDeviceKind::HardwareTnL:
      return IID_IDirect3DTnLHalDevice;
    case pt::D3DDeviceKind::Reference:
      return IID_IDirect3DRefDevice;
  }
  return GUID{};
}

// Each row gives the devices on offer and the request, then what start-up must leave behind. The
// request is rewritten to what was really obtained: 0 becomes 1 when there is just a software
// device, and 2 becomes 1 when the reference device is absent.
TEST_F(D3DTest, TheDeviceChoiceFollowsTheRequestAndTheMachine) {
  using K = pt::D3DDeviceKind;
  struct Case {
    const char* name;
    std::vector<K> devices;
    WORD request, requestAfter, caps;
    K chosen;
    DWORD zMemory;
  } cases[] = {
      {"software only", {K::Software}, 0, 1, 1, K::Software, DDSCAPS_SYSTEMMEMORY},
      {"hardware after software", {K::Software, K::Hardware}, 0, 0, 3, K::Hardware, DDSCAPS_VIDEOMEMORY},
      {"transform and lighting", {K::HardwareTnL}, 0, 0, 7, K::HardwareTnL, DDSCAPS_VIDEOMEMORY},
      {"software asked for", {K::Hardware, K::Software}, 1, 1, 1, K::Software, DDSCAPS_SYSTEMMEMORY},
      {"reference asked for", {K::Software, K::Reference}, 2, 2, 1, K::Reference, DDSCAPS_SYSTEMMEMORY},
      {"no reference: software instead",
       {K::Hardware, K::Software},
       2,
       1,
       1,
       K::Software,
       DDSCAPS_SYSTEMMEMORY},
  };
  // Stencil formats ahead of the plain one, for the Z-buffer choice to pass over.
  pt::ListUncreatableFormats(true);
  for (const Case& c : cases) {
    std::vector<pt::D3DDeviceProfile> profiles;
    for (K kind : c.devices) profiles.push_back({kind});
    // The device list and the request go in before StartFullScreen, because the choice is made
    // during start-up.
    pt::SetDirect3DDevices(profiles);
    zo4D::SetDeviceRequest(c.request);
    ASSERT_EQ(StartFullScreen(), 1) << c.name;
    ASSERT_NE(zo4D::Device, nullptr) << c.name;
    EXPECT_EQ(zo4D::DeviceRequest, c.requestAfter) << c.name;
    EXPECT_EQ(zo4D::DeviceCaps, c.caps) << c.name;
    GUID expected = Guid(c.chosen);
    EXPECT_EQ(std::memcmp(&zo4D::DeviceGuid, &expected, sizeof(GUID)), 0) << c.name;
    DWORD caps = ZBufferCaps();
    EXPECT_TRUE(caps & DDSCAPS_ZBUFFER) << c.name;
    EXPECT_TRUE(caps & c.zMemory) << c.name;
    // Takes the two memory flags and removes the expected one, so what is left is the wrong kind
    // of memory. For a software device that leaves DDSCAPS_VIDEOMEMORY, which must not be set.
    EXPECT_FALSE(caps & (DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY) & ~c.zMemory) << c.name;
    // The system is ended inside the loop so that the next row goes through a start-up of its own
    // with its own devices.
    zoSystem::Ended = 0;
    zoSystem::End();
  }
}

// The result of the start is not asserted, since the missing Z buffer is the point here. The
// report must appear once for the start and once more for the direct call of Init.
TEST_F(D3DTest, OnlyStencilZFormatsLeaveNoZBuffer) {
  pt::SetStencilOnlyZBufferFormats(true);
  StartFullScreen();
  const std::string report = "zo4D::Init : Z Bufferが無効です";
  EXPECT_EQ(MessageCount(report), 1);
  EXPECT_EQ(zo4D::ZBuffer, nullptr);
  // A failed start-up keeps what it made; release it before starting again.
  zo4D::Release();
  // The formats are still stencil-only, so the second attempt must fail in the same way and answer
  // 0; the message count of 2 shows that it came as far as the Z buffer again.
  EXPECT_EQ(zo4D::Init(), 0);
  EXPECT_EQ(MessageCount(report), 2);
}

// alphaFormat is an index into the list that start-up builds, or -1 when no format has alpha. In
// the standard order index 2 is 1555 and index 5 is A888, which is why a 16-bit screen expects 2
// and a 32-bit one 5.
TEST_F(D3DTest, TextureFormatListAndAlphaFormat) {
  using L = pt::D3DTextureFormatList;
  struct Case {
    L list;
    int depth, count, alphaFormat;
  } cases[] = {
      // The list: 565, 555, 1555, 4444, X888, A888, then formats that are skipped.
      {L::Standard, 16, 6, 2},
      {L::Standard, 32, 6, 5},
      {L::Standard, 24, 6, 2},  // no alpha format of 24 bits: the first alpha format of any depth
      {L::Many, 16, 16, 2},
      {L::A4R4G4B4First, 16, 6, 3},  // pass 1 passes over 4444 for the 1555 behind it
      {L::A4R4G4B4First, 32, 6, 5},
      {L::WithoutAlpha, 16, 3, -1},
      {L::WithoutAlpha, 32, 3, -1},
  };
  // Palettised, luminance, bump and compressed formats after the others, for the list to skip.
  pt::ListUncreatableFormats(true);
  for (const Case& c : cases) {
    // Both the format list and the screen depth steer the search for an alpha format, so they are
    // set before the start.
    pt::SetTextureFormatList(c.list);
    zoDraw::SetDepth(c.depth, 0, 0);
    ASSERT_EQ(StartFullScreen(), 1) << c.depth;
    ASSERT_EQ(zoDraw::DisplayDepth, c.depth);
    EXPECT_EQ(zo4D::TextureFormatCount, c.count) << c.depth;
    EXPECT_EQ(zo4D::AlphaTextureFormat, c.alphaFormat) << c.depth;
    // Looks at the entries that were kept: none may be below 16 bits or of a kind the list is
    // meant to skip. A correct count alone would not show which formats had been taken.
    for (int i = 0; i < zo4D::TextureFormatCount; ++i) {
      EXPECT_GE(zo4D::TextureFormatList[i].dwRGBBitCount, 16u) << i;
      EXPECT_FALSE(zo4D::TextureFormatList[i].dwFlags &
                   (DDPF_FOURCC | DDPF_PALETTEINDEXED8 | DDPF_LUMINANCE | DDPF_BUMPDUDV | DDPF_BUMPLUMINANCE))
          << i;
    }
    zoSystem::Ended = 0;
    zoSystem::End();
  }
}

// The sixteenth format ends the list: the third copy of the standard list is cut after its 4444.
TEST_F(D3DTest, SixteenFormatsAtMost) {
  pt::SetTextureFormatList(pt::D3DTextureFormatList::Many);
  ASSERT_EQ(StartFullScreen(), 1);
  ASSERT_EQ(zo4D::TextureFormatCount, 16);
  // With six formats to a copy, index 15 is 2 * 6 + 3, the fourth format of the third copy: 4444,
  // whose alpha mask is 0xF000. Index 12 starts that copy with 565, whose red mask is 0xF800.
  EXPECT_EQ(zo4D::TextureFormatList[15].dwRGBAlphaBitMask, 0xF000u);
  EXPECT_EQ(zo4D::TextureFormatList[12].dwRBitMask, 0xF800u);
}

// Request 5 is 1, the software device, plus 4, the wish for the screen's depth. Where that wish
// cannot be met the 4 is taken out and 1 remains, and start-up still succeeds with a Z buffer.
TEST_F(D3DTest, ScreenDepthRequestIsDroppedWhenNoDeviceListsTheDepth) {
  struct Case {
    int depth;
    WORD requestAfter;
  } cases[] = {
      {16, 5},  // the software device renders 16 bits with a 16-bit Z buffer
      {32, 1},  // it renders 32 bits but lists no 32-bit Z buffer
      {15, 1},  // no device lists a depth other than 16, 24 or 32
  };
  for (const Case& c : cases) {
    zo4D::SetDeviceRequest(5);
    zoDraw::SetDepth(c.depth, 0, 0);
    ASSERT_EQ(StartFullScreen(), 1) << c.depth;
    EXPECT_EQ(zo4D::DeviceRequest, c.requestAfter) << c.depth;
    EXPECT_EQ(zo4D::DeviceCaps & 1, 1) << c.depth;
    EXPECT_NE(zo4D::ZBuffer, nullptr) << c.depth;
    zoSystem::Ended = 0;
    zoSystem::End();
  }
}

// 7 is 4 + 2 + 1. When both 2 and 1 are given the 1 is dropped, leaving 6; without the 2, as in 5,
// the value stays as it is.
TEST_F(D3DTest, SetDeviceRequestPrefersTheReferenceDevice) {
  zo4D::SetDeviceRequest(7);
  EXPECT_EQ(zo4D::DeviceRequest, 6);
  zo4D::SetDeviceRequest(5);
  EXPECT_EQ(zo4D::DeviceRequest, 5);
}

// A second filter code of -1 lets the first serve for both filters: 1 with -1 makes two calls and
// 3 with -1 none, while 3 with 2 still makes one. The lambdas capture nothing, so they convert to
// the plain function pointers of the table.
TEST_F(D3DTest, UnknownShadeAndFilterCodesChangeNoState) {
  ASSERT_EQ(StartFullScreen(), 1);
  struct Case {
    const char* name;
    void (*call)();
    size_t calls;
  } cases[] = {
      {"shade 0", [] { zo4D::SetShadeMode(0); }, 0},
      {"shade 5", [] { zo4D::SetShadeMode(5); }, 0},
      {"filter 3 3", [] { zo4D::SetTextureFilter(3, 3); }, 0},
      {"filter 3 -1", [] { zo4D::SetTextureFilter(3, -1); }, 0},
      {"filter 0 0", [] { zo4D::SetTextureFilter(0, 0); }, 0},
      {"shade 3", [] { zo4D::SetShadeMode(3); }, 2},
      {"filter 1 -1", [] { zo4D::SetTextureFilter(1, -1); }, 2},
      {"filter 3 2", [] { zo4D::SetTextureFilter(3, 2); }, 1},
  };
  for (const Case& c : cases) {
    // Start-up and earlier rows may have left calls in the log; clearing it first makes the size
    // the number of calls from this row alone.
    pt::ClearDirect3DCalls();
    pt::RecordDirect3DCalls(true);
    c.call();
    pt::RecordDirect3DCalls(false);
    EXPECT_EQ(pt::Direct3DCalls().size(), c.calls) << c.name;
  }
  pt::ClearDirect3DCalls();
  pt::RecordDirect3DCalls(true);
  // Done once more to look at the contents: the minifying state comes first, then the magnifying
  // one. Each takes its value from its own enumeration, and point sampling has different numbers
  // in the two.
  zo4D::SetTextureFilter(1, -1);
  const std::vector<pt::D3DDeviceCall>& calls = pt::Direct3DCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].state, static_cast<DWORD>(D3DTSS_MINFILTER));
  EXPECT_EQ(calls[0].value, static_cast<DWORD>(D3DTFN_POINT));
  EXPECT_EQ(calls[1].state, static_cast<DWORD>(D3DTSS_MAGFILTER));
  EXPECT_EQ(calls[1].value, static_cast<DWORD>(D3DTFG_POINT));
}

// The matrix is a perspective with a vertical field of 60 degrees, whose scale is 1 / tan 30, the
// root of 3. The horizontal scale is that times 480 / 640 = 0.75. Planes at 1 and 1000 give 1000 /
// (1000 - 1) for the depth scale and its negative for the offset.
TEST_F(D3DTest, ProjectionAfterInitOn640x480) {
  ASSERT_EQ(StartFullScreen(), 1);
  const float root3 = std::sqrt(3.0f);
  D3DMATRIX onDevice = {};
  ASSERT_EQ(zo4D::Device->GetTransform(D3DTRANSFORMSTATE_PROJECTION, &onDevice), D3D_OK);
  // Checks the layer's own copy and the one read back from the device, so a matrix that was
  // computed but not handed over would show.
  const D3DMATRIX* matrices[2] = {&zo4D::Projection, &onDevice};
  for (const D3DMATRIX* m : matrices) {
    // Walks the sixteen floats from _11 on, row by row, in the order `expected` is written:
    // element 10 is the depth scale, 11 the 1 that copies z into w, 14 the depth offset.
    const float* e = &m->_11;
    const float expected[16] = {0.75f * root3,     0, 0, 0, 0, root3, 0, 0, 0, 0, 1000.0f / 999.0f, 1, 0, 0,
                                -1000.0f / 999.0f, 0};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(e[i], expected[i], 1e-5f) << i;
  }
  EXPECT_EQ(zo4D::Viewport[2], 640);
  EXPECT_EQ(zo4D::Viewport[3], 480);
  EXPECT_EQ(zo4D::RenderTable[0].kind, zo4D::CameraKind);
}

// --- The render table ------------------------------------------------------------------------

TEST_F(D3DTest, AFullTableRefusesTheNextFlat) {
  ASSERT_EQ(StartFullScreen(), 1);
  // Entry 0 belongs to the camera, so flats start at 1. Asserting the index as well shows that
  // Create takes the lowest free entry.
  for (int i = 1; i < zo4D::ObjectCount; ++i) ASSERT_EQ(zo4D::Flat::Create(), i);
  EXPECT_EQ(zo4D::FindFreeObject(), -1);
  // The two calls report a full table differently: FindFreeObject answers -1, but Create and Load
  // answer 0, which cannot be mistaken for a flat because the camera has that entry.
  EXPECT_EQ(zo4D::Flat::Create(), 0);
  EXPECT_EQ(MessageCount("zo4D::Flat::Create : オブジェクト数が多過ぎます"), 1);
  EXPECT_EQ(zo4D::Flat::Load("IDB_BITMAP1"), 0);
  EXPECT_EQ(MessageCount("zo4D::Flat::Load : オブジェクト数が多過ぎます"), 1);
  // Nothing was changed: the camera entry and the last flat are as they were.
  EXPECT_EQ(zo4D::RenderTable[0].kind, zo4D::CameraKind);
  EXPECT_EQ(zo4D::RenderTable[1023].kind, zo4D::FlatKind);
  EXPECT_EQ(zo4D::RenderTable[1023].texture, -1);
}

// A second call must report success and leave the first buffer and index array in place; making
// new ones would lose the flat's contents.
TEST_F(D3DTest, CreateVertexBufferTwiceKeepsOneBuffer) {
  ASSERT_EQ(StartFullScreen(), 1);
  int flat = zo4D::Flat::Create();
  ASSERT_GT(flat, 0);
  zo4D::Flat::SetRect(flat, 1, 2, 3, 4);
  IDirect3DVertexBuffer7* buffer = zo4D::RenderTable[flat].vertexBuffer;
  WORD* indices = zo4D::RenderTable[flat].indices;
  ASSERT_NE(buffer, nullptr);
  ASSERT_NE(indices, nullptr);
  EXPECT_EQ(zo4D::CreateVertexBuffer(flat), 1);
  EXPECT_EQ(zo4D::RenderTable[flat].vertexBuffer, buffer);
  EXPECT_EQ(zo4D::RenderTable[flat].indices, indices);
  // Vertex 1 is the top left corner, so its x is the left edge given to SetRect. This and the
  // index below show that the contents survived as well as the pointers.
  EXPECT_EQ(Vertices(flat)[1].sx, 1.0f);
  EXPECT_EQ(indices[4], 3);
}

// lockDepth is -1 when unlocked, 0 under the outer lock and 1 under a nested one. The inner unlock
// must just lower the depth, and the buffer is let go when the depth returns to -1.
TEST_F(D3DTest, OnlyTheOuterLockReachesTheBuffer) {
  ASSERT_EQ(StartFullScreen(), 1);
  int flat = zo4D::Flat::Create();
  RenderObject& object = zo4D::RenderTable[flat];
  IDirect3DVertexBuffer7* buffer = object.vertexBuffer;
  void* data = nullptr;
  // The buffer refuses a second lock, so a nested lock that reached it would fail.
  ASSERT_EQ(zo4D::LockObject(flat, DDLOCK_WAIT), 1);
  EXPECT_EQ(object.lockDepth, 0);
  ASSERT_EQ(zo4D::LockObject(flat, DDLOCK_WAIT), 1);
  EXPECT_EQ(object.lockDepth, 1);
  zo4D::UnlockObject(flat);
  EXPECT_EQ(object.lockDepth, 0);
  // Locks the buffer directly, past the layer, to ask whether it is still held: the refusal shows
  // that the inner unlock did not reach it.
  EXPECT_EQ(buffer->Lock(DDLOCK_WAIT, &data, nullptr), D3DERR_VERTEXBUFFERLOCKED);
  zo4D::UnlockObject(flat);
  EXPECT_EQ(object.lockDepth, -1);
  // This time the direct lock succeeds, which shows that the outer unlock did reach the buffer. It
  // is undone at once so that the test leaves nothing locked.
  ASSERT_EQ(buffer->Lock(DDLOCK_WAIT, &data, nullptr), D3D_OK);
  EXPECT_EQ(buffer->Unlock(), D3D_OK);
}

// A failed outermost lock leaves nothing locked: the next lock is outermost again and fails the
// same way instead of answering 1 over a null vertex pointer.
TEST_F(D3DTest, AFailedOuterLockFailsEveryLaterLockUntilTheBufferLocks) {
  ASSERT_EQ(StartFullScreen(), 1);
  // Makes the buffer creation inside the next Load fail. Load still returns a valid index, so the
  // result is a live entry with a null vertexBuffer.
  pt::FailDirectDrawCall("IDirect3D7::CreateVertexBuffer", 1, DDERR_OUTOFMEMORY);
  int broken = zo4D::Flat::Load("IDB_BITMAP1");
  ASSERT_GT(broken, 0);
  EXPECT_EQ(MessageCount("zo4D::CreateVertexBuffer : 頂点バッファを生成できません"), 1);
  EXPECT_EQ(zo4D::RenderTable[broken].vertexBuffer, nullptr);
  // Tries more than once, because a depth left at 0 by the first failure would make the second
  // lock look nested and answer 1.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(zo4D::LockObject(broken, DDLOCK_WAIT), 0) << i;
    EXPECT_EQ(zo4D::RenderTable[broken].lockDepth, -1) << i;
  }
  // There is nothing to expect from these two calls except that they return: with no buffer to
  // lock they must not write through the null vertex pointer.
  zo4D::Flat::SetRect(broken, 0, 0, 10, 10);
  zo4D::Flat::SetAlpha(broken, 1.0f);

  // A buffer that refuses the lock (someone else holds it) fails it once, then locks again.
  int flat = zo4D::Flat::Create();
  IDirect3DVertexBuffer7* buffer = zo4D::RenderTable[flat].vertexBuffer;
  void* data = nullptr;
  // The test itself holds the buffer here, so the layer's outer locks are refused until the Unlock
  // further down. The entry must then work again without being reset.
  ASSERT_EQ(buffer->Lock(DDLOCK_WAIT, &data, nullptr), D3D_OK);
  EXPECT_EQ(zo4D::LockObject(flat, DDLOCK_WAIT), 0);
  EXPECT_EQ(zo4D::LockObject(flat, DDLOCK_WAIT), 0);
  EXPECT_EQ(zo4D::RenderTable[flat].lockDepth, -1);
  ASSERT_EQ(buffer->Unlock(), D3D_OK);
  EXPECT_EQ(zo4D::LockObject(flat, DDLOCK_WAIT), 1);
  zo4D::UnlockObject(flat);
  EXPECT_EQ(zo4D::RenderTable[flat].lockDepth, -1);
}

// Reset twice in a row, a free entry must keep its resting values: kind 0, null pointers, and -1
// for both lockDepth and texture. Finding the same index again and creating a flat in it shows
// that it is still usable.
TEST_F(D3DTest, ResettingAFreeEntryIsHarmless) {
  ASSERT_EQ(StartFullScreen(), 1);
  int free = zo4D::FindFreeObject();
  ASSERT_EQ(free, 1);
  zo4D::ResetObject(free);
  zo4D::ResetObject(free);
  const RenderObject& object = zo4D::RenderTable[free];
  EXPECT_EQ(object.kind, 0u);
  EXPECT_EQ(object.vertexBuffer, nullptr);
  EXPECT_EQ(object.indices, nullptr);
  EXPECT_EQ(object.lockDepth, -1);
  EXPECT_EQ(object.texture, -1);
  EXPECT_EQ(zo4D::FindFreeObject(), free);
  EXPECT_EQ(zo4D::Flat::Create(), free);
}

// --- Flats -----------------------------------------------------------------------------------

TEST_F(D3DTest, ANewFlatIsWhiteTransparentAndCoversItsTexture) {
  ASSERT_EQ(StartFullScreen(), 1);
  int flat = zo4D::Flat::Create();
  ASSERT_GT(flat, 0);
  const RenderObject& object = zo4D::RenderTable[flat];
  EXPECT_EQ(object.kind, 0x1C4u);
  EXPECT_EQ(object.vertexCount, 4);
  EXPECT_EQ(object.indexCount, 6);
  EXPECT_EQ(object.texture, -1);
  // The vertices run bottom left, top left, bottom right, top right, so 0-1-2 and 1-3-2 are two
  // triangles that share the diagonal from 1 to 2 and fill the rectangle.
  const WORD order[6] = {0, 1, 2, 1, 3, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(object.indices[i], order[i]) << i;
  // Texture rows count downwards, so the bottom corners have v = 1 and the top ones v = 0.
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  std::vector<D3DTLVERTEX> v = Vertices(flat);
  for (int i = 0; i < 4; ++i) {
    // The value is compared by its bits, copied out with memcpy, so that a neighbouring float
    // would not pass.
    DWORD rhwBits;
    std::memcpy(&rhwBits, &v[i].rhw, sizeof rhwBits);
    EXPECT_EQ(rhwBits, 0x3F7D70A4u) << i;
    EXPECT_EQ(v[i].sz, 0.0f) << i;
    EXPECT_EQ(v[i].color, 0x00FFFFFFu) << i;
    EXPECT_EQ(v[i].specular, 0xFF000000u) << i;
    EXPECT_EQ(v[i].tu, uv[i][0]) << i;
    EXPECT_EQ(v[i].tv, uv[i][1]) << i;
  }
}

// Width and height are right - left and bottom - top with their signs kept: from 110 to 10 the
// width is -100. The corners are not sorted either, so a mirrored rectangle swaps their places on
// the screen and the picture appears mirrored.
TEST_F(D3DTest, SetRectPlacesTheCornersInOrder) {
  ASSERT_EQ(StartFullScreen(), 1);
  struct Case {
    float left, top, right, bottom;
    float width, height;
    float corners[4][2];  // bottom-left, top-left, bottom-right, top-right
  } cases[] = {
      {10, 20, 110, 70, 100, 50, {{10, 70}, {10, 20}, {110, 70}, {110, 20}}},
      {110, 70, 10, 20, -100, -50, {{110, 20}, {110, 70}, {10, 20}, {10, 70}}},  // mirrored both ways
      {110, 20, 10, 70, -100, 50, {{110, 70}, {110, 20}, {10, 70}, {10, 20}}},   // mirrored left-right
  };
  // One flat serves all the rows, so each SetRect must replace the rectangle of the row before it
  // completely.
  int flat = zo4D::Flat::Create();
  for (const Case& c : cases) {
    zo4D::Flat::SetRect(flat, c.left, c.top, c.right, c.bottom);
    const RenderObject& object = zo4D::RenderTable[flat];
    EXPECT_EQ(object.x, c.left);
    EXPECT_EQ(object.y, c.top);
    EXPECT_EQ(object.width, c.width);
    EXPECT_EQ(object.height, c.height);
    std::vector<D3DTLVERTEX> v = Vertices(flat);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(v[i].sx, c.corners[i][0]) << c.left << " corner " << i;
      EXPECT_EQ(v[i].sy, c.corners[i][1]) << c.left << " corner " << i;
    }
  }
}

// Each channel is multiplied by 255, cut to a whole number and shifted into place: 0.5 gives
// 127.5, so 0x7F, and 0.25 gives 0x3F. Above 1 the extra bits reach the next channel: 2.0 gives
// 510 = 0x1FE, which leaves FE in blue and puts 1 into green.
TEST_F(D3DTest, ColoursArePackedWithoutClamping) {
  ASSERT_EQ(StartFullScreen(), 1);
  struct Case {
    float red, green, blue, alpha;
    D3DCOLOR packed;
  } cases[] = {
      {1.0f, 1.0f, 1.0f, 0.5f, 0x7FFFFFFF}, {1.0f, 0.5f, 0.25f, 1.0f, 0xFFFF7F3F},
      {0.0f, 0.0f, 0.0f, 0.0f, 0x00000000}, {0.0f, 0.0f, 2.0f, 0.5f, 0x7F0001FE},  // 510 spills into green
      {0.0f, 1.5f, 0.0f, 0.0f, 0x00017E00},                                        // 382 spills into red
  };
  int flat = zo4D::Flat::Create();
  for (const Case& c : cases) {
    zo4D::Flat::SetColor(flat, c.red, c.green, c.blue);
    zo4D::Flat::SetAlpha(flat, c.alpha);
    for (const D3DTLVERTEX& v : Vertices(flat)) EXPECT_EQ(v.color, c.packed) << std::hex << c.packed;
  }
  // With three arguments the alpha is full, 0xFF; the second call shows that the same spill
  // happens here.
  EXPECT_EQ(zo4D::PackColor(0.5f, 0.5f, 0.5f), 0xFF7F7F7Fu);
  EXPECT_EQ(zo4D::PackColor(0.0f, 0.0f, 2.0f), 0xFF0001FEu);
}

TEST_F(D3DTest, SetTexCoordsMapsTheCorners) {
  ASSERT_EQ(StartFullScreen(), 1);
  int flat = zo4D::Flat::Create();
  // The eight values all differ, so a swapped corner or a swapped u and v would show. Vertex 0,
  // the bottom left, must receive the third pair, 0.5 and 0.6.
  zo4D::Flat::SetTexCoords(flat, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f);
  // Given top-left, top-right, bottom-left, bottom-right; stored bottom-left, top-left,
  // bottom-right, top-right.
  const float uv[4][2] = {{0.5f, 0.6f}, {0.1f, 0.2f}, {0.7f, 0.8f}, {0.3f, 0.4f}};
  std::vector<D3DTLVERTEX> v = Vertices(flat);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].tu, uv[i][0]) << i;
    EXPECT_EQ(v[i].tv, uv[i][1]) << i;
    // The coordinates are also kept in the table entry, in vertex order, and must agree with those
    // in the buffer.
    EXPECT_EQ(zo4D::RenderTable[flat].u[i], uv[i][0]) << i;
    EXPECT_EQ(zo4D::RenderTable[flat].v[i], uv[i][1]) << i;
  }
}

// The layer remembers the texture bound last within a scene and skips a repeated SetTexture. That
// memory must not outlast the scene, and a flat without a texture must unbind the one before it.
TEST_F(D3DTest, TheBoundTextureIsSetOncePerRunOfDraws) {
  ASSERT_EQ(StartFullScreen(), 1);
  int first = zo4D::Flat::Load("IDB_BITMAP1");
  int second = zo4D::Flat::Create();
  int blank = zo4D::Flat::Create();
  ASSERT_GT(first, 0);
  int sprite = zo4D::RenderTable[first].texture;
  // Gives both flats the same sprite, so two draws of different flats need a single binding.
  zo4D::SetObjectTexture(second, sprite);
  const void* surface = zoDraw::SpriteTable[sprite].surface;
  ASSERT_NE(surface, nullptr);

  pt::RecordDirect3DCalls(true);
  ASSERT_EQ(zo4D::BeginScene(), 1);
  zo4D::Draw(first, 3);
  zo4D::Draw(second, 3);
  zo4D::EndScene();
  std::vector<pt::D3DDeviceCall> bound = CallsOf("SetTexture");
  ASSERT_EQ(bound.size(), 1u);
  EXPECT_EQ(bound[0].stage, 0u);
  EXPECT_EQ(bound[0].texture, surface);
  EXPECT_EQ(CallsOf("DrawIndexedPrimitiveVB").size(), 2u);

  pt::ClearDirect3DCalls();
  ASSERT_EQ(zo4D::BeginScene(), 1);
  zo4D::Draw(second, 3);
  zo4D::Draw(blank, 3);
  zo4D::Draw(blank, 3);
  zo4D::EndScene();
  bound = CallsOf("SetTexture");
  // Three draws make two bindings: the sprite for `second`, then null for the first draw of
  // `blank`, whose repeat adds none.
  ASSERT_EQ(bound.size(), 2u);
  EXPECT_EQ(bound[0].texture, surface);  // the first draw of a scene binds again
  EXPECT_EQ(bound[1].texture, nullptr);
}

// `before` lists the states a mode sets ahead of the draw, in order. Modes 0, 7 and -1 set none
// but still draw, and blending is switched off after the draw whatever the mode, so no mode leaks
// into what is drawn next.
TEST_F(D3DTest, DrawSetsTheModesStatesThenSwitchesBlendingOff) {
  ASSERT_EQ(StartFullScreen(), 1);
  int flat = zo4D::Flat::Create();
  zo4D::Flat::SetRect(flat, 0, 0, 10, 10);
  struct State {
    DWORD state, value;
  };
  struct Case {
    int mode;
    std::vector<State> before;
  } cases[] = {
      {0, {}},
      {7, {}},
      {-1, {}},
      {1, {{D3DRENDERSTATE_ALPHABLENDENABLE, 0}}},
      {2,
       {{D3DRENDERSTATE_ALPHABLENDENABLE, 1},
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA}}},
      {3,
       {{D3DRENDERSTATE_ALPHABLENDENABLE, 1},
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE}}},
      {6,
       {{D3DRENDERSTATE_ALPHABLENDENABLE, 1},
        {D3DRENDERSTATE_SRCBLEND, D3DBLEND_DESTCOLOR},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_SRCALPHA}}},
  };
  ASSERT_EQ(zo4D::BeginScene(), 1);
  for (const Case& c : cases) {
    pt::ClearDirect3DCalls();
    pt::RecordDirect3DCalls(true);
    zo4D::Draw(flat, c.mode);
    pt::RecordDirect3DCalls(false);
    std::vector<pt::D3DDeviceCall> calls;
    // Texture calls are left out because they depend on the place in the scene: the first draw
    // binds, later draws of the same flat do not.
    for (const pt::D3DDeviceCall& call : pt::Direct3DCalls())
      if (call.method != "SetTexture") calls.push_back(call);
    // The 2 are the draw and the closing state change: mode 2 makes 3 + 2 = 5 calls, mode 0 just
    // 2.
    ASSERT_EQ(calls.size(), c.before.size() + 2) << c.mode;
    for (size_t i = 0; i < c.before.size(); ++i) {
      EXPECT_EQ(calls[i].method, "SetRenderState") << c.mode;
      EXPECT_EQ(calls[i].state, c.before[i].state) << c.mode << " " << i;
      EXPECT_EQ(calls[i].value, c.before[i].value) << c.mode << " " << i;
    }
    const pt::D3DDeviceCall& draw = calls[c.before.size()];
    EXPECT_EQ(draw.method, "DrawIndexedPrimitiveVB") << c.mode;
    EXPECT_EQ(draw.value, static_cast<DWORD>(D3DPT_TRIANGLELIST)) << c.mode;
    EXPECT_EQ(draw.vertexCount, 4u) << c.mode;
    EXPECT_EQ(draw.indexCount, 6u) << c.mode;
    EXPECT_EQ(calls.back().method, "SetRenderState") << c.mode;
    EXPECT_EQ(calls.back().state, static_cast<DWORD>(D3DRENDERSTATE_ALPHABLENDENABLE)) << c.mode;
    EXPECT_EQ(calls.back().value, 0u) << c.mode;
  }
  zo4D::EndScene();
}

// A device without the factors of mode 2 draws it opaque, with the factor states still set.
TEST_F(D3DTest, AMissingBlendFactorTurnsBlendingOff) {
  pt::D3DDeviceProfile profile;
  // Takes away a single factor, inverse source alpha. The flags follow at start-up: BlendSupport
  // is indexed by mode - 2, mode 3 adds with factor one and stays supported, while modes 2 and 4
  // are not.
  profile.missingBlendCaps = D3DPBLENDCAPS_INVSRCALPHA;
  pt::SetDirect3DDevices({profile});
  ASSERT_EQ(StartFullScreen(), 1);
  EXPECT_EQ(zo4D::BlendSupport[0], 0);  // mode 2
  EXPECT_EQ(zo4D::BlendSupport[1], 1);  // mode 3
  EXPECT_EQ(zo4D::BlendSupport[2], 0);  // mode 4
  int flat = zo4D::Flat::Create();
  ASSERT_EQ(zo4D::BeginScene(), 1);
  pt::RecordDirect3DCalls(true);
  zo4D::Draw(flat, 2);
  std::vector<pt::D3DDeviceCall> states = CallsOf("SetRenderState");
  // The four are the enable state, here 0 instead of 1, the two factors, and the closing
  // switch-off.
  ASSERT_EQ(states.size(), 4u);
  EXPECT_EQ(states[0].state, static_cast<DWORD>(D3DRENDERSTATE_ALPHABLENDENABLE));
  EXPECT_EQ(states[0].value, 0u);
  EXPECT_EQ(states[1].value, static_cast<DWORD>(D3DBLEND_SRCALPHA));
  EXPECT_EQ(states[2].value, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
  zo4D::EndScene();
}

// A texture index of -1 must not lead Release to a sprite: the other flat's surface has to stay as
// it was when the blank one goes.
TEST_F(D3DTest, ReleasingAFlatWithoutTextureOnlyResetsTheEntry) {
  ASSERT_EQ(StartFullScreen(), 1);
  int textured = zo4D::Flat::Load("IDB_BITMAP1");
  int blank = zo4D::Flat::Create();
  ASSERT_GT(blank, textured);
  int sprite = zo4D::RenderTable[textured].texture;
  ASSERT_GE(sprite, 0);
  IDirectDrawSurface7* surface = zoDraw::SpriteTable[sprite].surface;
  ASSERT_NE(surface, nullptr);
  zo4D::Flat::Release(blank);
  EXPECT_EQ(zo4D::RenderTable[blank].kind, 0u);
  EXPECT_EQ(zo4D::RenderTable[blank].vertexBuffer, nullptr);
  EXPECT_EQ(zoDraw::SpriteTable[sprite].surface, surface);
  // The textured flat sits at a lower index and is still in use, so the lowest free entry is the
  // one just released.
  EXPECT_EQ(zo4D::FindFreeObject(), blank);
  // A textured flat gives its sprite back.
  zo4D::Flat::Release(textured);
  EXPECT_EQ(zo4D::RenderTable[textured].kind, 0u);
  EXPECT_EQ(zoDraw::SpriteTable[sprite].surface, nullptr);
}

// On a device that needs powers of two, 150 and 164 both go up to 256; otherwise the size stays.
// The flat must take the size its sprite really got, and the two are checked against each other.
TEST_F(D3DTest, LoadTakesTheTexturesAdjustedSize) {
  struct Case {
    bool pow2;
    float width, height;
  } cases[] = {{true, 256, 256}, {false, 150, 164}};
  for (const Case& c : cases) {
    pt::D3DDeviceProfile profile;
    profile.pow2Textures = c.pow2;
    pt::SetDirect3DDevices({profile});
    ASSERT_EQ(StartFullScreen(), 1);
    EXPECT_EQ(zo4D::TextureCaps & 1, c.pow2 ? 1 : 0);
    int flat = zo4D::Flat::Load("IDB_BITMAP10");
    ASSERT_GT(flat, 0);
    const RenderObject& object = zo4D::RenderTable[flat];
    ASSERT_GT(object.texture, 0);
    EXPECT_EQ(object.width, c.width) << c.pow2;
    EXPECT_EQ(object.height, c.height) << c.pow2;
    EXPECT_EQ(zoDraw::SpriteTable[object.texture].width, c.width) << c.pow2;
    // A loaded flat starts transparent, like one from Create, so SetAlpha has to be called before
    // it shows in a blended mode.
    EXPECT_EQ(object.alpha[0], 0.0f);
    zoSystem::Ended = 0;
    zoSystem::End();
  }
}

// --- Pixels ----------------------------------------------------------------------------------

// One 16-bit (565) pixel's channels scaled to 0..255.
void Channels565(DWORD pixel, int out[3]) {
  out[0] = static_cast<int>((pixel >> 11) & 31) * 255 / 31;
  out[1] = static_cast<int>((pixel >> 5) & 63) * 255 / 63;
  out[2] = static_cast<int>(pixel & 31) * 255 / 31;
}

class FlatPixelTest : public D3DTest {
 protected:
  // The light show's case: a 200 x 200 flat of the glow at (100, 100).
  int LoadGlow() {
    int flat = zo4D::Flat::Load("IDB_BITMAP1");
    zo4D::Flat::SetRect(flat, 100, 100, 300, 300);
    return flat;
  }
  // Reads a texel straight from the sprite's surface, as the reference for what the device drew. x
  // and y must lie inside the texture.
  DWORD TexturePixel(int sprite, int x, int y) {
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof desc;
    IDirectDrawSurface7* surface = zoDraw::SpriteTable[sprite].surface;
    EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);
    // lPitch counts bytes and may be larger than the row, so the row is found with a byte pointer
    // and just the step to x is made in 16-bit units.
    DWORD value =
        reinterpret_cast<const WORD*>(static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch)[x];
    surface->Unlock(nullptr);
    return value;
  }
  // An ASSERT that fails in here leaves this helper but not the test that called it, so the pixel
  // checks after it would still run.
  void DrawScene(int flat, int mode, bool clear) {
    ASSERT_EQ(zo4D::BeginScene(), 1);
    if (clear) zo4D::Clear();
    zo4D::Draw(flat, mode);
    zo4D::EndScene();
  }
};

// Mode 3 adds source times alpha to the target. On a cleared, black back buffer the result is
// therefore alpha times the texel, with a tolerance of 2 * 255 / 31, about 16.5.
TEST_F(FlatPixelTest, AdditiveGlowIsScaledByAlpha) {
  ASSERT_EQ(StartFullScreen(), 1);
  ASSERT_EQ(zoDraw::DisplayDepth, 16);
  int flat = LoadGlow();
  ASSERT_GT(flat, 0);
  int sprite = zo4D::RenderTable[flat].texture;
  int centre[3];
  Channels565(TexturePixel(sprite, 128, 128), centre);
  ASSERT_GT(centre[0] + centre[1] + centre[2], 300);  // the glow is bright in the middle
  int corner[3];
  Channels565(TexturePixel(sprite, 0, 0), corner);
  // The black corner is what makes the later checks near the flat's edges work: adding black
  // leaves the cleared buffer at 0.
  ASSERT_EQ(corner[0] + corner[1] + corner[2], 0);

  for (float alpha : {1.0f, 0.5f, 0.25f}) {
    zo4D::Flat::SetAlpha(flat, alpha);
    DrawScene(flat, 3, true);
    int got[3];
    // (200, 200) is the middle of the rectangle from 100 to 300, so it is compared with the texel
    // from the middle of the texture.
    Channels565(BackPixel(200, 200), got);
    // Two steps of a 5-bit channel: one for the dither, one for the truncations and the filter.
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(got[c], alpha * centre[c], 2 * 255.0 / 31) << alpha << " channel " << c;
    EXPECT_EQ(BackPixel(101, 101), 0u) << alpha;
    EXPECT_EQ(BackPixel(298, 298), 0u) << alpha;
    // This point lies outside the rectangle, so it shows that the flat does not spread beyond its
    // corners.
    EXPECT_EQ(BackPixel(50, 50), 0u) << alpha;
  }
}

// The restore reloads a texture entry as a texture, so the device still takes it and the light
// draws its glow, not a plain white square.
TEST_F(FlatPixelTest, AfterALossTexturesComeBackAsTexturesAndDrawAgain) {
  ASSERT_EQ(StartFullScreen(), 1);
  int flat = LoadGlow();
  ASSERT_GT(flat, 0);
  int sprite = zo4D::RenderTable[flat].texture;
  EXPECT_EQ(zoDraw::SpriteTable[sprite].reloadType, SpriteTexture);
  zo4D::Flat::SetAlpha(flat, 1.0f);
  DrawScene(flat, 3, true);
  // Kept as the reference for the draw after the loss; checked to be nonzero, since two black
  // pixels would match without proving anything.
  const DWORD centre = BackPixel(200, 200);
  ASSERT_NE(centre, 0u);

  pt::LoseAllSurfaces();
  zoDraw::RestoreAll();
  // Read from the table again after the restore, because the pointer may no longer be the one from
  // before the loss.
  IDirectDrawSurface7* surface = zoDraw::SpriteTable[sprite].surface;
  ASSERT_NE(surface, nullptr);
  DDSCAPS2 caps = {};
  ASSERT_EQ(surface->GetCaps(&caps), DD_OK);
  EXPECT_TRUE(caps.dwCaps & DDSCAPS_TEXTURE);
  EXPECT_EQ(zoDraw::SpriteTable[sprite].reloadType, SpriteTexture);
  // Offers the surface to the device directly, which takes textures here, then unbinds it so that
  // the next scene starts with the stage empty.
  EXPECT_EQ(zo4D::Device->SetTexture(0, surface), D3D_OK);
  EXPECT_EQ(zo4D::Device->SetTexture(0, nullptr), D3D_OK);
  DrawScene(flat, 3, true);
  EXPECT_EQ(BackPixel(200, 200), centre);
  EXPECT_EQ(BackPixel(101, 101), 0u);  // the glow's dark edge, not an untextured white square
}

// With alpha 0, mode 2 gives source * 0 + target * (1 - 0) and mode 3 source * 0 + target * 1, so
// both must return the grey exactly, without a rounding step.
TEST_F(FlatPixelTest, ZeroAlphaAddsNothingInModes2And3) {
  ASSERT_EQ(StartFullScreen(), 1);
  int flat = LoadGlow();
  ASSERT_GT(flat, 0);
  // A 565 pixel of about a quarter brightness: green has twice the steps, so 16 matches the 8 of
  // red and blue. A grey leaves room for a change in either direction.
  const DWORD grey = (8 << 11) | (16 << 5) | 8;
  zo4D::SetClearTarget(0);  // clear only the Z buffer, keep the grey
  for (int mode : {2, 3}) {
    // Filled anew for each mode, since the draw with alpha 1 at the end of the previous pass
    // changed the buffer.
    FillBack(grey);
    zo4D::Flat::SetAlpha(flat, 0.0f);
    DrawScene(flat, mode, true);
    EXPECT_EQ(BackPixel(200, 200), grey) << mode;
    EXPECT_EQ(BackPixel(150, 180), grey) << mode;
    // The same draw with alpha 1 does change the centre, so the flat is on the screen.
    zo4D::Flat::SetAlpha(flat, 1.0f);
    DrawScene(flat, mode, true);
    EXPECT_NE(BackPixel(200, 200), grey) << mode;
  }
}

}  // namespace
