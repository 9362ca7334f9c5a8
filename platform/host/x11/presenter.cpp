// presenter.cpp -- shows X8R8G8B8 images in X windows: MIT-SHM uploads, XRender scaling.
#include "host/x11/presenter.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstring>

#include "host/x11/errors.h"

namespace x11host {
namespace {

constexpr int kNativeByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
// Drawables and coordinates on the wire are 16-bit.
constexpr int kMaxExtent = 32767;

bool FitsWire(const host::Rect& rect) {
  return rect.width > 0 && rect.height > 0 && rect.width <= kMaxExtent && rect.height <= kMaxExtent &&
         rect.x >= -kMaxExtent && rect.x <= kMaxExtent && rect.y >= -kMaxExtent && rect.y <= kMaxExtent;
}

}  // namespace

Presenter::Presenter(Display* display) : display_(display) {
  int eventBase = 0, errorBase = 0;
  if (!XRenderQueryExtension(display_, &eventBase, &errorBase)) return;
  int major = 0, minor = 0;
  XRenderQueryVersion(display_, &major, &minor);
  padRepeat_ = major > 0 || minor >= 10;
  XRenderPictFormat* format = XRenderFindStandardFormat(display_, PictStandardRGB24);
  if (format == nullptr) return;

  // Uploads go through 24-bit pixmaps; one GC serves them and every 24-bit window.
  ErrorTrap trap(display_);
  Pixmap probe = XCreatePixmap(display_, DefaultRootWindow(display_), 1, 1, 24);
  XGCValues values{};
  values.graphics_exposures = False;
  GC gc = XCreateGC(display_, probe, GCGraphicsExposures, &values);
  XFreePixmap(display_, probe);
  if (trap.Failed()) {
    XFreeGC(display_, gc);
    return;
  }
  gc_ = gc;
  sourceFormat_ = format;
  // The segment is handed over as it is, so the server must read our byte order.
  shm_ = XShmQueryExtension(display_) && ImageByteOrder(display_) == kNativeByteOrder;
}

Presenter::~Presenter() {
  FreeSource();
  FreeSegment();
  for (auto& [window, target] : targets_) XRenderFreePicture(display_, target.picture);
  if (gc_ != nullptr) XFreeGC(display_, gc_);
}

void Presenter::Present(Window window, const host::Image& image, const host::Rect& dest) {
  if (!Usable() || image.pixels == nullptr || !FitsWire({0, 0, image.width, image.height}) ||
      image.pitch < image.width * 4 || !FitsWire(dest)) {
    return;
  }
  Target* target = TargetFor(window);
  if (target == nullptr) return;
  if (target->direct && dest.width == image.width && dest.height == image.height) {
    Upload(window, image, dest.x, dest.y);
  } else {
    EnsureSource(image.width, image.height);
    Upload(source_, image, 0, 0);
    SetScale(image, dest);
    XRenderComposite(display_, PictOpSrc, sourcePicture_, None, target->picture, 0, 0, 0, 0, dest.x, dest.y,
                     dest.width, dest.height);
  }
  XFlush(display_);
}

void Presenter::Forget(Window window, bool alive) {
  auto it = targets_.find(window);
  if (it == targets_.end()) return;
  // The server frees a window's pictures with the window.
  if (alive) XRenderFreePicture(display_, it->second.picture);
  targets_.erase(it);
}

Presenter::Target* Presenter::TargetFor(Window window) {
  auto it = targets_.find(window);
  if (it != targets_.end()) return &it->second;
  ErrorTrap trap(display_);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display_, window, &attributes) || attributes.c_class == InputOnly) return nullptr;
  XRenderPictFormat* format = XRenderFindVisualFormat(display_, attributes.visual);
  if (format == nullptr) return nullptr;
  Target target;
  const Visual* visual = attributes.visual;
  target.direct = attributes.depth == 24 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
                  visual->blue_mask == 0xFF;
  target.picture = XRenderCreatePicture(display_, window, format, 0, nullptr);
  if (trap.Failed()) return nullptr;
  return &(targets_[window] = target);
}

void Presenter::Upload(Drawable drawable, const host::Image& image, int x, int y) {
  const int width = image.width, height = image.height;
  if (shm_ && EnsureSegment(width, height)) {
    if (segmentBusy_) XSync(display_, False);
    const auto* from = reinterpret_cast<const char*>(image.pixels);
    char* to = shmImage_->data;
    const size_t row = static_cast<size_t>(width) * 4;
    if (image.pitch == shmImage_->bytes_per_line) {
      std::memcpy(to, from, static_cast<size_t>(image.pitch) * height);
    } else {
      for (int line = 0; line < height; ++line) {
        std::memcpy(to + static_cast<size_t>(line) * shmImage_->bytes_per_line,
                    from + static_cast<size_t>(line) * image.pitch, row);
      }
    }
    XShmPutImage(display_, drawable, gc_, shmImage_, 0, 0, x, y, width, height, False);
    segmentBusy_ = true;
    return;
  }
  // Xlib sends the pixels before XPutImage returns, so the image can borrow them.
  XImage* ximage = XCreateImage(display_, nullptr, 24, ZPixmap, 0,
                                const_cast<char*>(reinterpret_cast<const char*>(image.pixels)), width, height,
                                32, image.pitch);
  if (ximage == nullptr) return;
  ximage->byte_order = kNativeByteOrder;
  XPutImage(display_, drawable, gc_, ximage, 0, 0, x, y, width, height);
  ximage->data = nullptr;
  XDestroyImage(ximage);
}

bool Presenter::EnsureSegment(int width, int height) {
  if (shmImage_ != nullptr && shmImage_->width == width && shmImage_->height == height) return true;
  FreeSegment();
  XImage* ximage = XShmCreateImage(display_, nullptr, 24, ZPixmap, nullptr, &segment_, width, height);
  if (ximage == nullptr) {
    shm_ = false;
    return false;
  }
  const size_t size = static_cast<size_t>(ximage->bytes_per_line) * height;
  segment_.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  void* address = segment_.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(segment_.shmid, nullptr, 0);
  bool failed = address == reinterpret_cast<void*>(-1);
  if (!failed) {
    segment_.shmaddr = ximage->data = static_cast<char*>(address);
    segment_.readOnly = False;
    ErrorTrap trap(display_);
    XShmAttach(display_, &segment_);
    // A remote server, or one in another IPC namespace, refuses the segment.
    failed = trap.Failed();
    if (failed) shmdt(address);
  }
  // The segment goes away once both sides have detached.
  if (segment_.shmid >= 0) shmctl(segment_.shmid, IPC_RMID, nullptr);
  if (failed) {
    ximage->data = nullptr;
    XDestroyImage(ximage);
    shm_ = false;
    return false;
  }
  shmImage_ = ximage;
  return true;
}

void Presenter::FreeSegment() {
  if (shmImage_ == nullptr) return;
  XShmDetach(display_, &segment_);
  XSync(display_, False);
  shmdt(segment_.shmaddr);
  shmImage_->data = nullptr;
  XDestroyImage(shmImage_);
  shmImage_ = nullptr;
  segmentBusy_ = false;
}

void Presenter::EnsureSource(int width, int height) {
  if (source_ != 0 && sourceWidth_ == width && sourceHeight_ == height) return;
  FreeSource();
  source_ = XCreatePixmap(display_, DefaultRootWindow(display_), width, height, 24);
  XRenderPictureAttributes attributes{};
  // Bilinear samples at the image's edges repeat the edge instead of fading into black.
  attributes.repeat = RepeatPad;
  sourcePicture_ =
      XRenderCreatePicture(display_, source_, sourceFormat_, padRepeat_ ? CPRepeat : 0, &attributes);
  sourceWidth_ = width;
  sourceHeight_ = height;
  scaledWidth_ = scaledHeight_ = 0;
}

void Presenter::FreeSource() {
  if (source_ == 0) return;
  XRenderFreePicture(display_, sourcePicture_);
  XFreePixmap(display_, source_);
  source_ = 0;
  sourcePicture_ = 0;
}

void Presenter::SetScale(const host::Image& image, const host::Rect& dest) {
  if (dest.width == scaledWidth_ && dest.height == scaledHeight_) return;
  // The transform maps destination pixels to source pixels.
  XTransform transform{};
  transform.matrix[0][0] = XDoubleToFixed(static_cast<double>(image.width) / dest.width);
  transform.matrix[1][1] = XDoubleToFixed(static_cast<double>(image.height) / dest.height);
  transform.matrix[2][2] = XDoubleToFixed(1.0);
  XRenderSetPictureTransform(display_, sourcePicture_, &transform);
  const bool same = dest.width == image.width && dest.height == image.height;
  XRenderSetPictureFilter(display_, sourcePicture_, same ? FilterNearest : FilterBilinear, nullptr, 0);
  scaledWidth_ = dest.width;
  scaledHeight_ = dest.height;
}

}  // namespace x11host
