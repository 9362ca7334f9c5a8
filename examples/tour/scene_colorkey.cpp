// scene_colorkey.cpp -- a colour-keyed texture: a lattice whose magenta texels are the source
// colour key, drawn twice in front of a turning ball, with colour keying on at the left (the
// ball shows through the holes) and off at the right (the key colour is drawn as it is).
#include <cmath>

#include "d3d/zo_4d.h"
#include "draw/zo_draw.h"
#include "examples/tour/tour.h"
#include "text/zo_text.h"

namespace {

int Lattice = 0, Ball = 0, Grille = 0;
int Sun = -1;

// Round holes in a wooden lattice, magenta where the holes are.
COLORREF GrilleTexel(int x, int y) {
  const int cx = x % 32 - 16, cy = y % 32 - 16;
  if (cx * cx + cy * cy < 11 * 11) return RGB(255, 0, 255);
  return RGB(150 + (x + y) % 24, 100 + y % 16, 50);
}

}  // namespace

int OpenColorKey() {
  Lattice = zo4D::Primitive::Square(1, 1, 3.6f, 3.6f);
  Ball = zo4D::Primitive::Sphere(16, 7.0f, 0.0f, 0.0f, 0);
  Grille = PaintTexture(128, 128, GrilleTexel);
  if (Lattice == 0 || Ball == 0 || Grille == 0) {
    CloseColorKey();
    return 0;
  }
  zoDraw::SetObjectKey(Grille, RGB(255, 0, 255));
  zo4D::SetObjectTexture(Lattice, Grille);
  zo4D::SetMaterialAmbient(Lattice, 1.0f, 1.0f, 1.0f);
  zo4D::SetMaterialDiffuse(Ball, 0.3f, 0.6f, 1.0f);
  zo4D::SetMaterialAmbient(Ball, 0.1f, 0.2f, 0.3f);
  Sun = zo4D::Light::Create(1);
  zo4D::DeviceLightTable[Sun].light.dvDirection = {{0.3f}, {-0.5f}, {1.0f}};
  zo4D::Light::Apply(Sun);
  zo4D::SetAmbient(0.3f, 0.3f, 0.3f);
  LookFrom(0.0f, 0.0f, -8.0f, 0.0f);
  return 1;
}

void DrawColorKey() {
  zoDraw::Clear();
  if (zo4D::BeginScene()) {
    zo4D::Clear();
    PlaceObject(0.03f * static_cast<float>(SceneFrames), 0.0f, -1.2f, 0.0f, 5.0f);
    UseMaterialOf(Ball);
    zo4D::Draw(Ball, 1);
    // The square lies in y = 0 facing up: stood up to face the camera.
    UseMaterialOf(Lattice);
    zo4D::Device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    zo4D::SetColorKey(1);
    PlaceObject(0.0f, -1.5707963f, -2.0f, 0.0f, 0.0f);
    zo4D::Draw(Lattice, 1);
    zo4D::SetColorKey(0);
    PlaceObject(0.0f, -1.5707963f, 2.0f, 0.0f, 0.0f);
    zo4D::Draw(Lattice, 1);
    zo4D::SetCullMode(0);
    zo4D::EndScene();
  }
  zoText::SetFont(1, 14, 0, 0, 0, 0);
  zoText::SetColor(RGB(200, 200, 200), RGB(0, 0, 0), 1);
  zoText::Print(70, 60, "zo4D::SetColorKey (1)");
  zoText::Print(400, 60, "zo4D::SetColorKey (0)");
  zoText::EndFont();
}

void CloseColorKey() {
  if (Lattice > 0) zo4D::ResetObject(Lattice);
  if (Ball > 0) zo4D::ResetObject(Ball);
  if (Grille > 0) zoDraw::ReleaseObject(Grille);
  Lattice = Ball = Grille = 0;
  if (Sun >= 0) zo4D::Light::Release(Sun);
  Sun = -1;
  ResetSpace();
}
