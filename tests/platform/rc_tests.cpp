// rc_tests.cpp -- the resource compiler: rc/sample.rc and rc/data.rc built into this test through
// zo_resources, and the compiler run on scripts it must refuse.
#include <windows.h>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dialog_template.h"
#include "user/resources.h"

namespace {

// Gives the whole file as bytes. A file that cannot be opened yields an empty string and no error,
// so callers that need the contents check the size first.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Copies by explicit size and not up to a terminator, so zero bytes inside the data survive and an
// empty resource compares equal to "".
std::string Bytes(const resources::Resource* r) {
  return std::string(reinterpret_cast<const char*>(r->data), r->size);
}

// Uses EXPECT and not ASSERT because a fatal assertion can only return from a void function. When
// the dialog is missing, the failure is recorded and an empty Template comes back, so the caller
// goes on to its own checks without touching a null pointer.
Template DialogResource(WORD id) {
  const resources::Resource* r = resources::Find(RT_DIALOG, MAKEINTRESOURCEA(id));
  EXPECT_NE(r, nullptr);
  if (r == nullptr) return Template();
  // Windows dialog templates are laid out in DWORD-aligned parts, so the data itself has to start
  // on a four-byte address.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(r->data) % 4, 0u);
  Template t = TemplateReader(r->data, r->size).Read();
  // The resource may be larger than the template read from it, but the reader must not have needed
  // more bytes than the resource has.
  EXPECT_LE(t.size, r->size);
  return t;
}

// Style bits shared by nearly every expected control. The 307 row names WS_CHILD alone, which
// checks that a control can also end up without WS_VISIBLE.
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

// Reads back dialog 7, IDD_PLAIN in sample.h, and compares header, font and controls with literal
// values. The compiler and the template reader are thereby tested together.
TEST(ResourceCompiler, DialogTemplateReadsBack) {
  Template t = DialogResource(7);
  EXPECT_FALSE(t.ex);
  EXPECT_EQ(t.style, static_cast<uint32_t>(WS_POPUP | WS_CAPTION | DS_MODALFRAME |
                                           DS_SETFONT));  // FONT adds DS_SETFONT
  EXPECT_EQ(t.x, 10);
  EXPECT_EQ(t.y, 20);
  EXPECT_EQ(t.cx, 100);
  EXPECT_EQ(t.cy, 50);
  EXPECT_EQ(t.menu, 0);
  EXPECT_EQ(t.windowClass, 0);
  EXPECT_EQ(t.caption, u"Tést ☆");
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.face, u"Face");
  // One row per control, in template order. The ordinals are the predefined window classes: 0x80
  // button, 0x81 edit, 0x82 static, 0x83 list box, 0x85 combo box. An ordinal of 0 marks a class
  // stored by name, checked through className below. An id of 0xFFFF is -1, the value of
  // IDC_STATIC, cut to the 16 bits a plain template holds.
  struct Expected {
    uint32_t style;
    uint32_t id;
    uint16_t ordinal;
    std::u16string text;
  } expected[] = {
      {kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, IDOK, 0x80, u"OK"},
      {kChild | SS_LEFT | WS_GROUP, 0xFFFF, 0x82, u"a\"b\n"},
      {kChild | ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, 200, 0x81, u""},
      {kChild | WS_TABSTOP | 0x10, 300, 0, u"x"},
      {kChild | BS_AUTORADIOBUTTON | WS_TABSTOP, 301, 0x80, u"r"},
      {kChild | BS_GROUPBOX, 0xFFFF, 0x80, u"g"},
      {kChild | SS_CENTER | WS_GROUP | SS_NOPREFIX, 302, 0x82, u"c"},
      {kChild | SS_RIGHT | WS_GROUP, 303, 0x82, u"r"},
      {kChild | BS_PUSHBUTTON, 304, 0x80, u"p"},
      {kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 305, 0x80, u"k"},
      {kChild, 306, 0x83, u"lb"},
      {WS_CHILD, 307, 0x85, u"cb"},
  };
  // Fatal, because the loop indexes expected by the item number and the checks after it read items
  // 0 and 3 directly.
  ASSERT_EQ(t.items.size(), std::size(expected));
  for (size_t i = 0; i < t.items.size(); ++i) {
    const TemplateItem& item = t.items[i];
    // Each item of a dialog template starts on a DWORD boundary, so padding has to follow texts of
    // odd length.
    EXPECT_EQ(item.offset % 4, 0u) << i;
    EXPECT_EQ(item.style, expected[i].style) << i;
    EXPECT_EQ(item.id, expected[i].id) << i;
    EXPECT_EQ(item.classOrdinal, expected[i].ordinal) << i;
    EXPECT_EQ(item.text, expected[i].text) << i;
  }
  EXPECT_EQ(t.items[0].x, 1);
  EXPECT_EQ(t.items[0].cx, 30);
  EXPECT_EQ(t.items[0].cy, 12);
  EXPECT_EQ(t.items[3].className, u"MyClass");
  // Coordinates are signed 16-bit values; read as unsigned, -1 would come back as 65535.
  EXPECT_EQ(t.items[3].x, -1);
  EXPECT_EQ(t.items[3].y, -2);
  EXPECT_EQ(t.items[3].exStyle, static_cast<uint32_t>(WS_EX_CLIENTEDGE));
}

// Covers what the extended template adds to the plain one: help ids, the font's weight, italic
// flag and character set, and 32-bit control ids.
TEST(ResourceCompiler, ExtendedDialogTemplateReadsBack) {
  Template t = DialogResource(8);  // IDD_PLAIN + 1 in the header
  EXPECT_TRUE(t.ex);
  EXPECT_EQ(t.helpId, 99u);
  EXPECT_EQ(t.exStyle, static_cast<uint32_t>(WS_EX_TOOLWINDOW));
  EXPECT_EQ(t.style, static_cast<uint32_t>(DS_SETFONT | WS_CHILD));
  EXPECT_EQ(t.pointSize, 10);
  EXPECT_EQ(t.weight, 700);
  EXPECT_EQ(t.italic, 1);
  EXPECT_EQ(t.charset, 128);
  EXPECT_EQ(t.face, u"Ex Face");
  ASSERT_EQ(t.items.size(), 1u);
  EXPECT_EQ(t.items[0].helpId, 55u);
  // 70000 is above 65535, so it survives only if the id is written as a DWORD; cut to 16 bits it
  // would read 4464.
  EXPECT_EQ(t.items[0].id, 70000u);
  EXPECT_EQ(t.items[0].style, kChild | BS_PUSHBUTTON);
  EXPECT_EQ(t.items[0].classOrdinal, 0x80);
}

// A bitmap resource is the .bmp file minus its 14-byte file header, so its data begins at the
// BITMAPINFOHEADER. Names are looked up in lower case and must be found under their stored
// upper-case form, for a bare name as well as for a quoted one with a space.
TEST(ResourceCompiler, BitmapsAreTheFilesWithoutTheirHeader) {
  std::string logo = ReadAll(ZO_ART_DIR "/placeholder_IDB_BITMAP10.bmp");
  // Catches a missing picture, which ReadAll returns as an empty string; substr(14) would throw on
  // it.
  ASSERT_GT(logo.size(), 14u);
  const resources::Resource* r = resources::Find(RT_BITMAP, "sample");  // stored upper-cased
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->name.text, "SAMPLE");
  EXPECT_EQ(Bytes(r), logo.substr(14));
  const resources::Resource* quoted = resources::Find(RT_BITMAP, "quoted name");
  ASSERT_NE(quoted, nullptr);
  EXPECT_STREQ(quoted->name.text, "QUOTED NAME");
}

// An .ico file has a 6-byte header and a 16-byte entry per image. The group resource keeps the
// header, but its entries are 14 bytes: the first 12 are the same, and the 4-byte file offset is
// replaced by the 2-byte id of an RT_ICON resource. The test expects an icon with one image, hence
// 6 + 14.
TEST(ResourceCompiler, IconsBecomeImagesAndAGroup) {
  std::string ico = ReadAll(ZO_ART_DIR "/placeholder_MAIN.ico");
  const resources::Resource* group = resources::Find(RT_GROUP_ICON, MAKEINTRESOURCEA(7));
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->size, 6u + 14u);
  const unsigned char* g = group->data;
  // The three little-endian WORDs of the header: reserved 0, type 1 for an icon, and an image
  // count of 1.
  EXPECT_EQ(g[0] | g[1] << 8, 0);
  EXPECT_EQ(g[2] | g[3] << 8, 1);
  EXPECT_EQ(g[4] | g[5] << 8, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(g + 6), 12),
            ico.substr(6, 12));  // size, colours, planes, bits, bytes
  // The image id sits at 6 + 12 = 18. It is taken from the group and not assumed, so the compiler
  // may number images as it likes as long as the link holds.
  int id = g[18] | g[19] << 8;
  const resources::Resource* image = resources::Find(RT_ICON, MAKEINTRESOURCEA(id));
  ASSERT_NE(image, nullptr);
  // With a single entry the image starts at 6 + 16 = 22 and runs to the end of the file.
  EXPECT_EQ(Bytes(image), ico.substr(22));
}

// Looks up file-based and inline data under types and names given as numbers, "#n" strings and
// text in mixed case. The expected table needs its explicit length of 24 because it contains zero
// bytes: three WORDs take 6, 70000L brings it to 10, the WORD 8 | 0x100 = 0x108 to 12, two DWORDs
// to 20, and the strings add 2 + 0 + 2. The two-byte character checks that case folding leaves
// second bytes alone: 0x61 turned into 0x41 would make two different names equal.
TEST(ResourceCompiler, DataResourcesReadBack) {
  const std::string tiny = ReadAll(ZO_TEST_WAVES "/tiny.wav");
  // Stops early if the sample is missing, since ReadAll would then return "" as the expected data.
  ASSERT_EQ(tiny.size(), 100u);
  // 1, 0x1234, -1 as WORDs; 70000L as a DWORD; IDD_EXTENDED | 0x100 a WORD; 2L + 1 and BIG (5L)
  // DWORDs; "ab", "" and "ア" without terminators.
  const std::string table(
      "\x01\x00\x34\x12\xFF\xFF\x70\x11\x01\x00\x08\x01\x03\x00\x00\x00\x05\x00\x00\x00"
      "ab\x83\x41",
      24);
  // A stored type is either a number or a text. Numeric rows expect a null text, and text rows
  // expect the number 0.
  struct Case {
    LPCSTR type;
    LPCSTR name;
    std::string bytes;
    uint16_t typeId;       // as stored: a number,
    const char* typeText;  // or a text
  } cases[] = {
      {"WAVE", "boom", tiny, 0, "WAVE"},
      {"wave", "BOOM", tiny, 0, "WAVE"},
      {RT_RCDATA, "Boom", tiny, 10, nullptr},
      {MAKEINTRESOURCEA(300), MAKEINTRESOURCEA(7), tiny, 300, nullptr},
      {"#300", "#7", tiny, 300, nullptr},
      {"my type", MAKEINTRESOURCEA(200), tiny, 0, "MY TYPE"},            // a quoted type, upper-cased
      {MAKEINTRESOURCEA(301), MAKEINTRESOURCEA(7), tiny, 301, nullptr},  // a #define'd type
      {RT_RCDATA, "table", table, 10, nullptr},
      {RT_RCDATA, "EMPTY", "", 10, nullptr},
      {"Wave", "\x83\x41", "x", 0, "WAVE"},  // "ア" in code page 932
  };
  for (const Case& c : cases) {
    // A MAKEINTRESOURCE value is a number inside a pointer and must not be read as a string, so
    // the row label shows "#" in its place.
    std::string row =
        std::string(IS_INTRESOURCE(c.type) ? "#" : c.type) + " / " + (IS_INTRESOURCE(c.name) ? "#" : c.name);
    const resources::Resource* r = resources::Find(c.type, c.name);
    ASSERT_NE(r, nullptr) << row;
    EXPECT_EQ(Bytes(r), c.bytes) << row;
    EXPECT_EQ(r->type.id, c.typeId) << row;
    if (c.typeText == nullptr)
      EXPECT_EQ(r->type.text, nullptr) << row;
    else
      EXPECT_STREQ(r->type.text, c.typeText) << row;
  }
  // "ヂ" differs from "ア" only in a lower-case second byte; "300" in quotes is a text type.
  EXPECT_EQ(resources::Find("WAVE", "\x83\x61"), nullptr);
  EXPECT_EQ(resources::Find("300", "#7"), nullptr);
  // Number 7 exists under types 300 and 301, but a name counts only within its own type.
  EXPECT_EQ(resources::Find(RT_RCDATA, MAKEINTRESOURCEA(7)), nullptr);
}

// --- The compiler refusing scripts ------------------------------------------------------------

class Refusals : public ::testing::Test {
 protected:
  // Gives each test a fresh directory. mkdtemp replaces the X characters in place, so the pattern
  // has to be a writable array and dir_ is set only after the call succeeded.
  void SetUp() override {
    char pattern[] = "/tmp/zo_rc_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  // Creates or overwrites a file in the test directory. The temporary stream closes at the end of
  // the statement, so the text is on disk before Run starts the compiler.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
  }

  // Runs the compiler on bad.rc; gives its exit status and what it printed.
  int Run(std::string* output) {
    // The art directory is on the search path so scripts can name its pictures, while both outputs
    // go to the test directory. 2>&1 joins error output to the pipe, where the messages can be
    // read. bad.rc has to be written before the call.
    std::string command = std::string("'") + ZO_RC_PATH + "' -I '" + ZO_ART_DIR + "' -o '" + dir_ +
                          "/out.cpp' -d '" + dir_ + "/out.d' '" + dir_ + "/bad.rc' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
    // The pipe has been read to its end by now, so the compiler was not left blocked on a full
    // pipe. A compiler ended by a signal gives -1, which keeps a crash apart from the exit status
    // 1 of a refusal.
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Absolute path without a trailing slash; the other members add "/" and the file name.
  std::string dir_;
};

TEST_F(Refusals, NameFileLineAndToken) {
  struct Case {
    const char* script;
    const char* message;  // after the script's path
  } cases[] = {
      {"1 MENU \"x\"\n", "bad.rc:1: unsupported resource type 'MENU'"},
      {"LANGUAGE 0, 0\n", "bad.rc:1: unsupported statement 'LANGUAGE'"},
      {"/* one\n   two */ 1 MENU\n", "bad.rc:2: unsupported resource type 'MENU'"},
      {"1 DIALOG 0, 0, 10 10\nBEGIN\nEND\n", "bad.rc:1: expected ',' after width, found '10'"},
      {"1 DIALOG 0, 0, 1, 1\nSTYLE WS_POPUP | WS_BOGUS\nBEGIN\nEND\n", "bad.rc:2: unknown name 'WS_BOGUS'"},
      {"1 DIALOG 0, 0, 1, 1\nCAPTION \"abc\nBEGIN\nEND\n", "bad.rc:2: unterminated string"},
      {"1 DIALOG 0, 0, 1, 1\nCAPTION \"a\\qb\"\n", "bad.rc:2: unknown escape '\\q' in a string"},
      {"#if 1\n#endif\n", "bad.rc:1: unsupported directive '#if'"},
      {"#include <stdio.h>\n", "bad.rc:1: unknown system header '<stdio.h>'"},
      {"#define F(x) x\n", "bad.rc:1: macro 'F' with parameters is not understood"},
      {"#ifdef A\n", "bad.rc:1: #ifdef or #ifndef without #endif"},
      {"\n#endif\n", "bad.rc:2: #endif without #ifdef"},
      {"X BITMAP \"missing.bmp\"\n", "bad.rc:1: cannot find \"missing.bmp\""},
      {"X BITMAP \"bad.rc\"\n", "bad.rc:1: \"bad.rc\" is not a bitmap file"},
      {"X BITMAP missing.bmp\n", "bad.rc:1: expected a quoted file name, found 'missing'"},
      {"X ICON \"placeholder_IDB_BITMAP1.bmp\"\n",
       "bad.rc:1: \"placeholder_IDB_BITMAP1.bmp\" is not an icon file"},
      {"X BITMAP \"placeholder_IDB_BITMAP1.bmp\"\n\nx BITMAP \"placeholder_IDB_BITMAP2.bmp\"\n",
       "bad.rc:3: a second resource of this type is named 'X'"},
      {"\"\xE2\x98\x83\" BITMAP \"placeholder_IDB_BITMAP1.bmp\"\n",
       "bad.rc:1: resource name \"\xE2\x98\x83\" has characters code page 932 cannot hold"},
      {"0 BITMAP \"placeholder_IDB_BITMAP1.bmp\"\n", "bad.rc:1: resource number 0 is out of range"},
      {"1 DIALOG 0, 0, 1, 1\nSTYLE DS_SETFONT\nBEGIN\nEND\n",
       "bad.rc:1: DS_SETFONT without a FONT statement"},
      {"1 DIALOG 010, 0, 1, 1\n", "bad.rc:1: number '010' has a leading zero"},
      {"1 DIALOG 0, 40000, 1, 1\n", "bad.rc:1: coordinate 40000 is out of range"},
      {"1 DIALOG NOT 0, 0, 1, 1\n", "bad.rc:1: 'NOT' is only understood in a style"},
      {"1 DIALOG 0, 0, 1, 1 ;\n", "bad.rc:1: unexpected ';'"},
      {"1 DIALOG 0, 0, 1, 1\nMENU 2\nBEGIN\nEND\n", "bad.rc:2: unexpected 'MENU' before the dialog's BEGIN"},
      {"1 DIALOG 0, 0, 1, 1\nBEGIN\n  LISTBOX 1, 0, 0, 1, 1\nEND\n",
       "bad.rc:3: unsupported control 'LISTBOX'"},
      {"1 DIALOG 0, 0, 1, 1\nBEGIN\n  CONTROL \"a\", 1, FANCY, 0, 0, 0, 1, 1\nEND\n",
       "bad.rc:3: unknown window class 'FANCY'"},
      {"1 DIALOG 0, 0, 1, 1\nBEGIN\n  LTEXT \"a\", 1, 0, 0, 1\nEND\n",
       "bad.rc:4: expected ',' after width, found 'END'"},
      {"1 DIALOG 0, 0, 1, 1\nBEGIN\n", "bad.rc:2: the dialog has no END"},
      {"#define A A\n1 DIALOG A, 0, 1, 1\n", "bad.rc:1: 'A' is defined through itself"},
      {"#include \"bad.h\"\n", "bad.h:2: unsupported directive '#error'"},
      // RCDATA and types the script names.
      {"X RCDATA\n", "bad.rc:1: expected a quoted file name or BEGIN, found end of file"},
      {"X WAVE missing.wav\n", "bad.rc:1: expected a quoted file name or BEGIN, found 'missing'"},
      {"X WAVE DISCARDABLE \"x.wav\"\n",
       "bad.rc:1: expected a quoted file name or BEGIN, found 'DISCARDABLE'"},
      {"X WAVE \"missing.wav\"\n", "bad.rc:1: cannot find \"missing.wav\""},
      {"X 0 \"bad.rc\"\n", "bad.rc:1: resource type number 0 is out of range"},
      {"X 65536 \"bad.rc\"\n", "bad.rc:1: resource type number 65536 is out of range"},
      {"X \"\" \"bad.rc\"\n", "bad.rc:1: empty resource type"},
      {"X \"\xE2\x98\x83\" \"bad.rc\"\n",
       "bad.rc:1: resource type \"\xE2\x98\x83\" has characters code page 932 cannot hold"},
      {"X CURSOR \"bad.rc\"\n", "bad.rc:1: unsupported resource type 'CURSOR'"},
      {"X menuex \"bad.rc\"\n", "bad.rc:1: unsupported resource type 'menuex'"},
      {"X BEGIN\n", "bad.rc:1: expected a resource type, found 'BEGIN'"},
      {"X , \"bad.rc\"\n", "bad.rc:1: expected a resource type, found ','"},
      {"X WAVE \"bad.rc\"\nx wave \"bad.h\"\n", "bad.rc:2: a second resource of this type is named 'X'"},
      {"X RCDATA BEGIN\n  1 2\nEND\n", "bad.rc:2: expected ',' after an item, found '2'"},
      {"X RCDATA BEGIN 1, END\n", "bad.rc:1: expected a number or a string after ',', found 'END'"},
      {"X RCDATA BEGIN 70000 END\n", "bad.rc:1: number 70000 does not fit in a WORD (add L for a DWORD)"},
      {"X RCDATA BEGIN -32769 END\n", "bad.rc:1: number -32769 does not fit in a WORD (add L for a DWORD)"},
      {"X RCDATA BEGIN L\"ab\" END\n", "bad.rc:1: wide strings (L\"...\") are not understood"},
      {"X RCDATA BEGIN \"\xE2\x98\x83\" END\n",
       "bad.rc:1: string \"\xE2\x98\x83\" has characters code page 932 cannot hold"},
      {"X RCDATA BEGIN \"a\\0\" END\n", "bad.rc:1: unknown escape '\\0' in a string"},
      {"X RCDATA BEGIN 0o17 END\n", "bad.rc:1: bad number '0o17'"},
      {"X RCDATA BEGIN\n  1\n", "bad.rc:2: the data has no END"},
  };
  Write("bad.h", "#define GOOD 1\n#error no\n");
  for (const Case& c : cases) {
    Write("bad.rc", c.script);
    std::string output;
    // EXPECT lets the remaining rows run after a failure. Status 0 would mean the script was
    // accepted, and -1 that the compiler did not exit normally.
    EXPECT_EQ(Run(&output), 1) << c.message;
    // The leading slash ties the message to the end of the script's path, and the newline makes
    // sure nothing follows it.
    EXPECT_NE(output.find("/" + std::string(c.message) + "\n"), std::string::npos)
        << "wanted: " << c.message << "\ngot: " << output;
    // A refused script must leave no generated source. The directory is shared by all rows, so a
    // file left by one row would make the later ones fail too.
    EXPECT_NE(access((dir_ + "/out.cpp").c_str(), F_OK), 0) << c.message;
  }
}

// Compiles a valid script that includes a header and uses a picture, then looks for all three
// inputs in the dependency file. An input missing there would let a build miss a change to it.
TEST_F(Refusals, DependencyFileNamesEverythingRead) {
  Write("bad.h", "#define ID 5\n");
  Write("bad.rc", "#include \"bad.h\"\nID BITMAP \"placeholder_IDB_BITMAP3.bmp\"\n");
  std::string output;
  ASSERT_EQ(Run(&output), 0) << output;
  std::string deps = ReadAll(dir_ + "/out.d");
  // Position 0: the generated source must be the rule's target, at the very start of the file.
  EXPECT_EQ(deps.find(dir_ + "/out.cpp:"), 0u) << deps;
  for (const std::string& file :
       {dir_ + "/bad.rc", dir_ + "/bad.h", std::string(ZO_ART_DIR "/placeholder_IDB_BITMAP3.bmp")})
    EXPECT_NE(deps.find(file), std::string::npos) << file << " in " << deps;
  // Type 2 is RT_BITMAP, and 5 is ID expanded through bad.h. The null texts show that both are
  // stored as numbers.
  EXPECT_NE(ReadAll(dir_ + "/out.cpp").find("{{2, nullptr}, {5, nullptr}"), std::string::npos);
}

}  // namespace
