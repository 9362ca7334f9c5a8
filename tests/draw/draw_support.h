// The display set up on the headless host for the display-layer tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

#include "draw/zo_draw.h"
#include "platform/testing.h"
#include "system/zo_system.h"

namespace pt = platform::testing;

// A 24-bit BMP file (bottom-up, as files are) with the colour of each pixel, y down.
inline void WriteBmpFile(const std::string& path, int w, int h, const std::function<COLORREF(int x, int y)>& colour) {
  // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes of colour and a
  // stride of 16.
  int stride = (w * 3 + 3) & ~3;
  std::string data(54 + stride * h, '\0');
  auto put32 = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<char>(v >> (8 * i));
  };
  // The pixels start at byte 54, after a 14-byte file header and a 40-byte info header. The header
  // fields not set below stay zero, which for the compression field means plain RGB.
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
      // The first row in the file is the bottom one, so file row 0 asks for the colour at y = h -
      // 1.
      COLORREF c = colour(x, h - 1 - y);
      char* p = &data[54 + y * stride + x * 3];
      p[0] = static_cast<char>(GetBValue(c));
      p[1] = static_cast<char>(GetGValue(c));
      p[2] = static_cast<char>(GetRValue(c));
    }
  std::ofstream(path, std::ios::binary) << data;
}

// SetUp only registers the window class, so a test must call one of the two start methods before
// it touches the back buffer.
class DisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppInstance = GetModuleHandleA(nullptr);
    pt::UseAudioOutput(pt::AudioOutput::Capture);
    // Answering OK at once keeps an error box from halting the run.
    pt::SetMessageBoxResponder([](const pt::MessageBoxCall&) { return IDOK; });
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = "DEFAULT";
    RegisterClassA(&wc);
  }
  // The full-screen run's window and display.
  int StartFullScreen(int width = 640, int height = 480) {
    FullScreen = 1;
    MainWindow = CreateWindowExA(0, "DEFAULT", "Quillamorvestane", WS_POPUP | WS_SYSMENU, 0, 0,
                                 GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                 nullptr, nullptr);
    ShowWindow(MainWindow, SW_SHOW);
    return zoDraw::Screen(width, height, 1);
  }
  // A windowed run on a desktop of the given depth.
  int StartWindowed(int desktopDepth) {
    FullScreen = 0;
    // The depth and desktop mode come before the window and zoDraw::Screen, so that both meet the
    // requested desktop.
    pt::SetScreenDepth(desktopDepth);
    pt::SetDesktopMode(1280, 1024, desktopDepth);
    MainWindow = CreateWindowExA(0, "DEFAULT", "Quillamorvestane", WS_POPUP, 100, 50, 640, 480, nullptr, nullptr,
                                 nullptr, nullptr);
    ShowWindow(MainWindow, SW_SHOW);
    // A plain popup window has no border, so its client area starts at the window's own corner,
    // (100, 50).
    ClientX = 100;
    ClientY = 50;
    return zoDraw::Screen(640, 480, 1);
  }
  // The back buffer's pixel at (x, y), in its own format.
  DWORD BackPixel(int x, int y) {
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(zoDraw::BackSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    // lPitch counts bytes and may exceed the visible row, so y steps in bytes while x steps in
    // pixels.
    const BYTE* row = static_cast<const BYTE*>(desc.lpSurface) + y * desc.lPitch;
    DWORD bits = desc.ddpfPixelFormat.dwRGBBitCount;
    DWORD value = bits == 16 ? reinterpret_cast<const WORD*>(row)[x] : reinterpret_cast<const DWORD*>(row)[x];
    zoDraw::BackSurface->Unlock(nullptr);
    // A 32-bit pixel's top byte holds no colour here and is masked off, so comparisons see only
    // the 24 colour bits.
    return bits == 32 ? value & 0xFFFFFF : value;
  }
  void FillBack(DWORD pixel) {
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = pixel;
    ASSERT_EQ(zoDraw::BackSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  }
};
