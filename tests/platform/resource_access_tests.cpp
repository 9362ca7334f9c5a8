// resource_access_tests.cpp -- FindResourceA, LoadResource, LockResource and SizeofResource on
// rc/waves.rc: a "WAVE" resource and an RT_RCDATA resource of the same name.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Returns an empty string if the file cannot be opened, which the size checks in the test below
// catch.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Reads a little-endian DWORD byte by byte, so p needs no alignment. The cast keeps a top byte of
// 0x80 or more from being shifted into the sign bit of an int.
uint32_t Read32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Walks the Win32 sequence: find, load, lock. The size comes from the handle found, not from the
// loaded one. "boom" exists under two types with different files, so mixing up the types shows in
// the size.
TEST(ResourceAccess, WaveAndRcdataResourcesReadBack) {
  HMODULE module = GetModuleHandleA(nullptr);
  const std::string tiny = ReadAll(ZO_TEST_WAVES "/tiny.wav");
  const std::string click = ReadAll(ZO_TEST_WAVES "/click.wav");
  ASSERT_EQ(tiny.size(), 100u);
  ASSERT_EQ(click.size(), 56u);
  struct Case {
    LPCSTR type;
    const char* name;
    const std::string& file;
  } cases[] = {
      {"WAVE", "boom", tiny},
      {"wave", "BOOM", tiny},
      {RT_RCDATA, "boom", click},
      {"#10", "Boom", click},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(IS_INTRESOURCE(c.type) ? std::string("#") + c.name : std::string(c.type) + " " + c.name);
    HRSRC found = FindResourceA(module, c.name, c.type);
    ASSERT_NE(found, nullptr);
    HGLOBAL loaded = LoadResource(module, found);
    ASSERT_NE(loaded, nullptr);
    const auto* bytes = static_cast<const unsigned char*>(LockResource(loaded));
    ASSERT_NE(bytes, nullptr);
    DWORD size = SizeofResource(module, found);
    // Fatal, because the memcmp below reads this many bytes from both sides.
    ASSERT_EQ(size, c.file.size());
    EXPECT_EQ(std::memcmp(bytes, c.file.data(), size), 0);
    // As the sound layer reads a wave resource in place: RIFF, the data size at byte 40.
    EXPECT_EQ(std::memcmp(bytes, "RIFF", 4), 0);
    // The samples start after a 44-byte header: 100 - 44 = 56 for tiny.wav and 56 - 44 = 12 for
    // click.wav.
    EXPECT_EQ(Read32(bytes + 40), size - 44);
  }
}

// The error tells which step failed: an absent type is reported as such even with a name that
// exists elsewhere.
TEST(ResourceAccess, MissingNameOrTypeSetsTheError) {
  HMODULE module = GetModuleHandleA(nullptr);
  struct Case {
    LPCSTR type;
    const char* name;
    DWORD error;
  } cases[] = {
      {"WAVE", "bang", ERROR_RESOURCE_NAME_NOT_FOUND},    {RT_RCDATA, "bang", ERROR_RESOURCE_NAME_NOT_FOUND},
      {"WAVE", "#1", ERROR_RESOURCE_NAME_NOT_FOUND},      {"MIDI", "boom", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {RT_BITMAP, "boom", ERROR_RESOURCE_TYPE_NOT_FOUND}, {"#300", "boom", ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(IS_INTRESOURCE(c.type) ? std::string("#") + c.name : std::string(c.type) + " " + c.name);
    // Clears the error left by the previous row, which could otherwise satisfy the check.
    SetLastError(0);
    EXPECT_EQ(FindResourceA(module, c.name, c.type), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

}  // namespace
