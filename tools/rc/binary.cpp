// binary.cpp -- dialog templates, bitmap and icon resources in their Windows binary forms.
#include "binary.h"

namespace rc {
namespace {

// Collects a resource as little-endian bytes, whatever the byte order of the host. Align4 counts
// from the start of this buffer, so a template needs a Writer of its own.
class Writer {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void S16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  // A zero-terminated UTF-16 string.
  void Text(const std::u16string& s) {
    for (char16_t c : s) U16(c);
    U16(0);
  }
  // sz_Or_Ord: 0xFFFF and an ordinal, or a string.
  void Class(const ClassId& c) {
    if (c.ordinal) {
      U16(0xFFFF);
      U16(c.number);
    } else {
      Text(c.name);
    }
  }
  // Pads with zeros to the next multiple of 4: 30 bytes become 32, and 32 stay as they are.
  void Align4() {
    while (bytes_.size() % 4 != 0) U8(0);
  }
  // Moves the buffer out, so this is the last call on a Writer.
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

uint32_t Read32(const std::vector<uint8_t>& b, size_t at) {
  // Does no range check; callers verify the size first. The top byte is widened before the shift,
  // because shifting it as an int could reach the sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

uint16_t Read16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

}  // namespace

std::u16string ToUtf16(const std::u32string& text) {
  std::u16string out;
  for (char32_t c : text) {
    if (c < 0x10000) {
      out.push_back(static_cast<char16_t>(c));
    } else {
      // Splits the 20 bits left after the subtraction into two surrogates: U+1F600 leaves 0xF600
      // and becomes 0xD83D, 0xDE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
  }
  return out;
}

std::vector<uint8_t> DialogTemplate(const Dialog& d) {
  Writer w;
  // The two template layouts also differ in order: the extended one puts exStyle before style, the
  // classic one after it. The items below follow the same rule.
  if (d.ex) {
    w.U16(1);       // dlgVer
    w.U16(0xFFFF);  // signature
    w.U32(d.helpId);
    w.U32(d.exStyle);
    w.U32(d.style);
  } else {
    w.U32(d.style);
    w.U32(d.exStyle);
  }
  w.U16(static_cast<uint16_t>(d.items.size()));
  w.S16(d.x);
  w.S16(d.y);
  w.S16(d.cx);
  w.S16(d.cy);
  w.U16(0);  // no menu
  w.U16(0);  // the dialog class
  w.Text(d.caption);
  // Windows looks for these fields only if the style has DS_SETFONT. The style is written as
  // given, so hasFont must agree with it or the items are misread.
  if (d.hasFont) {
    w.U16(d.pointSize);
    if (d.ex) {
      w.U16(d.weight);
      w.U8(d.italic);
      w.U8(d.charset);
    }
    w.Text(d.face);
  }
  for (const DialogItem& item : d.items) {
    // Each item must start on a 4-byte boundary. Padding before the item rather than after it
    // leaves none at the end.
    w.Align4();
    if (d.ex) {
      w.U32(item.helpId);
      w.U32(item.exStyle);
      w.U32(item.style);
    } else {
      w.U32(item.style);
      w.U32(item.exStyle);
    }
    w.S16(item.x);
    w.S16(item.y);
    w.S16(item.cx);
    w.S16(item.cy);
    // A classic item has room for 16 bits of the id only: 0x12345 would be stored as 0x2345.
    if (d.ex)
      w.U32(item.id);
    else
      w.U16(static_cast<uint16_t>(item.id));
    w.Class(item.windowClass);
    w.Text(item.text);
    w.U16(0);  // no creation data
  }
  return w.Take();
}

std::vector<uint8_t> BitmapResource(const std::vector<uint8_t>& file, const std::string& name,
                                    const Location& at) {
  const size_t kFileHeader = 14;
  // The size is tested first, so the indexing is in range; 54 bytes also cover every field read
  // below.
  if (file.size() < kFileHeader + 40 || file[0] != 'B' || file[1] != 'M')
    throw Error(at, "\"" + name + "\" is not a bitmap file");
  uint32_t offBits = Read32(file, 10);
  uint32_t headerSize = Read32(file, kFileHeader);
  if (headerSize != 40 && headerSize != 108 && headerSize != 124)
    throw Error(at, "bitmap \"" + name + "\" has a header of " + std::to_string(headerSize) + " bytes");
  if (file.size() < kFileHeader + headerSize) throw Error(at, "bitmap \"" + name + "\" is cut short");
  uint16_t bitCount = Read16(file, kFileHeader + 14);
  uint32_t compression = Read32(file, kFileHeader + 16);
  // Held in 64 bits so that a huge count from the file cannot wrap when multiplied by 4 below.
  uint64_t colours = Read32(file, kFileHeader + 32);
  // A count of zero means a full table: 256 entries at 8 bits.
  if (colours == 0 && bitCount <= 8) colours = uint64_t{1} << bitCount;
  // Compression 3 puts three 4-byte masks after a 40-byte header; the longer headers contain them.
  // A plain 8-bit file gives 14 + 40 + 1024 = 1078.
  uint64_t tableEnd =
      kFileHeader + headerSize + (compression == 3 && headerSize == 40 ? 12 : 0) + colours * 4;
  // A resource holds a packed DIB: the pixels must come right after the colour table.
  if (offBits != tableEnd || tableEnd > file.size())
    throw Error(at, "bitmap \"" + name + "\": its pixels do not follow the colour table");
  return std::vector<uint8_t>(file.begin() + kFileHeader, file.end());
}

IconResources IconFile(const std::vector<uint8_t>& file, uint16_t firstId, const std::string& name,
                       const Location& at) {
  if (file.size() < 6 || Read16(file, 0) != 0 || Read16(file, 2) != 1)
    throw Error(at, "\"" + name + "\" is not an icon file");
  uint16_t count = Read16(file, 4);
  if (count == 0 || file.size() < 6 + 16u * count)
    throw Error(at, "icon \"" + name + "\" has a damaged directory");
  // The last id used is firstId + count - 1, which must still fit in 16 bits.
  if (uint32_t{firstId} + count > 0x10000) throw Error(at, "too many icon images at \"" + name + "\"");
  IconResources out;
  Writer group;
  group.U16(0);
  group.U16(1);
  group.U16(count);
  for (uint16_t i = 0; i < count; ++i) {
    size_t entry = 6 + 16u * i;
    uint32_t bytes = Read32(file, entry + 8);
    uint32_t offset = Read32(file, entry + 12);
    // The offset is compared first so that the subtraction cannot wrap below zero.
    if (bytes == 0 || offset > file.size() || bytes > file.size() - offset)
      throw Error(at, "icon \"" + name + "\": image " + std::to_string(i + 1) + " lies outside the file");
    out.images.emplace_back(file.begin() + offset, file.begin() + offset + bytes);
    // GRPICONDIRENTRY: the ICONDIRENTRY's first 12 bytes, then the image's resource id.
    for (size_t k = 0; k < 12; ++k) group.U8(file[entry + k]);
    // Image i in out.images goes with id firstId + i, so the caller must store the images under
    // these ids in this order.
    group.U16(static_cast<uint16_t>(firstId + i));
  }
  out.group = group.Take();
  return out;
}

}  // namespace rc
