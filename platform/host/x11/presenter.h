// presenter.h -- shows images in X windows: MIT-SHM uploads at the image's own size and format,
// scaled into the window by the server (XRender); the window's background makes the bars.
#pragma once

#include "host/host.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

#include <map>
#include <memory>

namespace x11host {

class Presenter {
 public:
  explicit Presenter(Display* display);
  ~Presenter();
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;

  // False when the server cannot scale images (no RENDER or no 24-bit pixmaps).
  bool Usable() const { return formats_[0] != nullptr && gc24_ != nullptr; }
  // `image` scaled into `dest` of a window whose client area is areaWidth x areaHeight.
  void Present(Window window, const host::Image& image, const host::Rect& dest, host::Filter filter,
               int areaWidth, int areaHeight);
  // Drops what was kept for `window`; `alive` tells whether the server still has the window.
  void Forget(Window window, bool alive);

 private:
  struct Target {
    Picture picture = 0;
    bool direct = false;  // a 24-bit X8R8G8B8 window takes X8R8G8B8 pixels as they are
    bool drawn = false;   // something was shown since the target was made
    host::Rect dest;      // where the last image went
    int areaWidth = 0, areaHeight = 0;
  };
  // One shared-memory image; the server may still read it until the request numbered `serial`
  // (a put with a completion event) is known to be processed.
  struct Segment {
    XShmSegmentInfo info{};
    XImage* image = nullptr;
    unsigned long serial = 0;
  };
  // The server's copy of the images of one format and size, and its scaling. A 16-bit copy is
  // widened to 24 bits on the server first: its scaling paths are fast for those.
  struct Source {
    host::PixelFormat format = host::PixelFormat::X8R8G8B8;
    int width = 0, height = 0;
    int depth = 24;
    Pixmap pixmap = 0;
    Picture picture = 0;
    Pixmap wide = 0;  // 16-bit sources: their 24-bit copy
    Picture widePicture = 0;
    Picture scaled = 0;  // the picture that is scaled into windows: widePicture or picture
    GC gc = nullptr;
    Segment segments[2];
    int next = 0;  // the segment the next upload fills
    int scaledWidth = 0, scaledHeight = 0;
    host::Filter filter = host::Filter::Nearest;
  };

  Target* TargetFor(Window window);
  Source* SourceFor(const host::Image& image);
  void FreeSource();
  bool MakeSegment(Segment* segment, int depth, int width, int height);
  void FreeSegment(Segment* segment);
  void WaitUntilRead(const Segment& segment);
  // Copies (or converts) the image into `to`, rows `pitch` apart.
  void CopyPixels(const host::Image& image, bool convert, char* to, int pitch);
  void Upload(Drawable drawable, GC gc, const host::Image& image, bool convert, int depth, Segment* segment,
              int x, int y);
  void SetScale(Source* source, const host::Rect& dest, host::Filter filter);
  void ClearAround(Window window, Target* target, const host::Rect& dest, int areaWidth, int areaHeight);

  Display* display_;
  // Picture formats by host::PixelFormat; null where the server has no pixmaps of that layout
  // (such images are converted to X8R8G8B8 on the way).
  XRenderPictFormat* formats_[3] = {};
  GC gc24_ = nullptr;
  bool padRepeat_ = false;
  bool shm_ = false;

  std::unique_ptr<Source> source_;
  Segment direct_[2];  // for images put straight into a window
  int nextDirect_ = 0;
  std::map<Window, Target> targets_;
};

}  // namespace x11host
