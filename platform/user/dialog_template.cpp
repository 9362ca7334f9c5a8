// dialog_template.cpp -- reads DLGTEMPLATE and DLGTEMPLATEEX: the header, the class, menu and
// caption, the font, and the items on their DWORD boundaries.
#include "user/dialog_template.h"

#include <cstdint>

#include "kernel/cp932.h"

namespace user::dialog_template {
namespace {

// Reads a binary dialog template front to back with a bounds-checked cursor and builds a Template
// from it. A read past the end sets a sticky failure, after which reads give zero and move
// nothing, so Parse can read field after field and check ok() only per item and at the end. The
// creationData pointers lead into the caller's bytes, which must outlive the result.
class Reader {
 public:
  Reader(const BYTE* data, size_t size) : data_(data), size_(size) {}

  bool ok() const { return ok_; }
  const BYTE* Here() const { return data_ + pos_; }

  WORD Word() {
    if (!Need(2)) return 0;
    WORD v = static_cast<WORD>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  DWORD Dword() {
    // The low word is read in its own statement because the operands of | have no fixed order of
    // evaluation.
    DWORD low = Word();
    return low | (static_cast<DWORD>(Word()) << 16);
  }
  short Short() { return static_cast<short>(Word()); }
  BYTE Byte() {
    if (!Need(1)) return 0;
    return data_[pos_++];
  }
  void Skip(size_t n) {
    if (Need(n)) pos_ += n;
  }
  // Items start on DWORD boundaries of the template.
  void AlignDword() { Skip(((pos_ + 3) & ~size_t{3}) - pos_); }

  // A zero-terminated UTF-16 text, as code page 932.
  std::string Text() {
    std::u32string text;
    for (;;) {
      char32_t c = Word();
      if (!ok_ || c == 0) break;
      if (c >= 0xD800 && c < 0xDC00) {
        char32_t low = Word();
        if (!ok_ || low == 0) break;
        // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A high surrogate without
        // its partner becomes one U+FFFD, and the unit after it is consumed too.
        c = low >= 0xDC00 && low < 0xE000 ? 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00) : U'\uFFFD';
      } else if (c >= 0xDC00 && c < 0xE000) {
        c = U'\uFFFD';
      }
      text.push_back(c);
    }
    return cp932::FromUtf32(text);
  }

  // 0x0000: none; 0xFFFF: an ordinal follows; otherwise a text.
  NameOrOrdinal NameOrNumber() {
    NameOrOrdinal out;
    if (!Need(2)) return out;
    // The first word is only peeked at, so that Text can still read it as a character, or as the
    // terminator of an empty name.
    WORD first = static_cast<WORD>(data_[pos_] | (data_[pos_ + 1] << 8));
    if (first == 0xFFFF) {
      pos_ += 2;
      out.ordinal = true;
      out.number = Word();
    } else {
      out.name = Text();
    }
    return out;
  }

 private:
  bool Need(size_t n) {
    // Comparing with what is left, instead of adding n to pos_, cannot overflow even when size_ is
    // SIZE_MAX; pos_ never passes size_.
    if (!ok_ || n > size_ - pos_) {
      ok_ = false;
      return false;
    }
    return true;
  }

  const BYTE* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

bool Parse(const BYTE* data, size_t size, Template* out) {
  if (data == nullptr) return false;
  Reader r(data, size);
  Template t;
  WORD count = 0;
  // DLGTEMPLATEEX opens with its version 1 and the signature 0xFFFF.
  const bool extended = size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF;
  t.extended = extended;
  if (extended) {
    r.Skip(4);
    t.helpId = r.Dword();
    t.exStyle = r.Dword();
    t.style = r.Dword();
  } else {
    // The two forms store style and extended style in opposite orders, here and in each item.
    t.style = r.Dword();
    t.exStyle = r.Dword();
  }
  count = r.Word();
  t.x = r.Short();
  t.y = r.Short();
  t.cx = r.Short();
  t.cy = r.Short();
  t.menu = r.NameOrNumber();
  t.windowClass = r.NameOrNumber();
  t.caption = r.Text();
  if (t.style & DS_SETFONT) {
    t.hasFont = true;
    t.pointSize = r.Word();
    if (extended) {
      t.weight = r.Word();
      t.italic = r.Byte();
      t.charset = r.Byte();
    }
    t.face = r.Text();
  }
  for (WORD i = 0; i < count && r.ok(); ++i) {
    r.AlignDword();
    Item item;
    if (extended) {
      item.helpId = r.Dword();
      item.exStyle = r.Dword();
      item.style = r.Dword();
    } else {
      item.style = r.Dword();
      item.exStyle = r.Dword();
    }
    item.x = r.Short();
    item.y = r.Short();
    item.cx = r.Short();
    item.cy = r.Short();
    item.id = extended ? r.Dword() : r.Word();
    item.windowClass = r.NameOrNumber();
    item.text = r.NameOrNumber();
    // Taken before the size word is read, so creationData points at that word and not at the data
    // behind it.
    const BYTE* extra = r.Here();
    WORD extraBytes = r.Word();
    if (extraBytes != 0) {
      item.creationData = extra;
      r.Skip(extraBytes);
    }
    t.items.push_back(std::move(item));
  }
  // A truncated template leaves *out untouched.
  if (!r.ok()) return false;
  *out = std::move(t);
  return true;
}

}  // namespace user::dialog_template
