// presenter.h -- shows X8R8G8B8 images in X windows: MIT-SHM uploads, XRender scaling.
#pragma once

#include "host/host.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

#include <map>

namespace x11host {

class Presenter {
 public:
  explicit Presenter(Display* display);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // False when the server cannot scale images (no RENDER or no 24-bit pixmaps).
  bool Usable() const { return sourceFormat_ != nullptr && gc_ != nullptr; }
  void Present(Window window, const host::Image& image, const host::Rect& dest);
  // Drops what was kept for `window`; `alive` tells whether the server still has the window.
  void Forget(Window window, bool alive);

 private:
  struct Target {
    Picture picture = 0;
    bool direct = false;  // a 24-bit X8R8G8B8 window takes the pixels as they are
  };

  Target* TargetFor(Window window);
  void Upload(Drawable drawable, const host::Image& image, int x, int y);
  bool EnsureSegment(int width, int height);
  void FreeSegment();
  void EnsureSource(int width, int height);
  void FreeSource();
  void SetScale(const host::Image& image, const host::Rect& dest);

  Display* display_;
  XRenderPictFormat* sourceFormat_ = nullptr;
  GC gc_ = nullptr;
  bool padRepeat_ = false;

  bool shm_ = false;
  XShmSegmentInfo segment_{};
  XImage* shmImage_ = nullptr;
  bool segmentBusy_ = false;  // the server may still be reading the segment

  Pixmap source_ = 0;
  Picture sourcePicture_ = 0;
  int sourceWidth_ = 0, sourceHeight_ = 0;
  int scaledWidth_ = 0, scaledHeight_ = 0;  // the transform now set on the source

  std::map<Window, Target> targets_;
};

}  // namespace x11host
