// lighting.cpp -- ambient, diffuse, specular and emissive light of Direct3D 7's lighting model.
#include "d3d/lighting.h"

#include <cmath>

namespace d3d {

namespace {

// Computes the lit diffuse and specular colours of vertices in camera space. Setup must run first:
// it settles where each material colour comes from and moves the lights into camera space, so that
// this is done once and not per vertex. Light then sums the ambient, diffuse and specular light
// reaching a vertex, multiplies the sums by the colours Pick chooses and adds the emissive colour.
// It changes no member, so one Setup serves any number of vertices until the lights, view,
// material or states change.
Vec3 Of(const D3DVECTOR& v) {
  return {v.x, v.y, v.z};
}

Vec3 Minus(const Vec3& a, const Vec3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

float Channel(D3DCOLOR c, int shift) {
  return float((c >> shift) & 255) / 255.0f;
}

// 0 to 1 as 0 to 255; NaN (from a degenerate normal or matrix) as 0.
float ToByte(float v) {
  return (v >= 0.0f ? (v <= 1.0f ? v : 1.0f) : 0.0f) * 255.0f;
}

}  // namespace

void Lighting::Setup(const std::vector<D3DLIGHT7>& lights, const D3DMATRIX& view, const D3DMATERIAL7& material,
                     const LightingStates& states) {
  auto colour = [](const D3DCOLORVALUE& c) { return Colour{c.r, c.g, c.b, c.a}; };
  globalAmbient_ = {Channel(states.ambient, 16), Channel(states.ambient, 8), Channel(states.ambient, 0), 0.0f};
  // Vertex colours are sources only while COLORVERTEX is on.
  auto from = [&](D3DMATERIALCOLORSOURCE s) { return states.colorVertex ? s : D3DMCS_MATERIAL; };
  diffuse_ = {from(states.diffuseSource), colour(material.diffuse)};
  specular_ = {from(states.specularSource), colour(material.specular)};
  ambient_ = {from(states.ambientSource), colour(material.ambient)};
  emissive_ = {from(states.emissiveSource), colour(material.emissive)};
  power_ = material.power;
  specularOn_ = states.specular;
  localViewer_ = states.localViewer;
  normalize_ = states.normalizeNormals;

  // Setup may be called again, so the earlier lights must go first.
  lights_.clear();
  for (const D3DLIGHT7& l : lights) {
    CameraLight c;
    c.type = l.dltType;
    c.diffuse = colour(l.dcvDiffuse);
    c.specular = colour(l.dcvSpecular);
    c.ambient = colour(l.dcvAmbient);
    c.position = TransformPoint(Of(l.dvPosition), view);
    // The view may scale and the given direction need not have unit length, but the cosines in
    // Light need a unit axis.
    const Vec3 axis = Normalized(TransformDirection(Of(l.dvDirection), view));
    c.toLight = {-axis.x, -axis.y, -axis.z};
    c.axis = axis;
    c.range = l.dvRange;
    c.attenuation[0] = l.dvAttenuation0;
    c.attenuation[1] = l.dvAttenuation1;
    c.attenuation[2] = l.dvAttenuation2;
    // Theta and phi are full cone angles. Their halves are kept as cosines so that Light can
    // compare them with a dot product, without an arccosine per vertex.
    c.cosInner = std::cos(l.dvTheta * 0.5f);
    c.cosOuter = std::cos(l.dvPhi * 0.5f);
    c.falloff = l.dvFalloff;
    lights_.push_back(c);
  }
}

// A vertex colour stands in for the material's only when the vertex has it.
Lighting::Colour Lighting::Pick(const Source& source, const D3DCOLOR* diffuse, const D3DCOLOR* specular) {
  const D3DCOLOR* vertex = source.from == D3DMCS_COLOR1 ? diffuse : source.from == D3DMCS_COLOR2 ? specular : nullptr;
  if (!vertex) return source.material;
  return {Channel(*vertex, 16), Channel(*vertex, 8), Channel(*vertex, 0), Channel(*vertex, 24)};
}

void Lighting::Light(const Vec3& position, const Vec3& normal, const D3DCOLOR* diffuse, const D3DCOLOR* specular,
                     float outDiffuse[4], float outSpecular[4]) const {
  const Vec3 n = normalize_ ? Normalized(normal) : normal;
  // The eye is the origin of camera space, so the way to it is the negated position. Without a
  // local viewer one direction, against the view axis, serves all vertices.
  const Vec3 toEye = localViewer_ ? Normalized(Vec3{-position.x, -position.y, -position.z}) : Vec3{0.0f, 0.0f, -1.0f};
  Colour ambient = globalAmbient_, lit, shine;
  for (const CameraLight& l : lights_) {
    Vec3 toLight = l.toLight;
    float weight = 1.0f;
    // Directional lights skip this block: they keep weight 1 and ignore range and attenuation.
    if (l.type != D3DLIGHT_DIRECTIONAL) {
      const Vec3 offset = Minus(l.position, position);
      const float distance = std::sqrt(Dot(offset, offset));
      if (distance > l.range) continue;
      toLight = Normalized(offset);
      const float falling = l.attenuation[0] + l.attenuation[1] * distance + l.attenuation[2] * distance * distance;
      // Attenuation 1, 0.5, 0 at distance 2 gives 2, so weight 0.5. A sum of 0 or less leaves the
      // weight at 1 and avoids the division.
      if (falling > 0.0f) weight = 1.0f / falling;
      if (l.type == D3DLIGHT_SPOT) {
        // Cosine of the angle between the spot's axis and the ray to the vertex; toLight points
        // back at the light, hence the minus.
        const float rho = -Dot(toLight, l.axis);
        if (rho <= l.cosOuter) continue;
        if (rho <= l.cosInner) {
          // Here cosOuter < rho <= cosInner, so the divisor is above 0. With cosines 0.5 and 0.9,
          // a rho of 0.7 gives 0.5, and a falloff of 2 makes it 0.25.
          const float across = (rho - l.cosOuter) / (l.cosInner - l.cosOuter);
          weight *= l.falloff == 1.0f ? across : std::pow(across, l.falloff);
        }
      }
    }
    // Added before the facing test: surfaces turned away from the light still get its ambient
    // part.
    ambient.r += l.ambient.r * weight;
    ambient.g += l.ambient.g * weight;
    ambient.b += l.ambient.b * weight;
    const float facing = Dot(n, toLight);
    // Written as a negation so that NaN is skipped too. A zero normal gives 0 and also stops here.
    if (!(facing > 0.0f)) continue;
    lit.r += l.diffuse.r * facing * weight;
    lit.g += l.diffuse.g * facing * weight;
    lit.b += l.diffuse.b * facing * weight;
    if (!specularOn_) continue;
    const Vec3 half =
        Normalized(Vec3{toEye.x + toLight.x, toEye.y + toLight.y, toEye.z + toLight.z});
    const float alignment = Dot(n, half);
    if (!(alignment > 0.0f)) continue;
    const float highlight = std::pow(alignment, power_) * weight;
    shine.r += l.specular.r * highlight;
    shine.g += l.specular.g * highlight;
    shine.b += l.specular.b * highlight;
  }
  const Colour cd = Pick(diffuse_, diffuse, specular), ca = Pick(ambient_, diffuse, specular),
               ce = Pick(emissive_, diffuse, specular);
  // Blue comes first, matching the byte order that Pack in the pipeline puts into a D3DCOLOR.
  outDiffuse[0] = ToByte(ca.b * ambient.b + cd.b * lit.b + ce.b);
  outDiffuse[1] = ToByte(ca.g * ambient.g + cd.g * lit.g + ce.g);
  outDiffuse[2] = ToByte(ca.r * ambient.r + cd.r * lit.r + ce.r);
  // Alpha is that of the diffuse source; no light changes it.
  outDiffuse[3] = ToByte(cd.a);
  if (specularOn_) {
    const Colour cs = Pick(specular_, diffuse, specular);
    outSpecular[0] = ToByte(cs.b * shine.b);
    outSpecular[1] = ToByte(cs.g * shine.g);
    outSpecular[2] = ToByte(cs.r * shine.r);
  } else {
    outSpecular[0] = outSpecular[1] = outSpecular[2] = 0.0f;
  }
  outSpecular[3] = 255.0f;
}

}  // namespace d3d
