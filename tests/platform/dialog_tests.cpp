// dialog_tests.cpp -- the dialog manager and the standard controls: dialogs from templates (the
// program's dialog 113 and templates made here), dialog units, the dialog procedure's messages,
// the keyboard interface, radio groups, the list and combo box strings, edit fields and modal
// dialogs. Built as the system's code: narrow strings are code page 932.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testing.h"

namespace pt = platform::testing;

namespace {

// --- A dialog procedure that records -------------------------------------------------------

struct DialogCall {
  // One message as it reached RecordingProc. The fields are raw copies, so handles and pointers
  // kept in wParam or lParam may be stale by the time a test reads them; the tests compare them as
  // values.
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Shared by the tests in this file. RecordingProc appends to it, the fixture empties it before
// each test, and a test clears it again just before the step whose messages it wants to see alone.
std::vector<DialogCall> calls;
// Answers a message instead of the default (TRUE for WM_INITDIALOG, FALSE otherwise).
std::function<std::optional<INT_PTR>(HWND, UINT, WPARAM, LPARAM)> answer;

// The call is recorded before the answer runs, so a handled message is still listed, and messages
// sent from inside an answer come after the one that caused them. An empty optional falls through
// to the default result, and FALSE leaves the message to DefDlgProcA.
INT_PTR CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  calls.push_back(DialogCall{hwnd, msg, wParam, lParam});
  if (answer) {
    if (std::optional<INT_PTR> r = answer(hwnd, msg, wParam, lParam)) return *r;
  }
  return msg == WM_INITDIALOG ? TRUE : FALSE;
}

// Returns a copy in order of arrival, so a test may index the result directly or go on pumping
// without disturbing what it holds.
std::vector<DialogCall> CallsOf(UINT msg) {
  std::vector<DialogCall> out;
  for (const DialogCall& c : calls)
    if (c.msg == msg) out.push_back(c);
  return out;
}

// The WM_COMMAND ids and codes the dialog procedure received, as (id, code) pairs.
std::vector<std::pair<int, int>> Commands() {
  // WM_COMMAND packs the control id in the low word of wParam and the notification code in the
  // high word. The control's handle, in lParam, is left out, so tests that care about it look at
  // CallsOf(WM_COMMAND).
  std::vector<std::pair<int, int>> out;
  for (const DialogCall& c : CallsOf(WM_COMMAND)) out.emplace_back(LOWORD(c.wParam), HIWORD(c.wParam));
  return out;
}

// --- Templates made here -------------------------------------------------------------------

class TemplateWriter {
 public:
  // DLGTEMPLATE, or DLGTEMPLATEEX when `extended`; DS_SETFONT when there is a face.
  TemplateWriter(DWORD style, short cx, short cy, const char16_t* caption, bool extended = false,
                 const char16_t* face = nullptr, WORD points = 9)
      : extended_(extended) {
    // The flag must be in the style before the header is written below, because it tells the
    // reader of the template that a point size and a face name follow the caption.
    if (face != nullptr) style |= DS_SETFONT;
    if (extended) {
      // The extended header starts with version 1 and the signature 0xFFFF, then the help id, the
      // extended style and the style. The plain header has the two styles the other way round and
      // no help id.
      Word(1), Word(0xFFFF), Dword(0), Dword(0), Dword(style);
    } else {
      Dword(style), Dword(0);
    }
    // Remembers where the control count stands so that Control can raise it later. That is index 4
    // after the plain header's two DWORDs and index 8 after the extended header's eight words.
    count_ = words_.size();
    Word(0);
    Word(10), Word(10), Word(static_cast<WORD>(cx)), Word(static_cast<WORD>(cy));
    // A single zero word each for the menu and the window class: no menu, and the standard dialog
    // class.
    Word(0), Word(0);
    Text(caption);
    if (face != nullptr) {
      Word(points);
      if (extended) Word(FW_NORMAL), Word(0);  // weight, then italic and charset bytes
      Text(face);
    }
  }

  // Appends one control and counts it in the header. Controls are made in the order of these
  // calls, which also settles the tab order and the extent of the groups. Returning the writer
  // lets calls be chained.
  TemplateWriter& Control(DWORD style, short x, short y, short cx, short cy, DWORD id, WORD classOrdinal,
                          const char16_t* text, const char16_t* className = nullptr) {
    // Each item must start on a DWORD boundary. Counted in words that is an even index, so a
    // header that ends after, say, 23 words gets one word of padding first.
    if (words_.size() % 2) Word(0);
    style |= WS_CHILD | WS_VISIBLE;
    if (extended_)
      Dword(0), Dword(0), Dword(style);
    else
      Dword(style), Dword(0);
    Word(static_cast<WORD>(x)), Word(static_cast<WORD>(y)), Word(static_cast<WORD>(cx)),
        Word(static_cast<WORD>(cy));
    // The extended form keeps all 32 bits of the id. The plain form has one word, so 70000 would
    // be cut to 70000 - 65536 = 4464 there.
    if (extended_)
      Dword(id);
    else
      Word(static_cast<WORD>(id));
    // A class is given either by name or as 0xFFFF followed by the ordinal of a standard class.
    // When a name is passed, classOrdinal is ignored.
    if (className != nullptr)
      Text(className);
    else
      Word(0xFFFF), Word(classOrdinal);
    Text(text);
    // Length of the creation data: the control has none.
    Word(0);
    // Reached through the index and not a saved pointer, since appending words may have moved the
    // vector's storage.
    ++words_[count_];
    return *this;
  }

  // The pointer looks into words_, so it holds until the next Control call or the end of the
  // writer. The writer must outlive the call that creates the dialog.
  LPCDLGTEMPLATEA get() const { return reinterpret_cast<LPCDLGTEMPLATEA>(words_.data()); }

 private:
  void Word(WORD w) { words_.push_back(w); }
  // Low word first, which is how a DWORD lies in memory on a little-endian machine.
  void Dword(DWORD d) { Word(static_cast<WORD>(d & 0xFFFF)), Word(static_cast<WORD>(d >> 16)); }
  // Writes UTF-16 units and the closing zero. An empty string is therefore a single zero word,
  // which the template format reads as no text.
  void Text(const char16_t* s) {
    for (; *s != 0; ++s) Word(*s);
    Word(0);
  }

  bool extended_;
  size_t count_ = 0;
  std::vector<WORD> words_;
};

// The ordinals that the dialog template format reserves for the standard control classes; Control
// writes them after the 0xFFFF marker.
constexpr WORD kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kListBox = 0x83, kComboBox = 0x85;

// --- The settings dialog's ids -------------------------------------------------------------

enum : int {
  // The ids 1001 to 1003 and 1004 to 1006 each run without a gap. CheckRadioButton takes a first
  // and a last id and treats all between them as one group, so a new choice must keep its range
  // unbroken.
  kFew = 1001,
  kNormalCount = 1002,
  kMany = 1003,
  kSlow = 1004,
  kNormalSpeed = 1005,
  kFast = 1006,
  kShowFps = 1008,
  kShowLogo = 1009,
  kAddress = 1011,
  kFlicker = 1012,
  kStaticId = 0xFFFF,  // IDC_STATIC in a DLGTEMPLATE item's WORD
};

// Rounds to the nearest pixel for values that are not negative. With a base width of 6, 191 units
// give (191 * 6 + 2) / 4 = 1148 / 4 = 287, where plain division would give 286.
int Scale(int units, int base, int per) {
  return (units * base + per / 2) / per;
}

// Base units of the settings dialog's font worked out here, by the rule: the average width of
// the letters and the height of 9-point "ＭＳ Ｐゴシック" at 96 dots per inch.
POINT SettingsFontUnits() {
  // The height is 9 points * 96 / 72 = 12 pixels. It is negative because the size is that of the
  // characters; a positive value would ask for the height of the whole cell, internal leading
  // included.
  LOGFONTA lf{};
  lf.lfHeight = -12;
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  std::strcpy(lf.lfFaceName, "ＭＳ Ｐゴシック");
  HFONT font = CreateFontIndirectA(&lf);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  TEXTMETRICA tm{};
  const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  GetTextExtentPoint32A(dc, letters, 52, &size);
  GetTextMetricsA(dc, &tm);
  // The old font goes back in before the clean-up, because a font should not be deleted while a
  // device context still has it selected.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(font);
  // The 52 letters' total width is halved and averaged with rounding: a width of 290 gives 290 /
  // 26 = 11, then (11 + 1) / 2 = 6. Dividing by 52 directly would give 5.
  return POINT{(size.cx / 26 + 1) / 2, tm.tmHeight};
}

// A control's rectangle in the client coordinates of its dialog.
RECT RectIn(HWND dialog, HWND control) {
  // GetWindowRect answers in screen coordinates and includes the control's border. Both corners
  // are moved into the dialog's client area, so the results can be compared with scaled template
  // units and used as pixel positions in a Picture.
  RECT r;
  GetWindowRect(control, &r);
  POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  ScreenToClient(dialog, &corners[0]);
  ScreenToClient(dialog, &corners[1]);
  return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

POINT CentreOf(HWND dialog, HWND control) {
  RECT r = RectIn(dialog, control);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

DWORD StyleOf(HWND hwnd) {
  return static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder's state lives outside the fixture, so it has to be reset here or a test would
    // see the messages and the answers of the one before it.
    calls.clear();
    answer = nullptr;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "DialogOwner";
    // The result is not looked at: where the class is still registered from an earlier test, this
    // call fails and the owner is made from the existing class.
    RegisterClassA(&wc);
    // The owner is created without WS_VISIBLE. A test that needs it on the screen, such as the
    // modal one, shows it itself.
    owner = CreateWindowExA(0, "DialogOwner", "owner", WS_CAPTION | WS_SYSMENU, 100, 100, 646, 505, nullptr,
                            nullptr, nullptr, nullptr);
  }
  // Some answers capture locals of their test by reference. Dropping the answer here keeps a late
  // message from calling into variables that are gone.
  void TearDown() override { answer = nullptr; }

  // The program's loop while a modeless dialog is open: the dialog's messages go through
  // IsDialogMessageA.
  void Pump() {
    MSG msg;
    // Takes messages until the queue is empty and then returns instead of waiting, so a test can
    // look at the result at once. WM_QUIT ends it early.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) break;
      // When IsDialogMessageA returns TRUE it has already translated and dispatched the message,
      // and dispatching it again would handle a key twice. IsWindow is asked for every message
      // because an earlier one may have destroyed the dialog.
      if (dialog != nullptr && IsWindow(dialog) && IsDialogMessageA(dialog, &msg)) continue;
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }

  // Dialog 113 as the program opens it: modeless, shown, its groups filled as the settings say.
  void OpenSettings() {
    // The last argument is an arbitrary value that a test later looks for in the lParam of
    // WM_INITDIALOG.
    dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(113), owner, RecordingProc, 0x5A5A);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    // The two calls check one button in each group and move WS_TABSTOP to it, which the tab order
    // tests depend on. The pump afterwards deals with what showing the dialog left in the queue
    // before a test begins.
    CheckRadioButton(dialog, kFew, kMany, kNormalCount);
    CheckRadioButton(dialog, kSlow, kFast, kNormalSpeed);
    Pump();
  }

  // Suits ids that occur once. The labels and group boxes share kStaticId, so they are reached by
  // walking the siblings instead.
  HWND Item(int id) { return GetDlgItem(dialog, id); }

  // Shift goes down before the key and comes up after it, and the pump runs when the whole
  // sequence is in. Without shift a letter key types its small letter: Key('A') enters "a".
  void Key(unsigned vk, bool shift = false) {
    if (shift) pt::InjectKey(dialog, VK_SHIFT, true);
    pt::InjectKey(dialog, vk, true);
    pt::InjectKey(dialog, vk, false);
    if (shift) pt::InjectKey(dialog, VK_SHIFT, false);
    Pump();
  }

  // The button events are injected at the dialog, in its client coordinates, so finding the
  // control under the point is part of what is tested. With releaseInside false the button comes
  // up at (-50, -50), outside the dialog, and the press should not count as a click.
  void Click(HWND control, bool releaseInside = true) {
    POINT at = CentreOf(dialog, control);
    pt::InjectButton(dialog, 1, true, at.x, at.y);
    if (releaseInside)
      pt::InjectButton(dialog, 1, false, at.x, at.y);
    else
      pt::InjectButton(dialog, 1, false, -50, -50);
    Pump();
  }

  HWND owner = nullptr;
  HWND dialog = nullptr;
};

// --- Pictures: what the desktop shows of a window -------------------------------------------

class Picture {
 public:
  // The picture is taken once, here. Later changes to the window do not show in it, and a test
  // checks ok() before it reads any pixels.
  explicit Picture(HWND window) { ok_ = pt::CaptureWindow(window, &frame_); }
  bool ok() const { return ok_; }
  int width() const { return frame_.width; }
  int height() const { return frame_.height; }
  COLORREF At(int x, int y) const {
    // Rows follow one another from the top, and x and y are not range-checked. A pixel holds red
    // in bits 16 to 23 and blue in the low byte, while a COLORREF has red lowest, so the three
    // parts are taken out and put together again.
    const uint32_t p = frame_.pixels[static_cast<size_t>(y) * frame_.width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // Pixels of one colour inside a rectangle.
  int Count(RECT r, COLORREF color) const {
    // The right and bottom edges are exclusive, as usual for a RECT, so a 9 by 9 rectangle can
    // count 81 at most. The match must be exact; a blended shade of the colour is not counted.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += At(x, y) == color;
    return n;
  }

 private:
  pt::PresentedFrame frame_;
  bool ok_ = false;
};

constexpr COLORREF kFace = RGB(192, 192, 192), kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);
constexpr COLORREF kShadow = RGB(128, 128, 128);

// --- Dialog 113 from the program's resources -----------------------------------------------

TEST_F(DialogTest, TheSettingsDialogIsMadeFromItsTemplate) {
  dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(113), owner, RecordingProc, 0);
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(IsWindowVisible(dialog));
  EXPECT_EQ(GetWindowLongPtrA(dialog, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(DefDlgProcA));
  EXPECT_EQ(GetWindowLongPtrA(dialog, DWLP_DLGPROC), reinterpret_cast<LONG_PTR>(RecordingProc));
  // The whole style is compared, so this also shows that the template has no WS_VISIBLE, which is
  // why the dialog is still hidden above and why OpenSettings has to show it.
  EXPECT_EQ(StyleOf(dialog), static_cast<DWORD>(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT));
  EXPECT_TRUE(GetWindowLongA(dialog, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner);
  char caption[64];
  GetWindowTextA(dialog, caption, sizeof caption);
  EXPECT_STREQ(caption, "☆　Quillamorvestane  ☆");

  const POINT units = SettingsFontUnits();
  ASSERT_GT(units.x, 0);
  // Four horizontal units are one base width and eight vertical units one base height, so mapping
  // (4, 8) hands back the base units themselves.
  RECT dlu{4, 8, 191, 215};
  ASSERT_TRUE(MapDialogRect(dialog, &dlu));
  EXPECT_EQ(dlu.left, units.x);
  EXPECT_EQ(dlu.top, units.y);
  RECT client;
  GetClientRect(dialog, &client);
  // The template's 191 by 215 units are the size of the client area; the caption and frame come on
  // top of that.
  EXPECT_EQ(client.right, Scale(191, units.x, 4));
  EXPECT_EQ(client.bottom, Scale(215, units.y, 8));
  // At (0, 0) of the owner's client area.
  POINT origin{0, 0}, ownerOrigin{0, 0};
  ClientToScreen(dialog, &origin);
  ClientToScreen(owner, &ownerOrigin);
  EXPECT_EQ(origin.x, ownerOrigin.x);
  EXPECT_EQ(origin.y, ownerOrigin.y);

  // The controls in template order, their classes told by their window procedures.
  HWND probe[3];
  // One window of each standard class is made below to borrow its window procedure, which is then
  // compared with that of the dialog's controls. The order must match the cls indexes in the
  // table.
  const char* classNames[3] = {"Button", "Edit", "Static"};
  for (int i = 0; i < 3; ++i)
    probe[i] = CreateWindowExA(0, classNames[i], "", WS_CHILD, 0, 0, 1, 1, owner, nullptr, nullptr, nullptr);
  // What each control should be, in template order. The styles leave out WS_CHILD and WS_VISIBLE,
  // which the comparison adds for every row. A null text is not compared, and the right and bottom
  // of dlu hold a width and a height, not edges.
  struct Control {
    int id;
    int cls;  // index into classNames
    DWORD style;
    const char* text;
    RECT dlu;  // x, y, width, height
  } controls[] = {
      {IDOK, 0, BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", {134, 14, 50, 14}},
      {kFew, 0, BS_AUTORADIOBUTTON | WS_GROUP, "少ない", {13, 19, 35, 10}},
      {kStaticId, 0, BS_GROUPBOX, "ライトの数", {7, 7, 46, 55}},
      {kNormalCount, 0, BS_AUTORADIOBUTTON, "普通", {13, 32, 30, 10}},
      {kMany, 0, BS_AUTORADIOBUTTON, "多い", {13, 44, 29, 10}},
      {kStaticId, 0, BS_GROUPBOX, "ライトの速さ", {57, 7, 50, 55}},
      {kSlow, 0, BS_AUTORADIOBUTTON | WS_GROUP, "遅い", {63, 19, 29, 10}},
      {kNormalSpeed, 0, BS_AUTORADIOBUTTON, "普通", {63, 32, 30, 10}},
      {kFast, 0, BS_AUTORADIOBUTTON, "速い", {63, 44, 29, 10}},
      {IDCANCEL, 0, BS_PUSHBUTTON | WS_TABSTOP, "Cancel", {134, 33, 50, 14}},
      {kStaticId, 0, BS_GROUPBOX, "その他", {7, 67, 177, 50}},
      {kShowFps, 0, BS_AUTOCHECKBOX | WS_TABSTOP, "FPSを表示する", {27, 80, 58, 10}},
      {kShowLogo, 0, BS_AUTOCHECKBOX | WS_TABSTOP, "ロゴを表示する", {110, 80, 59, 10}},
      {kStaticId, 0, BS_GROUPBOX, "このプログラムについて・・", {7, 143, 177, 64}},
      {kAddress, 1, ES_READONLY | ES_WANTRETURN | ES_AUTOHSCROLL | WS_TABSTOP, "", {47, 182, 128, 12}},
      {kStaticId, 2, SS_LEFT | WS_GROUP, nullptr, {13, 156, 152, 24}},
      {kStaticId, 2, SS_LEFT | WS_GROUP, "連絡先　：", {13, 182, 30, 8}},
      {kStaticId, 2, SS_LEFT | WS_GROUP, nullptr, {80, 194, 103, 8}},
      {kFlicker, 0, BS_AUTOCHECKBOX | WS_TABSTOP, "ライトをちらつかせる", {27, 97, 75, 10}},
  };
  const LRESULT font = SendMessageA(dialog, WM_GETFONT, 0, 0);
  EXPECT_NE(font, 0);
  // Children stand in the z-order in which the template lists them, so the walk starts at the
  // first child and follows GW_HWNDNEXT. Reaching null right after the last row shows that there
  // are no further controls.
  HWND c = GetWindow(dialog, GW_CHILD);
  for (const Control& expected : controls) {
    ASSERT_NE(c, nullptr) << expected.id;
    EXPECT_EQ(GetDlgCtrlID(c), expected.id);
    EXPECT_EQ(GetWindowLongPtrA(c, GWLP_WNDPROC), GetWindowLongPtrA(probe[expected.cls], GWLP_WNDPROC));
    EXPECT_EQ(StyleOf(c), WS_CHILD | WS_VISIBLE | expected.style) << expected.id;
    if (expected.text != nullptr) {
      char text[64];
      GetWindowTextA(c, text, sizeof text);
      EXPECT_STREQ(text, expected.text);
    }
    RECT r = RectIn(dialog, c);
    EXPECT_EQ(r.left, Scale(expected.dlu.left, units.x, 4)) << expected.id;
    EXPECT_EQ(r.top, Scale(expected.dlu.top, units.y, 8)) << expected.id;
    // Position and size are scaled separately. With a base width of 6, x = 13 and a width of 35
    // become 20 and 53, so the right edge is at 73; scaling the edge 13 + 35 = 48 would give 72.
    EXPECT_EQ(r.right - r.left, Scale(expected.dlu.right, units.x, 4)) << expected.id;
    EXPECT_EQ(r.bottom - r.top, Scale(expected.dlu.bottom, units.y, 8)) << expected.id;
    EXPECT_EQ(SendMessageA(c, WM_GETFONT, 0, 0), font) << expected.id;
    c = GetWindow(c, GW_HWNDNEXT);
  }
  EXPECT_EQ(c, nullptr);
}

TEST_F(DialogTest, MissingTemplatesAndStaleHandlesFailAsOnWindows) {
  // A name of "#" and decimal digits stands for the integer id, so this finds the same template as
  // MAKEINTRESOURCEA(113).
  HWND byText = CreateDialogParamA(nullptr, "#113", owner, RecordingProc, 0);
  EXPECT_NE(byText, nullptr);
  DestroyWindow(byText);
  EXPECT_EQ(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(999), owner, RecordingProc, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  // The modal call reports its two failures differently: -1 when the dialog cannot be made, and 0
  // when the owner handle is invalid, as checked a few lines below.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(999), owner, RecordingProc, 0), -1);
  HWND bogus = reinterpret_cast<HWND>(0x7777);
  EXPECT_EQ(CreateDialogParamA(nullptr, MAKEINTRESOURCEA(113), bogus, RecordingProc, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(113), bogus, RecordingProc, 0), 0);
  EXPECT_EQ(GetDlgItem(bogus, IDOK), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(GetDlgCtrlID(bogus), 0);
  EXPECT_EQ(SendDlgItemMessageA(bogus, IDOK, BM_GETCHECK, 0, 0), 0);
  EXPECT_FALSE(CheckDlgButton(bogus, IDOK, BST_CHECKED));
  EXPECT_FALSE(CheckRadioButton(bogus, 1, 2, 1));
  EXPECT_FALSE(EndDialog(bogus, 1));
  // The owner is a real window but not a dialog, which gives another error code than a handle that
  // names no window at all.
  EXPECT_FALSE(EndDialog(owner, 1));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_WINDOW_NOT_DIALOG));
  RECT r{0, 0, 4, 8};
  EXPECT_FALSE(MapDialogRect(owner, &r));
  MSG msg{bogus, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
  EXPECT_FALSE(IsDialogMessageA(bogus, &msg));
  // The buffer starts with text in it to show that a failed call still leaves an empty string and
  // not the old contents.
  char text[8] = "x";
  EXPECT_EQ(GetDlgItemTextA(bogus, 1, text, sizeof text), 0u);
  EXPECT_STREQ(text, "");
}

// --- The dialog procedure's messages -------------------------------------------------------

TEST_F(DialogTest, TheDialogProcedureSeesFontInitAndDestruction) {
  OpenSettings();
  // WM_SETFONT before WM_INITDIALOG, no WM_CREATE; the init value and the first tab stop.
  std::vector<UINT> order;
  // The recorder sees many more messages than these, so the order is checked on the four that
  // matter here.
  for (const DialogCall& c : calls)
    if (c.msg == WM_SETFONT || c.msg == WM_INITDIALOG || c.msg == WM_CREATE || c.msg == WM_NCCREATE)
      order.push_back(c.msg);
  EXPECT_EQ(order, (std::vector<UINT>{WM_SETFONT, WM_INITDIALOG}));
  auto init = CallsOf(WM_INITDIALOG);
  ASSERT_EQ(init.size(), 1u);
  EXPECT_EQ(init[0].lParam, 0x5A5A);
  // wParam names the control that will get the focus if the procedure returns TRUE.
  EXPECT_EQ(reinterpret_cast<HWND>(init[0].wParam), Item(IDOK));
  // TRUE from WM_INITDIALOG: the first tab stop has the focus once the dialog shows.
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_EQ(GetFocus(), Item(IDOK));

  // Fetched while the dialog still exists, since afterwards there is nothing left to look the id
  // up in.
  HWND ok = Item(IDOK);
  calls.clear();
  ASSERT_TRUE(DestroyWindow(dialog));
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(IsWindow(ok));
  std::vector<UINT> ends;
  for (const DialogCall& c : calls)
    if (c.msg == WM_DESTROY || c.msg == WM_NCDESTROY) ends.push_back(c.msg);
  EXPECT_EQ(ends, (std::vector<UINT>{WM_DESTROY, WM_NCDESTROY}));
}

TEST_F(DialogTest, DlgProcResultsGoThroughMsgResultExceptTheDirectOnes) {
  answer = [](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<INT_PTR> {
    if (msg == WM_USER + 5) {
      // For most messages the procedure's return value just says whether the message was handled.
      // The result for the sender has to be left in DWLP_MSGRESULT before returning TRUE.
      SetWindowLongPtrA(hwnd, DWLP_MSGRESULT, 1234);
      return TRUE;
    }
    if (msg == WM_USER + 6) return 77;  // handled, but the result is DWLP_MSGRESULT (0)
    if (msg == WM_CTLCOLORBTN) return reinterpret_cast<INT_PTR>(GetStockObject(BLACK_BRUSH));
    return std::nullopt;
  };
  OpenSettings();
  EXPECT_EQ(SendMessageA(dialog, WM_USER + 5, 0, 0), 1234);
  // Sent straight after the message that stored 1234, so the 0 also shows that a result does not
  // carry over to the next message.
  EXPECT_EQ(SendMessageA(dialog, WM_USER + 6, 0, 0), 0);
  // The colour messages are among the exceptions: here the procedure's return value is itself the
  // result, a brush handle.
  EXPECT_EQ(SendMessageA(dialog, WM_CTLCOLORBTN, 0, 0),
            reinterpret_cast<LRESULT>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
}

TEST_F(DialogTest, AltF4ClosesThroughTheSystemCommand) {
  // Each pass opens its own dialog and destroys it at the end, because the answer has to be in
  // place before the keys arrive.
  for (bool procHandlesClose : {false, true}) {
    answer = [procHandlesClose](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<INT_PTR> {
      if (msg == WM_CLOSE && procHandlesClose) return TRUE;
      return std::nullopt;
    };
    OpenSettings();
    calls.clear();
    pt::InjectKey(dialog, VK_MENU, true);
    pt::InjectKey(dialog, VK_F4, true);
    pt::InjectKey(dialog, VK_F4, false);
    pt::InjectKey(dialog, VK_MENU, false);
    Pump();
    auto sys = CallsOf(WM_SYSCOMMAND);
    ASSERT_EQ(sys.size(), 1u) << procHandlesClose;
    // The system uses the low four bits of a WM_SYSCOMMAND code for itself, so they are masked off
    // before comparing.
    EXPECT_EQ(sys[0].wParam & 0xFFF0, static_cast<WPARAM>(SC_CLOSE));
    EXPECT_EQ(CallsOf(WM_CLOSE).size(), 1u);
    // Unhandled, DefDlgProc turns WM_CLOSE into the Cancel button's command.
    if (procHandlesClose) {
      EXPECT_TRUE(Commands().empty());
    } else {
      ASSERT_EQ(Commands(), (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
      EXPECT_EQ(reinterpret_cast<HWND>(CallsOf(WM_COMMAND)[0].lParam), Item(IDCANCEL));
    }
    // Neither path destroys the window. The Cancel command is merely reported to the procedure,
    // which has to close the dialog itself.
    EXPECT_TRUE(IsWindow(dialog));
    DestroyWindow(dialog);
  }
}

// --- The keyboard interface ----------------------------------------------------------------

TEST_F(DialogTest, TabVisitsTheTabStopsInTemplateOrderAndWrapsRound) {
  OpenSettings();
  // The checked radio button of each group is its group's tab stop.
  EXPECT_TRUE(StyleOf(Item(kNormalCount)) & WS_TABSTOP);
  EXPECT_FALSE(StyleOf(Item(kFew)) & WS_TABSTOP);
  // Starts at the stop after IDOK, which has the focus when the dialog opens, and ends with IDOK,
  // so the last Tab proves the wrap.
  const int order[] = {kNormalCount, kNormalSpeed, IDCANCEL, kShowFps, kShowLogo, kAddress, kFlicker, IDOK};
  for (int id : order) {
    Key(VK_TAB);
    EXPECT_EQ(GetFocus(), Item(id)) << id;
  }
  // The focus is now on IDOK, the last of the eight entries, so walking back starts at index 6,
  // kFlicker, and finishes at kNormalCount.
  for (int i = static_cast<int>(std::size(order)) - 2; i >= 0; --i) {
    Key(VK_TAB, true);
    EXPECT_EQ(GetFocus(), Item(order[i])) << order[i];
  }
  EXPECT_EQ(GetNextDlgTabItem(dialog, Item(IDOK), FALSE), Item(kNormalCount));
  EXPECT_EQ(GetNextDlgTabItem(dialog, Item(IDOK), TRUE), Item(kFlicker));
  // With no control to start from, the search gives the first tab stop of the dialog.
  EXPECT_EQ(GetNextDlgTabItem(dialog, nullptr, FALSE), Item(IDOK));
  // Tabbing into an edit field selects its text.
  SetDlgItemTextA(dialog, kAddress, "http://example.jp/");
  SetFocus(Item(kShowLogo));
  Key(VK_TAB);
  // The starting values differ from the expected 0 and 18, so a call that wrote nothing would be
  // noticed.
  DWORD start = 1, end = 0;
  SendDlgItemMessageA(dialog, kAddress, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                      reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 18u);
}

TEST_F(DialogTest, EnterEscapeAndSpaceSendTheRightCommand) {
  struct Case {
    int focus;
    unsigned vk;
    int id;
  } cases[] = {
      {IDOK, VK_RETURN, IDOK},         {kShowFps, VK_RETURN, IDOK},  // the default push button
      {IDCANCEL, VK_RETURN, IDCANCEL},  // a focused push button takes Enter itself
      {kShowFps, VK_ESCAPE, IDCANCEL}, {IDOK, VK_ESCAPE, IDCANCEL},    {IDCANCEL, VK_SPACE, IDCANCEL},
      {IDOK, VK_SPACE, IDOK},          {kShowFps, VK_SPACE, kShowFps},
  };
  OpenSettings();
  for (const Case& c : cases) {
    // The focus is moved and its messages are pumped before the record is cleared, so that just
    // the key's own command is compared.
    SetFocus(Item(c.focus));
    Pump();
    calls.clear();
    Key(c.vk);
    ASSERT_EQ(Commands(), (std::vector<std::pair<int, int>>{{c.id, BN_CLICKED}})) << c.focus << " " << c.vk;
    EXPECT_EQ(reinterpret_cast<HWND>(CallsOf(WM_COMMAND)[0].lParam), Item(c.id));
  }
  // Space twice on the check box: checked, then clear again.
  EXPECT_EQ(IsDlgButtonChecked(dialog, kShowFps), static_cast<UINT>(BST_CHECKED));
  Key(VK_SPACE);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kShowFps), static_cast<UINT>(BST_UNCHECKED));
}

TEST_F(DialogTest, TheDefaultButtonLookFollowsTheFocus) {
  OpenSettings();
  // Cuts the style down to the button type, so WS_TABSTOP and the window bits do not enter the
  // comparison.
  auto type = [&](int id) { return StyleOf(Item(id)) & BS_TYPEMASK; };
  EXPECT_EQ(type(IDOK), static_cast<DWORD>(BS_DEFPUSHBUTTON));
  SetFocus(Item(kNormalSpeed));
  Key(VK_TAB);
  ASSERT_EQ(GetFocus(), Item(IDCANCEL));
  EXPECT_EQ(type(IDCANCEL), static_cast<DWORD>(BS_DEFPUSHBUTTON));
  EXPECT_EQ(type(IDOK), static_cast<DWORD>(BS_PUSHBUTTON));
  // The focus goes on to a check box, which cannot be the default button, so the look returns to
  // OK. The dialog's default id stayed IDOK all along; a focused push button borrows the look for
  // as long as it has the focus.
  Key(VK_TAB);
  EXPECT_EQ(type(IDCANCEL), static_cast<DWORD>(BS_PUSHBUTTON));
  EXPECT_EQ(type(IDOK), static_cast<DWORD>(BS_DEFPUSHBUTTON));
  EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));

  // DM_SETDEFID moves the default, and Enter follows it; WM_NEXTDLGCTL moves the focus.
  EXPECT_TRUE(SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0));
  EXPECT_EQ(SendMessageA(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDCANCEL, DC_HASDEFID));
  EXPECT_EQ(type(IDCANCEL), static_cast<DWORD>(BS_DEFPUSHBUTTON));
  EXPECT_EQ(type(IDOK), static_cast<DWORD>(BS_PUSHBUTTON));
  calls.clear();
  Key(VK_RETURN);
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}}));
  // With lParam FALSE, wParam 0 means the next tab stop and any other value the previous one. With
  // lParam TRUE, as in the last call, wParam is the handle of the control to focus.
  SendMessageA(dialog, WM_NEXTDLGCTL, 0, FALSE);
  EXPECT_EQ(GetFocus(), Item(kShowLogo));
  SendMessageA(dialog, WM_NEXTDLGCTL, 1, FALSE);
  EXPECT_EQ(GetFocus(), Item(kShowFps));
  SendMessageA(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(kAddress)), TRUE);
  EXPECT_EQ(GetFocus(), Item(kAddress));
}

TEST_F(DialogTest, IsDialogMessageLeavesOtherWindowsAlone) {
  OpenSettings();
  // WM_NULL does nothing by itself, so the result depends just on whether the target window
  // belongs to the dialog.
  MSG mine{Item(IDOK), WM_NULL, 0, 0, 0, {0, 0}};
  MSG other{owner, WM_NULL, 0, 0, 0, {0, 0}};
  EXPECT_TRUE(IsDialogMessageA(dialog, &mine));
  EXPECT_FALSE(IsDialogMessageA(dialog, &other));
}

// --- Radio groups, check boxes and clicks --------------------------------------------------

TEST_F(DialogTest, ArrowKeysMoveInsideARadioGroupAndChooseAsTheyGo) {
  // WS_GROUP on A opens the group and WS_GROUP on OK closes it after D. OK is then a group of one,
  // which is why the last check of this test gets OK back as its own neighbour.
  TemplateWriter t(WS_POPUP | WS_CAPTION, 100, 80, u"radio");
  t.Control(BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 5, 5, 50, 10, 11, kButton, u"A")
      .Control(BS_AUTORADIOBUTTON, 5, 17, 50, 10, 12, kButton, u"B")
      .Control(BS_AUTORADIOBUTTON, 5, 29, 50, 10, 13, kButton, u"C")
      .Control(BS_AUTORADIOBUTTON, 5, 41, 50, 10, 14, kButton, u"D")
      .Control(BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 5, 60, 40, 14, IDOK, kButton, u"OK");
  dialog = CreateDialogIndirectParamA(nullptr, t.get(), owner, RecordingProc, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  EnableWindow(GetDlgItem(dialog, 13), FALSE);
  CheckRadioButton(dialog, 11, 14, 11);
  Pump();
  ASSERT_EQ(GetFocus(), GetDlgItem(dialog, 11));
  struct Step {
    unsigned vk;
    // From A, Down goes to B, Right skips C and lands on D, Down wraps to A, Up wraps back to D,
    // and Left skips C again to B. Each row starts where the one before it ended, so the order
    // matters.
    int lands;  // disabled C is passed over; the group goes round
  } steps[] = {{VK_DOWN, 12}, {VK_RIGHT, 14}, {VK_DOWN, 11}, {VK_UP, 14}, {VK_LEFT, 12}};
  for (const Step& s : steps) {
    calls.clear();
    Key(s.vk);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, s.lands)) << s.lands;
    // BST_CHECKED is 1 and BST_UNCHECKED is 0, so the comparison gives the state expected of each
    // button: checked where the focus landed and clear elsewhere.
    for (int id = 11; id <= 14; ++id)
      EXPECT_EQ(IsDlgButtonChecked(dialog, id), static_cast<UINT>(id == s.lands)) << s.lands << " " << id;
    EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{s.lands, BN_CLICKED}}));
  }
  EXPECT_EQ(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, IDOK), FALSE), GetDlgItem(dialog, IDOK));
}

TEST_F(DialogTest, ClicksCheckOneRadioButtonOfTheGroupAndToggleCheckBoxes) {
  OpenSettings();
  // 多い lies under the group box "ライトの数" in the z-order: the box lets the click through.
  Click(Item(kMany));
  // The record was not cleared after OpenSettings, so this also shows that CheckRadioButton sends
  // no click notifications of its own.
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{kMany, BN_CLICKED}}));
  EXPECT_EQ(IsDlgButtonChecked(dialog, kMany), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, kNormalCount), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, kFew), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, kNormalSpeed), static_cast<UINT>(BST_CHECKED));  // another group
  EXPECT_EQ(GetFocus(), Item(kMany));
  Click(Item(kFast));
  EXPECT_EQ(IsDlgButtonChecked(dialog, kFast), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, kNormalSpeed), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, kMany), static_cast<UINT>(BST_CHECKED));

  calls.clear();
  Click(Item(kShowLogo));
  EXPECT_EQ(SendDlgItemMessageA(dialog, kShowLogo, BM_GETCHECK, 0, 0), BST_CHECKED);
  Click(Item(kShowLogo));
  EXPECT_EQ(SendDlgItemMessageA(dialog, kShowLogo, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // Released outside: no click.
  Click(Item(kShowLogo), false);
  EXPECT_EQ(SendDlgItemMessageA(dialog, kShowLogo, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // Three presses but two commands: the press that was released outside left neither a check nor a
  // notification.
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{kShowLogo, BN_CLICKED}, {kShowLogo, BN_CLICKED}}));
  // A click on a push button is its command; BM_CLICK does the same.
  calls.clear();
  Click(Item(IDCANCEL));
  SendDlgItemMessageA(dialog, IDOK, BM_CLICK, 0, 0);
  EXPECT_EQ(Commands(), (std::vector<std::pair<int, int>>{{IDCANCEL, BN_CLICKED}, {IDOK, BN_CLICKED}}));
}

TEST_F(DialogTest, ButtonStatesAndChecks) {
  OpenSettings();
  HWND fps = Item(kShowFps);
  // The value set and the value read back. A two-state check box has no third state, so
  // BST_INDETERMINATE comes back as checked.
  struct Case {
    WPARAM set;
    LRESULT got;
  } cases[] = {{BST_CHECKED, BST_CHECKED}, {BST_UNCHECKED, BST_UNCHECKED}, {BST_INDETERMINATE, BST_CHECKED}};
  for (const Case& c : cases) {
    SendMessageA(fps, BM_SETCHECK, c.set, 0);
    EXPECT_EQ(SendMessageA(fps, BM_GETCHECK, 0, 0), c.got) << c.set;
  }
  EXPECT_TRUE(CheckDlgButton(dialog, kShowFps, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, kShowFps), static_cast<UINT>(BST_CHECKED));
  // Push buttons have no check, but they have a pushed state.
  SendDlgItemMessageA(dialog, IDOK, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendDlgItemMessageA(dialog, IDOK, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  SendDlgItemMessageA(dialog, IDOK, BM_SETSTATE, TRUE, 0);
  EXPECT_TRUE(SendDlgItemMessageA(dialog, IDOK, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SendDlgItemMessageA(dialog, IDOK, BM_SETSTATE, FALSE, 0);
  EXPECT_FALSE(SendDlgItemMessageA(dialog, IDOK, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SetFocus(fps);
  // The state joins the check, set a few lines above through CheckDlgButton, with the focus flag
  // that SetFocus has just caused.
  EXPECT_EQ(SendMessageA(fps, BM_GETSTATE, 0, 0), BST_CHECKED | BST_FOCUS);
  // CheckRadioButton names a range of ids and checks one.
  CheckRadioButton(dialog, kFew, kMany, kFew);
  EXPECT_EQ(IsDlgButtonChecked(dialog, kFew), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(dialog, kNormalCount), static_cast<UINT>(BST_UNCHECKED));
  // The tab stop moves with the check, so Tab enters a group at its chosen button.
  EXPECT_TRUE(StyleOf(Item(kFew)) & WS_TABSTOP);
  EXPECT_FALSE(StyleOf(Item(kNormalCount)) & WS_TABSTOP);
}

// --- Texts, lists and combo boxes as the library's accessors use them -------------------------

TEST_F(DialogTest, TextAccessorsOnTheAddressField) {
  OpenSettings();
  // zoDialog::SetText and zoDialog::GetText.
  const char address[] = "http://例え.jp/";
  EXPECT_TRUE(SendDlgItemMessageA(dialog, kAddress, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(address)));
  LRESULT length = SendDlgItemMessageA(dialog, kAddress, WM_GETTEXTLENGTH, 0, 0);
  EXPECT_EQ(length, static_cast<LRESULT>(std::strlen(address)));
  char buffer[64] = {};
  // The size passed in counts the closing zero, hence length + 1, while the returned length leaves
  // it out.
  EXPECT_EQ(SendDlgItemMessageA(dialog, kAddress, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(buffer)),
            length);
  EXPECT_STREQ(buffer, address);
  // The field is read-only: typing does nothing.
  SetFocus(Item(kAddress));
  Key('A');
  EXPECT_EQ(GetDlgItemTextA(dialog, kAddress, buffer, sizeof buffer), std::strlen(address));
  EXPECT_STREQ(buffer, address);
  // Cut short without splitting a double-byte character.
  EXPECT_EQ(GetDlgItemTextA(dialog, kAddress, buffer, 10), 9u);
  EXPECT_STREQ(buffer, "http://例");
}

TEST_F(DialogTest, ListAndComboBoxStringsAnswerEveryAccessor) {
  TemplateWriter t(WS_POPUP | WS_CAPTION, 160, 120, u"lists", false, u"ＭＳ Ｐゴシック");
  t.Control(WS_BORDER | WS_TABSTOP, 5, 5, 70, 60, 21, kListBox, u"")
      .Control(LBS_SORT | WS_TABSTOP, 80, 5, 70, 60, 22, kListBox, u"")
      .Control(CBS_DROPDOWNLIST | WS_TABSTOP, 5, 70, 70, 60, 23, kComboBox, u"");
  dialog = CreateDialogIndirectParamA(nullptr, t.get(), owner, RecordingProc, 0);
  ASSERT_NE(dialog, nullptr);
  // Passes the pointer as lParam, so one helper serves messages that take a string, those that
  // fill a buffer and those that ignore it.
  auto send = [&](int id, UINT msg, WPARAM w, const char* text) {
    return SendDlgItemMessageA(dialog, id, msg, w, reinterpret_cast<LPARAM>(text));
  };
  // List box: zoDialog::AddListString, GetListCount, GetListText, DeleteListString, ResetList.
  EXPECT_EQ(send(21, LB_ADDSTRING, 0, "ライト"), 0);
  EXPECT_EQ(send(21, LB_ADDSTRING, 0, "logo"), 1);
  EXPECT_EQ(send(21, LB_ADDSTRING, 0, "fps"), 2);
  EXPECT_EQ(send(21, LB_GETCOUNT, 0, nullptr), 3);
  char buffer[32] = "untouched";
  // Lengths are in bytes: three double-byte characters make 6, without the closing zero.
  EXPECT_EQ(SendDlgItemMessageA(dialog, 21, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(buffer)), 6);
  EXPECT_STREQ(buffer, "ライト");
  EXPECT_EQ(send(21, LB_GETTEXTLEN, 1, nullptr), 4);
  std::strcpy(buffer, "untouched");
  // The list holds three strings, so 3 is the first index past the end. The buffer was refilled
  // above to show that a failed call leaves it alone.
  EXPECT_EQ(SendDlgItemMessageA(dialog, 21, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(buffer)), LB_ERR);
  EXPECT_EQ(
      SendDlgItemMessageA(dialog, 21, LB_GETTEXT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(buffer)),
      LB_ERR);
  EXPECT_STREQ(buffer, "untouched");
  EXPECT_EQ(send(21, LB_GETTEXTLEN, 7, nullptr), LB_ERR);
  EXPECT_EQ(send(21, LB_GETCURSEL, 0, nullptr), LB_ERR);
  EXPECT_EQ(send(21, LB_SETCURSEL, 2, nullptr), 2);
  EXPECT_EQ(send(21, LB_GETCURSEL, 0, nullptr), 2);
  // The answer is the number of strings that remain, not the index that was removed.
  EXPECT_EQ(send(21, LB_DELETESTRING, 0, nullptr), 2);
  EXPECT_EQ(send(21, LB_GETCURSEL, 0, nullptr), 1);  // the selection moved up with its string
  EXPECT_EQ(send(21, LB_DELETESTRING, 5, nullptr), LB_ERR);
  // A start of -1 searches from the top of the list. The match is on the whole string but ignores
  // case, so "FPS" finds "fps", now at index 1 after the deletion.
  EXPECT_EQ(send(21, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), "FPS"), 1);
  EXPECT_EQ(send(21, LB_SETCURSEL, 9, nullptr), LB_ERR);
  // An index of -1 clears the selection. It answers LB_ERR even so, and the line below therefore
  // checks the selection itself.
  EXPECT_EQ(send(21, LB_SETCURSEL, static_cast<WPARAM>(-1), nullptr), LB_ERR);
  EXPECT_EQ(send(21, LB_GETCURSEL, 0, nullptr), LB_ERR);
  send(21, LB_RESETCONTENT, 0, nullptr);
  EXPECT_EQ(send(21, LB_GETCOUNT, 0, nullptr), 0);
  // A sorted list box puts each string in its place, without regard to case.
  for (const char* s : {"pear", "Apple", "banana"}) send(22, LB_ADDSTRING, 0, s);
  const char* sorted[] = {"Apple", "banana", "pear"};
  for (int i = 0; i < 3; ++i) {
    SendDlgItemMessageA(dialog, 22, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buffer));
    EXPECT_STREQ(buffer, sorted[i]);
  }

  // Combo box: zoDialog::AddComboString, DeleteComboString, ResetCombo, GetComboText.
  EXPECT_EQ(send(23, CB_ADDSTRING, 0, "少ない"), 0);
  EXPECT_EQ(send(23, CB_ADDSTRING, 0, "普通"), 1);
  EXPECT_EQ(send(23, CB_ADDSTRING, 0, "多い"), 2);
  EXPECT_EQ(send(23, CB_GETCOUNT, 0, nullptr), 3);
  // Adding strings selects nothing; the field stays empty until CB_SETCURSEL or the user chooses.
  EXPECT_EQ(send(23, CB_GETCURSEL, 0, nullptr), CB_ERR);
  EXPECT_EQ(send(23, CB_SETCURSEL, 1, nullptr), 1);
  LRESULT selection = send(23, CB_GETCURSEL, 0, nullptr);
  EXPECT_EQ(SendDlgItemMessageA(dialog, 23, CB_GETLBTEXT, selection, reinterpret_cast<LPARAM>(buffer)), 4);
  EXPECT_STREQ(buffer, "普通");
  GetDlgItemTextA(dialog, 23, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "普通");  // the field shows the selection
  EXPECT_EQ(send(23, CB_GETLBTEXTLEN, 2, nullptr), 4);
  EXPECT_EQ(send(23, WM_SETTEXT, 0, "多い"), CB_ERR);  // a drop-down list has no field to set
  EXPECT_EQ(send(23, CB_GETLBTEXT, 3, buffer), CB_ERR);
  EXPECT_EQ(send(23, CB_DELETESTRING, 0, nullptr), 2);
  // The selected string stood at index 1, and removing the one above it moves the selection to 0
  // along with its string.
  EXPECT_EQ(send(23, CB_GETCURSEL, 0, nullptr), 0);
  EXPECT_EQ(send(23, CB_DELETESTRING, 4, nullptr), CB_ERR);
  EXPECT_EQ(send(23, CB_RESETCONTENT, 0, nullptr), CB_OKAY);
  EXPECT_EQ(send(23, CB_GETCOUNT, 0, nullptr), 0);
  EXPECT_EQ(send(23, CB_GETCURSEL, 0, nullptr), CB_ERR);
  GetDlgItemTextA(dialog, 23, buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "");
  // A closed drop-down list is only as high as its field.
  RECT r = RectIn(dialog, GetDlgItem(dialog, 23));
  // The 60 units in the template are the height with the list dropped down. They are mapped to
  // pixels here to show that the closed control is smaller.
  RECT dropped{0, 0, 0, 60};
  MapDialogRect(dialog, &dropped);
  EXPECT_LT(r.bottom - r.top, dropped.bottom);
}

TEST_F(DialogTest, ArrowKeysChooseInListAndComboBoxes) {
  TemplateWriter t(WS_POPUP | WS_CAPTION, 160, 120, u"lists");
  t.Control(LBS_NOTIFY | WS_BORDER | WS_TABSTOP, 5, 5, 70, 60, 21, kListBox, u"")
      .Control(CBS_DROPDOWNLIST | WS_TABSTOP, 80, 5, 70, 60, 23, kComboBox, u"");
  dialog = CreateDialogIndirectParamA(nullptr, t.get(), owner, RecordingProc, 0);
  ShowWindow(dialog, SW_SHOW);
  for (const char* s : {"a", "b", "c"}) {
    SendDlgItemMessageA(dialog, 21, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    SendDlgItemMessageA(dialog, 23, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  }
  Pump();
  ASSERT_EQ(GetFocus(), GetDlgItem(dialog, 21));
  calls.clear();
  Key(VK_DOWN);
  Key(VK_DOWN);
  // With nothing selected, the first Down takes row 0 and the second row 1. The combo box below
  // gets one Down and so ends at 0.
  EXPECT_EQ(SendDlgItemMessageA(dialog, 21, LB_GETCURSEL, 0, 0), 1);
  Key(VK_TAB);
  Key(VK_DOWN);
  EXPECT_EQ(SendDlgItemMessageA(dialog, 23, CB_GETCURSEL, 0, 0), 0);
  // The chosen row in the highlight colour; the list's border drawn around it on the dialog.
  Picture picture(dialog);
  ASSERT_TRUE(picture.ok());
  RECT list = RectIn(dialog, GetDlgItem(dialog, 21));
  const int row = static_cast<int>(SendDlgItemMessageA(dialog, 21, LB_GETITEMHEIGHT, 0, 0));
  // The bands are counted from the list's outer edge, two pixels above its first row, so the
  // second band covers most of row 1 and the first ends before row 1 begins. That is why this is a
  // minimum and the other an exact 0.
  EXPECT_GT(picture.Count(RECT{list.left, list.top + row, list.right, list.top + 2 * row}, RGB(0, 0, 128)),
            50);
  EXPECT_EQ(picture.Count(RECT{list.left, list.top, list.right, list.top + row}, RGB(0, 0, 128)), 0);
  // The flat border became a sunken edge; it lies outside the list's client area.
  EXPECT_FALSE(StyleOf(GetDlgItem(dialog, 21)) & WS_BORDER);
  EXPECT_TRUE(GetWindowLongA(GetDlgItem(dialog, 21), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  // The sunken edge is two pixels wide, grey outside and black inside on the left, and white
  // outermost on the right. The sample row is three up from the bottom to stay clear of the bottom
  // edge.
  EXPECT_EQ(picture.At(list.left, list.bottom - 3), kShadow);
  EXPECT_EQ(picture.At(list.left + 1, list.bottom - 3), kBlack);
  EXPECT_EQ(picture.At(list.right - 1, list.bottom - 3), kWhite);
  // The list already had the focus when the record was cleared, so its notifications start with
  // the selection changes. Tab then adds the loss of focus on one side and the gain on the other.
  const std::vector<std::pair<int, int>> expected = {
      {21, LBN_SELCHANGE}, {21, LBN_SELCHANGE}, {21, LBN_KILLFOCUS}, {23, CBN_SETFOCUS}, {23, CBN_SELCHANGE}};
  EXPECT_EQ(Commands(), expected);
}

// --- Edit fields ---------------------------------------------------------------------------

class EditTest : public DialogTest {
 protected:
  // Makes a dialog whose first tab stop is the edit field, so the field has the focus and Key
  // types into it. It overwrites dialog and edit, so a test that calls it twice destroys the first
  // dialog in between.
  void Make(DWORD style, short width = 120) {
    TemplateWriter t(WS_POPUP | WS_CAPTION, 160, 60, u"edit", true, u"ＭＳ Ｐゴシック");
    t.Control(style | WS_TABSTOP, 5, 5, width, 12, 31, kEdit, u"")
        .Control(BS_DEFPUSHBUTTON | WS_TABSTOP, 5, 30, 40, 14, IDOK, kButton, u"OK");
    dialog = CreateDialogIndirectParamA(nullptr, t.get(), owner, RecordingProc, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    Pump();
    edit = GetDlgItem(dialog, 31);
    ASSERT_EQ(GetFocus(), edit);
  }
  std::string Text() {
    char buffer[256] = {};
    GetWindowTextA(edit, buffer, sizeof buffer);
    return buffer;
  }
  // Positions count bytes, so a double-byte character takes two. Equal start and end mean that
  // nothing is selected and give the place of the caret.
  std::pair<DWORD, DWORD> Selection() {
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }
  HWND edit = nullptr;
};

TEST_F(EditTest, TypingCaretAndSelection) {
  Make(ES_AUTOHSCROLL);
  for (unsigned vk : {'A', 'B', 'C'}) Key(vk);
  EXPECT_EQ(Text(), "abc");
  EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{3, 3}));
  int changes = 0;
  // An edit field also sends other notifications, so the wanted code is counted instead of
  // comparing the whole list of commands.
  for (const DialogCall& c : CallsOf(WM_COMMAND)) changes += HIWORD(c.wParam) == EN_CHANGE;
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(SendMessageA(edit, EM_GETMODIFY, 0, 0));
  // A double-byte character arrives as its two bytes and goes whole; Backspace takes it whole.
  PostMessageA(edit, WM_CHAR, 0x82, 0);
  PostMessageA(edit, WM_CHAR, 0xA0, 0);
  Pump();
  EXPECT_EQ(Text(), "abc\x82\xA0");
  // A lead byte with no trail byte after it is dropped.
  PostMessageA(edit, WM_CHAR, 0x82, 0);
  PostMessageA(edit, WM_CHAR, '!', 0);
  Pump();
  // "!" cannot be the second byte of a double-byte character. The waiting 0x82 is thrown away and
  // the "!" itself is entered.
  EXPECT_EQ(Text(), "abc\x82\xA0!");
  Key(VK_BACK);
  Key(VK_LEFT);
  // Backspace took the "!", and Left then stepped over both bytes of the double-byte character,
  // from 5 to 3.
  EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{3, 3}));
  Key(VK_HOME);
  Key(VK_RIGHT, true);
  EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{0, 1}));
  // Typing replaces the selected "a", so the text keeps its length.
  Key('Z');
  EXPECT_EQ(Text(), "zbc\x82\xA0");
  Key(VK_END);
  Key(VK_BACK);
  EXPECT_EQ(Text(), "zbc");
  Key(VK_HOME);
  Key(VK_DELETE);
  EXPECT_EQ(Text(), "bc");
  // 0 and -1 select everything, which lets EM_REPLACESEL below swap the entire text.
  SendMessageA(edit, EM_SETSEL, 0, -1);
  EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{0, 2}));
  SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("新しい"));
  EXPECT_EQ(Text(), "新しい");
  // Setting the text puts the caret at the start and clears the modified flag.
  SetWindowTextA(edit, "xyz");
  EXPECT_EQ(Selection(), (std::pair<DWORD, DWORD>{0, 0}));
  EXPECT_FALSE(SendMessageA(edit, EM_GETMODIFY, 0, 0));
}

TEST_F(EditTest, LimitsReadOnlyAndWidth) {
  Make(ES_AUTOHSCROLL);
  SendMessageA(edit, EM_LIMITTEXT, 2, 0);
  EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 2);
  for (unsigned vk : {'A', 'B', 'C'}) Key(vk);
  EXPECT_EQ(Text(), "ab");
  int maxText = 0;
  for (const DialogCall& c : CallsOf(WM_COMMAND)) maxText += HIWORD(c.wParam) == EN_MAXTEXT;
  // The limit of two lets "a" and "b" in. The third key is refused and reported once.
  EXPECT_EQ(maxText, 1);
  SendMessageA(edit, EM_SETREADONLY, TRUE, 0);
  EXPECT_TRUE(StyleOf(edit) & ES_READONLY);
  Key(VK_BACK);
  EXPECT_EQ(Text(), "ab");
  DestroyWindow(dialog);

  // Without ES_AUTOHSCROLL the text stops at the width of the field.
  Make(0, 20);
  // How many letters fit depends on the font, so the count is checked as more than none and fewer
  // than the 40 typed, and the width is measured afterwards.
  for (int i = 0; i < 40; ++i) Key('W');
  RECT client;
  GetClientRect(edit, &client);
  const std::string typed = Text();
  EXPECT_GT(typed.size(), 0u);
  EXPECT_LT(typed.size(), 40u);
  HDC dc = CreateCompatibleDC(nullptr);
  // The text has to be measured in the field's own font; a new device context starts with the
  // system font, whose widths differ.
  SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(edit, WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32A(dc, typed.c_str(), static_cast<int>(typed.size()), &size);
  DeleteDC(dc);
  EXPECT_LE(size.cx, client.right);
}

// --- Modal dialogs -------------------------------------------------------------------------

TEST_F(DialogTest, DialogBoxRunsItsOwnLoopUntilEndDialog) {
  TemplateWriter t(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 100, 50, u"modal", true, u"ＭＳ Ｐゴシック");
  t.Control(BS_DEFPUSHBUTTON | WS_TABSTOP, 5, 30, 40, 14, IDOK, kButton, u"OK")
      .Control(BS_PUSHBUTTON | WS_TABSTOP, 50, 30, 40, 14, IDCANCEL, kButton, u"Cancel");
  ShowWindow(owner, SW_SHOW);
  Pump();
  bool ownerDisabled = false;
  HWND shown = nullptr;
  // DialogBoxIndirectParamA does not return before the dialog ends, so everything that has to
  // happen while it is open is driven from here.
  answer = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> std::optional<INT_PTR> {
    if (msg == WM_INITDIALOG) {
      // Posted and not sent, so it arrives when the modal loop is running. During WM_INITDIALOG
      // itself the dialog is not yet shown.
      PostMessageA(hwnd, WM_USER, 0, 0);
      return TRUE;
    }
    if (msg == WM_USER) {
      // Inside the loop: the owner is disabled and the dialog active; Escape ends it.
      ownerDisabled = !IsWindowEnabled(owner);
      shown = GetActiveWindow();
      // There is no pump here: the dialog's own loop picks the keys up and turns Escape into the
      // IDCANCEL command handled below, which ends the dialog with 42.
      pt::InjectKey(hwnd, VK_ESCAPE, true);
      pt::InjectKey(hwnd, VK_ESCAPE, false);
      return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
      EndDialog(hwnd, 42);
      return TRUE;
    }
    return std::nullopt;
  };
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, t.get(), owner, RecordingProc, 0), 42);
  EXPECT_TRUE(ownerDisabled);
  ASSERT_FALSE(calls.empty());
  // This test makes just one dialog, so the first recorded message gives its handle, which can no
  // longer be had any other way once the call has returned.
  HWND modal = calls[0].hwnd;
  EXPECT_EQ(shown, modal);
  EXPECT_FALSE(IsWindow(modal));
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(CallsOf(WM_NCDESTROY).size(), 1u);
}

TEST_F(DialogTest, ExtendedTemplatesNamedClassesAndFailedControls) {
  // DLGTEMPLATEEX keeps DWORD ids; classes may be named in any case.
  TemplateWriter ex(WS_POPUP | WS_CAPTION, 100, 50, u"ex", true, u"ＭＳ Ｐゴシック");
  ex.Control(BS_PUSHBUTTON | WS_TABSTOP, 5, 5, 40, 14, 70000, 0, u"named", u"button")
      .Control(SS_LEFT, 5, 25, 40, 8, 0xFFFFFFFF, kStatic, u"static");
  dialog = CreateDialogIndirectParamA(nullptr, ex.get(), owner, RecordingProc, 0);
  ASSERT_NE(dialog, nullptr);
  HWND named = GetDlgItem(dialog, 70000);
  ASSERT_NE(named, nullptr);
  // The id 0xFFFFFFFF comes back as -1 from the signed return value.
  EXPECT_EQ(GetDlgCtrlID(GetWindow(named, GW_HWNDNEXT)), -1);
  char text[16];
  GetWindowTextA(named, text, sizeof text);
  EXPECT_STREQ(text, "named");
  DestroyWindow(dialog);

  // A control whose class does not exist ends the dialog, unless DS_NOFAILCREATE.
  for (bool noFail : {false, true}) {
    TemplateWriter t(WS_POPUP | (noFail ? DS_NOFAILCREATE : 0), 100, 50, u"fail");
    t.Control(0, 5, 5, 40, 14, 1, 0, u"", u"NoSuchClass")
        .Control(BS_PUSHBUTTON, 5, 25, 40, 14, 2, kButton, u"b");
    calls.clear();
    HWND made = CreateDialogIndirectParamA(nullptr, t.get(), owner, RecordingProc, 0);
    // In the first pass the unknown class makes creation fail before WM_INITDIALOG is sent. With
    // DS_NOFAILCREATE the bad control is left out and the one after it is still made.
    EXPECT_EQ(made != nullptr, noFail);
    EXPECT_EQ(CallsOf(WM_INITDIALOG).size(), noFail ? 1u : 0u);
    if (made != nullptr) {
      EXPECT_NE(GetDlgItem(made, 2), nullptr);
      DestroyWindow(made);
    }
  }
  // WS_VISIBLE in the template: shown once WM_INITDIALOG is done, the first tab stop focused.
  TemplateWriter visible(WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 50, u"visible");
  visible.Control(SS_LEFT, 5, 5, 40, 8, 1, kStatic, u"label")
      .Control(BS_PUSHBUTTON | WS_TABSTOP, 5, 25, 40, 14, 2, kButton, u"b");
  // Starts as true, so the check below would also fail if WM_INITDIALOG never came.
  bool visibleAtInit = true;
  answer = [&](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<INT_PTR> {
    if (msg == WM_INITDIALOG) visibleAtInit = IsWindowVisible(hwnd);
    // The answer just looks; RecordingProc then returns its usual TRUE, which asks for the focus
    // to go to the first tab stop. The label before the button is not one.
    return std::nullopt;
  };
  dialog = CreateDialogIndirectParamA(nullptr, visible.get(), owner, RecordingProc, 0);
  answer = nullptr;
  EXPECT_FALSE(visibleAtInit);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 2));
  DestroyWindow(dialog);

  // Without DS_SETFONT the system font's base units apply.
  TemplateWriter plain(WS_POPUP, 40, 16, u"plain");
  dialog = CreateDialogIndirectParamA(nullptr, plain.get(), owner, RecordingProc, 0);
  RECT client;
  GetClientRect(dialog, &client);
  const LONG units = GetDialogBaseUnits();
  // 40 units are 40 / 4 = 10 base widths and 16 units are 16 / 8 = 2 base heights. Both divide
  // evenly, so no rounding enters.
  EXPECT_EQ(client.right, LOWORD(units) * 10);
  EXPECT_EQ(client.bottom, HIWORD(units) * 2);
  EXPECT_EQ(SendMessageA(dialog, WM_GETFONT, 0, 0), 0);
}

// --- Drawing -------------------------------------------------------------------------------

TEST_F(DialogTest, TheDialogShowsItsControlsInTheClassicLook) {
  OpenSettings();
  CheckDlgButton(dialog, kShowLogo, BST_CHECKED);
  SetDlgItemTextA(dialog, kAddress, "http://example.jp/");
  Pump();
  Picture picture(dialog);
  ASSERT_TRUE(picture.ok());
  RECT client;
  GetClientRect(dialog, &client);
  // The picture covers exactly the client area, so the rectangles from RectIn serve as pixel
  // positions without any shift.
  ASSERT_EQ(picture.width(), client.right);
  ASSERT_EQ(picture.height(), client.bottom);
  EXPECT_EQ(picture.At(1, 1), kFace);

  // The default button: a black frame, then the raised edge; its text; the focus dots inside.
  RECT ok = RectIn(dialog, Item(IDOK));
  // The edges are sampled halfway down the button, away from the corners where they meet.
  const int middle = (ok.top + ok.bottom) / 2;
  EXPECT_EQ(picture.At(ok.left, middle), kBlack);
  EXPECT_EQ(picture.At(ok.left + 2, middle), kWhite);
  EXPECT_EQ(picture.At(ok.right - 2, middle), kBlack);
  EXPECT_EQ(picture.At(ok.right - 3, middle), kShadow);
  EXPECT_GT(picture.Count(RECT{ok.left + 5, ok.top + 5, ok.right - 5, ok.bottom - 5}, kBlack), 10);
  // The focus dots invert what lies under them: 255 - 192 = 63 in each of the three colours.
  EXPECT_EQ(picture.At(ok.left + 4, ok.top + 4), RGB(63, 63, 63));  // the face inverted

  // Check boxes: a white square, the tick only in the checked one.
  auto box = [&](int id) {
    // The box is 13 pixels square and centred in the height of the control. Leaving out the
    // two-pixel edge gives a 9 by 9 inside, so an unchecked box must count 81 white pixels.
    RECT r = RectIn(dialog, Item(id));
    const int top = r.top + (r.bottom - r.top - 13) / 2;
    return RECT{r.left + 2, top + 2, r.left + 11, top + 11};
  };
  EXPECT_GT(picture.Count(box(kShowLogo), kBlack), 10);
  EXPECT_GT(picture.Count(box(kShowLogo), kWhite), 30);
  EXPECT_EQ(picture.Count(box(kShowFps), kBlack), 0);
  EXPECT_EQ(picture.Count(box(kShowFps), kWhite), 81);
  // Radio buttons: the dot in the checked one. 少ない lies inside its group box and shows over it.
  auto dot = [&](int id) {
    // The circle is 12 pixels across, and the 4 by 4 square at its middle holds the dot. Checked,
    // 12 of those 16 pixels are black; unchecked, all 16 are white.
    RECT r = RectIn(dialog, Item(id));
    const int top = r.top + (r.bottom - r.top - 12) / 2;
    return RECT{r.left + 4, top + 4, r.left + 8, top + 8};
  };
  EXPECT_EQ(picture.Count(dot(kNormalCount), kBlack), 12);
  EXPECT_EQ(picture.Count(dot(kFew), kWhite), 16);
  EXPECT_EQ(picture.Count(dot(kMany), kWhite), 16);

  // Text in the dialog font: the group box captions, the labels, the read-only address on the face.
  HWND groupBox = GetWindow(Item(kFew), GW_HWNDNEXT);
  RECT frame = RectIn(dialog, groupBox);
  EXPECT_GT(picture.Count(RECT{frame.left + 8, frame.top, frame.left + 40, frame.top + 13}, kBlack), 20);
  EXPECT_EQ(picture.At(frame.left + 20, frame.bottom - 1), kWhite);  // the etched frame
  EXPECT_EQ(picture.At(frame.left + 20, frame.bottom - 2), kShadow);
  RECT address = RectIn(dialog, Item(kAddress));
  EXPECT_GT(picture.Count(address, kBlack), 40);
  EXPECT_GT(picture.Count(address, kFace), 200);
  // A read-only field is painted in the dialog's face colour, so no white may show in it.
  EXPECT_EQ(picture.Count(address, kWhite), 0);
}

}  // namespace
