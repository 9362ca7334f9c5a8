// scene_primitives.cpp -- the five primitive builders, lit by the device and turning: a
// triangle, a subdivided square, a box, an inward box open at the front, and an ellipsoid.
#include <cmath>

#include "d3d/zo_4d.h"
#include "draw/zo_draw.h"
#include "examples/tour/tour.h"
#include "text/zo_text.h"

namespace {

struct Shape {
  int object;
  float x, y;
  float red, green, blue;
  int bothSides;  // flat shapes are seen from behind too
  const char* name;
};

Shape Shapes[5];
int Sun = -1;

}  // namespace

int OpenPrimitives() {
  Shapes[0] = {zo4D::Primitive::Triangle(2.6f), -4.0f, 1.6f, 0.9f, 0.4f, 0.25f, 1, "Triangle"};
  Shapes[1] = {zo4D::Primitive::Square(6, 6, 2.4f, 0.0f), 0.0f, 1.6f, 0.3f, 0.7f, 0.35f, 1, "Square"};
  Shapes[2] = {zo4D::Primitive::Cube(2, 2.0f, 2.0f, 2.0f, 0x3F), 4.0f, 1.6f, 0.4f, 0.6f, 1.0f, 0, "Cube"};
  // Every face but the one nearest the camera (-z): looking in, the inside walls.
  Shapes[3] = {zo4D::Primitive::ReverseCube(3, 2.4f, 2.4f, 2.4f, 0x37), -2.2f, -2.0f, 1.0f, 0.8f, 0.3f, 0,
               "ReverseCube"};
  Shapes[4] = {zo4D::Primitive::Sphere(16, 2.6f, 2.0f, 0.0f, 0), 2.2f, -2.0f, 0.9f, 0.4f, 0.9f, 0, "Sphere"};
  for (const Shape& s : Shapes) {
    if (s.object == 0) {
      ClosePrimitives();
      return 0;
    }
    zo4D::SetMaterialDiffuse(s.object, s.red, s.green, s.blue);
    zo4D::SetMaterialAmbient(s.object, s.red * 0.4f, s.green * 0.4f, s.blue * 0.4f);
    zo4D::SetMaterialSpecular(s.object, 0.5f, 0.5f, 0.5f);
    zo4D::SetMaterialPower(s.object, 20.0f);
  }
  Sun = zo4D::Light::Create(1);
  zo4D::DeviceLightTable[Sun].light.dvDirection = {{0.4f}, {-0.6f}, {1.0f}};
  zo4D::DeviceLightTable[Sun].light.dcvSpecular = {{1.0f}, {1.0f}, {1.0f}, {0.0f}};
  zo4D::Light::Apply(Sun);
  zo4D::SetAmbient(0.35f, 0.35f, 0.35f);
  LookFrom(0.0f, 0.0f, -9.0f, 0.0f);
  return 1;
}

void DrawPrimitives() {
  zoDraw::Clear();
  const float turn = 0.025f * static_cast<float>(SceneFrames);
  if (zo4D::BeginScene()) {
    zo4D::Clear();
    for (int i = 0; i < 5; ++i) {
      const Shape& s = Shapes[i];
      // The flat shapes lie in y = 0: tilt them up to face the camera as they turn.
      const float pitch = s.bothSides ? -1.2f : -0.45f;
      const float yaw = i == 3 ? 0.5f * std::sin(turn) : turn + static_cast<float>(i);  // the box swings
      PlaceObject(yaw, pitch, s.x, s.y, 0.0f);
      zo4D::SetCullMode(0);
      if (s.bothSides) zo4D::Device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
      UseMaterialOf(s.object);
      zo4D::Draw(s.object, 1);
    }
    zo4D::SetCullMode(0);
    zo4D::EndScene();
  }
  zoText::SetFont(1, 14, 0, 0, 0, 0);
  zoText::SetColor(RGB(200, 200, 200), RGB(0, 0, 0), 1);
  const int labels[5][2] = {{60, 60}, {280, 60}, {500, 60}, {150, 440}, {400, 440}};
  for (int i = 0; i < 5; ++i) zoText::Print(labels[i][0], labels[i][1], Shapes[i].name);
  zoText::EndFont();
}

void ClosePrimitives() {
  for (Shape& s : Shapes) {
    if (s.object > 0) zo4D::ResetObject(s.object);
    s.object = 0;
  }
  if (Sun >= 0) zo4D::Light::Release(Sun);
  Sun = -1;
  ResetSpace();
}
