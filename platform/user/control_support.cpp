// control_support.cpp -- what every standard control needs: notifications and colours from its
// parent, its font, text measurement and code page 932 text handling.
#include <cstring>

#include "kernel/cp932.h"
#include "user/controls.h"
#include "user/window_manager.h"

namespace user {

// Lets controls talk to their parent and measure or cut their text. Parent messages go out only if
// the control is a child window whose parent can still be found; otherwise a notification is
// dropped and a brush comes from DefWindowProcA. Measuring uses a short-lived memory DC with the
// control's font, and the text functions step by whole characters, so CopyText doesn't split a
// two-byte one.
void NotifyParent(HWND control, WORD code) {
  Window* w = Find(control);
  if (w == nullptr || !IsChild(*w) || Find(w->parent) == nullptr) return;
  Send(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), code), reinterpret_cast<LPARAM>(control));
}

HBRUSH ControlBrush(HWND control, HDC hdc, UINT ctlColorMessage) {
  Window* w = Find(control);
  HBRUSH brush = nullptr;
  if (w != nullptr && IsChild(*w) && Find(w->parent) != nullptr)
    brush = reinterpret_cast<HBRUSH>(
        Send(w->parent, ctlColorMessage, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(control)));
  if (brush == nullptr)
    brush = reinterpret_cast<HBRUSH>(DefWindowProcA(control, ctlColorMessage, reinterpret_cast<WPARAM>(hdc),
                                                    reinterpret_cast<LPARAM>(control)));
  return brush;
}

HFONT ControlFont(HFONT chosen) {
  return chosen != nullptr ? chosen : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

namespace {

// A DC for measuring only.
class MeasureDC {
 public:
  explicit MeasureDC(HFONT font) : dc_(CreateCompatibleDC(nullptr)) {
    if (dc_ != nullptr) old_ = SelectObject(dc_, ControlFont(font));
  }
  ~MeasureDC() {
    if (dc_ == nullptr) return;
    // The old font goes back in first, so the control's font isn't still selected in the DC when
    // it is deleted.
    if (old_ != nullptr) SelectObject(dc_, old_);
    DeleteDC(dc_);
  }
  HDC get() const { return dc_; }

 private:
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

}  // namespace

int TextWidth(HFONT font, const std::string& text) {
  if (text.empty()) return 0;
  MeasureDC dc(font);
  SIZE size{};
  if (dc.get() == nullptr ||
      !GetTextExtentPoint32A(dc.get(), text.data(), static_cast<int>(text.size()), &size))
    return 0;
  return size.cx;
}

int TextHeight(HFONT font) {
  MeasureDC dc(font);
  TEXTMETRICA tm{};
  if (dc.get() == nullptr || !GetTextMetricsA(dc.get(), &tm)) return 0;
  return tm.tmHeight;
}

LRESULT CopyText(const std::string& text, char* out, size_t size) {
  if (out == nullptr || size == 0) return 0;
  size_t n = 0;
  while (n < text.size()) {
    size_t next = NextCharacter(text, n);
    // One byte is kept for the null. With size 3, a one-byte character followed by a two-byte one
    // copies 1 byte: next would be 3, above the limit of 2.
    if (next > size - 1) break;
    n = next;
  }
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<LRESULT>(n);
}

size_t NextCharacter(const std::string& text, size_t at) {
  if (at >= text.size()) return text.size();
  // A lead byte at the very end has no partner and counts as one byte, so the result never passes
  // the end.
  return cp932::IsLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? at + 2 : at + 1;
}

// Lead bytes can also be trail bytes, so the boundaries are found from the start.
size_t PreviousCharacter(const std::string& text, size_t at) {
  size_t previous = 0;
  // Characters starting at 0 and 2 in a three-byte text give 2 for at = 3 and 0 for at = 2; at = 0
  // stays 0.
  for (size_t i = 0; i < at && i < text.size(); i = NextCharacter(text, i)) previous = i;
  return previous;
}

}  // namespace user
