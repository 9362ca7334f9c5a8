// The 3D layer's primitives, lights, matrix product and screen projection, on the headless
// host's software device.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../draw/draw_support.h"
#include "d3d/zo_4d.h"

namespace {

class GeometryTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    ASSERT_EQ(StartFullScreen(), 1);
  }
  int MessageCount(const std::string& text) {
    int count = 0;
    for (const pt::MessageBoxCall& call : pt::MessageBoxCalls())
      if (call.text == text) ++count;
    return count;
  }
  // A primitive's vertices and indices, read between a lock and an unlock.
  std::vector<D3DVERTEX> Vertices(int index) {
    const RenderObject& object = zo4D::RenderTable[index];
    EXPECT_EQ(zo4D::LockObject(index, DDLOCK_WAIT), 1);
    std::vector<D3DVERTEX> out(object.vertices, object.vertices + object.vertexCount);
    zo4D::UnlockObject(index);
    return out;
  }
  std::vector<WORD> Indices(int index) {
    const RenderObject& object = zo4D::RenderTable[index];
    return std::vector<WORD>(object.indices, object.indices + object.indexCount);
  }
};

struct V3 {
  double x, y, z;
};
V3 Of(const D3DVERTEX& v) {
  return {v.x, v.y, v.z};
}
V3 NormalOf(const D3DVERTEX& v) {
  return {v.nx, v.ny, v.nz};
}
V3 Minus(V3 a, V3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 Cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(V3 a, V3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The sign of each triangle's winding against the normals of its corners: +1 when the corners
// run clockwise seen from the side the normals point to (Direct3D's front faces under the default
// culling), -1 the other way, 0 for a triangle of no area.
std::vector<int> Windings(const std::vector<D3DVERTEX>& v, const std::vector<WORD>& indices) {
  std::vector<int> out;
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const D3DVERTEX &a = v[indices[i]], &b = v[indices[i + 1]], &c = v[indices[i + 2]];
    // In Direct3D's left-handed space, (b - a) x (c - a) points towards a viewer who sees a, b, c
    // turn clockwise.
    const V3 n = Cross(Minus(Of(b), Of(a)), Minus(Of(c), Of(a)));
    const V3 normal = {a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz};
    const double d = Dot(n, normal);
    out.push_back(std::fabs(d) < 1e-6 ? 0 : d > 0 ? 1 : -1);
  }
  return out;
}

// --- Primitives ------------------------------------------------------------------------------------

TEST_F(GeometryTest, EachBuilderMakesItsCountsOfVerticesAndIndices) {
  struct Case {
    const char* name;
    int index;
    int vertices, indices;
  } cases[] = {
      {"triangle", zo4D::Primitive::Triangle(2.0f), 3, 3},
      {"square 3 x 2", zo4D::Primitive::Square(3, 2, 4.0f, 2.0f), 12, 36},
      {"cube of 2 segments, every face", zo4D::Primitive::Cube(2, 1.0f, 1.0f, 1.0f, 0x3F), 54, 144},
      {"cube, top and front", zo4D::Primitive::Cube(1, 1.0f, 1.0f, 1.0f, 0x05), 8, 12},
      {"cube, the bits above the six ignored", zo4D::Primitive::Cube(1, 1.0f, 1.0f, 1.0f, 0xC1), 4, 6},
      {"reverse cube, every face", zo4D::Primitive::ReverseCube(1, 1.0f, 1.0f, 1.0f, 0x3F), 24, 36},
      {"sphere of 4 rings", zo4D::Primitive::Sphere(4, 2.0f, 0.0f, 0.0f, 0), 38, 192},
      {"sphere of 20 rings", zo4D::Primitive::Sphere(20, 2.0f, 2.0f, 2.0f, 1), 822, 4800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.index, 0);
    const RenderObject& object = zo4D::RenderTable[c.index];
    EXPECT_EQ(object.kind, DWORD(D3DFVF_VERTEX));
    EXPECT_EQ(object.vertexCount, c.vertices);
    EXPECT_EQ(object.indexCount, c.indices);
    ASSERT_NE(object.vertexBuffer, nullptr);
    D3DVERTEXBUFFERDESC desc = {sizeof desc, 0, 0, 0};
    ASSERT_EQ(object.vertexBuffer->GetVertexBufferDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.dwNumVertices, DWORD(c.vertices));
    for (WORD i : Indices(c.index)) ASSERT_LT(i, c.vertices);
  }
  EXPECT_TRUE(pt::MessageBoxCalls().empty());
}

TEST_F(GeometryTest, ASquareOfOneCellWithDepthZeroIsSquare) {
  const int square = zo4D::Primitive::Square(1, 1, 2.0f, 0.0f);
  const std::vector<D3DVERTEX> v = Vertices(square);
  const float corners[4][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, -1, 1, 1}, {1, 1, 1, 0}};  // x, z, u, v
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, corners[i][0]) << i;
    EXPECT_EQ(v[i].y, 0.0f) << i;
    EXPECT_EQ(v[i].z, corners[i][1]) << i;
    EXPECT_EQ(v[i].tu, corners[i][2]) << i;
    EXPECT_EQ(v[i].tv, corners[i][3]) << i;
    EXPECT_EQ(v[i].ny, 1.0f) << i;
  }
  EXPECT_EQ(Indices(square), (std::vector<WORD>{0, 1, 2, 2, 1, 3}));
  // Facing up, towards a camera above it, and clockwise seen from there.
  for (int w : Windings(v, Indices(square))) EXPECT_EQ(w, 1);
}

TEST_F(GeometryTest, TheTriangleLiesOnItsCircleFacingUp) {
  const int triangle = zo4D::Primitive::Triangle(4.0f);
  const std::vector<D3DVERTEX> v = Vertices(triangle);
  const double degrees[3] = {210, 90, 330};
  for (int i = 0; i < 3; ++i) {
    const double a = degrees[i] * 3.14159265358979 / 180.0;
    EXPECT_NEAR(v[i].x, 2.0 * std::cos(a), 1e-5) << i;
    EXPECT_NEAR(v[i].z, 2.0 * std::sin(a), 1e-5) << i;
    EXPECT_EQ(v[i].y, 0.0f);
    EXPECT_EQ(v[i].ny, 1.0f);
  }
  EXPECT_EQ(v[1].tu, 0.5f);
  EXPECT_EQ(v[1].tv, 0.0f);
  EXPECT_EQ(Indices(triangle), (std::vector<WORD>{0, 1, 2}));
  EXPECT_EQ(Windings(v, Indices(triangle)), std::vector<int>{1});
}

// Every face of a box lies on its side with the normal pointing away from the middle, its
// triangles front-facing seen from outside; the inward box is the same box seen from inside.
TEST_F(GeometryTest, BoxFacesFaceOutAndInwardBoxFacesFaceIn) {
  for (int inward = 0; inward < 2; ++inward) {
    SCOPED_TRACE(inward ? "reverse cube" : "cube");
    const int box = inward ? zo4D::Primitive::ReverseCube(2, 2.0f, 4.0f, 6.0f, 0x3F)
                           : zo4D::Primitive::Cube(2, 2.0f, 4.0f, 6.0f, 0x3F);
    const std::vector<D3DVERTEX> v = Vertices(box);
    // Faces in bit order: top, bottom, front (+z), back (-z), left (-x), right (+x).
    const V3 outward[6] = {{0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}};
    const V3 half = {1, 2, 3};
    for (int face = 0; face < 6; ++face) {
      const V3 o = outward[face];
      const double side = Dot({std::fabs(o.x), std::fabs(o.y), std::fabs(o.z)}, half);
      for (int k = 0; k < 9; ++k) {
        const D3DVERTEX& p = v[face * 9 + k];
        EXPECT_NEAR(Dot(Of(p), o), side, 1e-6) << "face " << face << " vertex " << k;
        EXPECT_EQ(Dot(NormalOf(p), o), inward ? -1.0 : 1.0) << "face " << face;
        EXPECT_GE(p.tu, 0.0f);
        EXPECT_LE(p.tv, 1.0f);
      }
    }
    for (int w : Windings(v, Indices(box))) EXPECT_EQ(w, 1);
  }
}

TEST_F(GeometryTest, BoxFacesComeInBitOrderAndSizesOfZeroTakeTheWidth) {
  const int box = zo4D::Primitive::Cube(1, 2.0f, 0.0f, 0.0f, 0x14);  // front and left
  const std::vector<D3DVERTEX> v = Vertices(box);
  ASSERT_EQ(v.size(), 8u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v[k].z, 1.0f) << k;
    EXPECT_EQ(v[4 + k].x, -1.0f) << k;
  }
  // The front face's grid is written with r running from n down to 0.
  EXPECT_EQ(v[0].x, 1.0f);
  EXPECT_EQ(v[0].y, -1.0f);
  EXPECT_EQ(v[1].y, 1.0f);
  EXPECT_EQ(Indices(box), (std::vector<WORD>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
}

TEST_F(GeometryTest, ABoxWithoutFacesHasNoVertices) {
  const int box = zo4D::Primitive::Cube(1, 1.0f, 1.0f, 1.0f, 0);
  ASSERT_GT(box, 0);
  const RenderObject& object = zo4D::RenderTable[box];
  EXPECT_EQ(object.kind, DWORD(D3DFVF_VERTEX));
  EXPECT_EQ(object.vertexCount, 0);
  EXPECT_EQ(object.indexCount, 0);
  // Direct3D makes no buffer of no vertices; the render table reports it.
  EXPECT_EQ(object.vertexBuffer, nullptr);
  EXPECT_EQ(MessageCount("zo4D::CreateVertexBuffer : 頂点バッファを生成できません"), 1);
  ASSERT_EQ(zo4D::BeginScene(), 1);
  zo4D::Draw(box, 1);
  EXPECT_EQ(zo4D::EndScene(), D3D_OK);
}

TEST_F(GeometryTest, TheSphereIsAnEllipsoidFromPoleToPole) {
  const int sphere = zo4D::Primitive::Sphere(4, 2.0f, 0.0f, 0.0f, 0);
  const std::vector<D3DVERTEX> v = Vertices(sphere);
  const std::vector<WORD> indices = Indices(sphere);
  for (const D3DVERTEX& p : v) {
    EXPECT_NEAR(Dot(Of(p), Of(p)), 1.0, 1e-5);
    EXPECT_NEAR(Dot(NormalOf(p), NormalOf(p)), 1.0, 1e-5);
    EXPECT_NEAR(Dot(Of(p), NormalOf(p)), 1.0, 1e-5);
  }
  // The last ring lies on the lower pole; the poles follow the rings.
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(v[27 + k].y, -1.0f, 1e-6) << k;
  EXPECT_EQ(v[36].y, 1.0f);
  EXPECT_EQ(v[36].tu, 0.5f);
  EXPECT_EQ(v[36].tv, 0.0f);
  EXPECT_EQ(v[37].y, -1.0f);
  EXPECT_EQ(v[37].tv, 1.0f);
  // Without wrapping the texture goes round once, from u = 1 to u = 0.
  EXPECT_EQ(v[0].tu, 1.0f);
  EXPECT_EQ(v[8].tu, 0.0f);
  // The caps come last: the lower one, of no area, then the upper one. In the last band, each
  // cell's second triangle has two corners on the pole and no area either.
  const std::vector<int> w = Windings(v, indices);
  ASSERT_EQ(w.size(), 64u);
  for (int i = 0; i < 64; ++i) {
    const bool flat = (i >= 32 && i < 48 && i % 2 == 1) || (i >= 48 && i < 56);
    EXPECT_EQ(w[i], flat ? 0 : 1) << i;  // the others: front faces seen from outside
  }
  for (int i = 48; i < 56; ++i) EXPECT_EQ(indices[3 * i], 37) << i;
  for (int i = 56; i < 64; ++i) EXPECT_EQ(indices[3 * i], 36) << i;

  const std::vector<D3DVERTEX> wrapped = Vertices(zo4D::Primitive::Sphere(4, 2.0f, 0.0f, 0.0f, 1));
  EXPECT_EQ(wrapped[4].tu, 0.0f);  // twice round
  EXPECT_EQ(wrapped[8].tu, -1.0f);
}

TEST_F(GeometryTest, AFullTableRefusesEveryBuilder) {
  for (int i = 1; i < zo4D::ObjectCount; ++i) ASSERT_EQ(zo4D::Flat::Create(), i);
  EXPECT_EQ(zo4D::Primitive::Triangle(1.0f), 0);
  EXPECT_EQ(zo4D::Primitive::Square(1, 1, 1.0f, 1.0f), 0);
  EXPECT_EQ(zo4D::Primitive::Cube(1, 1.0f, 1.0f, 1.0f, 0x3F), 0);
  EXPECT_EQ(zo4D::Primitive::ReverseCube(1, 1.0f, 1.0f, 1.0f, 0x3F), 0);
  EXPECT_EQ(zo4D::Primitive::Sphere(4, 1.0f, 1.0f, 1.0f, 0), 0);
  for (const char* where : {"Triangle", "Square", "Cube", "ReverseCube", "Sphere"})
    EXPECT_EQ(MessageCount(std::string("zo4D::Primitive::") + where + " : オブジェクト数が多過ぎます"), 1) << where;
  EXPECT_EQ(zo4D::RenderTable[1023].kind, zo4D::FlatKind);
}

// A primitive drawn with the device's lighting: the side towards a directional light is lit by
// it, the far side only by the ambient light.
TEST_F(GeometryTest, APrimitiveIsLitByTheDevice) {
  const int sphere = zo4D::Primitive::Sphere(12, 2.0f, 2.0f, 2.0f, 0);
  zo4D::RenderTable[0].matrix._43 = 4.0f;  // the camera 4 back: the sphere 4 ahead
  zo4D::ApplyView();
  zo4D::SetMaterialDiffuse(sphere, 1.0f, 0.5f, 0.0f);
  zo4D::SetMaterialAmbient(sphere, 0.2f, 0.2f, 0.2f);
  // The library keeps each object's material; a program hands it to the device.
  ASSERT_EQ(zo4D::Device->SetMaterial(&zo4D::RenderTable[sphere].material), D3D_OK);
  const int light = zo4D::Light::Create(1);
  zo4D::DeviceLightTable[light].light.dvDirection = {{1.0f}, {0.0f}, {0.0f}};  // towards +x
  ASSERT_EQ(zo4D::Light::Apply(light), D3D_OK);
  zo4D::SetCullMode(0);
  ASSERT_EQ(zo4D::BeginScene(), 1);
  zo4D::Clear();
  zo4D::Draw(sphere, 1);
  EXPECT_EQ(zo4D::EndScene(), D3D_OK);
  // The screen is 16 bits (R5G6B5). Left of the middle faces the light: there the diffuse
  // (1.0, 0.5, 0) times the cosine to the light, plus the ambient 0.5 x 0.2; right of it only
  // the ambient. The sphere's normal under pixel (260, 240) is where the ray through it meets
  // the unit sphere 4 ahead.
  auto red = [](DWORD p) { return int(p >> 11) * 255 / 31; };
  auto green = [](DWORD p) { return int((p >> 5) & 63) * 255 / 63; };
  const double slope = (260.0 - 320.0) / 320.0 / (0.75 * std::sqrt(3.0));
  const double a = 1.0 + slope * slope, t = (8.0 - std::sqrt(64.0 - 60.0 * a)) / (2.0 * a);
  const double facing = -(slope * t);  // the normal's -x component: towards the light
  const DWORD lit = BackPixel(320 - 60, 240), dark = BackPixel(320 + 60, 240);
  EXPECT_NEAR(red(lit), (facing + 0.1) * 255.0, 12.0);
  EXPECT_NEAR(green(lit), (facing * 0.5 + 0.1) * 255.0, 12.0);
  EXPECT_NEAR(red(dark), 26, 9);
  EXPECT_NEAR(green(dark), 26, 9);
  EXPECT_EQ(BackPixel(5, 5), 0u);
}

// --- Lights ----------------------------------------------------------------------------------------

TEST_F(GeometryTest, LightsTakeTheirKindsDefaultsAndTheirSlotsOnTheDevice) {
  struct Case {
    int kind;
    D3DLIGHTTYPE type;
    float falloff, attenuation0, attenuation1;
  } cases[] = {
      {1, D3DLIGHT_DIRECTIONAL, 0, 0, 0}, {2, D3DLIGHT_SPOT, 1.0f, 0.1f, 0}, {3, D3DLIGHT_POINT, 0, 0, 0.1f}};
  for (int i = 0; i < 3; ++i) {
    const Case& c = cases[i];
    const int index = zo4D::Light::Create(c.kind);
    EXPECT_EQ(index, i);  // the first, 0, is also the failure value
    EXPECT_EQ(zo4D::DeviceLightTable[index].used, 1);
    D3DLIGHT7 onDevice = {};
    ASSERT_EQ(zo4D::Device->GetLight(index, &onDevice), D3D_OK);
    EXPECT_EQ(onDevice.dltType, c.type);
    EXPECT_EQ(onDevice.dvFalloff, c.falloff);
    EXPECT_EQ(onDevice.dvAttenuation0, c.attenuation0);
    EXPECT_EQ(onDevice.dvAttenuation1, c.attenuation1);
    EXPECT_EQ(onDevice.dvRange, std::sqrt(FLT_MAX));
    EXPECT_EQ(onDevice.dcvDiffuse.r, 1.0f);
    EXPECT_EQ(onDevice.dcvDiffuse.b, 1.0f);
    EXPECT_EQ(onDevice.dcvDiffuse.a, 0.0f);
    EXPECT_EQ(onDevice.dvTheta, 0.0f);
    BOOL enabled = FALSE;
    ASSERT_EQ(zo4D::Device->GetLightEnable(index, &enabled), D3D_OK);
    EXPECT_TRUE(enabled);
  }
}

TEST_F(GeometryTest, AColourTakesEffectWhenAppliedAndAReleasedSlotIsReused) {
  const int first = zo4D::Light::Create(3);
  const int second = zo4D::Light::Create(1);
  zo4D::Light::SetColor(first, 0.25f, 0.5f, 0.75f);
  D3DLIGHT7 onDevice = {};
  ASSERT_EQ(zo4D::Device->GetLight(first, &onDevice), D3D_OK);
  EXPECT_EQ(onDevice.dcvDiffuse.g, 1.0f);
  EXPECT_EQ(zo4D::Light::Apply(first), D3D_OK);
  ASSERT_EQ(zo4D::Device->GetLight(first, &onDevice), D3D_OK);
  EXPECT_EQ(onDevice.dcvDiffuse.g, 0.5f);

  EXPECT_EQ(zo4D::Light::Release(first), D3D_OK);
  EXPECT_EQ(zo4D::DeviceLightTable[first].used, 0);
  EXPECT_EQ(zo4D::DeviceLightTable[first].light.dcvDiffuse.b, 0.75f);  // kept until reused
  BOOL enabled = TRUE;
  ASSERT_EQ(zo4D::Device->GetLightEnable(first, &enabled), D3D_OK);
  EXPECT_FALSE(enabled);
  ASSERT_EQ(zo4D::Device->GetLight(first, &onDevice), D3D_OK);  // still defined on the device
  EXPECT_EQ(zo4D::Light::Create(2), first);
  EXPECT_EQ(zo4D::DeviceLightTable[first].light.dltType, D3DLIGHT_SPOT);
  EXPECT_EQ(zo4D::Light::Enable(second), D3D_OK);
}

TEST_F(GeometryTest, AnUnknownKindIsRefusedByTheDevice) {
  const int index = zo4D::Light::Create(4);
  EXPECT_EQ(zo4D::DeviceLightTable[index].light.dltType, 0);
  EXPECT_EQ(zo4D::Light::Apply(index), DDERR_INVALIDPARAMS);
}

TEST_F(GeometryTest, AFullLightTableReportsAndChangesNothing) {
  for (int i = 0; i < zo4D::LightCount; ++i) ASSERT_EQ(zo4D::Light::Create(1 + i % 3), i);
  EXPECT_EQ(zo4D::Light::Create(1), 0);
  EXPECT_EQ(MessageCount("zo4D::Light::Create : オブジェクト数が多過ぎます"), 1);
  EXPECT_EQ(zo4D::DeviceLightTable[0].light.dltType, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(zo4D::DeviceLightTable[1022].light.dltType, D3DLIGHT_POINT);
}

TEST_F(GeometryTest, InitEmptiesTheLightTable) {
  zo4D::Light::Create(1);
  zo4D::Light::Create(1);
  zoSystem::End();
  zoSystem::Ended = 0;
  ASSERT_EQ(StartFullScreen(), 1);
  for (const DeviceLight& slot : zo4D::DeviceLightTable) EXPECT_EQ(slot.used, 0);
  EXPECT_EQ(zo4D::Light::Create(2), 0);
}

// --- Matrix product and projection ---------------------------------------------------------------

TEST_F(GeometryTest, AMatrixMultipliedIntoItselfIsTheProduct) {
  D3DMATRIX a;
  float* e = &a._11;
  for (int i = 0; i < 16; ++i) e[i] = float(i % 5) - 1.5f + 0.25f * float(i);
  double want[16];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      want[i * 4 + j] = 0;
      for (int k = 0; k < 4; ++k) want[i * 4 + j] += double(e[i * 4 + k]) * e[k * 4 + j];
    }
  zo4D::MultiplyMatrix(&a, a, a);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(e[i], want[i], 1e-4) << i;
}

TEST_F(GeometryTest, ProjectionOfObjectsAndVertices) {
  // With the view Init leaves, an object at the origin is in the camera: W is 0 and nothing shows.
  const int triangle = zo4D::Primitive::Triangle(1.0f);
  int x = -1, y = -1;
  float depth = -1.0f, w = -1.0f;
  EXPECT_EQ(zo4D::ProjectObject(triangle, &x, &y, &depth, &w), 0);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(depth, -1.0f);

  // An object 10 ahead and 1 to the right: x = 320 + 320 x 0.75 x sqrt(3) / 10.
  zo4D::RenderTable[triangle].baseMatrix._41 = 1.0f;
  zo4D::RenderTable[triangle].baseMatrix._43 = 10.0f;
  const double along = 320.0 + 320.0 * 0.75 * std::sqrt(3.0) / 10.0;
  ASSERT_EQ(zo4D::ProjectObject(triangle, &x, &y, &depth, &w), 1);
  EXPECT_EQ(x, int(along));
  EXPECT_EQ(y, 240);
  EXPECT_NEAR(depth, 9.0 * 1000.0 / 999.0 / 10.0, 1e-5);
  EXPECT_EQ(w, 10.0f);
  float fx = 0, fy = 0;
  ASSERT_EQ(zo4D::ProjectObjectF(triangle, &fx, &fy, &depth, &w), 1);
  EXPECT_NEAR(fx, along, 1e-3);
  EXPECT_EQ(fy, 240.0f);
  // The depth is compared with W, not with 1: beyond the far plane still projects; behind the
  // camera does not.
  zo4D::RenderTable[triangle].baseMatrix._43 = 2000.0f;
  EXPECT_EQ(zo4D::ProjectObjectF(triangle, &fx, &fy, &depth, &w), 1);
  EXPECT_GT(depth, 1.0f);
  zo4D::RenderTable[triangle].baseMatrix._43 = -5.0f;
  EXPECT_EQ(zo4D::ProjectObjectF(triangle, &fx, &fy, &depth, &w), 0);

  // A vertex at (0, 0, 10) with the base matrix the identity: the middle of the screen.
  const int square = zo4D::Primitive::Square(1, 1, 20.0f, 20.0f);  // vertex 1 at (-10, 0, 10)
  ASSERT_EQ(zo4D::LockObject(square, DDLOCK_WAIT), 1);
  zo4D::RenderTable[square].vertices[3].x = 0.0f;
  zo4D::UnlockObject(square);
  ASSERT_EQ(zo4D::ProjectVertex(square, 3, &x, &y, &depth), 1);
  EXPECT_EQ(x, 320);
  EXPECT_EQ(y, 240);
  EXPECT_NEAR(depth, 0.9009, 1e-4);
  ASSERT_EQ(zo4D::ProjectVertex(square, 1, &x, &y, &depth), 1);
  EXPECT_EQ(x, int(320.0 - 320.0 * 0.75 * std::sqrt(3.0)));
  EXPECT_EQ(zo4D::ProjectVertex(square, 0, &x, &y, &depth), 0);  // (-10, 0, -10): behind the camera
  // A vertex the object does not have: the previous coordinates stand.
  EXPECT_EQ(zo4D::ProjectVertex(square, 3, &x, &y, &depth), 1);
  EXPECT_EQ(zo4D::ProjectVertex(square, 4, &x, &y, &depth), 1);
  EXPECT_EQ(x, 320);
}

}  // namespace
