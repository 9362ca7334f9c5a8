// x_windows.cpp -- Xlib look-ups over any client's windows.
#include "x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace xw {

namespace {

// Windows of other clients come and go under our feet; a request on a vanished one is no error.
int IgnoreError(::Display*, XErrorEvent*) {
  // Xlib ignores this value. What counts is returning at all, since the default handler ends the
  // process; the failed call then reports through its own result.
  return 0;
}

// Gives an empty string for a property that is missing, of another type or not made of 8-bit
// items, so callers cannot tell these from an empty text.
std::string TextProperty(::Display* display, Window window, Atom property, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string text;
  // The length counts 32-bit units, so at most 4096 bytes are read and a longer text is cut there.
  if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && actualType != None && format == 8)
    text.assign(reinterpret_cast<const char*>(data), count);
  if (data != nullptr) XFree(data);
  return text;
}

// Walks depth first and goes on below a match, so nested matches are found too. The tree is read
// one request at a time; a child that vanishes meanwhile has no children to list and ends its
// branch.
void Collect(::Display* display, Window window, const std::string& className, const std::string& title,
             std::vector<Window>* found) {
  for (Window child : ChildrenOf(display, window)) {
    bool classMatches =
        className.empty() || ClassOf(display, child) == className || InstanceOf(display, child) == className;
    if (classMatches && (title.empty() || TitleOf(display, child) == title)) found->push_back(child);
    Collect(display, child, className, title, found);
  }
}

// Leaves both strings untouched on failure, which is why ClassOf and InstanceOf can ignore the
// result and return their empty strings. Xlib allocates the two names separately, so each needs
// its own XFree.
bool ClassHint(::Display* display, Window window, std::string* resName, std::string* resClass) {
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0) return false;
  if (hint.res_name != nullptr) {
    *resName = hint.res_name;
    XFree(hint.res_name);
  }
  if (hint.res_class != nullptr) {
    *resClass = hint.res_class;
    XFree(hint.res_class);
  }
  return true;
}

}  // namespace

// The error handler belongs to the whole process, not to this connection, and stays installed
// after the destructor. The look-ups rely on it to outlive requests on vanished windows.
Connection::Connection() {
  XSetErrorHandler(IgnoreError);
  display_ = XOpenDisplay(nullptr);
}

Connection::~Connection() {
  if (display_ != nullptr) XCloseDisplay(display_);
}

// Like the two screen sizes below, needs Opened() to be true, as the macro reads through the
// display pointer.
Window Connection::Root() const {
  return DefaultRootWindow(display_);
}
int Connection::ScreenWidth() const {
  return DisplayWidth(display_, DefaultScreen(display_));
}
int Connection::ScreenHeight() const {
  return DisplayHeight(display_, DefaultScreen(display_));
}

// Writes the result only on success. "0x1f" is read in base 16 as 31 and "31" in base 10; "0x"
// alone is too short for the prefix, so it is read as decimal and fails at the x.
bool ParseWindowId(const std::string& text, Window* window) {
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = text.c_str() + (hex ? 2 : 0);
  // strtoull would skip leading blanks and accept a sign, so the first character must be a digit.
  // A letter in a decimal text passes here but stops strtoull early and fails the end check.
  if (!std::isxdigit(static_cast<unsigned char>(*digits))) return false;
  // strtoull sets errno on overflow but does not clear it on success, so an old value would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  unsigned long long value = std::strtoull(digits, &end, hex ? 16 : 10);
  // X resource ids have their top three bits clear.
  if (errno != 0 || *end != '\0' || value == 0 || value > 0x1fffffffULL) return false;
  *window = static_cast<Window>(value);
  return true;
}

bool Exists(::Display* display, Window window) {
  XWindowAttributes attributes;
  return window != None && XGetWindowAttributes(display, window, &attributes) != 0;
}

// A window that is mapped under an unmapped ancestor has the state IsUnviewable, which counts here
// but not in Viewable.
bool Mapped(::Display* display, Window window) {
  XWindowAttributes attributes;
  return window != None && XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state != IsUnmapped;
}

bool Viewable(::Display* display, Window window) {
  XWindowAttributes attributes;
  return window != None && XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

std::optional<Geometry> GeometryOf(::Display* display, Window window) {
  XWindowAttributes attributes;
  if (window == None || XGetWindowAttributes(display, window, &attributes) == 0) return std::nullopt;
  Geometry g;
  g.x = attributes.x;
  g.y = attributes.y;
  g.width = attributes.width;
  g.height = attributes.height;
  Window child = None;
  // Window coordinates start inside the border, so the outer corner is at minus the border width.
  // With a border of 2 and the inside starting at 12 on the screen, this gives 10. The window may
  // have gone since the first request, hence the second check.
  if (XTranslateCoordinates(display, window, attributes.root, -attributes.border_width,
                            -attributes.border_width, &g.rootX, &g.rootY, &child) == 0)
    return std::nullopt;
  return g;
}

Window ParentOf(::Display* display, Window window) {
  Window root = None, parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  if (window == None || XQueryTree(display, window, &root, &parent, &children, &count) == 0) return None;
  // XQueryTree allocates the child list even though only the parent is wanted.
  if (children != nullptr) XFree(children);
  return parent;
}

std::vector<Window> ChildrenOf(::Display* display, Window window) {
  Window root = None, parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> list;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return list;
  // Without children the pointer is null and the count 0, which makes an empty range.
  list.assign(children, children + count);
  if (children != nullptr) XFree(children);
  return list;
}

std::string ClassOf(::Display* display, Window window) {
  std::string resName, resClass;
  ClassHint(display, window, &resName, &resClass);
  return resClass;
}

std::string InstanceOf(::Display* display, Window window) {
  std::string resName, resClass;
  ClassHint(display, window, &resName, &resClass);
  return resName;
}

std::string TitleOf(::Display* display, Window window) {
  // Only a UTF8_STRING value is accepted here; an empty one falls through to WM_NAME just as a
  // missing one does.
  std::string title = TextProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                                   XInternAtom(display, "UTF8_STRING", False));
  // WM_NAME may be STRING, UTF8_STRING or COMPOUND_TEXT; all three spell ASCII the same.
  if (title.empty()) title = TextProperty(display, window, XA_WM_NAME, AnyPropertyType);
  return title;
}

bool TakesDeleteWindow(::Display* display, Window window) {
  Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
  Atom* protocols = nullptr;
  int count = 0;
  if (XGetWMProtocols(display, window, &protocols, &count) == 0) return false;
  bool found = false;
  for (int i = 0; i < count; ++i) found = found || protocols[i] == deleteWindow;
  if (protocols != nullptr) XFree(protocols);
  return found;
}

std::vector<Window> Find(::Display* display, const std::string& className, const std::string& title) {
  std::vector<Window> found;
  Collect(display, DefaultRootWindow(display), className, title, &found);
  return found;
}

Window FocusWindow(::Display* display) {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  return focus;
}

bool HasFocus(::Display* display, Window window) {
  Window root = DefaultRootWindow(display);
  // Climbs from the focus towards the root, so focus in a child also counts for its parent.
  // PointerRoot is a special value and no window, so it must end the walk. The root itself never
  // matches.
  for (Window w = FocusWindow(display); w != None && w != PointerRoot && w != root; w = ParentOf(display, w))
    if (w == window) return true;
  return false;
}

// Returns None for the root, which has no parent, and for a window that vanishes during the climb.
Window TopLevelOf(::Display* display, Window window) {
  Window root = DefaultRootWindow(display);
  for (Window w = window; w != None;) {
    Window parent = ParentOf(display, w);
    if (parent == root) return w;
    w = parent;
  }
  return None;
}

std::vector<Window> ViewableTopLevels(::Display* display) {
  std::vector<Window> list;
  for (Window w : ChildrenOf(display, DefaultRootWindow(display)))
    if (Viewable(display, w)) list.push_back(w);
  return list;
}

// Compares stacking order only: a higher viewable top-level makes this false even if the two do
// not overlap.
bool OnTop(::Display* display, Window window) {
  std::vector<Window> stack = ViewableTopLevels(display);
  Window top = TopLevelOf(display, window);
  return top != None && !stack.empty() && stack.back() == top;
}

int VisibleCursorPixels(::Display* display) {
  int event = 0, error = 0;
  if (!XFixesQueryExtension(display, &event, &error)) return -1;
  XFixesCursorImage* image = XFixesGetCursorImage(display);
  if (image == nullptr) return -1;
  int visible = 0;
  // Each pixel holds 32-bit ARGB, so the shift leaves the alpha byte; 0 there means fully
  // transparent.
  for (int i = 0; i < image->width * image->height; ++i)
    if ((image->pixels[i] >> 24) != 0) ++visible;
  XFree(image);
  return visible;
}

// Samples a quarter of the pixels: a 40 x 180 area gives 20 x 90 = 1800 samples. The server
// refuses a rectangle that reaches outside the window or a window that is not viewable, and the
// result is then -1, not 0.
long LitPixels(::Display* display, Window window, int x, int y, int width, int height) {
  XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return -1;
  long lit = 0;
  // The mask drops the bits above the 24 colour bits, which may be set even in a black pixel.
  for (int row = 0; row < height; row += 2)
    for (int column = 0; column < width; column += 2)
      if ((XGetPixel(image, column, row) & 0xFFFFFF) != 0) ++lit;
  XDestroyImage(image);
  return lit;
}

}  // namespace xw
