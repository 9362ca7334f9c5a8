// text_buffer.cpp -- bounded copies of code page 932 text into fixed buffers.
#include <cstring>

#include "system/zo_system.h"

namespace zoSystem {
namespace {

// The largest length <= limit that ends on a character boundary of `text`.
size_t BoundaryAtOrBefore(const char* text, size_t limit) {
  size_t i = 0;
  while (i < limit && text[i] != '\0') {
    size_t step = IsDBCSLeadByte(static_cast<BYTE>(text[i])) && text[i + 1] != '\0' ? 2 : 1;
    if (i + step > limit) break;
    i += step;
  }
  return i;
}

}  // namespace

void CutText(char* text, size_t length) {
  text[BoundaryAtOrBefore(text, length)] = '\0';
}

char* AppendText(char* buffer, size_t size, const char* text) {
  size_t used = std::strlen(buffer);
  if (used + 1 >= size) return buffer;
  size_t n = BoundaryAtOrBefore(text, size - 1 - used);
  std::memcpy(buffer + used, text, n);
  buffer[used + n] = '\0';
  return buffer;
}

char* CopyText(char* buffer, size_t size, const char* text) {
  if (size == 0) return buffer;
  buffer[0] = '\0';
  return AppendText(buffer, size, text);
}

}  // namespace zoSystem
