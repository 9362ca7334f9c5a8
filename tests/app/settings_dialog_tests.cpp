// The settings dialog of the configuration run: what it shows, and what OK, Cancel, Escape and
// Alt+F4 do to the settings file and the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "draw/zo_draw.h"
#include "platform/testing.h"
#include "system/zo_system.h"

namespace pt = platform::testing;
namespace fs = std::filesystem;

namespace {

// Opens the real settings dialog in a temporary program folder, works its controls and checks the
// settings file and the shutdown that follow. SetUp goes through the start of a configuration run:
// the file is read into Settings, the main window is created and the dialog opened. Click and Key
// then drive the controls while Pump stands in for the main loop, and quit records that the loop
// would have ended. The derived fixtures override Prepare to leave a file in the folder before it
// is read.
class SettingsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zo-dialog-XXXXXX";
    folder = mkdtemp(pattern);
    pt::SetModuleFileName(pt::WindowsPathOf((folder / "quillamorvestane").string()));
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.lpszClassName = "DEFAULT";
    RegisterClassA(&wc);
    // Zeros are valid choices (few, slow, everything off) and differ from the defaults, so
    // defaults seen in the dialog must have come from ReadSettings.
    Settings = {};
    zoSystem::Ended = 0;
    zoSystem::CloseState = 0;
    // The folder must exist by now, since an override writes File() into it, and ReadSettings must
    // come after, or the dialog would not show that file.
    Prepare();
    ReadSettings();
    ASSERT_EQ(ReadRunMode("/c"), 1);
    WindowFlags = 5;
    FullScreen = 0;
    zoDraw::ScreenWidth = 640;
    zoDraw::ScreenHeight = 480;
    // ReadRunMode turns both of these on, so clearing them any earlier would be undone.
    EndOnKey = 0;
    EndOnMouse = 0;
    MainWindow = CreateMainWindow(nullptr);
    ASSERT_NE(MainWindow, nullptr);
    AppInstance = GetModuleHandleA(nullptr);
    ASSERT_EQ(zoDialog::Open(IDD_SETTINGS), 1);
    ASSERT_NE(zoDialog::Dialog, nullptr);
    Pump();
  }
  void TearDown() override { fs::remove_all(folder); }
  // What the program folder holds before the run starts.
  virtual void Prepare() {}

  // The main loop's handling of the queue while the dialog is open, up to WM_QUIT.
  void Pump() {
    MSG msg;
    // PM_REMOVE takes WM_QUIT off the queue, so quit has to remember it for later calls.
    while (!quit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        quit = true;
        return;
      }
      // Asked again for each message, because handling one can close the dialog; the rest of the
      // queue then goes the ordinary way.
      if (DialogOpen == 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
        continue;
      }
      if (AppActive) DestroyWindow(zoDialog::Dialog);
      // This turns Enter and Escape into the OK and Cancel commands. A message it has handled must
      // not be dispatched a second time.
      if (!IsDialogMessageA(zoDialog::Dialog, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
  }
  LRESULT Check(int id) { return SendDlgItemMessageA(zoDialog::Dialog, id, BM_GETCHECK, 0, 0); }
  void Click(int id) {
    SendDlgItemMessageA(zoDialog::Dialog, id, BM_CLICK, 0, 0);
    Pump();
  }
  void Key(unsigned vk) {
    // Keys go to the control with the focus, as real ones would. Unlike Click, this does not pump,
    // so callers run Pump before looking at the result.
    HWND target = GetFocus() != nullptr ? GetFocus() : zoDialog::Dialog;
    pt::InjectKey(target, vk, true);
    pt::InjectKey(target, vk, false);
  }
  // 多い, 速い, and all three boxes on (FPS was the one left off).
  void ChangeEverything() {
    // Clicking a box toggles it, so this turns FPS on only when starting from the defaults.
    for (int id : {IDC_MANY, IDC_FAST, IDC_SHOWFPS}) Click(id);
    ASSERT_EQ(Check(IDC_SHOWLOGO), BST_CHECKED);
    ASSERT_EQ(Check(IDC_FLICKER), BST_CHECKED);
  }
  fs::path File() const { return folder / "Quillamo.dat"; }
  std::vector<unsigned char> ReadFile() const {
    std::ifstream in(File(), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }
  // The run is over: the shutdown ran and the main window went, ending the loop.
  void ExpectTheRunEnded() {
    // Checked before pumping: the shutdown must already have run while the closing command was
    // handled. Pump then collects the WM_QUIT that follows.
    EXPECT_EQ(zoSystem::Ended, 1);
    Pump();
    EXPECT_TRUE(quit);
    EXPECT_EQ(DialogOpen, 0);
    EXPECT_FALSE(IsWindow(MainWindow));
  }
  fs::path folder;
  bool quit = false;
};

TEST_F(SettingsDialog, WithoutASettingsFileTheDefaultsAreChecked) {
  EXPECT_TRUE(IsWindowVisible(zoDialog::Dialog));
  EXPECT_EQ(DialogOpen, 1);
  // Must be 0 while the dialog is up, since Pump destroys the dialog once the program counts as
  // active.
  EXPECT_EQ(AppActive, 0);
  struct {
    int id;
    LRESULT state;
  } expected[] = {{IDC_FEW, BST_UNCHECKED},     {IDC_NORMALCOUNT, BST_CHECKED}, {IDC_MANY, BST_UNCHECKED},
                  {IDC_SLOW, BST_UNCHECKED},    {IDC_NORMALSPEED, BST_CHECKED}, {IDC_FAST, BST_UNCHECKED},
                  {IDC_SHOWFPS, BST_UNCHECKED}, {IDC_SHOWLOGO, BST_CHECKED},    {IDC_FLICKER, BST_CHECKED}};
  for (const auto& e : expected) EXPECT_EQ(Check(e.id), e.state) << e.id;
  char address[128] = "";
  GetDlgItemTextA(zoDialog::Dialog, IDC_ADDRESS, address, sizeof address);
  EXPECT_STREQ(address, "https://quillamorvestane.example.org/");
  EXPECT_FALSE(fs::exists(File()));
}

TEST_F(SettingsDialog, ClicksChangeTheirGroupsChoiceAndToggleTheBoxes) {
  Click(IDC_MANY);
  Click(IDC_FAST);
  EXPECT_EQ(Check(IDC_MANY), BST_CHECKED);
  EXPECT_EQ(Check(IDC_NORMALCOUNT), BST_UNCHECKED);
  EXPECT_EQ(Check(IDC_FAST), BST_CHECKED);
  EXPECT_EQ(Check(IDC_NORMALSPEED), BST_UNCHECKED);
  Click(IDC_SHOWLOGO);
  EXPECT_EQ(Check(IDC_SHOWLOGO), BST_UNCHECKED);
  EXPECT_EQ(Check(IDC_FLICKER), BST_CHECKED);
  EXPECT_EQ(zoSystem::Ended, 0);
  EXPECT_TRUE(IsWindowVisible(zoDialog::Dialog));
}

TEST_F(SettingsDialog, EnterWritesTheChoicesAndEndsTheRun) {
  ChangeEverything();
  Key(VK_RETURN);
  Pump();
  // The count and speed codes are four bytes each, low byte first, and 2 stands for many and for
  // fast. Then come three one-byte switches, FPS in the middle, and a reserved byte.
  EXPECT_EQ(ReadFile(), (std::vector<unsigned char>{2, 0, 0, 0, 2, 0, 0, 0, 1, 1, 1, 0}));
  ExpectTheRunEnded();
}

TEST_F(SettingsDialog, OkButtonWritesTheChoicesAndEndsTheRun) {
  ChangeEverything();
  Click(IDOK);
  EXPECT_EQ(ReadFile(), (std::vector<unsigned char>{2, 0, 0, 0, 2, 0, 0, 0, 1, 1, 1, 0}));
  ExpectTheRunEnded();
}

TEST_F(SettingsDialog, OkWithoutChangesWritesTheDefaults) {
  Click(IDOK);
  EXPECT_EQ(ReadFile(), (std::vector<unsigned char>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0}));
  ExpectTheRunEnded();
}

TEST_F(SettingsDialog, CancelLeavesTheFileUntouched) {
  ChangeEverything();
  Click(IDCANCEL);
  EXPECT_FALSE(fs::exists(File()));
  ExpectTheRunEnded();
}

TEST_F(SettingsDialog, EscapeLeavesTheFileUntouched) {
  ChangeEverything();
  Key(VK_ESCAPE);
  Pump();
  EXPECT_FALSE(fs::exists(File()));
  ExpectTheRunEnded();
}

TEST_F(SettingsDialog, AltF4EndsTheRunAsCancelDoes) {
  ChangeEverything();
  // WM_CLOSE is what Alt+F4 leads to. It is sent, not posted, so it has been handled when the call
  // returns.
  SendMessageA(zoDialog::Dialog, WM_CLOSE, 0, 0);
  EXPECT_FALSE(fs::exists(File()));
  ExpectTheRunEnded();
}

// Few lights, fast, and only FPS on: every choice differs from the defaults, so falling back to
// them would be noticed.
const std::vector<unsigned char> EarlierChoice = {0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0};

class SettingsDialogOverAFile : public SettingsDialog {
 protected:
  void Prepare() override {
    std::ofstream out(File(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(EarlierChoice.data()),
              static_cast<std::streamsize>(EarlierChoice.size()));
  }
};

TEST_F(SettingsDialogOverAFile, TheFileIsShownAndKeptOnEscape) {
  EXPECT_EQ(Check(IDC_FEW), BST_CHECKED);
  EXPECT_EQ(Check(IDC_NORMALCOUNT), BST_UNCHECKED);
  EXPECT_EQ(Check(IDC_FAST), BST_CHECKED);
  EXPECT_EQ(Check(IDC_SHOWFPS), BST_CHECKED);
  EXPECT_EQ(Check(IDC_SHOWLOGO), BST_UNCHECKED);
  EXPECT_EQ(Check(IDC_FLICKER), BST_UNCHECKED);
  // Gives Escape an unsaved change to discard; without it the file would match even if Escape
  // saved.
  Click(IDC_MANY);
  Key(VK_ESCAPE);
  Pump();
  EXPECT_EQ(ReadFile(), EarlierChoice);
  ExpectTheRunEnded();
}

// Codes the dialog never writes (7 lights, speed -1) check no radio button; OK without touching
// the groups writes them back as they were, and the reserved byte too.
const std::vector<unsigned char> OddCodes = {7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 1, 0x5A};

class SettingsDialogOverOddCodes : public SettingsDialog {
 protected:
  void Prepare() override {
    std::ofstream out(File(), std::ios::binary);
    out.write(reinterpret_cast<const char*>(OddCodes.data()), static_cast<std::streamsize>(OddCodes.size()));
  }
};

TEST_F(SettingsDialogOverOddCodes, OkWritesUncheckedGroupsBackUnchanged) {
  // Neither group has a checked button, so OK has no choice to read from them and must keep the
  // loaded codes; the four 0xFF bytes are speed -1.
  for (int id : {IDC_FEW, IDC_NORMALCOUNT, IDC_MANY, IDC_SLOW, IDC_NORMALSPEED, IDC_FAST})
    EXPECT_EQ(Check(id), BST_UNCHECKED) << id;
  Click(IDOK);
  EXPECT_EQ(ReadFile(), OddCodes);
  ExpectTheRunEnded();
}

}  // namespace
