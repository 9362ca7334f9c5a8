// list_items.h -- the strings of a list box or of a combo box's list: insertion (sorted or at an
// index), removal, the selection that follows them, and exact search.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace user {

struct ListItem {
  std::string text;  // code page 932
  LPARAM data = 0;
};

struct ItemList {
  std::vector<ListItem> items;
  int selection = -1;

  int Count() const { return static_cast<int>(items.size()); }
  bool Valid(WPARAM index) const { return static_cast<int>(index) >= 0 && static_cast<int>(index) < Count(); }
  // At `index` (-1: the end), or in sorted place (case-insensitive, after equal ones); the index
  // it took, or -1 for an index past the end.
  int Insert(int index, const char* text, bool sorted);
  // False for a bad index.
  bool Remove(int index);
  void Clear();
  // The first item after `start` (-1: from the first) equal to `text` without regard to case,
  // going round the end; -1 when none is.
  int FindExact(int start, const char* text) const;
};

}  // namespace user
