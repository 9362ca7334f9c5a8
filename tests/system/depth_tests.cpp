// The windowed-depth check: its messages, the answers to them, and the start-up step.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "draw/zo_draw.h"
#include "platform/testing.h"
#include "system/zo_system.h"

namespace pt = platform::testing;
namespace fs = std::filesystem;

namespace {

// The notice for a 16-bit display on an 8-bit desktop: 2^8 = 256 colours found, 2^16 = 65536
// needed. It is compared byte for byte, so the leading full-width space and the closing \r\n count
// too.
const char LowDepthText[] =
    "　ウィンドウ状態で実行しようとしていますが、画面が256色以下に設定されています。\n"
    "正しく動作させるには、65536色以上に設定するか、フルスクリーンで実行させて下さい。\r\n";

LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(w, m, wp, lp);
}

// Each test starts as a windowed run with a 16-bit display on an 8-bit desktop, the combination
// CheckWindowDepth objects to, and then changes what it needs. The run's state lives in globals
// that outlast a test, so SetUp has to put it back.
class Depth : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X's, so the pattern must be a writable array.
    char pattern[] = "/tmp/zo-depth-XXXXXX";
    folder = mkdtemp(pattern);
    // Setting files are looked up beside the module, so this name sends them into the temporary
    // folder. No file called prog has to exist.
    pt::SetModuleFileName(pt::WindowsPathOf((folder / "prog").string()));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = "DepthTest";
    RegisterClassA(&wc);
    MainWindow = CreateWindowExA(0, "DepthTest", "depth", WS_POPUP, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                                 nullptr);
    zoDraw::ScreenWidth = 640;
    zoDraw::ScreenHeight = 480;
    zoDraw::DisplayDepth = 16;
    FullScreen = 0;
    pt::SetScreenDepth(8);
    // The tests check exact message box counts, so boxes recorded earlier must be gone.
    pt::ClearRecords();
    zoSystem::Ended = 0;
    zoSystem::CloseState = 0;
    zoSystem::FreeCursor();
  }
  void TearDown() override {
    pt::SetMessageBoxResponder(nullptr);
    fs::remove_all(folder);
  }
  // Gives the same answer to every box, the opening notice included. The lambda copies the answer
  // because it is called after this method has returned.
  void Answer(int answer) {
    pt::SetMessageBoxResponder([answer](const pt::MessageBoxCall&) { return answer; });
  }
  // Takes the WM_CLOSE out of the queue, so a second call sees only a close posted since. The
  // filter leaves other messages where they are.
  bool CloseWasPosted() {
    MSG msg;
    return PeekMessageA(&msg, MainWindow, WM_CLOSE, WM_CLOSE, PM_REMOVE) != 0;
  }
  // Reads the raw bytes, so a stray line end would show. A file that can't be opened gives an
  // empty string.
  std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path folder;
};

TEST_F(Depth, TheDesktopDepthIsReadThroughTheWindowDC) {
  HDC dc = GetDC(MainWindow);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 8);
  ReleaseDC(MainWindow, dc);
  EXPECT_EQ(zoSystem::GetDesktopDepth(), 8);
  EXPECT_EQ(zoSystem::IsWindowed(), 1);
  FullScreen = 1;
  EXPECT_EQ(zoSystem::IsWindowed(), 0);
}

// With "*" the notice is followed by a question. Yes switches the running program to full screen
// and lets it go on, but stores nothing: the folder stays empty.
TEST_F(Depth, StarSwitchesToFullScreenOnYes) {
  Answer(IDYES);
  EXPECT_EQ(zoSystem::CheckWindowDepth("*"), 1);
  EXPECT_EQ(FullScreen, 1);
  EXPECT_EQ(zoSystem::Ended, 0);
  const auto& calls = pt::MessageBoxCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].text, LowDepthText);
  EXPECT_EQ(calls[0].caption, "メッセージ");
  // 0x1030 is MB_SYSTEMMODAL (0x1000) with MB_ICONWARNING (0x30) and a lone OK button.
  EXPECT_EQ(calls[0].type, 0x1030u);
  EXPECT_EQ(calls[0].owner, MainWindow);
  EXPECT_EQ(calls[1].text, "フルスクリーンに切り換えますか？\r\n");
  EXPECT_EQ(calls[1].caption, "メッセージ");
  // 0x24 is MB_YESNO (0x04) with MB_ICONQUESTION (0x20).
  EXPECT_EQ(calls[1].type, 0x24u);
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_FALSE(CloseWasPosted());
}

TEST_F(Depth, StarEndsTheRunOnNo) {
  Answer(IDNO);
  EXPECT_EQ(zoSystem::CheckWindowDepth("*"), 0);
  EXPECT_EQ(FullScreen, 0);
  EXPECT_EQ(zoSystem::Ended, 1);
  EXPECT_EQ(pt::MessageBoxCalls().size(), 2u);
  EXPECT_TRUE(CloseWasPosted());
}

// Any name other than "*" or an empty one is a setting file. Yes then also writes 1 to it, and the
// question is worded for a lasting change.
TEST_F(Depth, ASettingNameIsRewrittenOnYes) {
  Answer(IDYES);
  EXPECT_EQ(zoSystem::CheckWindowDepth("Quillamo.cfg"), 1);
  EXPECT_EQ(FullScreen, 1);
  const auto& calls = pt::MessageBoxCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].text, "フルスクリーンに設定し直しますか？\r\n");
  EXPECT_EQ(calls[1].type, 0x24u);
  EXPECT_EQ(Slurp(folder / "Quillamo.cfg"), "1");
  EXPECT_EQ(zoSystem::LoadNumber("Quillamo.cfg"), 1);
}

TEST_F(Depth, ASettingNameIsLeftAloneOnNo) {
  Answer(IDNO);
  EXPECT_EQ(zoSystem::CheckWindowDepth("Quillamo.cfg"), 0);
  EXPECT_EQ(zoSystem::Ended, 1);
  EXPECT_FALSE(fs::exists(folder / "Quillamo.cfg"));
}

// An empty name leaves nothing to switch, so the question is skipped. The responder would say yes,
// which shows that the run ends whatever the answer to the notice.
TEST_F(Depth, AnEmptyNameOnlyTellsAndEnds) {
  Answer(IDYES);
  EXPECT_EQ(zoSystem::CheckWindowDepth(""), 0);
  EXPECT_EQ(FullScreen, 0);
  EXPECT_EQ(zoSystem::Ended, 1);
  const auto& calls = pt::MessageBoxCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].text, LowDepthText);
  EXPECT_TRUE(CloseWasPosted());
}

TEST_F(Depth, NoMessageWhenTheDesktopIsDeepEnoughOrTheRunIsFullScreen) {
  // No is the telling answer here: a box that opened by mistake would end the run and make the
  // check return 0.
  Answer(IDNO);
  struct Case {
    int desktop, full, depth;
  } cases[] = {{16, 0, 16}, {24, 0, 16}, {32, 0, 32}, {32, 0, 24}, {8, 1, 16}, {8, 1, 32}, {8, 0, 8}};
  for (const Case& c : cases) {
    pt::SetScreenDepth(c.desktop);
    FullScreen = c.full;
    zoDraw::DisplayDepth = c.depth;
    EXPECT_EQ(zoSystem::CheckWindowDepth("*"), 1) << c.desktop << " " << c.depth;
    EXPECT_EQ(FullScreen, c.full);
  }
  EXPECT_TRUE(pt::MessageBoxCalls().empty());
  EXPECT_EQ(zoSystem::Ended, 0);
}

TEST_F(Depth, DeeperDisplaysNameTheirColourCounts) {
  Answer(IDYES);
  // 16 bits give the 65536 colours of the first line. Depths 24 and 32 share one text, whose 16.7
  // million is 2^24.
  pt::SetScreenDepth(16);
  for (int depth : {24, 32}) {
    pt::ClearRecords();
    // Yes in the first pass left FullScreen at 1, and the second check would then pass without a
    // message.
    FullScreen = 0;
    zoDraw::DisplayDepth = depth;
    EXPECT_EQ(zoSystem::CheckWindowDepth("*"), 1) << depth;
    const auto& calls = pt::MessageBoxCalls();
    ASSERT_EQ(calls.size(), 2u) << depth;
    EXPECT_EQ(calls[0].text,
              "　ウィンドウ状態で実行しようとしていますが、画面が65536色以下に設定されています。\n"
              "正しく動作させるには、1670万色以上に設定するか、フルスクリーンで実行させて下さい。\r\n")
        << depth;
  }
}

TEST_F(Depth, AnEightBitDisplayOnASixteenColourDesktopNames256) {
  Answer(IDNO);
  // 4 bits give 16 colours and the 8-bit display needs 256, the two counts in the text.
  pt::SetScreenDepth(4);
  zoDraw::DisplayDepth = 8;
  ASSERT_EQ(zoSystem::GetDesktopDepth(), 4);
  EXPECT_EQ(zoSystem::CheckWindowDepth(""), 0);
  ASSERT_EQ(pt::MessageBoxCalls().size(), 1u);
  EXPECT_EQ(pt::MessageBoxCalls()[0].text,
            "　ウィンドウ状態で実行しようとしていますが、画面が16色以下に設定されています。\n"
            "正しく動作させるには、256色以上に設定するか、フルスクリーンで実行させて下さい。\r\n");
}

TEST_F(Depth, OtherDisplayDepthsPassAtOnce) {
  Answer(IDNO);
  // Depths other than 8, 16, 24 and 32 are not compared at all: even 64 passes on the 8-bit
  // desktop.
  for (int depth : {15, 0, 4, 1, 64}) {
    zoDraw::DisplayDepth = depth;
    EXPECT_EQ(zoSystem::CheckWindowDepth("*"), 1) << depth;
  }
  EXPECT_TRUE(pt::MessageBoxCalls().empty());
  EXPECT_EQ(zoSystem::Ended, 0);
}

TEST_F(Depth, StartResetsTheWaitsAndConfinesTheCursorInFullScreen) {
  pt::UseVirtualClock(1000);
  // A wait of 0 ms is over at once, so the zeros read after Start prove that it reset all ten.
  for (int number = 1; number <= 10; ++number) zoSystem::SetWait(number, 0);
  EXPECT_EQ(zoSystem::IsWaitOver(1), 1);
  zoSystem::BeginCapture();
  FullScreen = 1;
  EXPECT_EQ(zoSystem::Start(), 1);
  for (int number = 1; number <= 10; ++number) EXPECT_EQ(zoSystem::IsWaitOver(number), 0) << number;
  EXPECT_EQ(CaptureMode, 0);
  RECT area;
  ASSERT_TRUE(pt::PointerConfined(&area));
  EXPECT_EQ(area.right - area.left, 640);
  EXPECT_EQ(area.bottom - area.top, 480);
  EXPECT_EQ(zoSystem::IsCursorClipped(), 1);
  pt::UseRealClock();
}

TEST_F(Depth, StartLeavesTheCursorFreeInAWindow) {
  FullScreen = 0;
  EXPECT_EQ(zoSystem::Start(), 1);
  RECT area;
  EXPECT_FALSE(pt::PointerConfined(&area));
  EXPECT_EQ(zoSystem::IsCursorClipped(), 0);
}

}  // namespace
