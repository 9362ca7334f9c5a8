// Pack files: finding records by name, the display's pixel formats, building packs from BMP files,
// records that claim too much, textures, swaps and the restore after a loss.
#include <cstdio>
#include <map>
#include <random>

#include "d3d/zo_4d.h"
#include "draw_support.h"
#include "picture_files.h"

namespace fs = std::filesystem;
using pictures::PackRecord;
using pictures::SurfacePixel;

namespace {

// The display pixel of a 15-bit pack pixel, from the formats' own layouts.
DWORD Expected(uint16_t pack, int depth) {
  DWORD r = (pack >> 10) & 31, g = (pack >> 5) & 31, b = pack & 31;
  switch (depth) {
    case 16:
      // Green has six bits here, so its five go to the upper ones and the lowest stays 0: 0x7FFF
      // becomes 0xFFDF.
      return r << 11 | g << 6 | b;
    case 15:
      return r << 10 | g << 5 | b;
    default:
      // Adding 15 before dividing by 31 rounds to the nearest value: 16 gives 4095 / 31 = 132.
      return ((r * 255 + 15) / 31) << 16 | ((g * 255 + 15) / 31) << 8 | (b * 255 + 15) / 31;
  }
}

// The pack pixel of a colour: 5 bits a channel, and a dark colour never becomes black.
uint16_t PackPixelOf(COLORREF c) {
  if (c == 0) return 0;
  // Dividing by 8 drops the low three bits, so RGB(200, 100, 50) becomes 25, 12, 6. RGB(4, 4, 4)
  // would become 0, the value of black, and is lifted to 1.
  uint16_t p = static_cast<uint16_t>((GetRValue(c) / 8) << 10 | (GetGValue(c) / 8) << 5 | GetBValue(c) / 8);
  return p == 0 ? 1 : p;
}

struct Record {
  int width, height;
  std::vector<uint16_t> pixels;
};

// The records of a pack file by name; a second record of one name is kept as name + "#2".
std::map<std::string, Record> ReadPack(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<std::string, Record> records;
  size_t at = 0;
  auto u16 = [&](size_t i) {
    // The casts to uint8_t matter because char may be signed: a byte of 0x80 or more would
    // otherwise fill the upper bits with ones.
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
  };
  // A record is the width and height in two bytes each, low byte first, then the name up to its
  // zero byte, then two bytes per pixel. Records follow each other without padding or an index, so
  // the next can be found only by reading past this one.
  while (at + 4 <= bytes.size()) {
    Record r{u16(at), u16(at + 2), {}};
    size_t end = bytes.find('\0', at + 4);
    std::string name = bytes.substr(at + 4, end - at - 4);
    at = end + 1;
    for (int i = 0; i < r.width * r.height; ++i, at += 2) r.pixels.push_back(u16(at));
    while (records.count(name)) name += "#2";
    records[name] = r;
  }
  return records;
}

class Packs : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    char pattern[] = "/tmp/zo-packs-XXXXXX";
    folder = mkdtemp(pattern);
    // The tests write their packs into this folder but name them without a path, so the program
    // itself is made to appear there.
    pt::SetModuleFileName(pt::WindowsPathOf((folder / "quillamorvestane").string()));
  }
  void TearDown() override { fs::remove_all(folder); }
  // The depth has to be set before the display starts, which is why a change of depth goes through
  // Restart.
  void Start(int depth) {
    zoDraw::SetDepth(depth, 0, 0);
    ASSERT_EQ(StartFullScreen(), 1) << depth;
  }
  void Restart(int depth) {
    zoSystem::Ended = 0;
    zoSystem::End();
    Start(depth);
  }
  std::string LastReport() { return pt::MessageBoxCalls().empty() ? "" : pt::MessageBoxCalls().back().text; }
  // An entry counts as used when its name is not empty. Counting starts at 4, the lowest index a
  // pack picture gets in these tests.
  int UsedEntries() {
    int n = 0;
    for (int i = 4; i < zoDraw::SpriteCount; ++i) n += zoDraw::SpriteTable[i].name[0] != '\0';
    return n;
  }
  fs::path folder;
};

TEST_F(Packs, RecordsAreFoundByTheirUpperCasedNames) {
  Start(16);
  // The record with 200 letters stands before the short B, so the search must compare whole names
  // and step over the right number of bytes. The second B has another size, which shows that the
  // first match wins.
  pictures::WriteFile(folder / "test.pak", PackRecord(2, 1, "A", {1, 2}) +
                                               PackRecord(1, 1, std::string(200, 'B'), {3}) +
                                               PackRecord(1, 2, "B", {0x7FFF, 0x0001}) +
                                               PackRecord(1, 1, "B", {5}) + PackRecord(1, 1, "", {6}));
  zoDraw::SetPackFile("test.pak");
  int b = zoDraw::LoadPack("b", 2);
  ASSERT_GE(b, 4);
  const SpriteObject& sprite = zoDraw::SpriteTable[b];
  EXPECT_STREQ(sprite.name, "B");
  EXPECT_EQ(sprite.fromPack, 1);
  EXPECT_EQ(sprite.reloadType, 2);
  EXPECT_EQ(sprite.width, 1);
  EXPECT_EQ(sprite.height, 2);
  EXPECT_EQ(SurfacePixel(sprite.surface, 0, 0), 0xFFDFu);  // the lowest green bit stays 0
  EXPECT_EQ(SurfacePixel(sprite.surface, 0, 1), 0x0001u);
  int a = zoDraw::LoadPack("A", 1);
  ASSERT_GE(a, 4);
  EXPECT_EQ(SurfacePixel(zoDraw::SpriteTable[a].surface, 1, 0), 0x0002u);
  // Taken after two good loads, so each refusal below can be shown to leave no entry behind.
  int used = UsedEntries();

  struct Refusal {
    const char* pack;
    std::string name;
    const char* report;
  } refusals[] = {
      {"test.pak", "c", "zoDraw::LoadPack : BMPファイルを読み込めません"},
      // An entry with an empty name counts as free, whatever it holds.
      {"test.pak", "", "zoDraw::LoadPack : BMPファイルを読み込めません"},
      {"test.pak", std::string(200, 'b'), "zoDraw::LoadPack : ファイル名またはリソース名が長すぎます"},
      {"test.pak", std::string(32, 'a'), "zoDraw::LoadPack : ファイル名またはリソース名が長すぎます"},
      {"none.pak", "a", "zoDraw::LoadPack : パックファイル名が指定されていません"},
  };
  for (const Refusal& r : refusals) {
    zoDraw::SetPackFile(r.pack);
    // Clearing the records first ties the single message box counted below to this one load.
    pt::ClearRecords();
    EXPECT_EQ(zoDraw::LoadPack(r.name.c_str(), 2), 0) << r.name;
    EXPECT_EQ(LastReport(), r.report) << r.name;
    EXPECT_EQ(pt::MessageBoxCalls().size(), 1u) << r.name;
    EXPECT_EQ(UsedEntries(), used) << r.name;
  }
}

TEST_F(Packs, PixelsTakeTheDisplaysFormat) {
  std::vector<uint16_t> pixels = {0x7FFF, 0x0001, 0x7C00, 0x03E0, 0x001F, 0x0000};
  std::mt19937 random(7);
  // Six chosen pixels and 58 random ones fill the 8 x 8 record. The mask keeps the top bit clear,
  // since a pack pixel has 15 bits.
  for (int i = 0; i < 58; ++i) pixels.push_back(static_cast<uint16_t>(random() & 0x7FFF));
  for (int depth : {16, 15, 32}) {
    if (depth == 16)
      Start(depth);
    else
      Restart(depth);
    pictures::WriteFile(folder / "p.pak", PackRecord(8, 8, "P", pixels));
    zoDraw::SetPackFile("p.pak");
    int index = zoDraw::LoadPack("p", 1);
    ASSERT_GE(index, 4) << depth;
    for (int i = 0; i < 64; ++i)
      ASSERT_EQ(SurfacePixel(zoDraw::SpriteTable[index].surface, i % 8, i / 8), Expected(pixels[i], depth))
          << depth << " pixel " << i;
  }
}

TEST_F(Packs, ConvertWrites15BitRecordsFrom24And8BitFiles) {
  pictures::Picture full{
      3,
      2,
      {RGB(0, 0, 0), RGB(4, 4, 4), RGB(255, 255, 255), RGB(200, 100, 50), RGB(7, 0, 0), RGB(8, 16, 24)}};
  pictures::Picture paletted{4,
                             2,
                             {RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(1, 2, 3),
                              RGB(128, 64, 32), RGB(255, 255, 255), RGB(0, 0, 0)}};
  fs::create_directories(folder / "art");
  pictures::WriteFile(folder / "art" / "full.bmp", pictures::BmpFile(full, 24));
  pictures::WriteFile(folder / "art" / "paletted.bmp", pictures::BmpFile(paletted, 8));
  Start(16);
  pt::ClearRecords();
  // At a depth of 16 the conversion is refused with a message before the pack file is created.
  EXPECT_EQ(zoDraw::Convert("art.pak", "art", 1), 0);
  EXPECT_EQ(LastReport(), "zoDraw::Convert : 画面をフルカラーにして下さい");
  EXPECT_FALSE(fs::exists(folder / "art.pak"));

  Restart(32);
  // The last argument 1 starts a new pack and 0 appends to it. The record names are the file names
  // in upper case, extension included.
  ASSERT_EQ(zoDraw::Convert("art.pak", "art", 1), 1);
  std::map<std::string, Record> records = ReadPack(folder / "art.pak");
  ASSERT_EQ(records.size(), 2u);
  for (const auto& [name, picture] : {std::pair{"FULL.BMP", full}, std::pair{"PALETTED.BMP", paletted}}) {
    ASSERT_TRUE(records.count(name)) << name;
    const Record& r = records[name];
    EXPECT_EQ(r.width, picture.width);
    EXPECT_EQ(r.height, picture.height);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
      EXPECT_EQ(r.pixels.at(i), PackPixelOf(picture.pixels[i])) << name << " pixel " << i;
  }
  EXPECT_EQ(records["FULL.BMP"].pixels[1], 0x0001);
  EXPECT_EQ(records["FULL.BMP"].pixels[2], 0x7FFF);
  // Appending keeps what is there; a fresh pack starts empty.
  ASSERT_EQ(zoDraw::Convert("art.pak", "art", 0), 1);
  // The same two files are added again, giving 2 + 2 records; ReadPack tells the repeats apart by
  // their suffix.
  EXPECT_EQ(ReadPack(folder / "art.pak").size(), 4u);
  pictures::WriteFile(folder / "top.bmp", pictures::BmpFile(full, 24));
  // An empty folder name takes the BMP files that lie directly beside the program.
  ASSERT_EQ(zoDraw::Convert("top.pak", "", 1), 1);
  EXPECT_EQ(ReadPack(folder / "top.pak").count("TOP.BMP"), 1u);

  // The pack written at a depth of 32 is now loaded at the lower depths, so the expected value
  // passes through both conversions: RGB(200, 100, 50) is stored as 25, 12, 6 and shown at depth
  // 16 as 0xCB06.
  for (int depth : {16, 15}) {
    Restart(depth);
    zoDraw::SetPackFile("art.pak");
    for (const auto& [name, picture] : {std::pair{"full.bmp", full}, std::pair{"Paletted.BMP", paletted}}) {
      int index = zoDraw::LoadPack(name, 1);
      ASSERT_GE(index, 4) << name;
      for (int i = 0; i < picture.width * picture.height; ++i)
        EXPECT_EQ(SurfacePixel(zoDraw::SpriteTable[index].surface, i % picture.width, i / picture.width),
                  Expected(PackPixelOf(picture.pixels[i]), depth))
            << depth << " " << name << " pixel " << i;
    }
  }
}

TEST_F(Packs, ARecordClaimingMorePixelsThanTheFileHoldsIsRefusedBeforeAnythingIsMade) {
  Start(16);
  struct Case {
    // 60000 x 60000 is 3.6 thousand million pixels, more than a signed 32-bit count can hold. The
    // 2 x 2 record is just one pixel short, and the last one ends right after its name.
    int width, height;
    size_t pixelsHeld;
  } cases[] = {{60000, 60000, 5}, {2, 2, 3}, {65535, 1, 0}};
  for (const Case& c : cases) {
    pictures::WriteFile(folder / "cut.pak",
                        PackRecord(c.width, c.height, "CUT", std::vector<uint16_t>(c.pixelsHeld, 0x1234)));
    zoDraw::SetPackFile("cut.pak");
    pt::ClearRecords();
    // A surface made for the record would take this failure and report it.
    pt::FailDirectDrawCall("IDirectDraw7::CreateSurface", 1, DDERR_OUTOFMEMORY);
    EXPECT_EQ(zoDraw::LoadPack("cut", 1), 0);
    // One message only: a surface attempt would have met the planned failure and added a report of
    // its own.
    ASSERT_EQ(pt::MessageBoxCalls().size(), 1u) << c.width;
    EXPECT_EQ(LastReport(), "zoDraw::LoadPack : BMPファイルを読み込めません") << c.width;
    EXPECT_EQ(UsedEntries(), 0) << c.width;
    // The planned failure is still waiting: nothing was made.
    EXPECT_EQ(zoDraw::CreateObject(1, 1, 1), 0) << c.width;
  }
}

TEST_F(Packs, TexturesStretchOverTheirAdjustedSurfaceAndKeepThePicturesSize) {
  Start(16);
  std::vector<uint16_t> pixels(150 * 164);
  // The left half is red and the right half blue. Stretched from 150 to 256 columns, the border at
  // 75 moves to 128, and the checks at 126 and 130 keep clear of it.
  for (int y = 0; y < 164; ++y)
    for (int x = 0; x < 150; ++x) pixels[y * 150 + x] = x < 75 ? 0x7C00 : 0x001F;
  pictures::WriteFile(folder / "tex.pak", PackRecord(150, 164, "LOGO", pixels));
  zo4D::TextureCaps = 1;
  zo4D::SetTexturePack("tex.pak");
  int index = zo4D::LoadTexturePack("logo");
  ASSERT_GE(index, 4);
  const SpriteObject& sprite = zoDraw::SpriteTable[index];
  // The entry keeps the size of the picture, while the surface is enlarged to 256 x 256. Code that
  // needs the surface's size must ask the surface.
  EXPECT_EQ(sprite.width, 150);
  EXPECT_EQ(sprite.height, 164);
  DDSURFACEDESC2 desc = {};
  // DirectDraw requires dwSize to be filled in before the call.
  desc.dwSize = sizeof desc;
  ASSERT_EQ(sprite.surface->GetSurfaceDesc(&desc), DD_OK);
  EXPECT_EQ(desc.dwWidth, 256u);
  EXPECT_EQ(desc.dwHeight, 256u);
  EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_TEXTURE);
  EXPECT_EQ(SurfacePixel(sprite.surface, 0, 0), 0xF800u);
  EXPECT_EQ(SurfacePixel(sprite.surface, 126, 255), 0xF800u);
  EXPECT_EQ(SurfacePixel(sprite.surface, 130, 0), 0x001Fu);
  EXPECT_EQ(SurfacePixel(sprite.surface, 255, 255), 0x001Fu);
  EXPECT_EQ(zo4D::SwapTexturePack("logo", index), index);
  // A texture comes back from the pack as a texture.
  EXPECT_EQ(sprite.reloadType, SpriteTexture);
  // The reference to the entry stays valid across the loss, but its surface pointer may change, so
  // the surface is read again through the entry afterwards.
  pt::LoseAllSurfaces();
  zoDraw::RestoreAll();
  ASSERT_NE(sprite.surface, nullptr);
  ASSERT_EQ(sprite.surface->GetSurfaceDesc(&desc), DD_OK);
  EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_TEXTURE);
  EXPECT_EQ(desc.dwWidth, 256u);
  EXPECT_EQ(SurfacePixel(sprite.surface, 255, 255), 0x001Fu);
}

TEST_F(Packs, SwapsReplaceTheEntrysPictureOrLeaveItAlone) {
  Start(16);
  pictures::WriteFile(folder / "s.pak",
                      PackRecord(1, 1, "A", {0x7C00}) + PackRecord(2, 1, "B", {0x001F, 0x03E0}));
  zoDraw::SetPackFile("s.pak");
  // Entry 4 is the lowest entry: while it is refilled the staging surface must go elsewhere.
  ASSERT_EQ(zoDraw::LoadPack("a", 1), 4);
  // The new picture is wider than the old one, so the swap must replace size, name and pixels
  // together.
  EXPECT_EQ(zoDraw::SwapPack("b", 4, 1), 4);
  const SpriteObject& sprite = zoDraw::SpriteTable[4];
  EXPECT_STREQ(sprite.name, "B");
  EXPECT_EQ(sprite.width, 2);
  EXPECT_EQ(SurfacePixel(sprite.surface, 0, 0), 0x001Fu);
  EXPECT_EQ(SurfacePixel(sprite.surface, 1, 0), 0x07C0u);
  // Only entry 4 is in use after the swap, so the staging surface has given its entry back.
  EXPECT_EQ(UsedEntries(), 1);
  IDirectDrawSurface7* kept = sprite.surface;
  pt::ClearRecords();
  // A name that is not in the pack leaves the old picture in place, down to the same surface
  // pointer.
  EXPECT_EQ(zoDraw::SwapPack("missing", 4, 1), 0);
  EXPECT_EQ(LastReport(), "zoDraw::SwapPack : BMPファイルを読み込めません");
  EXPECT_STREQ(sprite.name, "B");
  EXPECT_EQ(sprite.surface, kept);
  EXPECT_EQ(SurfacePixel(sprite.surface, 0, 0), 0x001Fu);
  // A blank entry takes a pack picture too.
  int blank = zoDraw::CreateObject(16, 16, 1);
  EXPECT_EQ(zoDraw::SwapPack("A", blank, 1), blank);
  EXPECT_EQ(zoDraw::SpriteTable[blank].fromPack, 1);
  EXPECT_EQ(SurfacePixel(zoDraw::SpriteTable[blank].surface, 0, 0), 0xF800u);
}

TEST_F(Packs, ARestoreReloadsPackEntriesFromTheCurrentPackWithTheirKeys) {
  Start(16);
  // Both packs hold a record P of the same size but with different pixels, so the colours after
  // the restore tell which pack was read.
  pictures::WriteFile(folder / "one.pak", PackRecord(2, 1, "P", {0x7C00, 0x001F}));
  pictures::WriteFile(folder / "two.pak", PackRecord(2, 1, "P", {0x03E0, 0x7FFF}));
  zoDraw::SetPackFile("one.pak");
  // Has to come before the load: the key is then taken from the picture's first pixel, and the
  // entry records this as -1.
  zoDraw::SetKeyFromPixel();
  int index = zoDraw::LoadPack("p", 1);
  ASSERT_GE(index, 4);
  const SpriteObject& sprite = zoDraw::SpriteTable[index];
  EXPECT_EQ(sprite.colorKey, -1);
  DDCOLORKEY key;
  ASSERT_EQ(sprite.surface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  EXPECT_EQ(key.dwColorSpaceLowValue, 0xF800u);  // the top-left pixel, once the picture is in
  // Only the pack name changes here. The restore reads from the pack set at that moment, not from
  // the one the entry was first loaded from.
  zoDraw::SetPackFile("two.pak");
  pt::LoseAllSurfaces();
  zoDraw::RestoreAll();
  EXPECT_STREQ(sprite.name, "P");
  EXPECT_EQ(sprite.fromPack, 1);
  EXPECT_EQ(SurfacePixel(sprite.surface, 0, 0), 0x07C0u);
  EXPECT_EQ(SurfacePixel(sprite.surface, 1, 0), 0xFFDFu);
  ASSERT_EQ(sprite.surface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
  // The key is taken again from the new first pixel: 0x03E0 in the pack is 0x07C0 on the display.
  // Keeping the old 0xF800 would leave the wrong colour transparent.
  EXPECT_EQ(key.dwColorSpaceLowValue, 0x07C0u);
}

}  // namespace
