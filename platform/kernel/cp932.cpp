// cp932.cpp -- code page 932 <-> UTF-8 / UTF-32 through iconv.
#include "kernel/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace cp932 {
namespace {

// One conversion descriptor per direction, shared under a lock (iconv_t keeps shift state).
struct Converter {
  Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
  ~Converter() {
    // iconv_open reports failure as -1, and that value must not reach iconv_close.
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
  iconv_t cd;
  std::mutex lock;
};

Converter& ToUtf32Converter() {
  // The descriptor opens on the first call. Naming the byte order keeps iconv from writing a byte
  // order mark, which DecodeOne would count as extra output.
  static Converter c("UTF-32LE", "CP932");
  return c;
}

Converter& FromUtf32Converter() {
  static Converter c("CP932", "UTF-32LE");
  return c;
}

// Converts one character (1 or 2 bytes of CP932) to a code point; false when it has none.
bool DecodeOne(Converter& c, const char* in, size_t len, char32_t* out) {
  char* src = const_cast<char*>(in);
  size_t src_left = len;
  char buffer[8];
  char* dst = buffer;
  size_t dst_left = sizeof buffer;
  // Null arguments return the descriptor to its initial state, so an earlier character that failed
  // leaves nothing behind for this one.
  iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
  // One code point means all input used and exactly 4 of the 8 bytes filled; anything else is
  // refused.
  if (iconv(c.cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) || src_left != 0 ||
      dst_left != sizeof buffer - 4)
    return false;
  // Unsigned, so that bytes from 0x80 up are not sign-extended. The pair 82 A0 arrives as 42 30 00
  // 00 and gives 0x42 | 0x3000 = U+3042.
  unsigned char* b = reinterpret_cast<unsigned char*>(buffer);
  *out = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<char32_t>(b[3]) << 24);
  return true;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    // A stray continuation byte has extra -1. For longer sequences the test asks whether the last
    // byte lies past the end; the added 1 lets a plain ASCII byte through at the last position.
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes.
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (t & 0x3F);
    }
    if (!ok) {
      out += U'\uFFFD';
      // Only the lead byte is given up, so what follows is read afresh: E3 41 42 becomes U+FFFD,
      // A, B.
      ++i;
      continue;
    }
    out += c;
    i += extra + 1;
  }
  return out;
}

}  // namespace

bool IsLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

std::u32string ToUtf32(std::string_view text) {
  std::u32string out;
  Converter& c = ToUtf32Converter();
  // Held for the whole string, because DecodeOne resets and uses the shared descriptor without
  // locking.
  std::lock_guard<std::mutex> guard(c.lock);
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<char32_t>(b);
      ++i;
      continue;
    }
    size_t len = IsLeadByte(b) ? 2 : 1;
    if (i + len > text.size()) break;
    char32_t code;
    out += DecodeOne(c, text.data() + i, len, &code) ? code : U'\uFFFD';
    i += len;
  }
  return out;
}

std::string ToUtf8(std::string_view text) {
  std::string out;
  for (char32_t c : ToUtf32(text)) AppendUtf8(out, c);
  return out;
}

std::string FromUtf32(std::u32string_view text) {
  std::string out;
  Converter& c = FromUtf32Converter();
  std::lock_guard<std::mutex> guard(c.lock);
  for (char32_t code : text) {
    if (code < 0x80) {
      out += static_cast<char>(code);
      continue;
    }
    // Bytes are laid out by shifts, lowest first, to match the converter's UTF-32LE on a host of
    // either byte order.
    char in[4] = {static_cast<char>(code & 0xFF), static_cast<char>((code >> 8) & 0xFF),
                  static_cast<char>((code >> 16) & 0xFF), static_cast<char>((code >> 24) & 0xFF)};
    char* src = in;
    size_t src_left = 4;
    char buffer[4];
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    iconv(c.cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(c.cd, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1))
      out += '?';
    else
      out.append(buffer, sizeof buffer - dst_left);
  }
  return out;
}

std::string FromUtf8(std::string_view utf8) {
  return FromUtf32(DecodeUtf8(utf8));
}

}  // namespace cp932
