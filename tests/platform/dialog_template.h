// dialog_template.h -- reads DLGTEMPLATE and DLGTEMPLATEEX resources back for the tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Decodes a binary dialog template into plain structs so that tests can compare fields. One
// forward pass moves a shared cursor, pos_, through the header, the optional font block and then
// the items, so the order of the reads is the layout itself. Reads beyond the buffer yield zeros
// or shortened text instead of an error.
struct TemplateItem {
  uint32_t helpId = 0, exStyle = 0, style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t id = 0;
  uint16_t classOrdinal = 0;  // 0 when the class is named
  std::u16string className;
  std::u16string text;
  size_t offset = 0;  // where the item starts in the template
};

struct Template {
  bool ex = false;
  uint32_t helpId = 0, exStyle = 0, style = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint16_t menu = 0, windowClass = 0;
  std::u16string caption;
  uint16_t pointSize = 0, weight = 0;
  uint8_t italic = 0, charset = 0;
  std::u16string face;
  std::vector<TemplateItem> items;
  size_t size = 0;  // bytes read
};

class TemplateReader {
 public:
  TemplateReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}

  Template Read() {
    Template t;
    // Peeks without moving pos_, because in the plain form these same four bytes are the style
    // that is read next.
    t.ex = size_ >= 4 && U16At(0) == 1 && U16At(2) == 0xFFFF;
    if (t.ex) {
      pos_ = 4;
      t.helpId = U32();
      t.exStyle = U32();
      t.style = U32();
    } else {
      t.style = U32();
      t.exStyle = U32();
    }
    uint16_t count = U16();
    t.x = S16(), t.y = S16(), t.cx = S16(), t.cy = S16();
    t.menu = U16();
    t.windowClass = U16();
    t.caption = Text();
    // The font fields exist only when this bit is set; reading them regardless would swallow the
    // start of the first item.
    if (t.style & 0x40) {  // DS_SETFONT
      t.pointSize = U16();
      if (t.ex) {
        t.weight = U16();
        t.italic = U8();
        t.charset = U8();
      }
      t.face = Text();
    }
    for (uint16_t i = 0; i < count; ++i) {
      // Items start on 4-byte boundaries counted from the start of the data: 37 becomes 40, while
      // 40 stays.
      pos_ = (pos_ + 3) & ~size_t{3};
      TemplateItem item;
      item.offset = pos_;
      if (t.ex) {
        item.helpId = U32();
        item.exStyle = U32();
        item.style = U32();
      } else {
        item.style = U32();
        item.exStyle = U32();
      }
      item.x = S16(), item.y = S16(), item.cx = S16(), item.cy = S16();
      item.id = t.ex ? U32() : U16();
      // 0xFFFF announces an ordinal; anything else is already the first character of the class
      // name, so it must not be consumed here.
      if (U16At(pos_) == 0xFFFF) {
        pos_ += 2;
        item.classOrdinal = U16();
      } else {
        item.className = Text();
      }
      item.text = Text();
      uint16_t extra = U16();
      pos_ += extra;
      t.items.push_back(item);
    }
    t.size = pos_;
    return t;
  }

 private:
  uint16_t U16At(size_t at) const {
    if (at + 2 > size_) return 0;
    return static_cast<uint16_t>(data_[at] | (data_[at + 1] << 8));
  }
  uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t U16() {
    uint16_t v = U16At(pos_);
    pos_ += 2;
    return v;
  }
  int16_t S16() { return static_cast<int16_t>(U16()); }
  uint32_t U32() {
    // Kept as a separate statement because the operands of | have no fixed evaluation order, and
    // the low word must be read first.
    uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
  }
  // Consumes the terminating zero without storing it.
  std::u16string Text() {
    std::u16string s;
    while (pos_ + 2 <= size_) {
      char16_t c = U16();
      if (c == 0) break;
      s.push_back(c);
    }
    return s;
  }

  const unsigned char* data_;
  size_t size_;
  size_t pos_ = 0;
};
