// message_box.cpp -- MessageBoxA and MessageBeep: the modal box as a window of ours, laid out and
// drawn with the font engine, with its own message loop on the caller's thread.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>

#include "gdi/font_engine.h"
#include "kernel/cp932.h"
#include "testing.h"
#include "user/window_manager.h"

namespace user {
namespace {

// Answers MessageBoxA by one of three routes: a responder set through the testing functions, the
// default button on the headless host, or a real window drawn here in software. Each call is
// recorded before the route is chosen. For the window, RunBox lays out text and buttons once in a
// Box, attaches it through GWLP_USERDATA and runs a message loop until BoxProc marks it done. Each
// paint renders the whole image anew and hands it to the host. The Box lives on RunBox's stack, so
// the window must lose its pointer before RunBox returns.
std::function<int(const platform::testing::MessageBoxCall&)> responder;
std::vector<platform::testing::MessageBoxCall> calls;
bool interactive_on_headless = false;
// Guards `beeps` only, which MessageBeep appends to and Beeps copies.
std::mutex beeps_lock;
std::vector<UINT> beeps;

// Layout in pixels, after the classic box: 12-pixel margins, 32-pixel icon, buttons in a band.
constexpr int kMargin = 12;
constexpr int kTop = 16;
constexpr int kIcon = 32;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 6;
// The 22 extra pixels leave 11 above and 11 below the buttons.
constexpr int kBand = kButtonHeight + 22;
constexpr int kFontPixels = 12;

constexpr uint32_t kWhite = 0xFFFFFF, kBandGrey = 0xF0F0F0, kBlack = 0x000000;
constexpr uint32_t kFace = 0xE1E1E1, kBorder = 0xADADAD, kDefaultBorder = 0x0078D7;
constexpr uint32_t kPressedFace = 0xCCE4F7, kPressedBorder = 0x005499;

struct ButtonKind {
  int id;
  const char32_t* label;
  // Compared directly with the virtual-key code of WM_KEYDOWN, which for letters is the upper-case
  // character; 0 means no key.
  char mnemonic;
};
constexpr ButtonKind kOk{IDOK, U"OK", 0}, kCancel{IDCANCEL, U"キャンセル", 0};
constexpr ButtonKind kYes{IDYES, U"はい(Y)", 'Y'}, kNo{IDNO, U"いいえ(N)", 'N'};
constexpr ButtonKind kRetry{IDRETRY, U"再試行(R)", 'R'}, kAbort{IDABORT, U"中止(A)", 'A'};
constexpr ButtonKind kIgnore{IDIGNORE, U"無視(I)", 'I'};

struct ButtonSet {
  ButtonKind buttons[3];
  int count;
  int escape;  // the answer of Escape and of the close button; 0 when they do nothing
};

// Indexed by MB_TYPEMASK.
constexpr ButtonSet kSets[] = {
    {{kOk}, 1, IDOK},
    {{kOk, kCancel}, 2, IDCANCEL},
    {{kAbort, kRetry, kIgnore}, 3, 0},
    {{kYes, kNo, kCancel}, 3, IDCANCEL},
    {{kYes, kNo}, 2, 0},
    {{kRetry, kCancel}, 2, IDCANCEL},
};

int DefaultIndex(UINT type, const ButtonSet& set) {
  // MB_DEFBUTTON2 is 0x100 and gives index 1. An index the set does not have, such as 2 in a
  // two-button set, falls back to the first button.
  int index = static_cast<int>((type & MB_DEFMASK) >> 8);
  return index < set.count ? index : 0;
}

struct Box {
  const ButtonSet* set = nullptr;
  UINT icon = 0;
  std::shared_ptr<font_engine::Font> font;
  std::vector<std::u32string> lines;
  int width = 0, height = 0;
  int textX = 0, textY = 0;
  // In client coordinates, the same as the pixels of `image`, so drawing and hit testing share
  // them.
  RECT buttons[3]{};
  int focus = 0;
  // The button held down by the mouse, or -1.
  int pressed = -1;
  bool done = false;
  int result = 0;
  // One 32-bit value per pixel, row after row without padding; Render sizes it.
  std::vector<uint32_t> image;
};

bool IsWide(char32_t c) {
  return c >= 0x2E80;
}

// Breaks one paragraph into lines no wider than `limit`: at spaces, and between wide (CJK)
// characters, or anywhere when a word alone is too wide.
void Wrap(font_engine::Font& font, const std::u32string& text, int limit, std::vector<std::u32string>* out) {
  // Spaces at the very start are kept as indentation, while those following a wrapped line are
  // skipped.
  size_t start = 0;
  while (true) {
    while (start < text.size() && text[start] == U' ' && start != 0) ++start;
    int width = 0;
    size_t end = start, lastBreak = std::u32string::npos;
    while (end < text.size()) {
      int w = font.GetGlyph(text[end]).advance;
      // The first character is accepted whatever its width; otherwise a glyph wider than the limit
      // would yield empty lines for ever.
      if (width + w > limit && end > start) break;
      width += w;
      ++end;
      // Remembers the latest place where a line may end. In "ab cd" with room for four characters,
      // the breaks noted are 2 and 3, so the cut falls at 3: the line is "ab" once its space is
      // trimmed, and "cd" follows.
      if (end < text.size() &&
          (text[end] == U' ' || text[end - 1] == U' ' || IsWide(text[end]) || IsWide(text[end - 1])))
        lastBreak = end;
    }
    if (end < text.size() && lastBreak != std::u32string::npos && lastBreak > start) end = lastBreak;
    std::u32string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == U' ') line.pop_back();
    // An empty paragraph still adds one empty line, which keeps blank lines in the text visible.
    out->push_back(line);
    if (end >= text.size()) return;
    start = end;
  }
}

void Layout(Box& box, const std::string& text) {
  std::u32string all = cp932::ToUtf32(text);
  std::replace(all.begin(), all.end(), U'\t', U' ');
  // On a screen 1024 wide this is 640 - 24 - 32 = 584 pixels; very narrow screens still get 200.
  const int limit = std::max(200, GetSystemMetrics(SM_CXSCREEN) * 5 / 8 - 2 * kMargin - kIcon);
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find_first_of(U"\r\n", start);
    if (end == std::u32string::npos) end = all.size();
    Wrap(*box.font, all.substr(start, end - start), limit, &box.lines);
    if (end == all.size()) break;
    // CR LF is one line break, while a lone CR or LF also counts as one.
    start = end + ((all[end] == U'\r' && end + 1 < all.size() && all[end + 1] == U'\n') ? 2 : 1);
    // One trailing line break adds no line: "a\n" gives one line, "a\n\n" gives two.
    if (start == all.size()) break;
  }
  int textWidth = 0;
  for (const auto& line : box.lines) textWidth = std::max(textWidth, box.font->Measure(line));
  const int textHeight = static_cast<int>(box.lines.size()) * box.font->Height();
  const int iconWidth = box.icon != 0 ? kIcon + kMargin : 0;
  const int content = std::max(box.icon != 0 ? kIcon : 0, textHeight);
  box.textX = kMargin + iconWidth;
  // Centres the text beside a taller icon: one 16-pixel line next to the 32-pixel icon starts at
  // 16 + 8 = 24. Text taller than the icon starts at kTop.
  box.textY = kTop + (content - textHeight) / 2;

  // All buttons share the width of the widest label plus 16, and at least 75.
  int buttonWidth = 75;
  for (int i = 0; i < box.set->count; ++i)
    buttonWidth = std::max(buttonWidth, box.font->Measure(box.set->buttons[i].label) + 16);
  const int buttonsWidth = box.set->count * buttonWidth + (box.set->count - 1) * kButtonGap;
  // The widest of text, button row and 160 decides. Three 75-pixel buttons need 225 + 12 for the
  // gaps + 24 for the margins = 261.
  box.width = std::max({box.textX + textWidth + kMargin, buttonsWidth + 2 * kMargin, 160});
  const int bandTop = kTop + content + kTop;
  box.height = bandTop + kBand;
  // The button row is aligned to the right margin.
  int x = box.width - kMargin - buttonsWidth;
  const int y = bandTop + (kBand - kButtonHeight) / 2;
  for (int i = 0; i < box.set->count; ++i, x += buttonWidth + kButtonGap)
    box.buttons[i] = RECT{x, y, x + buttonWidth, y + kButtonHeight};
}

void Fill(Box& box, RECT r, uint32_t color) {
  // Clipped to the image, with the right and bottom edges excluded as in any RECT.
  for (int y = std::max<int>(0, r.top); y < std::min<int>(box.height, r.bottom); ++y)
    for (int x = std::max<int>(0, r.left); x < std::min<int>(box.width, r.right); ++x)
      box.image[static_cast<size_t>(y) * box.width + x] = color;
}

void Frame(Box& box, RECT r, uint32_t color) {
  Fill(box, RECT{r.left, r.top, r.right, r.top + 1}, color);
  Fill(box, RECT{r.left, r.bottom - 1, r.right, r.bottom}, color);
  Fill(box, RECT{r.left, r.top, r.left + 1, r.bottom}, color);
  Fill(box, RECT{r.right - 1, r.top, r.right, r.bottom}, color);
}

font_engine::Canvas CanvasOf(Box& box) {
  // The canvas points into `image` and holds for as long as that vector is not reallocated. Its
  // last value is the row length in bytes.
  return font_engine::Canvas{box.image.data(), box.width, box.height, box.width * 4};
}

// A glyph centred on a point, in a bold face large enough for the icon.
void IconMark(Box& box, char32_t mark, int cx, int cy, uint32_t color) {
  auto font = font_engine::OpenFont({"sans-serif:lang=ja", 24, false, 700, false});
  // Without the bold face the icon keeps its shape and just lacks the mark.
  if (font == nullptr) return;
  const font_engine::Glyph& g = font->GetGlyph(mark);
  // Centres the glyph's own bitmap, not its advance box, by undoing its left and top offsets. Draw
  // takes the top of the line, hence the ascent is subtracted: with cy 32, 18 rows, top 18 and
  // ascent 22, y is 32 - 9 + 18 - 22 = 19.
  const int x = cx - g.width / 2 - g.left, y = cy - g.rows / 2 + g.top - font->Ascent();
  font->Draw(CanvasOf(box), x, y, std::u32string(1, mark), color);
}

void DrawIcon(Box& box) {
  const int left = kMargin, top = kTop;
  // Tests pixel centres in icon coordinates from 0 to 32, so shapes come out symmetric about 16.
  // There is no clipping: Layout makes the box at least 160 wide and reserves the icon's height
  // whenever there is an icon.
  auto inside = [&](auto test, uint32_t color) {
    for (int y = 0; y < kIcon; ++y)
      for (int x = 0; x < kIcon; ++x)
        if (test(x + 0.5, y + 0.5)) box.image[static_cast<size_t>(top + y) * box.width + left + x] = color;
  };
  auto disc = [](double x, double y) { return (x - 16) * (x - 16) + (y - 16) * (y - 16) <= 15.5 * 15.5; };
  switch (box.icon) {
    case MB_ICONHAND: {
      inside(disc, 0xD9261C);
      // A white cross of two thick diagonals.
      inside([&](double x, double y) { return disc(x, y) && std::abs(x - y) < 2.6 && std::abs(x - 16) < 8; },
             kWhite);
      inside([&](double x,
                 double y) { return disc(x, y) && std::abs(x + y - 32) < 2.6 && std::abs(x - 16) < 8; },
             kWhite);
      break;
    }
    case MB_ICONQUESTION:
      inside(disc, 0x1E6FD9);
      IconMark(box, U'?', left + 16, top + 16, kWhite);
      break;
    case MB_ICONEXCLAMATION:
      // A triangle with its tip at y 2 that widens to 15 pixels on either side at y 30. The mark
      // sits 3 pixels lower than in the discs, where the triangle is wide enough.
      inside(
          [](double x, double y) { return y >= 2 && y <= 30 && std::abs(x - 16) <= (y - 2) * 15.0 / 28.0; },
          0xFFC40D);
      IconMark(box, U'!', left + 16, top + 19, kBlack);
      break;
    case MB_ICONASTERISK:
      inside(disc, 0x1E6FD9);
      IconMark(box, U'i', left + 16, top + 16, kWhite);
      break;
    default:
      break;
  }
}

void Render(Box& box) {
  // Must come before CanvasOf, since assign may move the pixels the canvas points to.
  box.image.assign(static_cast<size_t>(box.width) * box.height, kWhite);
  Fill(box, RECT{0, box.height - kBand, box.width, box.height}, kBandGrey);
  DrawIcon(box);
  font_engine::Canvas canvas = CanvasOf(box);
  for (size_t i = 0; i < box.lines.size(); ++i)
    box.font->Draw(canvas, box.textX, box.textY + static_cast<int>(i) * box.font->Height(), box.lines[i],
                   kBlack);
  for (int i = 0; i < box.set->count; ++i) {
    RECT r = box.buttons[i];
    const bool pressed = box.pressed == i, focused = box.focus == i;
    Fill(box, r, pressed ? kPressedFace : kFace);
    // The pressed colour wins over the focus colour, because a mouse press also moves the focus to
    // that button.
    Frame(box, r, pressed ? kPressedBorder : (focused ? kDefaultBorder : kBorder));
    if (focused) {
      // The dotted focus rectangle.
      for (int x = r.left + 3; x < r.right - 3; x += 2) {
        box.image[static_cast<size_t>(r.top + 3) * box.width + x] = kBlack;
        // The bottom edge is exclusive, so -4 leaves the same 3-pixel inset as +3 does at the top.
        box.image[static_cast<size_t>(r.bottom - 4) * box.width + x] = kBlack;
      }
      for (int y = r.top + 3; y < r.bottom - 3; y += 2) {
        box.image[static_cast<size_t>(y) * box.width + r.left + 3] = kBlack;
        box.image[static_cast<size_t>(y) * box.width + r.right - 4] = kBlack;
      }
    }
    const std::u32string_view label = box.set->buttons[i].label;
    const int lx = (r.left + r.right - box.font->Measure(label)) / 2;
    const int ly = (r.top + r.bottom - box.font->Height()) / 2;
    box.font->Draw(canvas, lx, ly, label, kBlack);
  }
}

void Present(HWND hwnd, Box& box) {
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  Render(box);
  host::Image image{box.image.data(), box.width, box.height, box.width * 4};
  // The image is stretched from the laid-out size to the area the window has on the host.
  host::Current().PresentImage(Native(hwnd), image, host::Rect{0, 0, w->hostArea.width, w->hostArea.height},
                               host::Filter::Nearest);
}

void Choose(Box& box, int result) {
  box.result = result;
  // Only marks the answer; the loop in RunBox ends after the current message has been dispatched.
  box.done = true;
}

int ButtonAt(Box& box, LPARAM lParam) {
  // Signed, since a captured mouse can be left of or above the client area.
  const int x = static_cast<SHORT>(LOWORD(lParam)), y = static_cast<SHORT>(HIWORD(lParam));
  for (int i = 0; i < box.set->count; ++i) {
    const RECT& r = box.buttons[i];
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return i;
  }
  return -1;
}

LRESULT CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Box* box = reinterpret_cast<Box*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // True for messages sent while the window is being created, before RunBox attaches the Box, and
  // again once it has detached it.
  if (box == nullptr) return DefWindowProcA(hwnd, msg, wParam, lParam);
  const int count = box->set->count;
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Nothing is drawn between the two calls, but they validate the window; without them
      // WM_PAINT would keep coming back. The picture goes straight to the host afterwards.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      Present(hwnd, *box);
      return 0;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_RETURN:
        case VK_SPACE:
          Choose(*box, box->set->buttons[box->focus].id);
          return 0;
        case VK_ESCAPE:
          if (box->set->escape != 0) Choose(*box, box->set->escape);
          return 0;
        case VK_TAB:
          // Adding count - 1 steps back without going negative: with three buttons, 0 becomes (0 +
          // 2) % 3 = 2.
          box->focus = (box->focus + ((GetKeyState(VK_SHIFT) & 0x8000) ? count - 1 : 1)) % count;
          break;
        case VK_LEFT:
        case VK_UP:
          box->focus = (box->focus + count - 1) % count;
          break;
        case VK_RIGHT:
        case VK_DOWN:
          box->focus = (box->focus + 1) % count;
          break;
        default:
          for (int i = 0; i < count; ++i)
            if (box->set->buttons[i].mnemonic != 0 &&
                wParam == static_cast<WPARAM>(box->set->buttons[i].mnemonic))
              Choose(*box, box->set->buttons[i].id);
          // Returns without a repaint, as these keys either answer the box or change nothing.
          return 0;
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A double click counts as another press, so quick clicks are not lost.
      box->pressed = ButtonAt(*box, lParam);
      if (box->pressed >= 0) {
        box->focus = box->pressed;
        // Brings the release here even when it happens outside the window, so the button does not
        // stay pressed.
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_LBUTTONUP: {
      const int pressed = box->pressed;
      box->pressed = -1;
      if (GetCapture() == hwnd) ReleaseCapture();
      // The release must fall on the button that was pressed; sliding off before letting go
      // cancels the click.
      if (pressed >= 0 && ButtonAt(*box, lParam) == pressed) Choose(*box, box->set->buttons[pressed].id);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_SYSCOMMAND:
      // The system uses the low four bits of a WM_SYSCOMMAND value itself, so they are masked off
      // before comparing.
      if ((wParam & 0xFFF0) != SC_CLOSE) return DefWindowProcA(hwnd, msg, wParam, lParam);
      [[fallthrough]];
    case WM_CLOSE:
      // Sets whose escape is 0, Abort/Retry/Ignore and Yes/No, cannot be closed without a choice.
      if (box->set->escape != 0) Choose(*box, box->set->escape);
      return 0;
    case WM_SETCURSOR:
      SetCursor(LoadCursorA(nullptr, IDC_ARROW));
      return TRUE;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

const char kBoxClass[] = "ZoMessageBox";

// The real box: a window of ours and a modal loop that still serves every other window.
int RunBox(HWND owner, const std::string& text, const std::string& caption, UINT type) {
  // The type must already be in range; MessageBoxA checks it before calling.
  const ButtonSet& set = kSets[type & MB_TYPEMASK];
  Box box;
  box.set = &set;
  box.icon = type & MB_ICONMASK;
  if (box.icon != MB_ICONHAND && box.icon != MB_ICONQUESTION && box.icon != MB_ICONEXCLAMATION &&
      box.icon != MB_ICONASTERISK)
    box.icon = 0;
  box.font = font_engine::OpenFont({"sans-serif:lang=ja", kFontPixels});
  box.focus = DefaultIndex(type, set);
  if (box.font == nullptr) return 0;
  Layout(box, text);

  // The class is registered for the first box and reused by later ones.
  if (FindClass(kBoxClass) == nullptr) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = BoxProc;
    wc.lpszClassName = kBoxClass;
    RegisterClassA(&wc);
  }
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  const DWORD exStyle = WS_EX_DLGMODALFRAME | ((type & (MB_SYSTEMMODAL | MB_TOPMOST)) ? WS_EX_TOPMOST : 0);
  RECT r{0, 0, box.width, box.height};
  // The layout gives the client size; this adds caption and borders before the box is centred on
  // the screen.
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  const int w = r.right - r.left, h = r.bottom - r.top;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  HWND hwnd = CreateWindowExA(exStyle, kBoxClass, caption.c_str(), style, x, y, w, h, owner, nullptr, nullptr,
                              nullptr);
  if (hwnd == nullptr) return 0;
  // Attached before the window is shown, so the first paint already finds a complete layout.
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&box));

  // Application modal: the owner is disabled; task modal without an owner: all our windows.
  std::vector<HWND> disabled;
  for (HWND h2 : TopLevelWindows()) {
    Window* t = Find(h2);
    // Windows that were disabled beforehand are left out, or closing the box would wrongly enable
    // them.
    if (h2 == hwnd || (t->style & WS_DISABLED)) continue;
    if (h2 == owner || (owner == nullptr && (type & MB_TASKMODAL))) disabled.push_back(h2);
  }
  for (HWND d : disabled) EnableWindow(d, FALSE);
  ShowWindow(hwnd, SW_SHOW);

  bool quit = false;
  int quitCode = 0;
  // Also ends when something other than an answer destroys the window.
  while (!box.done && Find(hwnd) != nullptr) {
    MSG msg;
    // GetMessageA has taken WM_QUIT off the queue, so the code is kept and posted again after the
    // cleanup for the caller's own loop to see.
    if (!GetMessageA(&msg, nullptr, 0, 0)) {
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // The owner is enabled again before the box goes, so that activation returns to it.
  for (HWND d : disabled)
    if (Find(d) != nullptr) EnableWindow(d, TRUE);
  if (Find(hwnd) != nullptr) {
    // Messages sent during destruction then go to the default procedure and not to the Box.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
  }
  if (quit) PostQuitMessage(quitCode);
  if (box.done) return box.result;
  // Ended without an answer: what Escape would say, else the default button.
  return set.escape != 0 ? set.escape : set.buttons[DefaultIndex(type, set)].id;
}

}  // namespace
}  // namespace user

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  platform::testing::MessageBoxCall call{hWnd, lpText != nullptr ? lpText : "",
                                         lpCaption != nullptr ? lpCaption : "", uType};
  // Recorded first, so calls refused below are in the list too.
  user::calls.push_back(call);
  // A responder's value is returned as it is, ahead of the checks on type and owner.
  if (user::responder) return user::responder(call);
  // Six button sets exist, so types 0 to 5 pass and 6 is refused.
  if ((uType & MB_TYPEMASK) >= std::size(user::kSets)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (hWnd != nullptr && user::Find(hWnd) == nullptr && !user::IsForeign(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // Windows' own caption when none is given: "エラー" (code page 932).
  std::string caption = lpCaption != nullptr ? lpCaption : "\x83\x47\x83\x89\x81\x5B";
  const user::ButtonSet& set = user::kSets[uType & MB_TYPEMASK];
  if (std::string(host::Current().Name()) == "headless" && !user::interactive_on_headless) {
    // No one to ask: the box goes to standard error and its default button answers.
    std::string line = cp932::ToUtf8(caption) + ": " + cp932::ToUtf8(call.text);
    // Drops the CR of CR LF pairs, which leaves plain line feeds.
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    std::fprintf(stderr, "%s\n", line.c_str());
    return set.buttons[user::DefaultIndex(uType, set)].id;
  }
  HWND owner = nullptr;
  if (user::Window* w = user::Find(hWnd))
    owner = user::TopOf(w)->hwnd;
  else
    owner = hWnd;
  return user::RunBox(owner, call.text, caption, uType);
}

BOOL WINAPI MessageBeep(UINT uType) {
  {
    std::lock_guard<std::mutex> guard(user::beeps_lock);
    user::beeps.push_back(uType);
  }
  host::Current().Beep();
  return TRUE;
}

namespace platform::testing {

void SetMessageBoxResponder(std::function<int(const MessageBoxCall&)> responder) {
  // An empty function removes the responder and brings back the other routes.
  user::responder = std::move(responder);
}

const std::vector<MessageBoxCall>& MessageBoxCalls() {
  // A live reference: later calls add to it and ClearRecords empties it.
  return user::calls;
}

void SetInteractiveMessageBoxes(bool interactive) {
  // Matters only on the headless host; others show the box regardless.
  user::interactive_on_headless = interactive;
}

std::vector<UINT> Beeps() {
  std::lock_guard<std::mutex> guard(user::beeps_lock);
  // Copied while the lock is held, so the caller's list is unaffected by later beeps.
  return user::beeps;
}

void ClearRecords() {
  // Only the records go; the responder and the interactive setting stay as they were.
  user::calls.clear();
  std::lock_guard<std::mutex> guard(user::beeps_lock);
  user::beeps.clear();
}

}  // namespace platform::testing
