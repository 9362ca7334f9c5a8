// presenter.cpp -- shows images in X windows: MIT-SHM uploads at the image's own size and format,
// scaled into the window by the server (XRender); the window's background makes the bars.
#include "host/x11/presenter.h"

#include <pixman.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstring>

#include "host/x11/errors.h"

namespace x11host {
namespace {

// Puts images into X windows, through shared memory when the server accepts it and through the
// socket otherwise. Present looks up the window's cached Target, clears the bars, and then either
// uploads straight into the window or uploads to an off-screen Source that XRender scales into
// place. Either way two segments take turns, so a new frame can be written while the server still
// reads the last. Resources are made on demand under an ErrorTrap, and a refused layout or segment
// switches to a slower path instead of failing. Forget must be told when a window goes away.
constexpr int kNativeByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
// Drawables and coordinates on the wire are 16-bit.
constexpr int kMaxExtent = 32767;

// Sizes run from 1 to 32767 and positions from -32767 to 32767, so an empty rectangle is refused
// as well. Sums such as x + width then stay far inside an int.
bool FitsWire(const host::Rect& rect) {
  return rect.width > 0 && rect.height > 0 && rect.width <= kMaxExtent && rect.height <= kMaxExtent &&
         rect.x >= -kMaxExtent && rect.x <= kMaxExtent && rect.y >= -kMaxExtent && rect.y <= kMaxExtent;
}

bool SameRect(const host::Rect& a, const host::Rect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The enum's value is the position in `formats_`, so a new layout needs an entry there too.
int Index(host::PixelFormat format) {
  return static_cast<int>(format);
}

// A direct-colour picture format of the server with exactly this layout, or null.
XRenderPictFormat* FindDirectFormat(Display* display, int depth, int redShift, int redMask, int greenShift,
                                    int greenMask, int blueMask) {
  XRenderPictFormat wanted{};
  wanted.type = PictTypeDirect;
  wanted.depth = depth;
  wanted.direct.red = static_cast<short>(redShift);
  wanted.direct.redMask = static_cast<short>(redMask);
  wanted.direct.green = static_cast<short>(greenShift);
  wanted.direct.greenMask = static_cast<short>(greenMask);
  wanted.direct.blue = 0;
  wanted.direct.blueMask = static_cast<short>(blueMask);
  // A zero alpha mask is part of the match, so a layout that uses its spare bit for alpha is not
  // taken.
  wanted.direct.alphaMask = 0;
  const unsigned long mask = PictFormatType | PictFormatDepth | PictFormatRed | PictFormatRedMask |
                             PictFormatGreen | PictFormatGreenMask | PictFormatBlue | PictFormatBlueMask |
                             PictFormatAlphaMask;
  return XRenderFindFormat(display, mask, &wanted, 0);
}

pixman_format_code_t PixmanFormat(host::PixelFormat format) {
  switch (format) {
    case host::PixelFormat::R5G6B5:
      return PIXMAN_r5g6b5;
    case host::PixelFormat::X1R5G5B5:
      return PIXMAN_x1r5g5b5;
    case host::PixelFormat::X8R8G8B8:
    default:
      return PIXMAN_x8r8g8b8;
  }
}

}  // namespace

// Each early return leaves `gc24_` and `formats_` unfilled.
Presenter::Presenter(Display* display) : display_(display) {
  int eventBase = 0, errorBase = 0;
  if (!XRenderQueryExtension(display_, &eventBase, &errorBase)) return;
  int major = 0, minor = 0;
  XRenderQueryVersion(display_, &major, &minor);
  // RepeatPad came with version 0.10 of the Render extension: 0.11 has it, 0.9 does not.
  padRepeat_ = major > 0 || minor >= 10;
  XRenderPictFormat* rgb24 = XRenderFindStandardFormat(display_, PictStandardRGB24);
  if (rgb24 == nullptr) return;

  // Uploads go through pixmaps; one GC serves the 24-bit ones and every 24-bit window.
  ErrorTrap trap(display_);
  // A GC fits only drawables of the depth it was made for, and the root window need not be 24 bits
  // deep, so a tiny pixmap stands as the model. The GC outlives it.
  Pixmap probe = XCreatePixmap(display_, DefaultRootWindow(display_), 1, 1, 24);
  XGCValues values{};
  values.graphics_exposures = False;
  GC gc = XCreateGC(display_, probe, GCGraphicsExposures, &values);
  XFreePixmap(display_, probe);
  if (trap.Failed()) {
    // Xlib has allocated its own side of the GC even if the server refused the request, so it must
    // still be freed.
    XFreeGC(display_, gc);
    return;
  }
  gc24_ = gc;
  formats_[Index(host::PixelFormat::X8R8G8B8)] = rgb24;
  // Red is 5 bits from bit 11, green 6 bits from bit 5, blue 5 bits from bit 0. A null result is
  // allowed here: SourceFor then has the image converted.
  formats_[Index(host::PixelFormat::R5G6B5)] = FindDirectFormat(display_, 16, 11, 0x1F, 5, 0x3F, 0x1F);
  formats_[Index(host::PixelFormat::X1R5G5B5)] = FindDirectFormat(display_, 15, 10, 0x1F, 5, 0x1F, 0x1F);
  // The segment is handed over as it is, so the server must read our byte order.
  shm_ = XShmQueryExtension(display_) && ImageByteOrder(display_) == kNativeByteOrder;
}

// `gc24_` goes last because FreeSource compares against it to see whether the source has a GC of
// its own. The display must still be open.
Presenter::~Presenter() {
  FreeSource();
  for (Segment& segment : direct_) FreeSegment(&segment);
  for (auto& [window, target] : targets_) XRenderFreePicture(display_, target.picture);
  if (gc24_ != nullptr) XFreeGC(display_, gc24_);
}

void Presenter::Present(Window window, const host::Image& image, const host::Rect& dest, host::Filter filter,
                        int areaWidth, int areaHeight) {
  // The pitch test also turns away negative pitches. A refused image returns before anything is
  // cleared, so the window keeps what it shows.
  if (!Usable() || image.pixels == nullptr || !FitsWire({0, 0, image.width, image.height}) ||
      image.pitch < image.width * host::BytesPerPixel(image.format) || !FitsWire(dest)) {
    return;
  }
  Target* target = TargetFor(window);
  if (target == nullptr) return;
  // Only the area outside `dest` is cleared, so the old picture stays until the new one covers it
  // and does not flash black.
  ClearAround(window, target, dest, areaWidth, areaHeight);
  const bool sameSize = dest.width == image.width && dest.height == image.height;
  // Memory is kept for one kind of picture at a time: a window DC's full-size picture before the
  // first frame must not keep its segments for the whole run.
  if (target->direct && sameSize && image.format == host::PixelFormat::X8R8G8B8) {
    FreeSource();
    Segment* segment = &direct_[nextDirect_];
    // Flips between 0 and 1, so this frame's segment rests while the next frame is written to the
    // other.
    nextDirect_ ^= 1;
    Upload(window, gc24_, image, false, 24, segment, dest.x, dest.y);
  } else {
    // Costs nothing once the segments are gone, since FreeSegment returns at once for an empty
    // one.
    for (Segment& segment : direct_) FreeSegment(&segment);
    Source* source = SourceFor(image);
    if (source == nullptr) return;
    Segment* segment = &source->segments[source->next];
    source->next ^= 1;
    Upload(source->pixmap, source->gc, image, source->format != image.format, source->depth, segment, 0, 0);
    // A 15- or 16-bit upload is first widened one to one into the 24-bit picture. This has to be
    // repeated for each frame, because the scaling below reads only `scaled`.
    if (source->scaled != source->picture) {
      XRenderComposite(display_, PictOpSrc, source->picture, None, source->scaled, 0, 0, 0, 0, 0, 0,
                       source->width, source->height);
    }
    SetScale(source, dest, filter);
    XRenderComposite(display_, PictOpSrc, source->scaled, None, target->picture, 0, 0, 0, 0, dest.x, dest.y,
                     dest.width, dest.height);
  }
  // Without the flush the requests could wait in Xlib's buffer until something else sends them.
  XFlush(display_);
}

void Presenter::Forget(Window window, bool alive) {
  auto it = targets_.find(window);
  if (it == targets_.end()) return;
  // The server frees a window's pictures with the window.
  if (alive) XRenderFreePicture(display_, it->second.picture);
  // The entry must go in both cases: the server may give the same id to a later window, which
  // would then inherit a dead picture.
  targets_.erase(it);
}

// Looks the window up once and remembers it. A failure is not remembered, so the next Present
// tries again.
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
  // Direct upload needs a window whose pixels are laid out exactly as X8R8G8B8. A 32-bit window
  // fails the depth test and is drawn through XRender.
  target.direct = attributes.depth == 24 && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
                  visual->blue_mask == 0xFF;
  target.picture = XRenderCreatePicture(display_, window, format, 0, nullptr);
  if (trap.Failed()) return nullptr;
  return &(targets_[window] = target);
}

// What was outside the last image's place, or everything before the first, gets the background.
void Presenter::ClearAround(Window window, Target* target, const host::Rect& dest, int areaWidth,
                            int areaHeight) {
  // Repeated frames in the same place end here without sending a request.
  if (target->drawn && SameRect(target->dest, dest) && target->areaWidth == areaWidth &&
      target->areaHeight == areaHeight) {
    return;
  }
  target->drawn = true;
  target->dest = dest;
  target->areaWidth = areaWidth;
  target->areaHeight = areaHeight;
  auto clear = [&](int x, int y, int width, int height) {
    // To XClearArea a zero width or height means "up to the window's edge", so an empty bar must
    // be skipped or it would wipe the picture.
    if (width > 0 && height > 0) XClearArea(display_, window, x, y, width, height, False);
  };
  // Top and bottom bars span the whole width, the side bars only the picture's height. An 800x600
  // area with a 600x600 picture at x = 100 clears columns 0 to 99 and 700 to 799.
  const int right = dest.x + dest.width, bottom = dest.y + dest.height;
  clear(0, 0, areaWidth, dest.y);
  clear(0, bottom, areaWidth, areaHeight - bottom);
  clear(0, dest.y, dest.x, dest.height);
  clear(right, dest.y, areaWidth - right, dest.height);
}

Presenter::Source* Presenter::SourceFor(const host::Image& image) {
  // Layouts the server has no pixmaps for travel as X8R8G8B8.
  const host::PixelFormat format =
      formats_[Index(image.format)] != nullptr ? image.format : host::PixelFormat::X8R8G8B8;
  // The comparison uses the layout after the fallback, so a converted image also finds its source
  // again.
  if (source_ && source_->format == format && source_->width == image.width &&
      source_->height == image.height)
    return source_.get();
  FreeSource();
  auto source = std::make_unique<Source>();
  source->format = format;
  source->width = image.width;
  source->height = image.height;
  source->depth = formats_[Index(format)]->depth;
  ErrorTrap trap(display_);
  source->pixmap =
      XCreatePixmap(display_, DefaultRootWindow(display_), image.width, image.height, source->depth);
  XRenderPictureAttributes attributes{};
  // Bilinear samples at the image's edges repeat the edge instead of fading into black.
  attributes.repeat = RepeatPad;
  const unsigned long repeat = padRepeat_ ? CPRepeat : 0;
  source->picture = XRenderCreatePicture(display_, source->pixmap, formats_[Index(format)], repeat, &attributes);
  source->scaled = source->picture;
  // `scaled` is the picture that gets the transform. For 24-bit sources it is the uploaded one;
  // shallower sources get a second, 24-bit pixmap for it.
  if (source->depth != 24) {
    source->wide = XCreatePixmap(display_, DefaultRootWindow(display_), image.width, image.height, 24);
    source->widePicture = XRenderCreatePicture(display_, source->wide, formats_[Index(host::PixelFormat::X8R8G8B8)],
                                               repeat, &attributes);
    source->scaled = source->widePicture;
  }
  // The shared GC serves only 24-bit drawables, so another depth needs its own, which FreeSource
  // later tells apart by comparing with `gc24_`.
  if (source->depth == 24) {
    source->gc = gc24_;
  } else {
    XGCValues values{};
    values.graphics_exposures = False;
    source->gc = XCreateGC(display_, source->pixmap, GCGraphicsExposures, &values);
  }
  // Some of these ids may never have come to exist on the server; freeing them then only causes
  // errors that the handler records.
  if (trap.Failed()) {
    if (source->gc != nullptr && source->gc != gc24_) XFreeGC(display_, source->gc);
    XRenderFreePicture(display_, source->picture);
    XFreePixmap(display_, source->pixmap);
    if (source->wide != 0) {
      XRenderFreePicture(display_, source->widePicture);
      XFreePixmap(display_, source->wide);
    }
    if (format != host::PixelFormat::X8R8G8B8) {
      // The server offered the layout but would not make it: convert from now on.
      formats_[Index(format)] = nullptr;
      // This recurses at most once: the cleared entry makes the next call choose X8R8G8B8, whose
      // failure returns null.
      return SourceFor(image);
    }
    return nullptr;
  }
  source_ = std::move(source);
  return source_.get();
}

void Presenter::FreeSource() {
  if (!source_) return;
  for (Segment& segment : source_->segments) FreeSegment(&segment);
  XRenderFreePicture(display_, source_->picture);
  XFreePixmap(display_, source_->pixmap);
  if (source_->wide != 0) {
    XRenderFreePicture(display_, source_->widePicture);
    XFreePixmap(display_, source_->wide);
  }
  if (source_->gc != gc24_) XFreeGC(display_, source_->gc);
  source_.reset();
}

void Presenter::CopyPixels(const host::Image& image, bool convert, char* to, int pitch) {
  const auto* from = static_cast<const char*>(image.pixels);
  if (convert) {
    pixman_image_t* s =
        pixman_image_create_bits(PixmanFormat(image.format), image.width, image.height,
                                 reinterpret_cast<uint32_t*>(const_cast<char*>(from)), image.pitch);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, image.width, image.height,
                                                 reinterpret_cast<uint32_t*>(to), pitch);
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, image.width, image.height);
    pixman_image_unref(s);
    pixman_image_unref(d);
    return;
  }
  const size_t row = static_cast<size_t>(image.width) * host::BytesPerPixel(image.format);
  // One copy is enough only when neither side has padding. Otherwise it goes line by line, which
  // also avoids reading past the last row's pixels.
  if (image.pitch == pitch && static_cast<size_t>(pitch) == row) {
    std::memcpy(to, from, row * image.height);
    return;
  }
  for (int line = 0; line < image.height; ++line)
    std::memcpy(to + static_cast<size_t>(line) * pitch, from + static_cast<size_t>(line) * image.pitch, row);
}

void Presenter::Upload(Drawable drawable, GC gc, const host::Image& image, bool convert, int depth,
                       Segment* segment, int x, int y) {
  const int width = image.width, height = image.height;
  // MakeSegment clears `shm_` when it fails, so this same image falls through to XPutImage and
  // later ones go there directly.
  if (shm_ && MakeSegment(segment, depth, width, height)) {
    // Must come before the copy, or the server could still be reading the previous frame from this
    // memory while it is overwritten.
    WaitUntilRead(*segment);
    CopyPixels(image, convert, segment->image->data, segment->image->bytes_per_line);
    // This is the number the put itself will get, so no other request may come between the two
    // lines.
    segment->serial = NextRequest(display_);
    // The completion event tells, without a round trip, when the segment may be written again.
    XShmPutImage(display_, drawable, gc, segment->image, 0, 0, x, y, width, height, True);
    return;
  }
  // Xlib sends the pixels before XPutImage returns, so the image can borrow them where no
  // conversion is needed.
  const int bytes = depth == 24 ? 4 : 2;
  std::unique_ptr<char[]> converted;
  const char* pixels = static_cast<const char*>(image.pixels);
  int pitch = image.pitch;
  if (convert) {
    pitch = width * 4;
    converted.reset(new char[static_cast<size_t>(pitch) * height]);
    CopyPixels(image, true, converted.get(), pitch);
    pixels = converted.get();
  }
  XImage* ximage = XCreateImage(display_, nullptr, depth, ZPixmap, 0, const_cast<char*>(pixels), width,
                                height, bytes * 8, pitch);
  if (ximage == nullptr) return;
  // XCreateImage assumes the server's byte order; naming ours lets Xlib swap the bytes where the
  // two differ.
  ximage->byte_order = kNativeByteOrder;
  XPutImage(display_, drawable, gc, ximage, 0, 0, x, y, width, height);
  // XDestroyImage would free the data, which belongs to the caller or to `converted`.
  ximage->data = nullptr;
  XDestroyImage(ximage);
}

// The server has read a segment once the request after its put is known to be processed: the
// completion event says so, usually long before the segment comes round again.
void Presenter::WaitUntilRead(const Segment& segment) {
  // Zero means that nothing has been put from this segment yet.
  if (segment.serial == 0) return;
  // The signed difference stays right when serials wrap around. For serial 100, a last processed
  // 99 gives -1, still unread, and 100 gives 0, read.
  auto read = [&] { return static_cast<long>(LastKnownRequestProcessed(display_) - segment.serial) >= 0; };
  if (read()) return;
  // Takes in what has already arrived without blocking, which brings the last processed serial up
  // to date and leaves the events queued. Only if that is not enough does XSync below wait for the
  // server.
  XEventsQueued(display_, QueuedAfterReading);
  if (read()) return;
  XSync(display_, False);
}

// A segment of the right size and depth is reused as it is, with its serial, so the caller must
// still wait for the server. Any other is freed and made anew.
bool Presenter::MakeSegment(Segment* segment, int depth, int width, int height) {
  XImage* current = segment->image;
  if (current != nullptr && current->width == width && current->height == height && current->depth == depth)
    return true;
  FreeSegment(segment);
  // Only works out the row layout; the memory follows once bytes_per_line is known.
  XImage* ximage = XShmCreateImage(display_, nullptr, depth, ZPixmap, nullptr, &segment->info, width, height);
  if (ximage == nullptr) {
    shm_ = false;
    return false;
  }
  const size_t size = static_cast<size_t>(ximage->bytes_per_line) * height;
  segment->info.shmid = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
  void* address =
      segment->info.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(segment->info.shmid, nullptr, 0);
  bool failed = address == reinterpret_cast<void*>(-1);
  if (!failed) {
    segment->info.shmaddr = ximage->data = static_cast<char*>(address);
    segment->info.readOnly = False;
    ErrorTrap trap(display_);
    // The attach is only queued here. The round trip in Failed brings the server's answer, and
    // also ensures that it has attached before the segment is marked for removal below.
    XShmAttach(display_, &segment->info);
    // A remote server, or one in another IPC namespace, refuses the segment.
    failed = trap.Failed();
    if (failed) shmdt(address);
  }
  // The segment goes away once both sides have detached.
  if (segment->info.shmid >= 0) shmctl(segment->info.shmid, IPC_RMID, nullptr);
  if (failed) {
    // The memory is detached by now or was never attached, so XDestroyImage must not try to free
    // it.
    ximage->data = nullptr;
    XDestroyImage(ximage);
    shm_ = false;
    return false;
  }
  // Stored only on full success, so a null `image` means there is nothing to detach or free.
  segment->image = ximage;
  segment->serial = 0;
  return true;
}

void Presenter::FreeSegment(Segment* segment) {
  if (segment->image == nullptr) return;
  XShmDetach(display_, &segment->info);
  // Waits until the server has handled the detach, and with it each put sent earlier from this
  // segment.
  XSync(display_, False);
  shmdt(segment->info.shmaddr);
  segment->image->data = nullptr;
  XDestroyImage(segment->image);
  segment->image = nullptr;
  segment->serial = 0;
}

void Presenter::SetScale(Source* source, const host::Rect& dest, host::Filter filter) {
  // The transform and filter stay with the server's picture, so they are sent again only when the
  // place's size or the filter changes. A new image size brings a new Source.
  if (dest.width == source->scaledWidth && dest.height == source->scaledHeight && filter == source->filter)
    return;
  // The transform maps destination pixels to source pixels.
  XTransform transform{};
  // A 320-pixel image shown 640 wide gives 0.5: each output pixel moves half a source pixel.
  transform.matrix[0][0] = XDoubleToFixed(static_cast<double>(source->width) / dest.width);
  transform.matrix[1][1] = XDoubleToFixed(static_cast<double>(source->height) / dest.height);
  transform.matrix[2][2] = XDoubleToFixed(1.0);
  XRenderSetPictureTransform(display_, source->scaled, &transform);
  // At equal size nearest sampling copies the pixels exactly, so bilinear is not used even when
  // asked for.
  const bool same = dest.width == source->width && dest.height == source->height;
  const bool bilinear = filter == host::Filter::Bilinear && !same;
  XRenderSetPictureFilter(display_, source->scaled, bilinear ? FilterBilinear : FilterNearest, nullptr, 0);
  source->scaledWidth = dest.width;
  source->scaledHeight = dest.height;
  // Stores the filter asked for, not the one chosen above; otherwise a same-size bilinear picture
  // would fail the test at the top on each frame.
  source->filter = filter;
}

}  // namespace x11host
