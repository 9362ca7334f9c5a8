// list_items.cpp -- the string list shared by list boxes and combo boxes.
#include "user/list_items.h"

namespace user {

// Keeps the strings and the selected index in step, so that inserting or removing other items
// leaves the selection on the same string, and searches the strings in a circle.
int ItemList::Insert(int index, const char* text, bool sorted) {
  if (sorted) {
    index = 0;
    while (index < Count() && lstrcmpiA(items[index].text.c_str(), text) <= 0) ++index;
  } else if (index == -1) {
    index = Count();
  } else if (index < 0 || index > Count()) {
    return -1;
  }
  items.insert(items.begin() + index, ListItem{text, 0});
  // An item placed at or above the selected row pushes it down: inserting at 2 moves selection 2
  // to 3. An empty selection, -1, is below every index and stays.
  if (selection >= index) ++selection;
  return index;
}

bool ItemList::Remove(int index) {
  if (index < 0 || index >= Count()) return false;
  items.erase(items.begin() + index);
  if (selection == index)
    selection = -1;
  else if (selection > index)
    --selection;
  return true;
}

void ItemList::Clear() {
  items.clear();
  selection = -1;
}

int ItemList::FindExact(int start, const char* text) const {
  const int n = Count();
  if (n == 0 || text == nullptr) return -1;
  if (start < -1 || start >= n) start = -1;
  for (int step = 1; step <= n; ++step) {
    // With three items, start -1 visits 0, 1, 2 and start 1 visits 2, 0, 1, so the start item is
    // tried last.
    const int i = (start + step) % n;
    if (lstrcmpiA(items[i].text.c_str(), text) == 0) return i;
  }
  return -1;
}

}  // namespace user
