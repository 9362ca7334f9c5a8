// resource_script_tests.cpp -- the program's resource script as built: dialog 113 control by
// control, the icon and the ten pictures.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dialog_template.h"
#include "user/resources.h"

namespace {

// The bits common to all controls of the dialog; the table lists only what each one adds.
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

// Compares the built settings dialog with literal values, control by control, so a change to the
// script has to be matched here.
TEST(ResourceScript, SettingsDialog) {
  const resources::Resource* r = resources::Find(RT_DIALOG, MAKEINTRESOURCEA(113));
  ASSERT_NE(r, nullptr);
  Template t = TemplateReader(r->data, r->size).Read();
  EXPECT_FALSE(t.ex);
  EXPECT_EQ(t.style, static_cast<uint32_t>(WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT));
  // Already implied by the exact comparison above; stated separately because it means the caption
  // has no system menu or close button.
  EXPECT_FALSE(t.style & WS_SYSMENU);
  EXPECT_EQ(t.exStyle, 0u);
  EXPECT_EQ(t.x, 0);
  EXPECT_EQ(t.y, 0);
  EXPECT_EQ(t.cx, 191);
  EXPECT_EQ(t.cy, 215);
  EXPECT_EQ(t.caption, u"☆　Quillamorvestane  ☆");
  EXPECT_EQ(t.pointSize, 9);
  EXPECT_EQ(t.face, u"ＭＳ Ｐゴシック");

  constexpr uint16_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82;
  constexpr uint32_t kStaticId = 0xFFFF;
  // The order of the rows is the order in the template, and it matters: WS_GROUP starts a group
  // that runs to the next control with that style. The radio buttons 1001 to 1003 therefore
  // exclude one another independently of 1004 to 1006, although a group box stands between 1001
  // and 1002.
  struct Control {
    uint32_t id;
    uint16_t windowClass;
    uint32_t style;
    std::u16string text;
    int16_t x, y, cx, cy;
  } controls[] = {
      {IDOK, kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, u"OK", 134, 14, 50, 14},
      {1001, kButton, BS_AUTORADIOBUTTON | WS_GROUP, u"少ない", 13, 19, 35, 10},
      {kStaticId, kButton, BS_GROUPBOX, u"ライトの数", 7, 7, 46, 55},
      {1002, kButton, BS_AUTORADIOBUTTON, u"普通", 13, 32, 30, 10},
      {1003, kButton, BS_AUTORADIOBUTTON, u"多い", 13, 44, 29, 10},
      {kStaticId, kButton, BS_GROUPBOX, u"ライトの速さ", 57, 7, 50, 55},
      {1004, kButton, BS_AUTORADIOBUTTON | WS_GROUP, u"遅い", 63, 19, 29, 10},
      {1005, kButton, BS_AUTORADIOBUTTON, u"普通", 63, 32, 30, 10},
      {1006, kButton, BS_AUTORADIOBUTTON, u"速い", 63, 44, 29, 10},
      {IDCANCEL, kButton, BS_PUSHBUTTON | WS_TABSTOP, u"Cancel", 134, 33, 50, 14},
      {kStaticId, kButton, BS_GROUPBOX, u"その他", 7, 67, 177, 50},
      {1008, kButton, BS_AUTOCHECKBOX | WS_TABSTOP, u"FPSを表示する", 27, 80, 58, 10},
      {1009, kButton, BS_AUTOCHECKBOX | WS_TABSTOP, u"ロゴを表示する", 110, 80, 59, 10},
      {kStaticId, kButton, BS_GROUPBOX, u"このプログラムについて・・", 7, 143, 177, 64},
      {1011, kEdit, ES_READONLY | ES_WANTRETURN | ES_AUTOHSCROLL | WS_TABSTOP, u"", 47, 182, 128, 12},
      {kStaticId, kStatic, SS_LEFT | WS_GROUP, u"", 13, 156, 152, 24},  // text checked below
      {kStaticId, kStatic, SS_LEFT | WS_GROUP, u"連絡先　：", 13, 182, 30, 8},
      {kStaticId, kStatic, SS_LEFT | WS_GROUP, u"", 80, 194, 103, 8},  // the maker's notice, ours
      {1012, kButton, BS_AUTOCHECKBOX | WS_TABSTOP, u"ライトをちらつかせる", 27, 97, 75, 10},
  };
  // Fatal, since the loop indexes both lists together and items 15 and 17 are read afterwards.
  ASSERT_EQ(t.items.size(), std::size(controls));
  for (size_t i = 0; i < t.items.size(); ++i) {
    const TemplateItem& item = t.items[i];
    const Control& c = controls[i];
    EXPECT_EQ(item.id, c.id) << i;
    EXPECT_EQ(item.classOrdinal, c.windowClass) << i;
    EXPECT_EQ(item.style, kChild | c.style) << i;
    EXPECT_EQ(item.exStyle, 0u) << i;
    // An empty text in a static row means it is checked after the loop; in the edit row it means
    // the control really has to be empty.
    if (!c.text.empty() || c.windowClass == kEdit) {
      EXPECT_EQ(item.text, c.text) << i;
    }
    EXPECT_EQ(item.x, c.x) << i;
    EXPECT_EQ(item.y, c.y) << i;
    EXPECT_EQ(item.cx, c.cx) << i;
    EXPECT_EQ(item.cy, c.cy) << i;
  }
  // The about text: name and version, an empty line, then the credit.
  const std::u16string& about = t.items[15].text;
  // The prefix is 16 + 9 + 2 = 27 characters: the name, " Ver 1.02" and two line breaks. What
  // follows must be present and stay on one line.
  EXPECT_EQ(about.substr(0, 27), u"Quillamorvestane Ver 1.02\n\n");
  EXPECT_GT(about.size(), 27u);
  EXPECT_EQ(about.find(u'\n', 27), std::u16string::npos);
  EXPECT_FALSE(t.items[17].text.empty());
}

// Checks the pictures' sizes, nine of 256 by 256 and a tenth of 150 by 164, and that no eleventh
// exists.
TEST(ResourceScript, PicturesAndIcon) {
  for (int i = 1; i <= 10; ++i) {
    std::string name = "IDB_BITMAP" + std::to_string(i);
    const resources::Resource* r = resources::Find(RT_BITMAP, name.c_str());
    ASSERT_NE(r, nullptr) << name;
    BITMAPINFOHEADER h;
    ASSERT_GE(r->size, sizeof h);
    // The resource begins with the info header, as the file header is not stored. Copying it out
    // avoids relying on the alignment of the data.
    std::memcpy(&h, r->data, sizeof h);
    EXPECT_EQ(h.biWidth, i <= 9 ? 256 : 150) << name;
    EXPECT_EQ(h.biHeight, i <= 9 ? 256 : 164) << name;
  }
  EXPECT_EQ(resources::Find(RT_BITMAP, "IDB_BITMAP11"), nullptr);
  const resources::Resource* icon = resources::Find(RT_GROUP_ICON, "MAIN");
  ASSERT_NE(icon, nullptr);
  ASSERT_GE(icon->size, 6u + 14u);
  // Bytes 18 and 19 hold the image id of the first group entry, after the 6-byte header and 12
  // bytes of the entry. Further images are allowed but not followed.
  int id = icon->data[18] | icon->data[19] << 8;
  EXPECT_NE(resources::Find(RT_ICON, MAKEINTRESOURCEA(id)), nullptr);
}

}  // namespace
