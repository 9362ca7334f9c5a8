// kernel_files_test.cpp -- Windows paths on the POSIX file system: the Z: mapping, names matched
// without regard to case, the C runtime's file functions, listings and deletion.
#include <windows.h>

#include <crt.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing.h"

namespace {

using platform::testing::PosixPathOf;
using platform::testing::WindowsPathOf;

// Names on disk are UTF-8; this file's narrow literals are code page 932.
std::string Utf8(const char8_t* text) {
  // In C++20 a u8 literal is made of char8_t, which does not convert to std::string; the cast
  // keeps the bytes as they are.
  return reinterpret_cast<const char*>(text);
}

// A folder of its own per test, known by its POSIX and its Windows path.
class KernelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the six X's, so the pattern has to be a writable array.
    char pattern[] = "/tmp/zo-kernel-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    posix_ = pattern;
    windows_ = WindowsPathOf(posix_);
  }
  // Some tests make this folder the current one. Going back to the root first keeps the process
  // out of a deleted folder and gives the next test a known start.
  void TearDown() override {
    ASSERT_EQ(chdir("/"), 0);
    std::filesystem::remove_all(posix_);
  }
  // The helpers build POSIX paths themselves instead of using the mapping under test, so a wrong
  // mapping cannot hide behind them. Names are therefore UTF-8 and must have the exact case.
  void MakeFolder(const std::string& relative) {
    std::filesystem::create_directories(posix_ + "/" + relative);
  }
  // Binary, so the content reaches the disk byte for byte. The folder has to exist already: a
  // failed open goes unreported here.
  void MakeFile(const std::string& relative, const std::string& content = "") {
    std::ofstream(posix_ + "/" + relative, std::ios::binary) << content;
  }
  // Returns the raw bytes, carriage returns included. A missing file reads as an empty string.
  std::string Read(const std::string& relative) {
    std::ifstream in(posix_ + "/" + relative, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  bool Exists(const std::string& relative) { return std::filesystem::exists(posix_ + "/" + relative); }

  std::string posix_, windows_;
};

TEST_F(KernelFiles, WindowsPathsMapOntoTheFolderTree) {
  MakeFolder("Data/Sub");
  MakeFile("Data/Sub/File.TXT");
  MakeFile("Data/Other.bin");
  MakeFolder(Utf8(u8"表"));  // code page 932 bytes 95 5C: the trail byte is a backslash
  MakeFile(Utf8(u8"表/電気.txt"));
  // Parts that exist come back in their spelling on disk. From the first missing part on, the rest
  // stays as written: \data\Missing\Deeper\x.TXT gives /Data/Missing/Deeper/x.TXT.
  struct Case {
    std::string windows, posix;
  } inside[] = {
      {"\\Data\\Sub\\File.TXT", "/Data/Sub/File.TXT"},
      {"\\DATA\\sub\\file.txt", "/Data/Sub/File.TXT"},
      {"\\\\data\\\\\\sub\\file.txt", "/Data/Sub/File.TXT"},
      {"/data/SUB/File.txt", "/Data/Sub/File.TXT"},
      {"\\Data\\.\\Sub\\..\\other.BIN", "/Data/Other.bin"},
      {"\\data\\sub\\", "/Data/Sub/"},
      {"\\data\\New File.Txt", "/Data/New File.Txt"},  // to be created: the name stays as written
      {"\\data\\Missing\\Deeper\\x.TXT", "/Data/Missing/Deeper/x.TXT"},
      {"\\表\\電気.TXT", Utf8(u8"/表/電気.txt")},
  };
  for (const Case& c : inside) EXPECT_EQ(PosixPathOf(windows_ + c.windows), posix_ + c.posix) << c.windows;

  // Gives the relative paths below a known base.
  ASSERT_EQ(chdir((posix_ + "/Data").c_str()), 0);
  // An empty result means refused: another drive, a network share, a wildcard or colon inside a
  // name, or no path. Climbing above the root stays at the root, as in Z:\..\.. giving /.
  const Case outside[] = {
      {"Z:\\", "/"},
      {"z:/", "/"},
      {"Z:\\..\\..", "/"},
      {"\\", "/"},
      {"sub\\file.txt", posix_ + "/Data/Sub/File.TXT"},  // relative to the current folder
      {"Z:sub", posix_ + "/Data/Sub"},
      {"..\\DATA\\.", posix_ + "/Data"},
      {"C:\\Windows", ""},  // Z: is the only drive
      {"\\\\server\\share\\x", ""},
      {"Z:\\tmp\\a?b", ""},
      {"Z:\\tmp\\a:b", ""},
      {"", ""},
  };
  for (const Case& c : outside) EXPECT_EQ(PosixPathOf(c.windows), c.posix) << c.windows;
}

TEST(KernelPaths, PosixPathsGetTheZDrive) {
  struct Case {
    std::string posix, windows;
  } cases[] = {
      {"/", "Z:\\"},
      {"/home/u/quillamorvestane", "Z:\\home\\u\\quillamorvestane"},
      {"/a//b/", "Z:\\a\\b\\"},
      {Utf8(u8"/表/電気"), "Z:\\表\\電気"},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowsPathOf(c.posix), c.windows) << c.posix;
}

TEST_F(KernelFiles, CrtRoundTrip) {
  std::string path = windows_ + "\\Round.TXT";
  FILE* out = crt::fopen(path.c_str(), "wt");
  ASSERT_NE(out, nullptr);
  // Counts the ten characters handed in, not the eleven bytes on disk after LF has become CR LF.
  // The fwrite below likewise returns 3 for four bytes stored.
  EXPECT_EQ(crt::fprintf(out, "%d %s\n", 42, "lights"), 10);
  EXPECT_EQ(crt::fwrite("ツ\n", 1, 3, out), 3u);
  EXPECT_EQ(crt::fclose(out), 0);
  EXPECT_EQ(Read("Round.TXT"), "42 lights\r\n\x83\x63\r\n");  // text mode writes LF as CR LF

  FILE* append = crt::fopen((windows_ + "\\ROUND.txt").c_str(), "ab");
  ASSERT_NE(append, nullptr);
  EXPECT_EQ(crt::fwrite("end", 1, 3, append), 3u);
  EXPECT_EQ(crt::fclose(append), 0);
  // The append under another case has to reach Round.TXT and not create a second file beside it.
  EXPECT_FALSE(Exists("ROUND.txt"));

  FILE* in = crt::fopen((windows_ + "\\round.txt").c_str(), "rb");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(crt::fseek(in, 0, SEEK_END), 0);
  // 11 bytes for the first line, 4 for the second and 3 for "end", line ends counted as CR LF.
  EXPECT_EQ(crt::ftell(in), 18);
  EXPECT_EQ(crt::fseek(in, 0, SEEK_SET), 0);
  int number = 0;
  char word[16] = {};
  EXPECT_EQ(crt::fscanf(in, "%d %15s", &number, word), 2);
  EXPECT_EQ(number, 42);
  EXPECT_STREQ(word, "lights");
  // fscanf stops at the white space after the word, so the line end is still unread, and binary
  // mode shows both its bytes.
  EXPECT_EQ(crt::fgetc(in), '\r');
  EXPECT_EQ(crt::fgetc(in), '\n');
  char line[8];
  EXPECT_STREQ(crt::fgets(line, sizeof line, in), "ツ\r\n");
  char rest[8] = {};
  EXPECT_EQ(crt::fread(rest, 1, sizeof rest, in), 3u);
  EXPECT_STREQ(rest, "end");
  EXPECT_EQ(crt::fgetc(in), EOF);
  EXPECT_NE(crt::feof(in), 0);
  EXPECT_EQ(crt::fclose(in), 0);

  // "r+" keeps the content: the two bytes overwrite "42" and the rest of the line stays.
  FILE* update = crt::fopen((windows_ + "\\round.txt").c_str(), "r+b");
  ASSERT_NE(update, nullptr);
  EXPECT_EQ(crt::fwrite("99", 1, 2, update), 2u);
  EXPECT_EQ(crt::fclose(update), 0);
  EXPECT_EQ(Read("Round.TXT").substr(0, 9), "99 lights");
}

TEST_F(KernelFiles, TextModeReadsLinesAsWindowsDoes) {
  // The literal is split because a hex escape takes every hex digit that follows: the "a" and "f"
  // of "after" would become part of \x1A.
  MakeFile("lines.txt", std::string("one\r\ntwo\rthree\n\x1A"
                                    "after"));
  FILE* in = crt::fopen((windows_ + "\\LINES.TXT").c_str(), "rt");
  ASSERT_NE(in, nullptr);
  char line[16];
  EXPECT_STREQ(crt::fgets(line, sizeof line, in), "one\n");
  // Only the pair CR LF turns into LF; a CR by itself is an ordinary character and does not end
  // the line.
  EXPECT_STREQ(crt::fgets(line, sizeof line, in), "two\rthree\n");
  EXPECT_EQ(crt::fgets(line, sizeof line, in), nullptr);  // Ctrl-Z ends the text
  EXPECT_EQ(crt::fclose(in), 0);
  // Without a "t" or "b" the mode is text as well.
  FILE* plain = crt::fopen((windows_ + "\\lines.txt").c_str(), "r");
  ASSERT_NE(plain, nullptr);
  EXPECT_STREQ(crt::fgets(line, sizeof line, plain), "one\n");
  EXPECT_EQ(crt::fclose(plain), 0);
}

TEST_F(KernelFiles, CrtModesAndRefusals) {
  MakeFile("f.dat", "x");
  MakeFolder("folder");
  std::string file = windows_ + "\\F.DAT";
  // The modes include Microsoft's additions: "c" and "N" are accepted after the usual letters.
  for (const char* mode :
       {"r", "rb", "rt", "r+b", "rb+", "r+t", "w", "wb", "wt", "w+b", "a", "ab", "at", "a+", "rbc", "wbN"}) {
    FILE* f = crt::fopen(file.c_str(), mode);
    EXPECT_NE(f, nullptr) << mode;
    if (f != nullptr) crt::fclose(f);
  }
  for (const char* mode : {"", "x", "rw", "rbt", "r++", "rx", "rb, ccs=UTF-8"}) {
    // Cleared before each call, so an error left by an earlier one cannot pass for this one's.
    errno = 0;
    EXPECT_EQ(crt::fopen(file.c_str(), mode), nullptr) << mode;
    EXPECT_EQ(errno, EINVAL) << mode;
  }
  struct Refusal {
    std::string path;
    const char* mode;
    // A folder has to be refused even for reading, where a plain POSIX fopen may succeed and fail
    // only at the first read. A missing folder and a foreign drive both count as not found.
    int error;
  } refusals[] = {
      {windows_ + "\\folder", "rb", EACCES},
      {windows_ + "\\Folder", "wb", EACCES},
      {windows_ + "\\missing.dat", "rb", ENOENT},
      {windows_ + "\\no\\such.dat", "wb", ENOENT},
      {"C:\\f.dat", "rb", ENOENT},
  };
  for (const Refusal& r : refusals) {
    errno = 0;
    EXPECT_EQ(crt::fopen(r.path.c_str(), r.mode), nullptr) << r.path;
    EXPECT_EQ(errno, r.error) << r.path;
  }
}

// A FIFO or a device is no file: opening one neither blocks nor succeeds, in any mode.
TEST_F(KernelFiles, OnlyFilesOpen) {
  ASSERT_EQ(mkfifo((posix_ + "/pipe.dat").c_str(), 0600), 0);
  // A link to a device, so the kind has to be judged by what the path leads to and not by the link
  // itself.
  ASSERT_EQ(symlink("/dev/zero", (posix_ + "/zero.dat").c_str()), 0);
  alarm(10);  // a hanging open ends the test with SIGALRM instead of the run's time limit
  for (const char* name : {"\\pipe.dat", "\\zero.dat"}) {
    for (const char* mode : {"rb", "rt", "wb", "ab", "r+b"}) {
      errno = 0;
      EXPECT_EQ(crt::fopen((windows_ + name).c_str(), mode), nullptr) << name << " " << mode;
      EXPECT_EQ(errno, EACCES) << name << " " << mode;
    }
    // Loading a picture from a file obeys the same rule; reading /dev/zero to its end would never
    // finish.
    EXPECT_EQ(LoadImageA(nullptr, (windows_ + name).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  }
  // Cancels the alarm, which would otherwise end a later test in this process.
  alarm(0);
}

// MoveFileExA puts a file in another's place in one step, as far as Windows allows it to.
TEST_F(KernelFiles, MoveFileReplacesOnlyWhenAskedAndOnlyFiles) {
  MakeFile("new.dat", "new");
  MakeFile("old.dat", "old");
  // Without the replace flag an existing target is left alone.
  EXPECT_FALSE(MoveFileExA((windows_ + "\\new.dat").c_str(), (windows_ + "\\old.dat").c_str(), 0));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Both names are matched without regard to case, and the target keeps its spelling on disk: the
  // new content is found under old.dat.
  EXPECT_TRUE(MoveFileExA((windows_ + "\\NEW.DAT").c_str(), (windows_ + "\\Old.dat").c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(Read("old.dat"), "new");
  EXPECT_FALSE(Exists("new.dat"));
  EXPECT_TRUE(MoveFileExA((windows_ + "\\old.dat").c_str(), (windows_ + "\\fresh.dat").c_str(), 0));
  EXPECT_EQ(Read("fresh.dat"), "new");

  MakeFile("locked.dat", "locked");
  // A file without write permission plays the read-only file of Windows. POSIX rename looks at the
  // folder's permissions, not the target's, so the refusal has to come from an explicit check.
  chmod((posix_ + "/locked.dat").c_str(), 0444);
  MakeFolder("folder");
  struct Case {
    const char* from;
    const char* to;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {"\\missing.dat", "\\x.dat", 0, ERROR_FILE_NOT_FOUND},
      {"\\fresh.dat", "\\locked.dat", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
      {"\\fresh.dat", "\\folder", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
      {"\\fresh.dat", "\\x.dat", 0x2, ERROR_INVALID_PARAMETER},
  };
  // Sources and targets are reused from case to case, which works only because a refused move
  // changes nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " " + c.to);
    EXPECT_FALSE(MoveFileExA((windows_ + c.from).c_str(), (windows_ + c.to).c_str(), c.flags));
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(Read("fresh.dat"), "new");
  EXPECT_EQ(Read("locked.dat"), "locked");
}

TEST_F(KernelFiles, RemoveAndDeleteFileTakeFilesOnly) {
  MakeFile("gone.txt");
  MakeFile("also.txt");
  MakeFile("locked.txt");
  chmod((posix_ + "/locked.txt").c_str(), 0444);
  MakeFolder("folder");

  EXPECT_EQ(crt::remove((windows_ + "\\GONE.TXT").c_str()), 0);
  EXPECT_FALSE(Exists("gone.txt"));
  EXPECT_TRUE(DeleteFileA((windows_ + "\\Also.Txt").c_str()));
  EXPECT_FALSE(Exists("also.txt"));

  // The C runtime has one error for anything missing, while Win32 tells a missing file from a
  // missing folder or drive.
  struct Case {
    std::string path;
    int crt_error;
    DWORD win32_error;
  } cases[] = {
      {windows_ + "\\gone.txt", ENOENT, ERROR_FILE_NOT_FOUND},
      {windows_ + "\\nofolder\\gone.txt", ENOENT, ERROR_PATH_NOT_FOUND},
      {windows_ + "\\folder", EACCES, ERROR_ACCESS_DENIED},
      {windows_ + "\\locked.txt", EACCES, ERROR_ACCESS_DENIED},
      {"C:\\gone.txt", ENOENT, ERROR_PATH_NOT_FOUND},
  };
  // Both functions get the same path in turn; the first must leave the file in place for the
  // second to fail in the same way.
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_EQ(crt::remove(c.path.c_str()), -1) << c.path;
    EXPECT_EQ(errno, c.crt_error) << c.path;
    EXPECT_FALSE(DeleteFileA(c.path.c_str())) << c.path;
    EXPECT_EQ(GetLastError(), c.win32_error) << c.path;
  }
  EXPECT_TRUE(Exists("folder"));
  EXPECT_TRUE(Exists("locked.txt"));
}

TEST_F(KernelFiles, FindFilesByPattern) {
  MakeFile("a.bmp", "12345");
  MakeFile("B.BMP");
  MakeFile("c.txt");
  MakeFile("noext");
  MakeFolder("sub");
  MakeFile(Utf8(u8"電気.txt"));
  MakeFolder(Utf8(u8"表"));  // code page 932 bytes 95 5C: the trail byte is a backslash
  MakeFile(Utf8(u8"表/Inner.Txt"));
  // The expected order: letters compare without regard to case, so a.bmp precedes B.BMP, and
  // Japanese names go by their code page 932 bytes. 電 starts with 93 and 表 with 95, whereas their
  // UTF-8 bytes would sort the other way.
  const std::vector<std::string> all = {".",     "..",  "a.bmp",    "B.BMP", "c.txt",
                                        "noext", "sub", "電気.txt", "表"};
  // As on Windows, *.* also matches names without a dot, and noext.* matches noext. An error of 0
  // means that the search succeeds and lists exactly `names`, in that order.
  struct Case {
    std::string pattern;
    std::vector<std::string> names;
    DWORD error;
  } cases[] = {
      {"\\*.BMP", {"a.bmp", "B.BMP"}, 0},
      {"\\*", all, 0},
      {"\\*.*", all, 0},
      {"/?.TXT", {"c.txt"}, 0},
      {"\\noext.*", {"noext"}, 0},
      {"\\SUB", {"sub"}, 0},
      {"\\電*", {"電気.txt"}, 0},
      {"\\表\\*.TXT", {"Inner.Txt"}, 0},
      {"\\表*", {"表"}, 0},
      {"\\*.wav", {}, ERROR_FILE_NOT_FOUND},
      {"\\", {}, ERROR_FILE_NOT_FOUND},
      {"\\nofolder\\*", {}, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((windows_ + c.pattern).c_str(), &data);
    if (c.error != 0) {
      EXPECT_EQ(find, INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), c.error);
      continue;
    }
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::vector<std::string> names;
    // FindFirstFileA already delivers the first match, so the record is read before FindNextFileA
    // is asked for another.
    do {
      names.push_back(data.cFileName);
      bool folder =
          names.back() == "sub" || names.back() == "表" || names.back() == "." || names.back() == "..";
      EXPECT_EQ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, folder) << names.back();
      if (names.back() == "a.bmp") {
        EXPECT_EQ(data.nFileSizeLow, 5u);
      }
    } while (FindNextFileA(find, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_EQ(names, c.names);
    // Closing makes the handle stale: both a further search and a second close have to fail with
    // an invalid handle.
    EXPECT_TRUE(FindClose(find));
    EXPECT_FALSE(FindNextFileA(find, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindClose(find));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }

  // A relative pattern lists the current folder; a drive's root has no "." or "..".
  ASSERT_EQ(chdir(posix_.c_str()), 0);
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA("*.bmp", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "a.bmp");
  FindClose(find);
  find = FindFirstFileA("Z:\\*", &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  // What the root holds differs between machines, so only the absence of the two dot entries is
  // checked.
  do {
    EXPECT_STRNE(data.cFileName, ".");
    EXPECT_STRNE(data.cFileName, "..");
  } while (FindNextFileA(find, &data));
  FindClose(find);
}

}  // namespace
