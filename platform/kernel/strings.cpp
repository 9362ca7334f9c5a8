// strings.cpp -- the kernel's string calls on code page 932 text: lstr*, IsDBCSLeadByte and
// CharUpper*. Only single-byte ASCII letters have case; a double-byte character is left whole.
#include <windows.h>

#include <cstring>

#include "kernel/cp932.h"

namespace {

unsigned char FoldAscii(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

unsigned char UpperAscii(unsigned char c) {
  return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

}  // namespace

BOOL WINAPI IsDBCSLeadByte(BYTE TestChar) {
  return cp932::IsLeadByte(TestChar) ? TRUE : FALSE;
}

int WINAPI lstrlenA(LPCSTR lpString) {
  return lpString == nullptr ? 0 : static_cast<int>(std::strlen(lpString));
}

LPSTR WINAPI lstrcpyA(LPSTR lpString1, LPCSTR lpString2) {
  if (lpString1 == nullptr || lpString2 == nullptr) return nullptr;
  return std::strcpy(lpString1, lpString2);
}

LPSTR WINAPI lstrcatA(LPSTR lpString1, LPCSTR lpString2) {
  if (lpString1 == nullptr || lpString2 == nullptr) return nullptr;
  return std::strcat(lpString1, lpString2);
}

// Character by character with letters folded to lower case (so '_' sorts before letters, as
// Windows sorts punctuation first); double-byte characters compare by their bytes. Windows
// orders by its linguistic tables instead: the result agrees on equality and on ASCII words.
int WINAPI lstrcmpiA(LPCSTR lpString1, LPCSTR lpString2) {
  if (lpString1 == nullptr || lpString2 == nullptr)
    return lpString1 == lpString2 ? 0 : lpString1 == nullptr ? -1 : 1;
  auto a = reinterpret_cast<const unsigned char*>(lpString1);
  auto b = reinterpret_cast<const unsigned char*>(lpString2);
  for (;;) {
    unsigned char ca = FoldAscii(*a), cb = FoldAscii(*b);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (ca == 0) return 0;
    if (cp932::IsLeadByte(*a)) {
      ++a;
      ++b;
      if (*a != *b) return *a < *b ? -1 : 1;
      if (*a == 0) return 0;
    }
    ++a;
    ++b;
  }
}

DWORD WINAPI CharUpperBuffA(LPSTR lpsz, DWORD cchLength) {
  if (lpsz == nullptr) return 0;
  auto text = reinterpret_cast<unsigned char*>(lpsz);
  for (DWORD i = 0; i < cchLength; ++i) {
    if (cp932::IsLeadByte(text[i]) && i + 1 < cchLength)
      ++i;  // the trail byte may look like a letter; it is not one
    else
      text[i] = UpperAscii(text[i]);
  }
  return cchLength;
}

// A pointer whose upper bits are zero carries one character in its low byte.
LPSTR WINAPI CharUpperA(LPSTR lpsz) {
  auto value = reinterpret_cast<ULONG_PTR>(lpsz);
  if ((value >> 16) == 0) return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(UpperAscii(value & 0xFF)));
  CharUpperBuffA(lpsz, static_cast<DWORD>(std::strlen(lpsz)));
  return lpsz;
}
