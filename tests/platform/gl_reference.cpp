// gl_reference.cpp -- the reference renderer: an EGL context on Mesa's surfaceless platform, a
// framebuffer object, and the fixed-function state of a scene.
#include "gl_reference.h"

#ifdef ZO_GL_REFERENCE

// Has to come before the GL headers: glext.h declares functions such as glGenFramebuffers and
// glProvokingVertex only when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdlib>

namespace glref {

namespace {

// A non-empty problem means that Render draws nothing. The renderer string is filled only once a
// context is current, so it stays empty after an earlier failure.
struct Context {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  std::string problem;
  std::string renderer;
};

// Each step depends on the one before, and the first failure returns with its reason in problem.
Context Open() {
  Context c;
  // The software rasterizer, whatever graphics hardware the machine has.
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  // A null result means that EGL cannot list client extensions without a display, so it is tested
  // before the string is built from it.
  if (!clientExtensions || std::string(clientExtensions).find("EGL_MESA_platform_surfaceless") == std::string::npos) {
    c.problem = "EGL has no surfaceless platform (Mesa's libegl-mesa0 is not installed)";
    return c;
  }
  // This is an extension entry point, so it is looked up at run time. If it is absent, display
  // stays EGL_NO_DISPLAY and the next check reports it.
  auto getDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getDisplay) c.display = getDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (c.display == EGL_NO_DISPLAY || !eglInitialize(c.display, &major, &minor)) {
    c.problem = "EGL's surfaceless display does not start (no Mesa driver: libgl1-mesa-dri)";
    return c;
  }
  // Must precede eglCreateContext, which creates a context for the bound API; EGL's default is
  // OpenGL ES, which lacks the fixed-function calls used below.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    c.problem = "EGL offers no desktop OpenGL";
    return c;
  }
  const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config;
  EGLint configs = 0;
  if (!eglChooseConfig(c.display, attributes, &config, 1, &configs) || configs < 1) {
    c.problem = "EGL has no OpenGL configuration";
    return c;
  }
  c.context = eglCreateContext(c.display, config, EGL_NO_CONTEXT, nullptr);
  // With no surface there is no default framebuffer to draw into, which is why Render builds its
  // own.
  if (c.context == EGL_NO_CONTEXT || !eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.context)) {
    c.problem = "EGL cannot make an OpenGL context current without a surface";
    return c;
  }
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  c.renderer = renderer ? renderer : "";
  // The environment variable may already be set otherwise, so the result is checked too. The
  // context and the name are kept even when this sets problem.
  if (c.renderer.find("llvmpipe") == std::string::npos && c.renderer.find("softpipe") == std::string::npos)
    c.problem = "the OpenGL renderer is not Mesa's software one: " + c.renderer;
  return c;
}

// Opened on first use and then reused, a failure included. EGL makes a context current per thread,
// so Render must run on the thread whose call came here first.
Context& Shared() {
  static Context context = Open();
  return context;
}

// Reads both matrices as 16 consecutive floats, row by row. With row vectors the product applies a
// first, then b.
D3DMATRIX Times(const D3DMATRIX& a, const D3DMATRIX& b) {
  const float* x = &a._11;
  const float* y = &b._11;
  D3DMATRIX r;
  float* out = &r._11;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += x[i * 4 + k] * y[k * 4 + j];
      out[i * 4 + j] = sum;
    }
  return r;
}

D3DMATRIX Diagonal(float x, float y, float z) {
  D3DMATRIX m{};
  m._11 = x;
  m._22 = y;
  m._33 = z;
  m._44 = 1.0f;
  return m;
}

void Rgba(GLenum light, GLenum what, const D3DCOLORVALUE& c) {
  const GLfloat v[4] = {c.r, c.g, c.b, c.a};
  glLightfv(light, what, v);
}

void Material(GLenum what, const D3DCOLORVALUE& c) {
  const GLfloat v[4] = {c.r, c.g, c.b, c.a};
  glMaterialfv(GL_FRONT_AND_BACK, what, v);
}

}  // namespace

std::string Unavailable() {
  return Shared().problem;
}

std::string Renderer() {
  return Shared().renderer;
}

// Returns width * height pixels as 0x00RRGGBB, top row first, or an empty vector if there is no
// usable context or a light cannot be reproduced.
std::vector<uint32_t> Render(const Scene& s, const std::vector<Vertex>& triangles) {
  if (!Unavailable().empty()) return {};
  // An OpenGL spotlight has a single cutoff angle, so a cone with different inner and outer angles
  // has no exact equivalent.
  for (const D3DLIGHT7& l : s.lights)
    if (l.dltType == D3DLIGHT_SPOT && l.dvTheta != l.dvPhi) return {};

  GLuint framebuffer = 0, colour = 0, depth = 0;
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glGenRenderbuffers(1, &colour);
  glBindRenderbuffer(GL_RENDERBUFFER, colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, s.width, s.height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
  glGenRenderbuffers(1, &depth);
  glBindRenderbuffer(GL_RENDERBUFFER, depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, s.width, s.height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

  glViewport(0, 0, s.width, s.height);
  glDisable(GL_DITHER);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glClearColor(float((s.clear >> 16) & 255) / 255.0f, float((s.clear >> 8) & 255) / 255.0f,
               float(s.clear & 255) / 255.0f, 1.0f);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // Eye space mirrored in z; after the projection, depth from [0, w] to [-w, w] and the image
  // moved by half a pixel right and down.
  const D3DMATRIX mirror = Diagonal(1.0f, 1.0f, -1.0f);
  // With row vectors, z becomes 2z - w: depth 0 goes to -w and depth w stays w. The image spans 2
  // units of x, so for width 640 the shift of 1/640 is 320/640 = half a pixel.
  D3DMATRIX toGl = Diagonal(1.0f, 1.0f, 2.0f);
  toGl._43 = -1.0f;
  toGl._41 = 1.0f / float(s.width);
  toGl._42 = -1.0f / float(s.height);
  // The leading mirror cancels the one ending the model-view matrix, so positions project as the
  // scene intends while lighting sees OpenGL's eye space, looking down -z. Row-major storage for
  // row vectors matches OpenGL's column-major storage for column vectors, so no transpose is
  // needed.
  const D3DMATRIX projection = Times(Times(mirror, s.projection), toGl);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(&projection._11);
  glMatrixMode(GL_MODELVIEW);
  // OpenGL transforms light positions and spot directions by the model-view matrix current when
  // they are set. Lights are in world space, so only view and mirror are loaded here; the world
  // matrix comes in afterwards, for the vertices.
  const D3DMATRIX lightSpace = Times(s.view, mirror);
  glLoadMatrixf(&lightSpace._11);

  glShadeModel(s.flat ? GL_FLAT : GL_SMOOTH);
  // Flat shading takes the colour of a triangle's first vertex here; OpenGL's default is the last.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  if (s.lighting) {
    glEnable(GL_LIGHTING);
    const GLfloat ambient[4] = {float((s.ambient >> 16) & 255) / 255.0f, float((s.ambient >> 8) & 255) / 255.0f,
                                float(s.ambient & 255) / 255.0f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, s.localViewer ? GL_TRUE : GL_FALSE);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    if (s.normalize)
      glEnable(GL_NORMALIZE);
    else
      glDisable(GL_NORMALIZE);
    for (size_t i = 0; i < s.lights.size(); ++i) {
      const D3DLIGHT7& l = s.lights[i];
      const GLenum light = GLenum(GL_LIGHT0 + i);
      glEnable(light);
      Rgba(light, GL_DIFFUSE, l.dcvDiffuse);
      Rgba(light, GL_SPECULAR, l.dcvSpecular);
      Rgba(light, GL_AMBIENT, l.dcvAmbient);
      if (l.dltType == D3DLIGHT_DIRECTIONAL) {
        // The scene gives the direction the light travels, OpenGL wants the direction towards it,
        // hence the signs. The w of 0 marks it as directional, and attenuation then does not
        // apply.
        const GLfloat towards[4] = {-l.dvDirection.x, -l.dvDirection.y, -l.dvDirection.z, 0.0f};
        glLightfv(light, GL_POSITION, towards);
        // 180 turns the cone off. It is set explicitly because the context keeps light state from
        // earlier scenes.
        glLightf(light, GL_SPOT_CUTOFF, 180.0f);
      } else {
        const GLfloat at[4] = {l.dvPosition.x, l.dvPosition.y, l.dvPosition.z, 1.0f};
        glLightfv(light, GL_POSITION, at);
        glLightf(light, GL_CONSTANT_ATTENUATION, l.dvAttenuation0);
        glLightf(light, GL_LINEAR_ATTENUATION, l.dvAttenuation1);
        glLightf(light, GL_QUADRATIC_ATTENUATION, l.dvAttenuation2);
        if (l.dltType == D3DLIGHT_SPOT) {
          const GLfloat axis[3] = {l.dvDirection.x, l.dvDirection.y, l.dvDirection.z};
          glLightfv(light, GL_SPOT_DIRECTION, axis);
          // dvPhi is the full cone in radians, the cutoff half of it in degrees: pi/2 gives 45.
          // Exponent 0 keeps the intensity even up to the edge.
          glLightf(light, GL_SPOT_CUTOFF, l.dvPhi * 0.5f * 180.0f / 3.14159265358979f);
          glLightf(light, GL_SPOT_EXPONENT, 0.0f);
        } else {
          glLightf(light, GL_SPOT_CUTOFF, 180.0f);
        }
      }
    }
    Material(GL_AMBIENT, s.material.ambient);
    Material(GL_DIFFUSE, s.material.diffuse);
    Material(GL_EMISSION, s.material.emissive);
    const D3DCOLORVALUE none = {};
    Material(GL_SPECULAR, s.specular ? s.material.specular : none);
    // OpenGL rejects a shininess above 128 and would keep the previous value.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::fmin(s.material.power, 128.0f));
    if (s.colorMaterial) {
      // The mode is chosen before enabling, because enabling at once copies the current colour
      // into the tracked property, and the default mode would overwrite ambient as well.
      glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
      glEnable(GL_COLOR_MATERIAL);
    }
  }
  const D3DMATRIX modelView = Times(Times(s.world, s.view), mirror);
  glLoadMatrixf(&modelView._11);

  glBegin(GL_TRIANGLES);
  for (const Vertex& v : triangles) {
    // Colours are 0xAARRGGBB; the casts keep the low byte, so 0xFF336699 gives red 0x33, green
    // 0x66, blue 0x99, alpha 0xFF.
    glColor4ub(GLubyte(v.color >> 16), GLubyte(v.color >> 8), GLubyte(v.color), GLubyte(v.color >> 24));
    glNormal3f(v.nx, v.ny, v.nz);
    glVertex3f(v.x, v.y, v.z);
  }
  glEnd();

  std::vector<uint32_t> bottomUp(size_t(s.width) * s.height);
  glReadPixels(0, 0, s.width, s.height, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
  // OpenGL returns the bottom row first, so rows are flipped: with height 4, output row 0 comes
  // from row 3. The mask drops alpha.
  std::vector<uint32_t> pixels(bottomUp.size());
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      pixels[size_t(y) * s.width + x] = bottomUp[size_t(s.height - 1 - y) * s.width + x] & 0xFFFFFF;

  // The context outlives this call, so lights and modes are switched off lest they leak into the
  // next scene.
  for (int i = 0; i < 8; ++i) glDisable(GLenum(GL_LIGHT0 + i));
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteRenderbuffers(1, &colour);
  glDeleteRenderbuffers(1, &depth);
  glDeleteFramebuffers(1, &framebuffer);
  return pixels;
}

}  // namespace glref

#else

namespace glref {

// Never empty in this build, so callers that check it first get a reason instead of an image.
std::string Unavailable() {
  return "built without EGL and OpenGL (libegl-dev, libgl-dev)";
}
std::string Renderer() {
  return "";
}
std::vector<uint32_t> Render(const Scene&, const std::vector<Vertex>&) {
  return {};
}

}  // namespace glref

#endif
