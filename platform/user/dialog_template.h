// dialog_template.h -- dialog templates read from their Windows binary forms (DLGTEMPLATE and
// DLGTEMPLATEEX with their items), texts turned into code page 932.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace user::dialog_template {

// A class, a menu or a text of a template: a name, or an ordinal (a resource number or a
// class atom).
struct NameOrOrdinal {
  bool ordinal = false;
  WORD number = 0;
  std::string name;  // code page 932
  bool Empty() const { return !ordinal && name.empty(); }
};

struct Item {
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;  // a WORD in DLGTEMPLATE items, a DWORD in DLGTEMPLATEEX ones
  NameOrOrdinal windowClass;
  NameOrOrdinal text;
  const BYTE* creationData = nullptr;  // the size WORD and the data after it; null when none
};

struct Template {
  bool extended = false;
  DWORD helpId = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  NameOrOrdinal menu;
  NameOrOrdinal windowClass;  // empty: the dialog class
  std::string caption;
  // DS_SETFONT (and DS_SHELLFONT): the font.
  bool hasFont = false;
  WORD pointSize = 0;
  WORD weight = FW_NORMAL;
  BYTE italic = 0;
  BYTE charset = DEFAULT_CHARSET;
  std::string face;
  std::vector<Item> items;
};

// Reads a template of at most `size` bytes (SIZE_MAX when the caller gave a bare pointer, as
// CreateDialogIndirectParamA does); false when it ends before it is complete.
bool Parse(const BYTE* data, size_t size, Template* out);

}  // namespace user::dialog_template
