// The sprite table: names, sources, texture adjustments, the table's limit, colour keys, reuse.
#include <filesystem>
#include <fstream>
#include <string>

#include "d3d/zo_4d.h"
#include "draw_support.h"

namespace fs = std::filesystem;

namespace {

// Writes small BMP files, loads them through zoDraw and checks the entries they leave in
// SpriteTable. SetUp makes a temporary folder, names a program path inside it and then starts full
// screen, so that a bare file name given to LoadObject finds what WriteBmp put there. A load that
// works returns an index of 4 or more; one that fails returns 0 and records a message box, so
// tests that read the boxes clear the records first.
class Sprites : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    char pattern[] = "/tmp/zo-sprites-XXXXXX";
    folder = mkdtemp(pattern);
    pt::SetModuleFileName(pt::WindowsPathOf((folder / "quillamorvestane").string()));
    ASSERT_EQ(StartFullScreen(), 1);
  }
  void TearDown() override { fs::remove_all(folder); }
  // A 24-bit BMP file of one colour with a different top-left pixel.
  void WriteBmp(const std::string& name, int w, int h, COLORREF colour, COLORREF topLeft) {
    // BMP rows are padded to a multiple of four bytes: 10 pixels take 30 bytes and are stored in
    // 32, 7 take 21 and are stored in 24.
    int stride = (w * 3 + 3) & ~3;
    std::string data(54 + stride * h, '\0');
    auto put32 = [&](int at, uint32_t v) {
      for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>(v >> (8 * i));
    };
    data[0] = 'B';
    data[1] = 'M';
    put32(2, static_cast<uint32_t>(data.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    data[26] = 1;
    data[28] = 24;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // With a positive height the rows run from the bottom up, so the top-left pixel is in the
        // last row stored.
        COLORREF c = (x == 0 && y == h - 1) ? topLeft : colour;
        char* p = &data[54 + y * stride + x * 3];
        p[0] = static_cast<char>(GetBValue(c));
        p[1] = static_cast<char>(GetGValue(c));
        p[2] = static_cast<char>(GetRValue(c));
      }
    std::ofstream(folder / name, std::ios::binary) << data;
  }
  fs::path folder;
};

TEST_F(Sprites, NamesOfThirtyCharactersAreTheLimit) {
  // 26 letters and the 4 characters of ".bmp" make exactly 30; the x put in front below makes 31,
  // which is refused.
  std::string thirty(26, 'n');
  thirty += ".bmp";
  WriteBmp(thirty, 8, 8, RGB(1, 2, 3), RGB(1, 2, 3));
  EXPECT_GE(zoDraw::LoadObject(thirty.c_str(), 1), 4);
  pt::ClearRecords();
  std::string longer = "x" + thirty;
  EXPECT_EQ(zoDraw::LoadObject(longer.c_str(), 1), 0);
  ASSERT_EQ(pt::MessageBoxCalls().size(), 1u);
  EXPECT_EQ(pt::MessageBoxCalls()[0].text, "zoDraw::LoadObject : ファイル名またはリソース名が長すぎます");
}

TEST_F(Sprites, AMissingPictureIsReportedAndFreesItsEntry) {
  pt::ClearRecords();
  EXPECT_EQ(zoDraw::LoadObject("absent.bmp", 1), 0);
  EXPECT_EQ(pt::MessageBoxCalls().at(0).text, "zoDraw::LoadObject : BMPファイルを読み込めません");
  EXPECT_EQ(zoDraw::SpriteTable[4].name[0], '\0');
}

TEST_F(Sprites, AFileBesideTheProgramIsPreferredToTheResource) {
  int fromResource = zoDraw::LoadObject("IDB_BITMAP1", 1);
  ASSERT_GE(fromResource, 4);
  EXPECT_EQ(zoDraw::SpriteTable[fromResource].width, 256);
  // The file has the resource's name, without an extension, so the size tells which source was
  // read: 256 wide or 10 by 6.
  WriteBmp("IDB_BITMAP1", 10, 6, RGB(0, 0, 255), RGB(0, 0, 255));
  int fromFile = zoDraw::LoadObject("IDB_BITMAP1", 1);
  ASSERT_GE(fromFile, 4);
  EXPECT_EQ(zoDraw::SpriteTable[fromFile].width, 10);
  EXPECT_EQ(zoDraw::SpriteTable[fromFile].height, 6);
}

TEST_F(Sprites, TextureAdjustmentsFollowTheDeviceProperties) {
  WriteBmp("logo.bmp", 150, 164, RGB(9, 9, 9), RGB(9, 9, 9));
  // Value 1 in textureCaps takes 150 by 164 up to powers of two, 256 by 256, and a limit of 128
  // cuts the width to 128. Value 3 also makes the sides equal, so the width is 256 in spite of
  // that limit. Types 1 and 2 keep the file's size.
  struct Case {
    WORD textureCaps;
    DWORD maxWidth;
    int type;
    WORD width, height;
  } cases[] = {
      {0, 4096, 3, 150, 164}, {1, 4096, 3, 256, 256}, {3, 4096, 3, 256, 256},
      {1, 128, 3, 128, 256},  {3, 128, 3, 256, 256},  {3, 128, 1, 150, 164},
      {3, 128, 2, 150, 164},
  };
  for (const Case& c : cases) {
    zo4D::TextureCaps = c.textureCaps;
    zo4D::MinTextureWidth = zo4D::MinTextureHeight = 1;
    zo4D::MaxTextureWidth = c.maxWidth;
    zo4D::MaxTextureHeight = 4096;
    int index = zoDraw::LoadObject("logo.bmp", c.type);
    ASSERT_GE(index, 4);
    EXPECT_EQ(zoDraw::SpriteTable[index].width, c.width) << c.textureCaps << " " << c.maxWidth << " " << c.type;
    EXPECT_EQ(zoDraw::SpriteTable[index].height, c.height) << c.textureCaps << " " << c.maxWidth << " " << c.type;
    zoDraw::ReleaseObject(index);
  }
}

TEST_F(Sprites, TheTableHoldsTenHundredTwentyPictures) {
  WriteBmp("dot.bmp", 1, 1, RGB(5, 5, 5), RGB(5, 5, 5));
  for (int i = 0; i < 1020; ++i) ASSERT_GE(zoDraw::LoadObject("dot.bmp", 1), 4) << i;
  pt::ClearRecords();
  EXPECT_EQ(zoDraw::LoadObject("dot.bmp", 1), 0);
  EXPECT_EQ(pt::MessageBoxCalls().at(0).text, "zoDraw::LoadObject : オブジェクト数が多過ぎます");
  // With 1020 pictures loaded this is the one free entry, so the next load has to return 500.
  zoDraw::ReleaseObject(500);
  EXPECT_EQ(zoDraw::LoadObject("dot.bmp", 1), 500);
}

TEST_F(Sprites, TopLeftModeKeysTheCornerColour) {
  // The corner differs from the rest so that the two ways of choosing a key give different
  // results. In 5-6-5, magenta is 31 << 11 | 31 = 0xF81F and green is 63 << 5 = 0x07E0.
  WriteBmp("corner.bmp", 4, 4, RGB(0, 255, 0), RGB(255, 0, 255));
  zoDraw::SetKeyFromPixel();
  int index = zoDraw::LoadObject("corner.bmp", 1);
  ASSERT_GE(index, 4);
  EXPECT_EQ(zoDraw::SpriteTable[index].colorKey, -1);
  DDCOLORKEY key;
  ASSERT_EQ(zoDraw::SpriteTable[index].surface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  EXPECT_EQ(key.dwColorSpaceLowValue, 0xF81Fu);  // magenta in 5-6-5
  zoDraw::SetKeyColor(RGB(0, 255, 0));
  int green = zoDraw::LoadObject("corner.bmp", 1);
  ASSERT_EQ(zoDraw::SpriteTable[green].surface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  EXPECT_EQ(key.dwColorSpaceLowValue, 0x07E0u);
  EXPECT_EQ(zoDraw::SpriteTable[green].colorKey, static_cast<int>(RGB(0, 255, 0)));
}

TEST_F(Sprites, BlankObjectsAndSwaps) {
  int blank = zoDraw::CreateObject(32, 16, 1);
  ASSERT_GE(blank, 4);
  EXPECT_STREQ(zoDraw::SpriteTable[blank].name, "*");
  WriteBmp("swap.bmp", 7, 5, RGB(1, 1, 1), RGB(1, 1, 1));
  EXPECT_EQ(zoDraw::SwapObject("swap.bmp", blank, 1), 1);
  EXPECT_STREQ(zoDraw::SpriteTable[blank].name, "swap.bmp");
  EXPECT_EQ(zoDraw::SpriteTable[blank].width, 7);
  // A failed swap, unlike a failed load, leaves the new name in the entry, and the old picture is
  // gone as well.
  EXPECT_EQ(zoDraw::SwapObject("gone.bmp", blank, 1), 0);
  EXPECT_STREQ(zoDraw::SpriteTable[blank].name, "gone.bmp");
  EXPECT_EQ(zoDraw::SpriteTable[blank].surface, nullptr);
}

}  // namespace
