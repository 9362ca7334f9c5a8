// cp932.h -- conversions between the system's code page 932 strings and UTF-8 / UTF-32, used at
// native boundaries only (file names, window titles, glyph lookup, terminal output).
#pragma once

#include <string>
#include <string_view>

namespace cp932 {

bool IsLeadByte(unsigned char c);
// Unconvertible bytes become U+FFFD; a lead byte at the very end is dropped.
std::string ToUtf8(std::string_view text);
std::u32string ToUtf32(std::string_view text);
// Characters code page 932 cannot hold become '?'.
std::string FromUtf8(std::string_view utf8);
std::string FromUtf32(std::u32string_view text);

}  // namespace cp932
