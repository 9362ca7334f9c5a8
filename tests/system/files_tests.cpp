// The program folder, the data-folder redirection, number files and the system queries.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing.h"
#include "system/zo_system.h"

namespace pt = platform::testing;
namespace fs = std::filesystem;

namespace {

// Builds a small tree with a program folder, a Windows folder and a data folder. GetModulePath(0)
// gives the program's own folder and GetModulePath(1) the one for saved numbers, which differ only
// while a data folder is set.
class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zo-files-XXXXXX";
    root = mkdtemp(pattern);
    fs::create_directories(root / "Games" / "Saver");
    fs::create_directories(root / "Windows");
    // The redirected path ends in the program folder's own name, so Saver has to exist below Save
    // as well.
    fs::create_directories(root / "Save" / "Saver");
    program = pt::WindowsPathOf((root / "Games" / "Saver" / "prog").string());
    pt::SetModuleFileName(program);
    // ReadDataDir looks for its text file in the Windows directory.
    pt::SetWindowsDirectory(pt::WindowsPathOf((root / "Windows").string()));
  }
  void TearDown() override { fs::remove_all(root); }
  std::string Folder(const fs::path& p) { return pt::WindowsPathOf(p.string()) + "\\"; }
  std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path root;
  std::string program;
};

TEST_F(Files, ModulePathIsTheProgramFolderWithItsBackslash) {
  EXPECT_EQ(std::string(zoSystem::GetModulePath(0)), Folder(root / "Games" / "Saver"));
  EXPECT_EQ(std::string(zoSystem::GetModulePath(1)), Folder(root / "Games" / "Saver"));
  // The answer follows the new module name, so the path is worked out again and not kept from the
  // calls above.
  pt::SetModuleFileName("C:\\Games\\Saver\\prog.exe");
  EXPECT_STREQ(zoSystem::GetModulePath(0), "C:\\Games\\Saver\\");
}

TEST_F(Files, DataFolderRedirectsOnlyTheSavedNumbers) {
  std::string save = pt::WindowsPathOf((root / "Save").string());
  // The line ends in a backslash and a newline, yet the path expected below has single backslashes
  // and no newline. The temporary stream closes at the end of the statement, so the text is on
  // disk before it is read.
  std::ofstream(root / "Windows" / "datadir.txt") << save << "\\\n";
  zoSystem::ReadDataDir("datadir.txt");
  EXPECT_EQ(std::string(zoSystem::GetModulePath(1)), save + "\\Saver\\");
  EXPECT_EQ(std::string(zoSystem::GetModulePath(0)), Folder(root / "Games" / "Saver"));

  zoSystem::SaveNumber("Quillamo.cfg", 42);
  EXPECT_EQ(Slurp(root / "Save" / "Saver" / "Quillamo.cfg"), "42");
  EXPECT_EQ(zoSystem::LoadNumber("Quillamo.cfg"), 42);

  // A missing file drops the redirection. This also keeps the setting, which outlasts the fixture,
  // from reaching later tests.
  zoSystem::ReadDataDir("missing.txt");
  EXPECT_EQ(std::string(zoSystem::GetModulePath(1)), Folder(root / "Games" / "Saver"));
}

TEST_F(Files, NumberFilesHoldTheDecimalTextAlone) {
  zoSystem::SaveNumber("n.txt", -17);
  EXPECT_EQ(Slurp(root / "Games" / "Saver" / "n.txt"), "-17");
  EXPECT_EQ(zoSystem::LoadNumber("n.txt"), -17);
  EXPECT_EQ(zoSystem::LoadNumber("absent.txt"), 0);
  std::ofstream(root / "Games" / "Saver" / "junk.txt") << "abc";
  // Text that is no number reads as 0, just like an absent file, so a caller can't tell either
  // from a stored 0.
  EXPECT_EQ(zoSystem::LoadNumber("junk.txt"), 0);
}

// Some codes are computed: Win32s 3.10 gives 3 * 100 + 10 = 310, and NT 6.1 gives 6 * 1000 + 1 *
// 10 = 6010. Others are fixed, such as 950, 980 and 2000, and an unknown platform gives -1. The
// codes don't rise with the version: NT 4.0 is 4000 but NT 5.0 is 2000.
TEST_F(Files, VersionCodes) {
  struct Case {
    DWORD platform, major, minor;
    int code;
  } cases[] = {
      {VER_PLATFORM_WIN32s, 3, 10, 310},        {VER_PLATFORM_WIN32_WINDOWS, 4, 0, 950},
      {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 980}, {VER_PLATFORM_WIN32_WINDOWS, 4, 90, 980},
      {VER_PLATFORM_WIN32_WINDOWS, 5, 2, 502},  {VER_PLATFORM_WIN32_NT, 5, 0, 2000},
      {VER_PLATFORM_WIN32_NT, 5, 1, 2000},      {VER_PLATFORM_WIN32_NT, 4, 0, 4000},
      {VER_PLATFORM_WIN32_NT, 6, 1, 6010},      {3, 1, 0, -1},
  };
  for (const Case& c : cases) {
    pt::SetVersion(c.platform, c.major, c.minor, 0);
    EXPECT_EQ(zoSystem::GetWindowsVersion(), c.code) << c.platform << " " << c.major << "." << c.minor;
  }
}

TEST_F(Files, DateAndTimeFromTheLocalTime) {
  // SYSTEMTIME puts the day of the week before the day, counted from Sunday as 0, so 3 is
  // Wednesday and 16 is the date.
  SYSTEMTIME wednesday = {2026, 12, 3, 16, 21, 7, 9, 0};
  pt::SetLocalTime(wednesday);
  int year, month, day, hour, minute, second;
  // Room for one two-byte character of code page 932 and the terminator.
  char weekday[3];
  zoSystem::GetDate(&year, &month, &day, weekday);
  zoSystem::GetTime(&hour, &minute, &second);
  EXPECT_EQ(year, 2026);
  EXPECT_EQ(month, 12);
  EXPECT_EQ(day, 16);
  EXPECT_STREQ(weekday, "水");
  EXPECT_EQ(hour, 21);
  EXPECT_EQ(minute, 7);
  EXPECT_EQ(second, 9);
}

TEST_F(Files, InputMethodSwitchIsRecorded) {
  zoSystem::EnableIME(0);
  EXPECT_EQ(pt::ImeEnabled(), FALSE);
  EXPECT_EQ(zoSystem::GetIMEState(), 0);
  zoSystem::EnableIME(1);
  EXPECT_EQ(pt::ImeEnabled(), TRUE);
  EXPECT_EQ(zoSystem::GetIMEState(), 1);
}

}  // namespace
