// gdi_load_image_tests.cpp -- LoadImageA for bitmaps, from the program's resources (rc/images.rc
// is built in) and from files by Windows path.
#include <windows.h>

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks LoadImageA on bitmaps taken from the test program's own resources and from files named by
// Windows paths. The resource tests pass the handle from Self with a resource name; the file tests
// write into a temporary folder that the fixture makes before a test and removes after it. Loaded
// bitmaps are checked with GetObjectA for size and depth and with PixelOf for single pixels.
// Failures are expected as a null handle, in two cases with the last error as well.
const COLORREF kFrame = RGB(160, 160, 160);  // the placeholder logo's frame

HINSTANCE Self() {
  return GetModuleHandleA(nullptr);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// GetPixel reads through a DC, so the bitmap goes into a temporary one. The old object is put back
// before DeleteDC, which leaves the bitmap free for the caller to delete.
COLORREF PixelOf(HBITMAP bitmap, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

TEST(BitmapResources, BitmapResourceAsDibSection) {
  HBITMAP bitmap =
      static_cast<HBITMAP>(LoadImageA(Self(), "picture", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  ASSERT_NE(bitmap, nullptr);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectA(bitmap, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidth, 150);
  EXPECT_EQ(ds.dsBm.bmHeight, 164);
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 24);
  EXPECT_EQ(PixelOf(bitmap, 0, 0), kFrame);
  EXPECT_EQ(PixelOf(bitmap, 20, 80), RGB(0, 0, 0));
  EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(BitmapResources, WithoutDibSectionAScreenBitmap) {
  // The name is in capitals here and in small letters elsewhere: resource names match without
  // regard to case.
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(Self(), "PICTURE", IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  ASSERT_NE(bitmap, nullptr);
  DIBSECTION ds{};
  // The buffer has room for a DIBSECTION, so the returned size tells the two kinds apart. A plain
  // bitmap still fills the leading dsBm part.
  EXPECT_EQ(GetObjectA(bitmap, sizeof ds, &ds), static_cast<int>(sizeof(BITMAP)));  // not a DIB section
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 32);
  EXPECT_EQ(PixelOf(bitmap, 149, 163), kFrame);
}

TEST(BitmapResources, ResizedOnRequest) {
  HBITMAP bitmap =
      static_cast<HBITMAP>(LoadImageA(Self(), "picture", IMAGE_BITMAP, 300, 82, LR_CREATEDIBSECTION));
  ASSERT_NE(bitmap, nullptr);
  BITMAP bm{};
  ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 300);
  EXPECT_EQ(bm.bmHeight, 82);
  EXPECT_EQ(bm.bmBitsPixel, 24);
  EXPECT_EQ(PixelOf(bitmap, 299, 81), kFrame);
  // Width doubles from 150 to 300, so target column 3 shows source column 1, still on the frame.
  EXPECT_EQ(PixelOf(bitmap, 3, 0), kFrame);
  EXPECT_EQ(PixelOf(bitmap, 4, 40), RGB(0, 0, 0));  // source column 2 is inside the frame
}

TEST(BitmapResources, MissingResourcesAndBadArguments) {
  SetLastError(0);
  EXPECT_EQ(LoadImageA(Self(), "NO_SUCH_PICTURE", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // The next three calls each spoil one argument of a call that works above: the module, the
  // width, the flag.
  EXPECT_EQ(LoadImageA(nullptr, "picture", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
  EXPECT_EQ(LoadImageA(Self(), "picture", IMAGE_BITMAP, -1, 0, LR_CREATEDIBSECTION), nullptr);
  EXPECT_EQ(LoadImageA(Self(), "picture", IMAGE_BITMAP, 0, 0, LR_LOADTRANSPARENT), nullptr);
}

class FileImage : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this must be a writable array and dir_ is copied
    // afterwards.
    char pattern[] = "/tmp/zo_image_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // The Windows path of a file in the folder: drive Z: is the POSIX root.
  std::string WindowsPath(const std::string& name) {
    std::string path = "Z:" + dir_ + "/" + name;
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }
  void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // LoadImageA opens the file.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string dir_;
};

TEST_F(FileImage, LoadsByWindowsPath) {
  Write("logo.bmp", ReadAll(ZO_ART_DIR "/placeholder_IDB_BITMAP10.bmp"));
  // Written as logo.bmp and opened as LOGO.BMP: the lookup has to ignore case.
  HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, WindowsPath("LOGO.BMP").c_str(), IMAGE_BITMAP, 0,
                                                   0, LR_CREATEDIBSECTION | LR_LOADFROMFILE));
  ASSERT_NE(bitmap, nullptr);
  BITMAP bm{};
  ASSERT_EQ(GetObjectA(bitmap, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 150);
  EXPECT_EQ(bm.bmHeight, 164);
  EXPECT_EQ(PixelOf(bitmap, 0, 0), kFrame);
}

TEST_F(FileImage, MissingAndDamagedFilesGiveNull) {
  SetLastError(0);
  EXPECT_EQ(LoadImageA(nullptr, WindowsPath("none.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE),
            nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  std::string logo = ReadAll(ZO_ART_DIR "/placeholder_IDB_BITMAP10.bmp");
  // One missing byte at the end is enough for a refusal.
  Write("cut.bmp", logo.substr(0, logo.size() - 1));
  EXPECT_EQ(LoadImageA(nullptr, WindowsPath("cut.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE),
            nullptr);
  Write("empty.bmp", "");
  EXPECT_EQ(LoadImageA(nullptr, WindowsPath("empty.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE),
            nullptr);
}

}  // namespace
