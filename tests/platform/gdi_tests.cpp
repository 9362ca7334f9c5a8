// gdi_tests.cpp -- GDI objects, pixels, blits, shapes and the BMP codec.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gdi/bmp.h"
#include "gdi/dc.h"

namespace {

// Tests the GDI calls against real pixel memory: object handles and selection, colour conversion,
// lines and shapes, blits, DCs over outside memory, and the BMP parser. The usual path is MakeDib
// for a bitmap, MemoryDC to hold it selected, a drawing call, then a check through GetPixel or the
// raw bits. Canvas runs the shape tests at 16 and at 32 bits and compares rows as text; Picture
// and Text do the same job for blits. The codec tests build files with MakeBmp, parse them and
// turn the result into a section. A bitmap must leave its DC before it can be deleted or selected
// elsewhere, which shapes the clean-up order throughout.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);

// BITMAPINFO declares a single colour entry, so this type gives room for the 256 entries of an
// 8-bit table. The cast in MakeDib relies on `extra` following the header directly.
struct DibInfo {
  BITMAPINFOHEADER header;
  DWORD extra[256];  // masks or colour table
};

// A negative height makes a top-down section. Null masks at 16 bits mean 5-5-5, so 5-6-5 has to be
// asked for with k565. The caller owns the bitmap; `bits`, when given, receives the address of its
// pixels.
HBITMAP MakeDib(int width, int height, int bpp, const DWORD* masks = nullptr, void** bits = nullptr) {
  DibInfo info{};
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = static_cast<WORD>(bpp);
  info.header.biCompression = masks ? BI_BITFIELDS : BI_RGB;
  // 12 bytes are three DWORD masks, in the order red, green, blue.
  if (masks) std::memcpy(info.extra, masks, 12);
  if (bpp <= 8) {
    // A grey ramp.
    int n = 1 << bpp;
    for (int i = 0; i < n; ++i) {
      // Spreads the entries evenly from black to white: at 1 bit they are 0 and 255, at 4 bits
      // they step by 17, at 8 bits entry i is grey i. The test for n == 1 keeps the division from
      // having a zero divisor.
      BYTE v = static_cast<BYTE>(n == 1 ? 0 : i * 255 / (n - 1));
      RGBQUAD q{v, v, v, 0};
      std::memcpy(&info.extra[i], &q, 4);
    }
  }
  // Takes the pixel address when the caller has no use for it.
  void* dummy;
  return CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, bits ? bits : &dummy,
                          nullptr, 0);
}

const DWORD k565[3] = {0xF800, 0x07E0, 0x001F};

// A memory DC with a bitmap selected, put back and deleted at the end.
struct MemoryDC {
  // The order of the members matters: `dc` is declared first because the initialiser of `old`
  // selects into it.
  explicit MemoryDC(HBITMAP bitmap) : dc(CreateCompatibleDC(nullptr)), old(SelectObject(dc, bitmap)) {}
  // Deletes the DC but not the bitmap, which stays with the caller. With the old object back in
  // place the bitmap can be selected again or deleted.
  ~MemoryDC() {
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  HDC dc;
  HGDIOBJ old;
};

// --- Objects ----------------------------------------------------------------------------------

TEST(GdiObjects, StockObjectsStayWhenDeleted) {
  for (int index :
       {WHITE_BRUSH, BLACK_BRUSH, NULL_BRUSH, BLACK_PEN, NULL_PEN, SYSTEM_FONT, DEFAULT_GUI_FONT}) {
    HGDIOBJ stock = GetStockObject(index);
    ASSERT_NE(stock, nullptr) << index;
    EXPECT_EQ(GetStockObject(index), stock);
    // Deleting a stock object reports success without ending it, so code that deletes whatever it
    // was handed still works.
    EXPECT_TRUE(DeleteObject(stock));
  }
  LOGBRUSH lb{};
  ASSERT_EQ(GetObjectA(GetStockObject(LTGRAY_BRUSH), sizeof lb, &lb), static_cast<int>(sizeof lb));
  EXPECT_EQ(lb.lbStyle, static_cast<UINT>(BS_SOLID));
  EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));
  EXPECT_EQ(GetStockObject(-1), nullptr);
  // Stock numbers run from 0 to 8 and go on at 10, so 9 is a gap inside the range, while -1 lies
  // before it.
  EXPECT_EQ(GetStockObject(9), nullptr);
}

TEST(GdiObjects, SelectedObjectsAreNotDeleted) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBRUSH brush = CreateSolidBrush(kRed);
  HBITMAP bitmap = MakeDib(4, 4, 32);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  EXPECT_EQ(oldBrush, GetStockObject(WHITE_BRUSH));
  // A refused deletion must leave the handle alive: below, SelectObject still returns both
  // objects, and once they are out of the DC the same DeleteObject calls succeed.
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_EQ(SelectObject(dc, oldBrush), brush);
  EXPECT_EQ(SelectObject(dc, oldBitmap), bitmap);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(bitmap));
  // Stale handles fail everywhere.
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(SelectObject(dc, brush), nullptr);
  // For a live bitmap a null buffer asks for the size needed, so 0 here shows that the handle
  // itself is dead.
  EXPECT_EQ(GetObjectA(bitmap, sizeof(BITMAP), nullptr), 0);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(SetPixel(dc, 0, 0, kRed), CLR_INVALID);
}

TEST(GdiObjects, ObjectTypesAndWhatADCHasSelected) {
  HDC memory = CreateCompatibleDC(nullptr);
  HDC screen = GetDC(nullptr);
  HBRUSH brush = CreateSolidBrush(kRed);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  HBITMAP bitmap = MakeDib(2, 2, 32);
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  struct {
    HGDIOBJ object;
    DWORD type;
  } types[] = {{memory, OBJ_MEMDC}, {screen, OBJ_DC},   {brush, OBJ_BRUSH},
               {pen, OBJ_PEN},      {bitmap, OBJ_BITMAP}, {font, OBJ_FONT}};
  for (const auto& t : types) EXPECT_EQ(GetObjectType(t.object), t.type);
  // Cleared first so that the error checked below can only come from this call.
  SetLastError(0);
  EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(0x12345)), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  EXPECT_EQ(GetCurrentObject(memory, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_EQ(GetCurrentObject(memory, OBJ_PEN), GetStockObject(BLACK_PEN));
  EXPECT_EQ(GetCurrentObject(memory, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  // Fetched before `bitmap` replaces it, since the screen DC is expected to report the very same
  // handle further down.
  HGDIOBJ first = GetCurrentObject(memory, OBJ_BITMAP);
  EXPECT_EQ(GetObjectType(first), OBJ_BITMAP);
  HGDIOBJ oldBrush = SelectObject(memory, brush);
  HGDIOBJ oldPen = SelectObject(memory, pen);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  HGDIOBJ oldFont = SelectObject(memory, font);
  EXPECT_EQ(GetCurrentObject(memory, OBJ_BRUSH), brush);
  EXPECT_EQ(GetCurrentObject(memory, OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(memory, OBJ_BITMAP), bitmap);
  EXPECT_EQ(GetCurrentObject(memory, OBJ_FONT), font);
  // Asking for a region gives null even though a brush, pen, bitmap and font are selected.
  EXPECT_EQ(GetCurrentObject(memory, OBJ_REGION), nullptr);
  EXPECT_EQ(GetCurrentObject(screen, OBJ_BITMAP), first);  // the stock bitmap
  EXPECT_EQ(GetCurrentObject(reinterpret_cast<HDC>(0x12345), OBJ_PEN), nullptr);
  EXPECT_TRUE(GdiFlush());
  // The old objects go back first because a selected object cannot be deleted.
  SelectObject(memory, oldBrush);
  SelectObject(memory, oldPen);
  SelectObject(memory, oldBitmap);
  SelectObject(memory, oldFont);
  DeleteObject(brush);
  DeleteObject(pen);
  DeleteObject(bitmap);
  ReleaseDC(nullptr, screen);
  DeleteDC(memory);
}

TEST(GdiObjects, BitmapGoesIntoOneDCAtATime) {
  HBITMAP bitmap = MakeDib(2, 2, 32);
  MemoryDC first(bitmap);
  HDC second = CreateCompatibleDC(nullptr);
  // `first` still holds the bitmap, so this fails with null and `second` keeps its own bitmap.
  // That is why `second` can be deleted without putting anything back.
  EXPECT_EQ(SelectObject(second, bitmap), nullptr);
  DeleteDC(second);
}

TEST(GdiObjects, NewMemoryDCHoldsOneMonochromePixel) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP mine = MakeDib(1, 1, 32);
  HGDIOBJ initial = SelectObject(dc, mine);
  BITMAP bm{};
  ASSERT_EQ(GetObjectA(initial, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 1);
  EXPECT_EQ(bm.bmHeight, 1);
  EXPECT_EQ(bm.bmBitsPixel, 1);
  EXPECT_TRUE(DeleteObject(initial));  // a stock object
  // The handle still works after its "deletion". With it back, the DC is as good as new, and the
  // bitmap made from it below is monochrome rather than 32-bit like `mine`.
  SelectObject(dc, initial);
  // A bitmap compatible with a fresh memory DC is monochrome.
  HBITMAP mono = CreateCompatibleBitmap(dc, 10, 3);
  ASSERT_EQ(GetObjectA(mono, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // 10 pixels at 1 bit need 2 bytes. Rows of a plain bitmap are padded to 2 bytes; a DIB section
  // would use 4.
  EXPECT_EQ(bm.bmWidthBytes, 2);
  // Only a DIB section gives out an address for its pixels.
  EXPECT_EQ(bm.bmBits, nullptr);
  DeleteDC(dc);
}

TEST(GdiObjects, GetObjectGivesBitmapOrDibSection) {
  void* bits = nullptr;
  HBITMAP dib = MakeDib(3, -5, 16, k565, &bits);
  ASSERT_NE(dib, nullptr);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(GetObjectA(dib, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
  // Without a buffer the size passed in does not matter: the answer is the size of a BITMAP, not
  // that of a DIBSECTION.
  EXPECT_EQ(GetObjectA(dib, sizeof(BITMAP) - 1, nullptr), static_cast<int>(sizeof(BITMAP)));
  BITMAP bm{};
  // With a buffer one byte too short the call gives 0 instead of a partly filled structure.
  EXPECT_EQ(GetObjectA(dib, sizeof bm - 1, &bm), 0);
  ASSERT_EQ(GetObjectA(dib, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 5);
  // 3 pixels of 2 bytes are 6, rounded up to 8. Five such rows make the 40 bytes expected in
  // biSizeImage.
  EXPECT_EQ(bm.bmWidthBytes, 8);  // DWORD-aligned rows
  EXPECT_EQ(bm.bmBits, bits);
  DIBSECTION ds{};
  ASSERT_EQ(GetObjectA(dib, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBmih.biSize, sizeof(BITMAPINFOHEADER));
  // The header keeps the sign that marks a top-down section, while bmHeight above is the plain
  // count of rows.
  EXPECT_EQ(ds.dsBmih.biHeight, -5);
  EXPECT_EQ(ds.dsBmih.biSizeImage, 40u);
  EXPECT_EQ(ds.dsBitfields[0], 0xF800u);
  EXPECT_EQ(ds.dsBitfields[1], 0x07E0u);
  EXPECT_EQ(ds.dsBitfields[2], 0x001Fu);
  // A bitmap compatible with a DC holding a DIB section is a DIB section of the same format.
  MemoryDC dc(dib);
  HBITMAP twin = CreateCompatibleBitmap(dc.dc, 7, 2);
  ASSERT_EQ(GetObjectA(twin, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmWidth, 7);
  // Asked for 2 rows, the twin reports -2: it is top-down like the section it was modelled on.
  EXPECT_EQ(ds.dsBmih.biHeight, -2);
  EXPECT_EQ(ds.dsBitfields[0], 0xF800u);
}

TEST(GdiObjects, CreateDIBSectionRefusesWhatItCannotHold) {
  // Each row breaks a rule in an otherwise ordinary header. 0xF800 and 0x0FE0 share bit 11. 0xF000
  // | 0x0400 sets bits 12 to 15 and bit 10 but leaves out 11, so the mask is not one run. 0x1F0000
  // starts at bit 16, above a 16-bit pixel. The last row has sides whose product does not fit in
  // 32 bits.
  struct Case {
    const char* what;
    LONG width, height;
    WORD planes, bpp;
    DWORD compression;
    DWORD masks[3];
    UINT usage;
  } cases[] = {
      {"zero width", 0, 4, 1, 32, BI_RGB, {}, DIB_RGB_COLORS},
      {"zero height", 4, 0, 1, 32, BI_RGB, {}, DIB_RGB_COLORS},
      {"two planes", 4, 4, 2, 32, BI_RGB, {}, DIB_RGB_COLORS},
      {"3 bits", 4, 4, 1, 3, BI_RGB, {}, DIB_RGB_COLORS},
      {"masks at 24 bits", 4, 4, 1, 24, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}, DIB_RGB_COLORS},
      {"overlapping masks", 4, 4, 1, 16, BI_BITFIELDS, {0xF800, 0x0FE0, 0x1F}, DIB_RGB_COLORS},
      {"gappy mask", 4, 4, 1, 16, BI_BITFIELDS, {0xF000 | 0x0400, 0x03E0, 0x1F}, DIB_RGB_COLORS},
      {"mask past the pixel", 4, 4, 1, 16, BI_BITFIELDS, {0x1F0000, 0x07E0, 0x1F}, DIB_RGB_COLORS},
      {"run-length", 4, 4, 1, 8, BI_RLE8, {}, DIB_RGB_COLORS},
      {"palette indices", 4, 4, 1, 8, BI_RGB, {}, DIB_PAL_COLORS},
      {"too large", 0x7FFFFFFF, 0x7FFFFFFF, 1, 32, BI_RGB, {}, DIB_RGB_COLORS},
  };
  for (const Case& c : cases) {
    DibInfo info{};
    info.header = {
        sizeof(BITMAPINFOHEADER), c.width, c.height, c.planes, c.bpp, c.compression, 0, 0, 0, 0, 0};
    std::memcpy(info.extra, c.masks, sizeof c.masks);
    // Starts as a non-null address, so the null check below proves that a failing call clears the
    // caller's pointer.
    void* bits = &info;
    EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), c.usage, &bits, nullptr, 0),
              nullptr)
        << c.what;
    EXPECT_EQ(bits, nullptr) << c.what;
  }
}

TEST(GdiObjects, DeviceCapsOfAMemoryDC) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  // NUMCOLORS is -1 for a device with more than 8 bits per pixel, where there is no colour table
  // to count.
  EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), -1);
  EXPECT_GT(GetDeviceCaps(dc, HORZRES), 0);
  EXPECT_GT(GetDeviceCaps(dc, VERTRES), 0);
  EXPECT_TRUE(GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHBLT);
  // Selecting a 16-bit DIB does not change the device it answers for.
  HBITMAP dib = MakeDib(2, 2, 16, k565);
  SelectObject(dc, dib);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(nullptr, BITSPIXEL), 0);
  DeleteDC(dc);
}

TEST(GdiObjects, BrushAndPenCreation) {
  LOGBRUSH hatched{BS_HATCHED, kRed, HS_DIAGCROSS};
  HBRUSH brush = CreateBrushIndirect(&hatched);
  LOGBRUSH back{};
  ASSERT_EQ(GetObjectA(brush, sizeof back, &back), static_cast<int>(sizeof back));
  EXPECT_EQ(back.lbStyle, static_cast<UINT>(BS_HATCHED));
  EXPECT_EQ(back.lbHatch, static_cast<ULONG_PTR>(HS_DIAGCROSS));
  LOGBRUSH hollow{BS_HOLLOW, 0, 0};
  EXPECT_NE(CreateBrushIndirect(&hollow), nullptr);
  // Hatch styles run from 0 to 5 (HS_DIAGCROSS), so 6 is the first number past them.
  EXPECT_EQ(CreateHatchBrush(6, kRed), nullptr);
  // The pen width is stored as a POINT of which only x counts.
  LOGPEN lp{PS_SOLID, {3, 0}, kGreen};
  HPEN pen = CreatePenIndirect(&lp);
  LOGPEN penBack{};
  ASSERT_EQ(GetObjectA(pen, sizeof penBack, &penBack), static_cast<int>(sizeof penBack));
  EXPECT_EQ(penBack.lopnWidth.x, 3);
  EXPECT_EQ(penBack.lopnColor, kGreen);
  EXPECT_NE(CreatePen(PS_NULL, 0, 0), nullptr);
}

// --- Pixels -----------------------------------------------------------------------------------

TEST(GdiPixels, ColoursAreTruncatedToTheTargetAndWidenedBack) {
  // `raw` is the value expected in memory and `out` the colour read back. For "565 mixed", 0x12 >>
  // 3 is 2, 0x34 >> 2 is 13 and 0x56 >> 3 is 10, packed as 0x1000 | 0x01A0 | 0x000A = 0x11AA.
  // Widening fills the lost low bits with zeros, so white comes back as F8, FC, F8 and not as FF.
  // With a colour table the nearest entry of the grey ramp is chosen instead.
  struct Case {
    const char* format;
    int bpp;
    const DWORD* masks;
    COLORREF in;
    uint32_t raw;
    COLORREF out;
  } cases[] = {
      {"565 white", 16, k565, kWhite, 0xFFFF, RGB(0xF8, 0xFC, 0xF8)},
      {"565 mixed", 16, k565, RGB(0x12, 0x34, 0x56), 0x11AA, RGB(0x10, 0x34, 0x50)},
      {"565 blue", 16, k565, RGB(0, 0, 0xFF), 0x001F, RGB(0, 0, 0xF8)},
      {"555 white", 16, nullptr, kWhite, 0x7FFF, RGB(0xF8, 0xF8, 0xF8)},
      {"555 green", 16, nullptr, RGB(0, 0x0F, 0), 0x0020, RGB(0, 0x08, 0)},
      {"24 exact", 24, nullptr, RGB(1, 2, 3), 0x010203, RGB(1, 2, 3)},
      {"32 exact", 32, nullptr, RGB(0x12, 0x34, 0x56), 0x123456, RGB(0x12, 0x34, 0x56)},
      {"8 nearest grey", 8, nullptr, RGB(100, 102, 104), 102, RGB(102, 102, 102)},
      {"1 nearest", 1, nullptr, RGB(200, 180, 190), 1, kWhite},
  };
  for (const Case& c : cases) {
    void* bits = nullptr;
    HBITMAP dib = MakeDib(8, 1, c.bpp, c.masks, &bits);
    MemoryDC dc(dib);
    // SetPixel returns the colour that was really stored, not the one asked for.
    EXPECT_EQ(SetPixel(dc.dc, 0, 0, c.in), c.out) << c.format;
    EXPECT_EQ(GetPixel(dc.dc, 0, 0), c.out) << c.format;
    uint32_t raw = 0;
    // Four bytes can be read at each depth: even 8 pixels at 1 bit, a single byte, are padded to a
    // DWORD.
    std::memcpy(&raw, bits, 4);
    // 32 bits need their own case because shifting a 32-bit value by 32 is undefined.
    uint32_t width = c.bpp == 32 ? 0xFFFFFFFF : (1u << c.bpp) - 1;
    // Below 8 bits per pixel the leftmost pixel sits in the high bits of the first byte: at 1 bit
    // a set pixel gives 0x80, and 0x80 >> 7 is 1.
    uint32_t first = c.bpp >= 8 ? raw & width : (raw & 0xFF) >> (8 - c.bpp);
    EXPECT_EQ(first, c.raw) << c.format;
  }
}

TEST(GdiPixels, OutsideTheBitmapIsInvalid) {
  HBITMAP dib = MakeDib(4, 3, 32);
  MemoryDC dc(dib);
  // One step past each of the four edges of a 4 x 3 bitmap.
  for (POINT p : {POINT{-1, 0}, POINT{0, -1}, POINT{4, 0}, POINT{0, 3}}) {
    EXPECT_EQ(GetPixel(dc.dc, p.x, p.y), CLR_INVALID);
    EXPECT_EQ(SetPixel(dc.dc, p.x, p.y, kRed), CLR_INVALID);
  }
  // The last pixel inside is readable, and black because a new section starts out zeroed.
  EXPECT_EQ(GetPixel(dc.dc, 3, 2), kBlack);
}

TEST(GdiPixels, BottomUpRowsAreStoredLastRowFirst) {
  void* bits = nullptr;
  HBITMAP dib = MakeDib(1, 2, 32, nullptr, &bits);
  MemoryDC dc(dib);
  SetPixel(dc.dc, 0, 0, kRed);
  const uint32_t* words = static_cast<const uint32_t*>(bits);
  EXPECT_EQ(words[0], 0u);
  // Row 0 of the picture is the second row in memory. The stored word has red in bits 16 to 23,
  // whereas a COLORREF has it in the low byte.
  EXPECT_EQ(words[1], 0xFF0000u);
}

// --- Shapes, on a 16-bit and a 32-bit DIB -----------------------------------------------------

class Canvas : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    int bpp = GetParam();
    // At 16 bits the masks are passed explicitly; at 32 bits the default layout is used.
    bitmap_ = MakeDib(kSize, kSize, bpp, bpp == 16 ? k565 : nullptr);
    dc_ = CreateCompatibleDC(nullptr);
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, kSize, kSize};
    // A new section is black, which would hide the black pen, so the tests start from white.
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  // The bitmap has to be out of the DC, and so the old one back in, before DeleteObject accepts
  // it.
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
  }

  // The picture as a text grid: '.' white, '#' black, 'r' red, 'g' green, '?' anything else.
  std::string Row(int y, int x0, int x1) {
    // Covers the columns from x0 up to but not including x1. At 16 bits white reads back as F8,
    // FC, F8, so colours are compared with what GetNearest says they become; black is zero at
    // either depth and is compared directly.
    std::string row;
    for (int x = x0; x < x1; ++x) {
      COLORREF c = GetPixel(dc_, x, y);
      row += c == GetNearest(kWhite)   ? '.'
             : c == kBlack             ? '#'
             : c == GetNearest(kRed)   ? 'r'
             : c == GetNearest(kGreen) ? 'g'
                                       : '?';
    }
    return row;
  }
  // Finds what a colour turns into at this depth by writing it to the bottom right pixel and
  // taking SetPixel's answer. The pixel is put back afterwards; its old value came from the bitmap
  // itself, so storing it again loses nothing.
  COLORREF GetNearest(COLORREF c) {
    COLORREF old = GetPixel(dc_, kSize - 1, kSize - 1);
    COLORREF got = SetPixel(dc_, kSize - 1, kSize - 1, c);
    SetPixel(dc_, kSize - 1, kSize - 1, old);
    return got;
  }

  static constexpr int kSize = 24;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

TEST_P(Canvas, LineToLeavesOutTheLastPixel) {
  POINT old{};
  MoveToEx(dc_, 2, 3, &old);
  EXPECT_EQ(old.x, 0);
  // From 2 to 7 the columns 2 to 6 are drawn, five in all, yet the current position still moves to
  // 7.
  LineTo(dc_, 7, 3);
  EXPECT_EQ(Row(3, 0, 9), "..#####..");
  POINT now{};
  GetCurrentPositionEx(dc_, &now);
  EXPECT_EQ(now.x, 7);
  EXPECT_EQ(now.y, 3);
  MoveToEx(dc_, 1, 5, nullptr);
  LineTo(dc_, 5, 9);  // a diagonal
  for (int i = 0; i < 4; ++i) EXPECT_EQ(GetPixel(dc_, 1 + i, 5 + i), kBlack) << i;
  EXPECT_EQ(GetPixel(dc_, 5, 9), GetNearest(kWhite));
  MoveToEx(dc_, 10, 12, nullptr);
  LineTo(dc_, 10, 10);  // upwards
  EXPECT_EQ(GetPixel(dc_, 10, 12), kBlack);
  EXPECT_EQ(GetPixel(dc_, 10, 11), kBlack);
  EXPECT_EQ(GetPixel(dc_, 10, 10), GetNearest(kWhite));
  MoveToEx(dc_, 0, 20, nullptr);
  // The line drops half a row per column. Column 1 lies at 20.5 and column 3 at 21.5, and such
  // ties go to the upper row, which gives pairs of pixels. The end at (6, 23) is left out.
  LineTo(dc_, 6, 23);  // a shallow slope: one pixel per column
  EXPECT_EQ(Row(20, 0, 7), "##.....");
  EXPECT_EQ(Row(21, 0, 7), "..##...");
  EXPECT_EQ(Row(22, 0, 7), "....##.");
}

TEST_P(Canvas, LinesClipAtTheEdges) {
  MoveToEx(dc_, -100000, 4, nullptr);
  EXPECT_TRUE(LineTo(dc_, 100000, 4));
  EXPECT_EQ(Row(4, 0, kSize), std::string(kSize, '#'));
  MoveToEx(dc_, -5, -5, nullptr);
  EXPECT_TRUE(LineTo(dc_, 3, 3));
  EXPECT_EQ(Row(2, 0, 4), "..#.");
  // Far ends: the slope still puts the line through the middle rows.
  MoveToEx(dc_, -2000000000, 10, nullptr);
  EXPECT_TRUE(LineTo(dc_, 2000000000, 12));
  EXPECT_EQ(Row(11, 0, kSize), std::string(kSize, '#'));
  // The widest span that the coordinates allow, 2^32 - 1 in both directions; the line still has to
  // pass through points with x equal to y.
  MoveToEx(dc_, INT32_MIN, INT32_MIN, nullptr);
  EXPECT_TRUE(LineTo(dc_, INT32_MAX, INT32_MAX));
  EXPECT_EQ(GetPixel(dc_, 15, 15), kBlack);
}

TEST_P(Canvas, WidePensHaveRoundEndsAndKeepTheLastPoint) {
  HPEN pen = CreatePen(PS_SOLID, 3, kRed);
  HGDIOBJ old = SelectObject(dc_, pen);
  MoveToEx(dc_, 5, 10, nullptr);
  LineTo(dc_, 12, 10);
  EXPECT_EQ(Row(8, 2, 16), "..............");
  // The pen reaches one pixel around the line: columns 5 to 12 become 4 to 13 and row 10 becomes 9
  // to 11. Unlike a line one pixel wide, this one includes its end point.
  EXPECT_EQ(Row(9, 2, 16), "..rrrrrrrrrr..");
  EXPECT_EQ(Row(10, 2, 16), "..rrrrrrrrrr..");
  EXPECT_EQ(Row(11, 2, 16), "..rrrrrrrrrr..");
  EXPECT_EQ(Row(12, 2, 16), "..............");
  SelectObject(dc_, old);
  DeleteObject(pen);
}

TEST_P(Canvas, RectangleOutlineInsideInteriorBrushed) {
  HBRUSH brush = CreateSolidBrush(kRed);
  HGDIOBJ old = SelectObject(dc_, brush);
  // Right and bottom are exclusive, so the outline runs over columns 2 to 7 and rows 2 to 5, and
  // the brush fills what is within it.
  Rectangle(dc_, 2, 2, 8, 6);
  EXPECT_EQ(Row(1, 0, 10), "..........");
  EXPECT_EQ(Row(2, 0, 10), "..######..");
  EXPECT_EQ(Row(3, 0, 10), "..#rrrr#..");
  EXPECT_EQ(Row(4, 0, 10), "..#rrrr#..");
  EXPECT_EQ(Row(5, 0, 10), "..######..");
  EXPECT_EQ(Row(6, 0, 10), "..........");
  // Without a pen the interior stops one pixel short of the right and bottom.
  SelectObject(dc_, GetStockObject(NULL_PEN));
  Rectangle(dc_, 12, 2, 18, 6);
  EXPECT_EQ(Row(2, 10, 20), "..rrrrr...");
  EXPECT_EQ(Row(4, 10, 20), "..rrrrr...");
  EXPECT_EQ(Row(5, 10, 20), "..........");
  // The stock pen is the one a new DC starts with. The old brush must go back too, or the red one
  // could not be deleted.
  SelectObject(dc_, GetStockObject(BLACK_PEN));
  SelectObject(dc_, old);
  DeleteObject(brush);
}

TEST_P(Canvas, HollowPolygonDrawsOnlyItsOutline) {
  SelectObject(dc_, GetStockObject(HOLLOW_BRUSH));
  POINT square[4] = {{2, 2}, {8, 2}, {8, 6}, {2, 6}};
  EXPECT_TRUE(Polygon(dc_, square, 4));
  // The corner points themselves are drawn, so this outline covers columns 2 to 8 and rows 2 to 6.
  // Rectangle with the same numbers would stop at 7 and 5.
  EXPECT_EQ(Row(2, 0, 10), "..#######.");
  EXPECT_EQ(Row(4, 0, 10), "..#.....#.");
  EXPECT_EQ(Row(6, 0, 10), "..#######.");
  EXPECT_EQ(Row(7, 0, 10), "..........");
  // A single point makes no polygon and is refused.
  EXPECT_FALSE(Polygon(dc_, square, 1));
}

TEST_P(Canvas, HatchedPolygonTransparentOrOpaque) {
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, kRed);
  SelectObject(dc_, hatch);
  SelectObject(dc_, GetStockObject(NULL_PEN));
  POINT square[4] = {{0, 0}, {9, 0}, {9, 9}, {0, 9}};
  // TRANSPARENT leaves the pixels between the hatch lines as they were; OPAQUE, used further down,
  // fills them with the background colour.
  SetBkMode(dc_, TRANSPARENT);
  Polygon(dc_, square, 4);
  // Lines through the origin, 8 pixels apart, in both diagonals.
  EXPECT_EQ(Row(0, 0, 10), "r.......r.");
  // A pixel is on a line where x - y or x + y is a multiple of 8: in row 1 these are columns 1 and
  // 7, in row 4 only column 4.
  EXPECT_EQ(Row(1, 0, 10), ".r.....r..");
  EXPECT_EQ(Row(4, 0, 10), "....r.....");
  EXPECT_EQ(Row(8, 0, 10), "r.......r.");
  EXPECT_EQ(Row(9, 0, 10), "..........");
  SetBkMode(dc_, OPAQUE);
  SetBkColor(dc_, kGreen);
  // The pattern is tied to the DC's origin, not to the shape. This square starts at column 12, so
  // in row 0 the line falls on column 16, the fifth character, and in row 4 on columns 12 and 20.
  POINT other[4] = {{12, 0}, {21, 0}, {21, 9}, {12, 9}};
  Polygon(dc_, other, 4);
  EXPECT_EQ(Row(0, 12, 22), "ggggrgggg.");
  EXPECT_EQ(Row(4, 12, 22), "rgggggggr.");
  SelectObject(dc_, GetStockObject(WHITE_BRUSH));
  SelectObject(dc_, GetStockObject(BLACK_PEN));
  DeleteObject(hatch);
}

TEST_P(Canvas, PolyBezierFollowsItsCurve) {
  POINT straight[4] = {{1, 5}, {4, 5}, {7, 5}, {10, 5}};
  EXPECT_TRUE(PolyBezier(dc_, straight, 4));
  // Like LineTo, the curve leaves out its last point: columns 1 to 9 are drawn, 10 is not.
  EXPECT_EQ(Row(5, 0, 12), ".#########..");
  POINT arch[4] = {{2, 20}, {2, 12}, {18, 12}, {18, 20}};
  EXPECT_TRUE(PolyBezier(dc_, arch, 4));
  EXPECT_EQ(GetPixel(dc_, 2, 20), kBlack);
  EXPECT_EQ(GetPixel(dc_, 10, 14), kBlack);  // the top of the arch: 20 - 8 * 3/4
  EXPECT_EQ(GetPixel(dc_, 10, 13), GetNearest(kWhite));
  // The count must be one start point plus three for each curve, such as 4 or 7, so 3 and 5 are
  // refused.
  EXPECT_FALSE(PolyBezier(dc_, arch, 3));
  EXPECT_FALSE(PolyBezier(dc_, arch, 5));
}

TEST_P(Canvas, RectangleOperations) {
  RECT r{1, 1, 4, 3};
  HBRUSH red = CreateSolidBrush(kRed);
  EXPECT_TRUE(FillRect(dc_, &r, red));
  // Right and bottom of the RECT are exclusive: columns 1 to 3 and rows 1 and 2 are filled.
  EXPECT_EQ(Row(1, 0, 5), ".rrr.");
  EXPECT_EQ(Row(3, 0, 5), ".....");
  RECT inv{0, 5, 3, 6};
  EXPECT_TRUE(InvertRect(dc_, &inv));
  EXPECT_EQ(Row(5, 0, 4), "###.");
  SelectObject(dc_, red);
  // Width -3 from x = 6 covers columns 3 to 5; column 6 itself is not painted.
  EXPECT_TRUE(PatBlt(dc_, 6, 8, -3, 1, PATCOPY));  // a negative width extends left
  EXPECT_EQ(Row(8, 0, 8), "...rrr..");
  EXPECT_TRUE(PatBlt(dc_, 0, 9, 2, 1, BLACKNESS));
  // BLACKNESS has set columns 0 and 1. Inverting columns 1 and 2 turns the first of them white
  // again and the second black.
  EXPECT_TRUE(PatBlt(dc_, 1, 9, 2, 1, DSTINVERT));
  EXPECT_EQ(Row(9, 0, 4), "#.#.");
  // SRCCOPY needs a source, and PatBlt has none to offer.
  EXPECT_FALSE(PatBlt(dc_, 0, 0, 1, 1, SRCCOPY));
  // The red brush has to leave the DC before it can be deleted.
  SelectObject(dc_, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

// Runs each Canvas test twice and names the runs Bits16 and Bits32, so a failure shows the depth
// at once.
INSTANTIATE_TEST_SUITE_P(Depths, Canvas, ::testing::Values(16, 32),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Bits" + std::to_string(info.param);
                         });

// --- Blits ------------------------------------------------------------------------------------

// A 32-bit DIB whose pixels are given as text: '.' white, '#' black, 'r' red, 'g' green.
HBITMAP Picture(const std::vector<std::string>& rows) {
  // The width comes from the first row, so there must be at least one row and none may be longer
  // than it. The section is bottom-up, but SetPixel counts y from the top, so rows appear in the
  // order written.
  HBITMAP dib = MakeDib(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 32);
  // Its destructor takes the bitmap out of the DC on return; otherwise the caller could not select
  // it into a DC of its own.
  MemoryDC dc(dib);
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x) {
      char c = rows[y][x];
      SetPixel(dc.dc, static_cast<int>(x), static_cast<int>(y),
               c == '.'   ? kWhite
               : c == '#' ? kBlack
               : c == 'r' ? kRed
                          : kGreen);
    }
  return dib;
}

// The reverse of Picture for a DC's top left corner. Colours are compared exactly, so it suits
// 32-bit and monochrome bitmaps; in a 16-bit one white reads back changed and would show as '?'.
std::vector<std::string> Text(HDC dc, int width, int height) {
  std::vector<std::string> rows;
  for (int y = 0; y < height; ++y) {
    std::string row;
    for (int x = 0; x < width; ++x) {
      COLORREF c = GetPixel(dc, x, y);
      row += c == kWhite ? '.' : c == kBlack ? '#' : c == kRed ? 'r' : c == kGreen ? 'g' : '?';
    }
    rows.push_back(row);
  }
  return rows;
}

using Rows = std::vector<std::string>;

TEST(GdiBlits, StretchBltReplicatesDropsAndMirrors) {
  HBITMAP source = Picture({"r#", "g."});
  MemoryDC src(source);
  HBITMAP target = MakeDib(4, 4, 32);
  MemoryDC dst(target);
  EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(Text(dst.dc, 4, 4), (Rows{"rr##", "rr##", "gg..", "gg.."}));
  // A negative width extends to the left of x: from 0 that is off the bitmap.
  EXPECT_TRUE(StretchBlt(dst.dc, 0, 0, -4, 2, src.dc, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(Text(dst.dc, 4, 4), (Rows{"rr##", "rr##", "gg..", "gg.."}));
  // From x = 4 a width of -4 covers columns 0 to 3 and mirrors them. The height is 2 on both
  // sides, so the two source rows are copied without being doubled.
  EXPECT_TRUE(StretchBlt(dst.dc, 4, 0, -4, 2, src.dc, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(Text(dst.dc, 4, 2), (Rows{"##rr", "..gg"}));
  // Uneven replication shows the pixel under each centre, as Windows' GDI does.
  HBITMAP three = Picture({"r#g"});
  MemoryDC threeDC(three);
  HBITMAP eight = MakeDib(8, 1, 32);
  MemoryDC eightDC(eight);
  // Column x shows source column (x + 0.5) * 3 / 8, rounded down. Column 2 gives 0.94 and so 0,
  // columns 3 and 4 give 1.31 and 1.69 and so 1, column 5 gives 2.06 and so 2: three, two and
  // three copies.
  EXPECT_TRUE(StretchBlt(eightDC.dc, 0, 0, 8, 1, threeDC.dc, 0, 0, 3, 1, SRCCOPY));
  EXPECT_EQ(Text(eightDC.dc, 8, 1), (Rows{"rrr##ggg"}));
  EXPECT_TRUE(StretchBlt(eightDC.dc, 8, 0, -8, 1, threeDC.dc, 0, 0, 3, 1, SRCCOPY));
  EXPECT_EQ(Text(eightDC.dc, 8, 1), (Rows{"ggg##rrr"}));

  HBITMAP big = Picture({"r.#g", "....", "#gr.", "...."});
  MemoryDC bigDC(big);
  HBITMAP small = MakeDib(2, 2, 32);
  MemoryDC smallDC(small);
  // Halving keeps source rows and columns 0 and 2 and drops 1 and 3, without mixing colours.
  EXPECT_TRUE(StretchBlt(smallDC.dc, 0, 0, 2, 2, bigDC.dc, 0, 0, 4, 4, SRCCOPY));
  EXPECT_EQ(Text(smallDC.dc, 2, 2), (Rows{"r#", "#r"}));
}

TEST(GdiBlits, BitBltConvertsAndClips) {
  HBITMAP source = Picture({"r#g", "g.r"});
  MemoryDC src(source);
  HBITMAP target = MakeDib(3, 2, 16, k565);
  MemoryDC dst(target);
  // The copy starts one column left of the target and its second row falls below it. What remains
  // is source columns 1 and 2 of row 0, landing in target columns 0 and 1.
  EXPECT_TRUE(BitBlt(dst.dc, -1, 1, 3, 2, src.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(dst.dc, 0, 0), kBlack);
  EXPECT_EQ(GetPixel(dst.dc, 0, 1), kBlack);           // source (1, 0)
  EXPECT_EQ(GetPixel(dst.dc, 1, 1), RGB(0, 0xFC, 0));  // source (2, 0), green in 5-6-5
  EXPECT_EQ(GetPixel(dst.dc, 2, 1), kBlack);           // past the source: untouched
  // From outside the source nothing is copied.
  EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 3, 1, src.dc, 2, 1, SRCCOPY));
  EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(0xF8, 0, 0));
  EXPECT_EQ(GetPixel(dst.dc, 1, 0), kBlack);
  // SRCCOPY cannot work without a source DC, so here the call itself fails.
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
}

// Every level of every channel of a 24-bit picture, copied into 16-bit DIBs: channels truncated.
TEST(GdiBlits, CopiesTruncateEachChannelToItsBits) {
  void* from = nullptr;
  // The negative height puts row 0 first in memory, so the loops below can fill the rows in
  // picture order.
  HBITMAP source = MakeDib(256, -3, 24, nullptr, &from);
  auto* bytes = static_cast<uint8_t*>(from);
  // 768 bytes are already a multiple of 4, so the rows have no padding.
  const int stride = 256 * 3;
  for (int level = 0; level < 256; ++level)
    for (int row = 0; row < 3; ++row)
      for (int byte = 0; byte < 3; ++byte)  // blue, green, red in memory; row 0 red, 1 green, 2 blue
        bytes[row * stride + level * 3 + byte] = uint8_t(byte == 2 - row ? level : 0);
  MemoryDC src(source);
  const DWORD k555[3] = {0x7C00, 0x03E0, 0x001F};
  for (const DWORD* masks : {k565, k555}) {
    void* to = nullptr;
    HBITMAP target = MakeDib(256, -3, 16, masks, &to);
    MemoryDC dst(target);
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, 256, 3, src.dc, 0, 0, SRCCOPY));
    // A row of 256 pixels takes 512 bytes, again without padding, so the three rows start at
    // elements 0, 256 and 512.
    const auto* pixels = static_cast<const uint16_t*>(to);
    const bool six = masks == k565;
    for (int level = 0; level < 256; ++level) {
      // Plain truncation, without rounding: level 7 gives 0 in a 5-bit channel and level 8 gives
      // 1. With 6 bits of green, level 7 gives 1.
      EXPECT_EQ(pixels[level], six ? (level >> 3) << 11 : (level >> 3) << 10) << level;
      EXPECT_EQ(pixels[256 + level], six ? (level >> 2) << 5 : (level >> 3) << 5) << level;
      EXPECT_EQ(pixels[512 + level], level >> 3) << level;
    }
  }
}

TEST(GdiBlits, OverlappingCopyWithinOneBitmap) {
  HBITMAP picture = Picture({"r#g.r"});
  MemoryDC dc(picture);
  // Source and target overlap by three pixels. Copying from left to right in place would spread
  // the first red over the whole row; the expected text shows the old pixels moved one to the
  // right.
  EXPECT_TRUE(BitBlt(dc.dc, 1, 0, 4, 1, dc.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(Text(dc.dc, 5, 1), (Rows{"rr#g."}));
}

TEST(GdiBlits, MonochromeUsesTextAndBackgroundColours) {
  HDC screen = CreateCompatibleDC(nullptr);
  // A fresh memory DC holds a monochrome bitmap, so this one is monochrome too, whatever the
  // screen's depth.
  HBITMAP mono = CreateCompatibleBitmap(screen, 2, 1);
  MemoryDC monoDC(mono);
  SetPixel(monoDC.dc, 1, 0, kWhite);
  HBITMAP colour = MakeDib(2, 1, 32);
  MemoryDC colourDC(colour);
  SetTextColor(colourDC.dc, kRed);
  SetBkColor(colourDC.dc, kGreen);
  // Going to colour, a 0 bit takes the target's text colour and a 1 bit its background colour.
  // Pixel 0 was left black and turns red; pixel 1 was set white and turns green.
  EXPECT_TRUE(BitBlt(colourDC.dc, 0, 0, 2, 1, monoDC.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(Text(colourDC.dc, 2, 1), (Rows{"rg"}));
  // Back to monochrome: the source's background colour becomes white, everything else black.
  SetBkColor(colourDC.dc, kRed);
  EXPECT_TRUE(BitBlt(monoDC.dc, 0, 0, 2, 1, colourDC.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(Text(monoDC.dc, 2, 1), (Rows{".#"}));
  DeleteDC(screen);
}

TEST(GdiBlits, RasterOperationsCombineSourceAndDestination) {
  HBITMAP source = Picture({"r#"});
  MemoryDC src(source);
  HBITMAP target = Picture({"gg"});
  MemoryDC dst(target);
  // OR of the source with the target: red over green gives yellow, and black leaves green as it
  // was.
  EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, SRCPAINT));
  EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(255, 255, 0));
  EXPECT_EQ(GetPixel(dst.dc, 1, 0), kGreen);
  // AND works on the result of the step before: yellow with red gives red, green with black gives
  // black.
  EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, SRCAND));
  EXPECT_EQ(Text(dst.dc, 2, 1), (Rows{"r#"}));
  // The target no longer matters here: the inverse of a red source pixel is cyan.
  EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 2, 1, src.dc, 0, 0, NOTSRCCOPY));
  EXPECT_EQ(GetPixel(dst.dc, 0, 0), RGB(0, 255, 255));
}

// --- DCs on outside targets (window and DirectDraw surfaces plug in this way) ----------------

class BufferTarget : public gdi::Target {
 public:
  BufferTarget(int width, int height) : width_(width), height_(height), pixels_(width * height) {}
  // Describes the buffer as a 5-6-5 surface, or returns false while `lost` is set. The address
  // stays good because the vector gets its size in the constructor and is not resized.
  bool Pixels(gdi::Surface* s) override {
    if (lost) return false;
    s->bits = reinterpret_cast<uint8_t*>(pixels_.data());
    // The pitch counts bytes, two for each 16-bit pixel.
    s->pitch = width_ * 2;
    s->width = width_;
    s->height = height_;
    s->bitsPerPixel = 16;
    s->redMask = 0xF800, s->greenMask = 0x07E0, s->blueMask = 0x001F;
    return true;
  }
  uint16_t At(int x, int y) const { return pixels_[y * width_ + x]; }
  bool lost = false;

 private:
  int width_, height_;
  std::vector<uint16_t> pixels_;
};

TEST(GdiTargets, DrawIntoMemoryGdiDoesNotOwn) {
  // The test keeps its own shared pointer, so it can look at the pixels and set `lost` while the
  // DC is in use.
  auto target = std::make_shared<BufferTarget>(8, 4);
  // Deliberately different from the 8 x 4 buffer: GetDeviceCaps must answer for this device and
  // not for the size of the target.
  gdi::Device device{640, 480, 16, 0xF800, 0x07E0, 0x001F};
  HDC dc = gdi::CreateTargetDC(target, device);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 640);
  MoveToEx(dc, 1, 2, nullptr);
  EXPECT_TRUE(LineTo(dc, 4, 2));
  EXPECT_EQ(target->At(1, 2), 0x0000);
  EXPECT_EQ(SetPixel(dc, 7, 3, kWhite), RGB(0xF8, 0xFC, 0xF8));
  EXPECT_EQ(target->At(7, 3), 0xFFFF);
  // Bitmaps made for it have its format; bitmaps cannot be selected into it.
  HBITMAP compatible = CreateCompatibleBitmap(dc, 3, 3);
  BITMAP bm{};
  ASSERT_EQ(GetObjectA(compatible, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmBitsPixel, 16);
  EXPECT_EQ(SelectObject(dc, compatible), nullptr);
  // A DC on an outside target is ended with ReleaseTargetDC. DeleteDC refuses it and leaves it
  // usable, as the calls below show.
  EXPECT_FALSE(DeleteDC(dc));
  // A lost surface draws nothing.
  target->lost = true;
  EXPECT_EQ(GetPixel(dc, 7, 3), CLR_INVALID);
  EXPECT_FALSE(LineTo(dc, 0, 0));
  EXPECT_TRUE(gdi::ReleaseTargetDC(dc));
  // The first release ended the handle, so a second one has to fail.
  EXPECT_FALSE(gdi::ReleaseTargetDC(dc));
}

TEST(GdiTargets, MemoryDCsFollowTheScreen) {
  gdi::SetScreenDevice({800, 600, 16, 0x7C00, 0x03E0, 0x001F});
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 600);
  DeleteDC(dc);
}

// --- BMP codec --------------------------------------------------------------------------------

struct Layout {
  const char* name;
  int bpp;
  DWORD compression;
  DWORD headerSize;
  // Stored in the file as a negative height.
  bool topDown;
  // Red, green, blue; read only when the compression is BI_BITFIELDS.
  DWORD masks[3];
};

// Colours every format holds exactly.
const COLORREF kPalette[6] = {RGB(0, 0, 0),   RGB(248, 0, 0),     RGB(0, 248, 0),
                              RGB(0, 0, 248), RGB(248, 248, 248), RGB(128, 64, 32)};

// Stores the value with its low byte first, as BMP files do. The four bytes must already exist in
// `out`.
void Put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Fits each 8-bit channel to the width of its mask and moves it there. 248 under 0x07E0 has 6
// bits: 248 >> 2 is 62, and 62 << 5 is 0x07C0. A mask wider than 8 bits shifts up instead: with 10
// bits, 248 becomes 992. No mask may be zero, since __builtin_ctz is undefined for it.
uint32_t Encode(COLORREF c, const DWORD masks[3]) {
  uint32_t v = 0;
  BYTE channels[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
  for (int i = 0; i < 3; ++i) {
    int shift = __builtin_ctz(masks[i]), bits = __builtin_popcount(masks[i]);
    uint32_t c8 = channels[i];
    v |= (bits >= 8 ? c8 << (bits - 8) : c8 >> (8 - bits)) << shift;
  }
  return v;
}

// A BMP file of `width` x `height` whose pixel (x, y) is kPalette[(x + 2 * y) % colours].
std::vector<uint8_t> MakeBmp(const Layout& l, int width, int height) {
  // One bit can tell just the first two palette colours apart; deeper formats use all six.
  int colours = l.bpp == 1 ? 2 : 6;
  DWORD masks[3];
  if (l.compression == BI_BITFIELDS) {
    std::memcpy(masks, l.masks, sizeof masks);
  } else if (l.bpp == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else {
    masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
  }
  // Behind a 40-byte header the masks take 12 extra bytes. V4 and V5 headers have room for them
  // inside, so nothing is added there.
  size_t maskBytes = (l.compression == BI_BITFIELDS && l.headerSize == 40) ? 12 : 0;
  size_t tableBytes = l.bpp <= 8 ? (size_t{1} << l.bpp) * 4 : 0;
  // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 is 4, so 16
  // bytes.
  size_t stride = ((static_cast<size_t>(width) * l.bpp + 31) / 32) * 4;
  // For 8 bits with a 40-byte header this is 14 + 40 + 1024 = 1078.
  size_t offBits = 14 + l.headerSize + maskBytes + tableBytes;
  // Starts zeroed, which the rest relies on: fields not set below stay 0, unused table entries
  // stay black, and the 1-bit and 4-bit pixels are added with OR.
  std::vector<uint8_t> out(offBits + stride * height, 0);
  out[0] = 'B', out[1] = 'M';
  Put32(out, 2, static_cast<uint32_t>(out.size()));
  Put32(out, 10, static_cast<uint32_t>(offBits));
  Put32(out, 14, l.headerSize);
  Put32(out, 18, width);
  Put32(out, 22, l.topDown ? -height : height);
  out[26] = 1;
  out[28] = static_cast<uint8_t>(l.bpp);
  Put32(out, 30, l.compression);
  // Right after a BITMAPINFOHEADER, or at the same place inside a V4 or V5 header.
  if (l.compression == BI_BITFIELDS)
    for (int i = 0; i < 3; ++i) Put32(out, 14 + 40 + 4 * i, masks[i]);
  size_t table = 14 + l.headerSize + maskBytes;
  // Table entries are stored as blue, green, red and a fourth byte that stays 0.
  for (int i = 0; i < colours && l.bpp <= 8; ++i) {
    out[table + 4 * i] = GetBValue(kPalette[i]);
    out[table + 4 * i + 1] = GetGValue(kPalette[i]);
    out[table + 4 * i + 2] = GetRValue(kPalette[i]);
  }
  for (int y = 0; y < height; ++y) {
    // In a bottom-up file picture row 0 is the last one stored.
    size_t row = offBits + stride * (l.topDown ? y : height - 1 - y);
    for (int x = 0; x < width; ++x) {
      int index = (x + 2 * y) % colours;
      uint8_t* p = &out[row];
      switch (l.bpp) {
        case 1:
          // The leftmost pixel takes the highest bit of its byte. At 4 bits, likewise, an even x
          // takes the upper half.
          p[x / 8] |= static_cast<uint8_t>(index << (7 - x % 8));
          break;
        case 4:
          p[x / 2] |= static_cast<uint8_t>(index << (x % 2 ? 0 : 4));
          break;
        case 8:
          p[x] = static_cast<uint8_t>(index);
          break;
        case 16: {
          uint32_t v = Encode(kPalette[index], masks);
          p[2 * x] = static_cast<uint8_t>(v), p[2 * x + 1] = static_cast<uint8_t>(v >> 8);
          break;
        }
        case 24:
          p[3 * x] = GetBValue(kPalette[index]), p[3 * x + 1] = GetGValue(kPalette[index]),
                p[3 * x + 2] = GetRValue(kPalette[index]);
          break;
        default: {
          uint32_t v = Encode(kPalette[index], masks);
          for (int i = 0; i < 4; ++i) p[4 * x + i] = static_cast<uint8_t>(v >> (8 * i));
          break;
        }
      }
    }
  }
  return out;
}

// The masked 32-bit entries put channels where the default layout does not: one starts at bit 8
// with red lowest, the other has 10 bits per channel, so a reader that assumes 8 bits each would
// fail.
const Layout kLayouts[] = {
    {"1 bit", 1, BI_RGB, 40, false, {}},
    {"4 bits", 4, BI_RGB, 40, false, {}},
    {"8 bits", 8, BI_RGB, 40, false, {}},
    {"8 bits top-down", 8, BI_RGB, 40, true, {}},
    {"16 bits 5-5-5", 16, BI_RGB, 40, false, {}},
    {"16 bits 5-6-5", 16, BI_BITFIELDS, 40, false, {0xF800, 0x07E0, 0x001F}},
    {"16 bits 5-6-5 V4", 16, BI_BITFIELDS, 108, true, {0xF800, 0x07E0, 0x001F}},
    {"24 bits", 24, BI_RGB, 40, false, {}},
    {"24 bits V5", 24, BI_RGB, 124, false, {}},
    {"32 bits", 32, BI_RGB, 40, false, {}},
    {"32 bits masks", 32, BI_BITFIELDS, 40, true, {0x0000FF00, 0x00FF0000, 0xFF000000}},
    {"32 bits masks V5", 32, BI_BITFIELDS, 124, false, {0x000003FF, 0x000FFC00, 0x3FF00000}},
};

TEST(GdiBmp, ReadsEveryDepthAndLayout) {
  for (const Layout& l : kLayouts) {
    const int width = 5, height = 3;
    std::vector<uint8_t> file = MakeBmp(l, width, height);
    // Each file is read twice. The packed form starts after the 14-byte file header and so lacks
    // the stored offset of the pixels, which must then follow from the header, masks and table.
    for (bool packed : {false, true}) {
      gdi::bmp::Dib dib;
      bool ok = packed ? gdi::bmp::ParsePacked(file.data() + 14, file.size() - 14, &dib)
                       : gdi::bmp::ParseFile(file.data(), file.size(), &dib);
      ASSERT_TRUE(ok) << l.name << (packed ? " packed" : "");
      HBITMAP bitmap = gdi::bmp::CreateSection(dib);
      ASSERT_NE(bitmap, nullptr) << l.name;
      DIBSECTION ds{};
      ASSERT_EQ(GetObjectA(bitmap, sizeof ds, &ds), static_cast<int>(sizeof ds));
      // The section keeps the depth of the file; nothing is widened on the way.
      EXPECT_EQ(ds.dsBm.bmBitsPixel, l.bpp) << l.name;
      EXPECT_EQ(ds.dsBm.bmWidth, width) << l.name;
      EXPECT_EQ(ds.dsBm.bmHeight, height) << l.name;
      MemoryDC dc(bitmap);
      // Must stay in step with the pattern that MakeBmp draws.
      int colours = l.bpp == 1 ? 2 : 6;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          EXPECT_EQ(GetPixel(dc.dc, x, y), kPalette[(x + 2 * y) % colours])
              << l.name << " at " << x << "," << y;
    }
  }
}

TEST(GdiBmp, RefusesDamagedFiles) {
  Layout l8{"8 bits", 8, BI_RGB, 40, false, {}};
  const std::vector<uint8_t> good = MakeBmp(l8, 5, 3);
  // Returns a copy of the good file with the 32-bit field at byte `at` replaced. Offset 10 is the
  // start of the pixels, 14 the header size, 18 the width, 22 the height, 30 the compression and
  // 46 the number of colours used.
  auto with = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> bad = good;
    Put32(bad, at, value);
    return bad;
  };
  // The good file has its pixels at 1078, so 14 + 40 + 100 points into the table. 0xFFFFFFFB is -5
  // as a signed width. 0x80000000 as a height has no positive counterpart in 32 bits, so it cannot
  // simply be negated to get the row count.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"not BM",
       [&] {
         auto b = good;
         b[1] = 'X';
         return b;
       }()},
      {"bits offset past the end", with(10, static_cast<uint32_t>(good.size() + 1))},
      {"bits offset inside the table", with(10, 14 + 40 + 100)},
      {"unknown header size", with(14, 64)},
      {"core header", with(14, 12)},
      {"huge width", with(18, 0x7FFFFFFF)},
      {"huge height", with(22, 0x7FFFFFFF)},
      {"most negative height", with(22, 0x80000000)},
      {"negative width", with(18, 0xFFFFFFFB)},
      {"zero height", with(22, 0)},
      {"bad bit count",
       [&] {
         auto b = good;
         b[28] = 7;
         return b;
       }()},
      {"zero planes",
       [&] {
         auto b = good;
         b[26] = 0;
         return b;
       }()},
      {"run-length", with(30, BI_RLE8)},
      {"PNG inside", with(30, BI_PNG)},
      {"more colours than 8 bits have", with(46, 257)},
      {"colour table past the end",
       [&] {
         Layout l24{"24 bits", 24, BI_RGB, 40, false, {}};
         auto b = MakeBmp(l24, 2, 2);
         // 0x40000000 entries of 4 bytes are 2^32 bytes, which is 0 in 32-bit arithmetic; the size
         // has to be worked out without wrapping.
         Put32(b, 46, 0x40000000);
         return b;
       }()},
      {"zero mask",
       [&] {
         Layout l{"16", 16, BI_BITFIELDS, 40, false, {0xF800, 0x07E0, 0x001F}};
         auto b = MakeBmp(l, 2, 2);
         // Byte 54 is where the red mask starts, right after the 14-byte and 40-byte headers.
         Put32(b, 54, 0);
         return b;
       }()},
  };
  for (const Case& c : cases) {
    gdi::bmp::Dib dib;
    EXPECT_FALSE(gdi::bmp::ParseFile(c.bytes.data(), c.bytes.size(), &dib)) << c.what;
  }
  // Cuts the file at each length from nothing to one byte short, so both parsers meet an end
  // inside every part of it.
  for (size_t length = 0; length < good.size(); ++length) {
    gdi::bmp::Dib dib;
    EXPECT_FALSE(gdi::bmp::ParseFile(good.data(), length, &dib)) << "cut at " << length;
    // Below 14 bytes the subtraction would wrap to a huge unsigned size, so 0 is passed instead.
    EXPECT_FALSE(gdi::bmp::ParsePacked(good.data() + 14, length > 14 ? length - 14 : 0, &dib))
        << "cut at " << length;
  }
}

TEST(GdiBmp, SurvivesRandomDamage) {
  // The fixed seed gives the same damage on each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (const Layout& l : kLayouts) {
    const std::vector<uint8_t> good = MakeBmp(l, 6, 4);
    for (int round = 0; round < 300; ++round) {
      std::vector<uint8_t> bad = good;
      int flips = 1 + static_cast<int>(random() % 4);
      // Aims at the first 70 bytes, where the headers and the start of the masks, table or pixels
      // are. The second remainder keeps the index inside the file.
      for (int i = 0; i < flips; ++i) bad[random() % 70 % bad.size()] = static_cast<uint8_t>(random());
      // Cuts off 0, 1 or 2 bytes, so damaged fields also meet a file that is too short.
      bad.resize(bad.size() - random() % 3);
      gdi::bmp::Dib dib;
      // A refusal is a fine outcome, and so is a file that still parses. The test makes no claim
      // about the result, only that the parse, the section and one read get through.
      if (!gdi::bmp::ParseFile(bad.data(), bad.size(), &dib)) continue;
      HBITMAP bitmap = gdi::bmp::CreateSection(dib);
      if (bitmap == nullptr) continue;
      MemoryDC dc(bitmap);
      GetPixel(dc.dc, 0, 0);
      // The destructor of `dc` runs only at the end of the round, so the bitmap is taken out by
      // hand here; DeleteObject would refuse it while selected.
      SelectObject(dc.dc, dc.old);
      DeleteObject(bitmap);
    }
  }
}

}  // namespace
