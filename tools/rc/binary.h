// binary.h -- resources in their Windows binary forms: dialog templates, bitmaps, icons.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "source.h"

namespace rc {

// A window class in a template: a predefined class's ordinal (0x0080 Button ...) or a name.
struct ClassId {
  bool ordinal = true;
  uint16_t number = 0;
  std::u16string name;
};

struct DialogItem {
  uint32_t style = 0;
  uint32_t exStyle = 0;
  uint32_t helpId = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t id = 0;  // a WORD in DIALOG templates
  ClassId windowClass;
  std::u16string text;
};

struct Dialog {
  bool ex = false;  // DIALOGEX: a DLGTEMPLATEEX with DLGITEMTEMPLATEEX items
  uint32_t style = 0;
  uint32_t exStyle = 0;
  uint32_t helpId = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  std::u16string caption;
  bool hasFont = false;
  uint16_t pointSize = 0;
  uint16_t weight = 0;
  uint8_t italic = 0;
  uint8_t charset = 0;
  std::u16string face;
  std::vector<DialogItem> items;
};

// DLGTEMPLATE or DLGTEMPLATEEX with every item DWORD-aligned; no menu, the default class.
std::vector<uint8_t> DialogTemplate(const Dialog& dialog);

// RT_BITMAP: the .bmp file without its BITMAPFILEHEADER, once the pixels are known to follow the
// colour table directly (as a packed DIB needs).
std::vector<uint8_t> BitmapResource(const std::vector<uint8_t>& file, const std::string& name,
                                    const Location& at);

// RT_ICON images of an .ico file and the RT_GROUP_ICON directory that names them by the ids
// firstId, firstId + 1, ...
struct IconResources {
  std::vector<std::vector<uint8_t>> images;
  std::vector<uint8_t> group;
};
IconResources IconFile(const std::vector<uint8_t>& file, uint16_t firstId, const std::string& name,
                       const Location& at);

std::u16string ToUtf16(const std::u32string& text);

}  // namespace rc
