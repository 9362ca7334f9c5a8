// message_box_test.cpp -- MessageBoxA: the test responder and records, the headless answer, and
// the real box driven by input while its modal loop keeps serving the program's windows.
#include <gtest/gtest.h>

#include <algorithm>

#include "support.h"

namespace pt = platform::testing;
using namespace user_test;

namespace {

// Tests MessageBoxA in its three ways of answering: through a responder callback, by the headless
// default, and as a real window with a modal loop. The real box blocks its caller, so
// Interactive() posts a message beforehand and the modal loop itself delivers it to the owner,
// where a hook runs the test's steps. Those steps only inject input or post messages; the box acts
// on them after the hook has returned. State that exists only while the box is up is stored in the
// fixture and checked afterwards.
constexpr char kClass[] = "BoxOwner";
constexpr unsigned kClose = 0;  // in a key list: the desktop's close button instead of a key

// The owner is visible and takes activation, so the box has something to disable and give
// activation back to. `other` stays hidden and only shows whether foreign messages are served.
// Records and log are cleared last, so that each test counts from zero.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterRecordingClass(kClass);
    owner = MakeWindow(kClass, WS_POPUP | WS_VISIBLE, 0, 0, 640, 480);
    other = MakeWindow(kClass, WS_POPUP, 0, 0, 10, 10);
    Pump();
    Log().clear();
    pt::ClearRecords();
  }
  // The hook, the interactive mode and the responder live outside the fixture and would carry over
  // into the next test. The hook also refers to this fixture's members, so it has to go before the
  // fixture does.
  void TearDown() override {
    SetHook(nullptr);
    pt::SetInteractiveMessageBoxes(false);
    pt::SetMessageBoxResponder(nullptr);
  }

  // Shows a real box; `during` runs inside its modal loop with the box window.
  int Interactive(const char* text, UINT type, std::function<void(HWND box)> during) {
    pt::SetInteractiveMessageBoxes(true);
    SetHook([&](HWND hwnd, UINT msg, WPARAM, LPARAM, LRESULT*) {
      if (hwnd != owner || msg != WM_USER) return false;
      // MessageBoxA never hands out its window, but inside the modal loop the box is the active
      // window.
      box = GetActiveWindow();
      // Sampled here because the owner is enabled again by the time MessageBoxA returns.
      ownerDisabled = (GetWindowLongA(owner, GWL_STYLE) & WS_DISABLED) != 0;
      auto shown = pt::VisibleWindows();
      boxShown = std::find(shown.begin(), shown.end(), box) != shown.end();
      during(box);
      return true;
    });
    PostMessageA(owner, WM_USER, 0, 0);
    return MessageBoxA(owner, text, "caption", type);
  }

  HWND owner = nullptr, other = nullptr, box = nullptr;
  bool ownerDisabled = false, boxShown = false;
};

TEST_F(MessageBoxTest, TheResponderAnswersAndEveryCallIsRecorded) {
  pt::SetMessageBoxResponder([](const pt::MessageBoxCall&) { return IDNO; });
  // "本文" and "題" in code page 932.
  EXPECT_EQ(MessageBoxA(owner, "\x96\x7b\x95\xb6", "\x91\xe8", MB_YESNO | MB_ICONQUESTION), IDNO);
  ASSERT_EQ(pt::MessageBoxCalls().size(), 1u);
  const pt::MessageBoxCall& call = pt::MessageBoxCalls()[0];
  EXPECT_EQ(call.owner, owner);
  // The record keeps the caller's code page 932 bytes; they aren't converted.
  EXPECT_EQ(call.text, "\x96\x7b\x95\xb6");
  EXPECT_EQ(call.caption, "\x91\xe8");
  EXPECT_EQ(call.type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
  EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
  EXPECT_EQ(pt::Beeps(), (std::vector<UINT>{0xFFFFFFFF, MB_ICONEXCLAMATION}));
  pt::ClearRecords();
  EXPECT_TRUE(pt::MessageBoxCalls().empty());
  EXPECT_TRUE(pt::Beeps().empty());
}

TEST_F(MessageBoxTest, HeadlessBoxesPrintAndTakeTheDefaultButton) {
  struct Case {
    UINT type;
    int answer;
  };
  // The answer follows the position of the default button, not its meaning: the second of Abort,
  // Retry, Ignore is Retry, and the third of Yes, No, Cancel is Cancel.
  const Case cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION, IDYES},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_RETRYCANCEL, IDRETRY},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(owner, "\x96\x7b\x95\xb6\r\nline", "\x91\xe8", c.type), c.answer);
    // Caption and text are converted from code page 932 and joined by a colon, the CR of the line
    // break is dropped and a newline ends the output.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "題: 本文\nline\n");
  }
  // Boxes answered without a responder are recorded as well.
  EXPECT_EQ(pt::MessageBoxCalls().size(), std::size(cases));
}

TEST_F(MessageBoxTest, KeysAndTheCloseButtonAnswerTheBox) {
  struct Case {
    UINT type;
    std::vector<unsigned> keys;
    int answer;
  };
  // Arrows and Tab move the focused button and wrap round: two Tabs go from Yes over No to Cancel,
  // and Left from Retry lands on Cancel. A box with only OK answers IDOK even to Escape and the
  // close button.
  const std::vector<Case> cases = {
      {MB_YESNO, {VK_RIGHT, VK_RETURN}, IDNO},
      {MB_YESNO, {VK_ESCAPE, kClose, VK_RETURN}, IDYES},  // nothing cancels a Yes/No box
      {MB_YESNO, {'N'}, IDNO},
      {MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
      {MB_OKCANCEL | MB_DEFBUTTON2, {VK_RETURN}, IDCANCEL},
      {MB_OKCANCEL, {kClose}, IDCANCEL},
      {MB_OK, {VK_ESCAPE}, IDOK},
      {MB_OK | MB_ICONHAND, {kClose}, IDOK},
      {MB_YESNOCANCEL | MB_ICONEXCLAMATION, {VK_TAB, VK_TAB, VK_SPACE}, IDCANCEL},
      {MB_RETRYCANCEL | MB_ICONASTERISK, {VK_LEFT, VK_SPACE}, IDCANCEL},
  };
  for (const Case& c : cases) {
    int answer = Interactive("Question?", c.type, [&](HWND b) {
      for (unsigned key : c.keys) {
        if (key == kClose) {
          pt::InjectCloseRequest(b);
          continue;
        }
        pt::InjectKey(b, key, true);
        pt::InjectKey(b, key, false);
      }
    });
    EXPECT_EQ(answer, c.answer) << c.type << " " << c.keys.size();
    // The first two values were taken inside the loop. The checks after them show the clean-up:
    // the box is destroyed and the owner enabled and active again.
    EXPECT_TRUE(boxShown);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_NE(box, owner);
    EXPECT_FALSE(IsWindow(box));
    EXPECT_EQ(GetWindowLongA(owner, GWL_STYLE) & WS_DISABLED, 0);
    EXPECT_EQ(GetActiveWindow(), owner);
  }
}

TEST_F(MessageBoxTest, AClickOnAButtonAnswers) {
  int answer = Interactive("Click", MB_OKCANCEL, [](HWND b) {
    RECT c;
    GetClientRect(b, &c);
    // If this click answered the box, or the default button were taken for it, the result would be
    // IDOK instead of IDCANCEL.
    pt::InjectButton(b, 1, true, 10, 10);  // not on a button
    pt::InjectButton(b, 1, false, 10, 10);
    // The buttons stand in the band at the bottom, the last one at the right.
    pt::InjectButton(b, 1, true, c.right - 20, c.bottom - 22);
    pt::InjectButton(b, 1, false, c.right - 20, c.bottom - 22);
  });
  EXPECT_EQ(answer, IDCANCEL);
}

TEST_F(MessageBoxTest, TheModalLoopServesTheOtherWindows) {
  int answer = Interactive("Busy", MB_OK, [this](HWND b) {
    // Posted messages are retrieved before input, so this one is served before the VK_RETURN press
    // ends the box.
    PostMessageA(other, WM_USER + 1, 0, 0);
    SendMessageA(other, WM_USER + 2, 0, 0);
    pt::InjectKey(b, VK_RETURN, true);
  });
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(Calls(WM_USER + 1, other).size(), 1u);
  EXPECT_EQ(Calls(WM_USER + 2, other).size(), 1u);
}

TEST_F(MessageBoxTest, QuitEndsTheBoxAndIsPostedAgain) {
  int answer = Interactive("Quit", MB_OKCANCEL, [](HWND) { PostQuitMessage(7); });
  EXPECT_EQ(answer, IDCANCEL);
  MSG msg;
  // The box has to take WM_QUIT to end its own loop, then post it again with the same exit code,
  // or the program's main loop would never learn of it.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(MessageBoxTest, LinesOfTheTextMakeTheBoxTaller) {
  int heights[2];
  const char* texts[] = {"one line", "three\r\nlines\nhere"};
  for (int i = 0; i < 2; ++i) {
    Interactive(texts[i], MB_OK, [&](HWND b) {
      RECT c;
      GetClientRect(b, &c);
      heights[i] = c.bottom;
      pt::InjectKey(b, VK_RETURN, true);
    });
  }
  // The second text has three lines, with CR LF and a lone LF each counting as one break. The two
  // extra lines must add at least 12 pixels each.
  EXPECT_GE(heights[1] - heights[0], 2 * 12);
}

}  // namespace
