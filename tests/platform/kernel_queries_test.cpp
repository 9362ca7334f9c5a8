// kernel_queries_test.cpp -- what the kernel tells a program about itself and the machine:
// module name, Windows directory, version, disk, memory, time, the input method switch, global
// memory blocks and the code page 932 string calls.
#include <windows.h>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <winnls32.h>

#include <cstdio>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <string>

#include "testing.h"

namespace {

namespace testing = platform::testing;

// The expected name is read from the /proc/self/exe link, so the test holds wherever the program
// was built, as long as the file itself is called kernel_tests.
TEST(KernelModule, FileNameIsTheExecutableInZForm) {
  char exe[4096] = {};
  // readlink writes no terminator: the array starts zeroed and its last byte is withheld, so exe
  // stays a proper string.
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  std::string expected = testing::WindowsPathOf(exe);
  ASSERT_EQ(expected.rfind("Z:\\", 0), 0u);
  // 13 is the backslash plus the 12 letters of the program's name.
  EXPECT_EQ(expected.substr(expected.size() - 13), "\\kernel_tests");

  char buffer[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, sizeof buffer), expected.size());
  EXPECT_EQ(buffer, expected);
  HMODULE instance = GetModuleHandleA(nullptr);
  // The program's handle is a fixed number, the customary load address of a Windows executable,
  // and the same value must be accepted back below.
  EXPECT_EQ(instance, reinterpret_cast<HMODULE>(0x00400000));
  EXPECT_EQ(GetModuleFileNameA(instance, buffer, sizeof buffer), expected.size());
  // Module names match without regard to case, with or without ".EXE", although the file on disk
  // has no extension.
  EXPECT_EQ(GetModuleHandleA("KERNEL_TESTS.EXE"), instance);
  EXPECT_EQ(GetModuleHandleA("kernel_tests"), instance);

  EXPECT_EQ(GetModuleHandleA("kernel32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // A handle that belongs to no module fails with a count of 0. The error is read straight after
  // the call, before another call can change it.
  EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x10000000), buffer, sizeof buffer), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// A cut name still gets its terminator, so size 19 holds 18 characters. Sizes 20 and 19 both
// return 19, and the last error alone tells the whole name from the cut one.
TEST(KernelModule, FileNameIsCutToTheBuffer) {
  testing::SetModuleFileName("Z:\\Games\\Saver\\prog");  // 19 characters
  struct Case {
    DWORD size;
    DWORD result;
    const char* text;
    DWORD error;
  } cases[] = {
      {64, 19, "Z:\\Games\\Saver\\prog", 0},
      {20, 19, "Z:\\Games\\Saver\\prog", 0},
      {19, 19, "Z:\\Games\\Saver\\pro", ERROR_INSUFFICIENT_BUFFER},
      {4, 4, "Z:\\", ERROR_INSUFFICIENT_BUFFER},
      {1, 1, "", ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    char buffer[80];
    std::memset(buffer, '#', sizeof buffer);
    // Cleared for each row, because the rows that fit expect 0: success must leave the last error
    // as it was.
    SetLastError(0);
    EXPECT_EQ(GetModuleFileNameA(nullptr, buffer, c.size), c.result);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(buffer[c.size], '#');  // nothing beyond the buffer
    EXPECT_EQ(GetLastError(), c.error);
  }
  // With size 0 there is no room even for a terminator, so the byte must stay as it is.
  char untouched = '#';
  EXPECT_EQ(GetModuleFileNameA(nullptr, &untouched, 0), 0u);
  EXPECT_EQ(untouched, '#');
}

TEST(KernelSystem, WindowsDirectoryIsThePlatformsOwnFolder) {
  char home[] = "/tmp/zo-windir-XXXXXX";
  // mkdtemp replaces the X's in place, which is why home is a writable array and not a pointer to
  // a literal.
  ASSERT_NE(mkdtemp(home), nullptr);
  setenv("XDG_DATA_HOME", home, 1);
  std::string folder = std::string(home) + "/winplatform/windows";
  std::string expected = testing::WindowsPathOf(folder);

  char buffer[MAX_PATH];
  EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), expected.size());
  EXPECT_EQ(buffer, expected);
  // Nothing in the test creates this folder, so finding it shows that asking for the directory
  // made it.
  EXPECT_TRUE(std::filesystem::is_directory(folder));

  // Too small: the size needed, terminator included, and the buffer left alone.
  std::memset(buffer, '#', sizeof buffer);
  // A size equal to the length lacks just the byte for the terminator, which makes it the largest
  // size that must fail.
  EXPECT_EQ(GetWindowsDirectoryA(buffer, static_cast<UINT>(expected.size())), expected.size() + 1);
  EXPECT_EQ(buffer[0], '#');

  testing::SetWindowsDirectory("Z:\\tmp\\win");
  EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof buffer), 10u);
  EXPECT_STREQ(buffer, "Z:\\tmp\\win");
  std::filesystem::remove_all(home);
}

// The two records are 148 and 156 bytes long. The sizes tried are 0 and one byte to either side of
// each, so a mere "at least this big" check would not pass.
TEST(KernelSystem, VersionChecksTheRecordSize) {
  for (DWORD size : {0u, 147u, 149u, 155u, 157u}) {
    OSVERSIONINFOEXA info = {};
    info.dwOSVersionInfoSize = size;
    EXPECT_FALSE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&info))) << size;
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER) << size;
  }
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  // 5.1 build 2600 is Windows XP, the version reported until a test sets another.
  EXPECT_EQ(info.dwMajorVersion, 5u);
  EXPECT_EQ(info.dwMinorVersion, 1u);
  EXPECT_EQ(info.dwBuildNumber, 2600u);
  OSVERSIONINFOEXA ex = {};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
  EXPECT_EQ(ex.wProductType, VER_NT_WORKSTATION);

  testing::SetVersion(VER_PLATFORM_WIN32_WINDOWS, 4, 90, 3000);
  // info is used again without setting its size field, so the earlier successful call must have
  // left that field at 148.
  ASSERT_TRUE(GetVersionExA(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
  EXPECT_EQ(info.dwMajorVersion, 4u);
  EXPECT_EQ(info.dwMinorVersion, 90u);
  EXPECT_EQ(info.dwBuildNumber, 3000u);
}

TEST(KernelSystem, DiskAndMemoryFigures) {
  DWORD sectors = 0, bytes = 0, free_clusters = 0, total_clusters = 0;
  // The cast gives the braced list a single element type, without which the loop does not compile.
  // A null root means the drive of the current directory and must give the same cluster of 8 * 512
  // = 4096 bytes.
  for (const char* root : {"Z:\\", "z:\\", static_cast<const char*>(nullptr)}) {
    ASSERT_TRUE(GetDiskFreeSpaceA(root, &sectors, &bytes, &free_clusters, &total_clusters));
    EXPECT_EQ(sectors, 8u);
    EXPECT_EQ(bytes, 512u);
    EXPECT_GT(total_clusters, 0u);
    EXPECT_LE(free_clusters, total_clusters);
  }
  // Another drive letter, a network share and a folder that does not exist on Z: are refused with
  // the same error.
  for (const char* root : {"C:\\", "\\\\server\\share\\", "Z:\\no\\such\\folder\\"}) {
    EXPECT_FALSE(GetDiskFreeSpaceA(root, &sectors, &bytes, &free_clusters, &total_clusters)) << root;
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND) << root;
  }

  MEMORYSTATUS memory = {};
  GlobalMemoryStatus(&memory);
  // The record was zeroed, so the call itself fills in the length: eight fields of 4 bytes.
  EXPECT_EQ(memory.dwLength, 32u);
  EXPECT_LE(memory.dwMemoryLoad, 100u);
  EXPECT_GT(memory.dwTotalPhys, 0u);
  EXPECT_LE(memory.dwAvailPhys, memory.dwTotalPhys);
  EXPECT_GE(memory.dwTotalPageFile, memory.dwTotalPhys);
  // 0x7FFE0000 is 2 GB less 128 KB, the user address space of a 32-bit program.
  EXPECT_EQ(memory.dwTotalVirtual, 0x7FFE0000u);
  EXPECT_LT(memory.dwAvailVirtual, memory.dwTotalVirtual);
}

// Days since 1970-01-01 of a civil date, to check the weekday independently.
long DaysFromCivil(int y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day falls at the very end of a year.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Counts days from 1 March, with March as month 0. April is month 1: (153 * 1 + 2) / 5 = 31, the
  // days of March.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 years. For 1970-01-01, era 4 and day 135080 within it give
  // 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<long>(doe) - 719468;
}

TEST(KernelSystem, LocalTime) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_GE(now.wYear, 2024);
  EXPECT_TRUE(now.wMonth >= 1 && now.wMonth <= 12);
  EXPECT_LT(now.wHour, 24);
  EXPECT_LT(now.wSecond, 60);
  EXPECT_LT(now.wMilliseconds, 1000);
  // 1970-01-01 was a Thursday (4); Sunday is 0.
  EXPECT_EQ(now.wDayOfWeek, (DaysFromCivil(now.wYear, now.wMonth, now.wDay) % 7 + 4) % 7);

  // The day of the week comes third, before the day of the month: this is Wednesday (3), 15
  // January 2025.
  SYSTEMTIME wednesday = {2025, 1, 3, 15, 23, 59, 58, 999};
  testing::SetLocalTime(wednesday);
  GetLocalTime(&now);
  // Comparing raw bytes works because the record is eight 16-bit fields without padding.
  EXPECT_EQ(std::memcmp(&now, &wednesday, sizeof now), 0);
}

// Milliseconds of the monotonic clock (<chrono> has text that code page 932 cannot hold).
double MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

TEST(KernelSystem, SleepWaitsAtLeastThatLong) {
  double start = MonotonicMs();
  Sleep(30);
  // There is no upper limit, since a busy machine may wake the thread much later.
  EXPECT_GE(MonotonicMs() - start, 30.0);
  Sleep(0);
}

// The counter against the monotonic clock: as many ticks per second as the frequency says.
TEST(KernelSystem, PerformanceCounterCountsRealTimeAtItsFrequency) {
  LARGE_INTEGER frequency, first, second;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 10000000);
  // The clock is read before the first count and again after the second, so the counted span lies
  // inside the measured one. A tick is 100 ns, which makes 40 ms 400000 ticks; the 0.01 ms below
  // allows for rounding.
  double start = MonotonicMs();
  ASSERT_TRUE(QueryPerformanceCounter(&first));
  Sleep(40);
  ASSERT_TRUE(QueryPerformanceCounter(&second));
  double passed = MonotonicMs() - start;
  double counted = (second.QuadPart - first.QuadPart) * 1000.0 / frequency.QuadPart;
  EXPECT_GE(counted, 40.0);
  EXPECT_LE(counted, passed + 0.01);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
  EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
}

// A program of its own main links with the platform's entry and ends through ExitProcess with
// its code, its exit handlers run and its output flushed.
TEST(KernelProcess, AConsoleProgramKeepsItsMainAndExitProcessEndsIt) {
  FILE* out = popen(CONSOLE_PROGRAM, "r");
  ASSERT_NE(out, nullptr);
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, out) != nullptr) text += buffer;
  // pclose returns a wait status, not an exit code, hence the two macros. The output is read to
  // its end first, so the child cannot block on a full pipe.
  int status = pclose(out);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(text, "frequency 10000000\nexit handlers ran\n");
}

TEST(KernelSystem, InputMethodSwitchReturnsThePreviousState) {
  EXPECT_TRUE(testing::ImeEnabled());
  struct Step {
    // Each row's previous state is what the row before it left, so the order matters. 5 switches
    // the input method on but is kept as plain TRUE, as the last row shows.
    BOOL flag, previous;
  } steps[] = {{FALSE, TRUE}, {FALSE, FALSE}, {TRUE, FALSE}, {5, TRUE}, {FALSE, TRUE}};
  for (const Step& s : steps) {
    EXPECT_EQ(WINNLSEnableIME(nullptr, s.flag), s.previous) << s.flag;
    EXPECT_EQ(WINNLSGetEnableStatus(nullptr), s.flag ? TRUE : FALSE);
    EXPECT_EQ(testing::ImeEnabled(), s.flag ? TRUE : FALSE);
  }
}

// A fixed block's handle is its address, so locking returns the handle itself. A moveable block
// has a separate handle and a lock count that GlobalUnlock lowers.
TEST(KernelMemory, FixedAndMoveableBlocks) {
  HGLOBAL fixed = GlobalAlloc(GPTR, 64);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(GlobalLock(fixed), fixed);
  EXPECT_EQ(static_cast<char*>(fixed)[63], 0);
  EXPECT_TRUE(GlobalUnlock(fixed));

  HGLOBAL moveable = GlobalAlloc(GHND, 64);
  ASSERT_NE(moveable, nullptr);
  char* first = static_cast<char*>(GlobalLock(moveable));
  ASSERT_NE(first, nullptr);
  EXPECT_NE(static_cast<void*>(first), moveable);
  EXPECT_EQ(first[0] | first[63], 0);
  EXPECT_EQ(GlobalLock(moveable), first);
  EXPECT_TRUE(GlobalUnlock(moveable));  // still locked once
  // A stray value is planted so that NO_ERROR can only come from the call. FALSE with NO_ERROR
  // means the count has just reached 0; FALSE with ERROR_NOT_LOCKED means it was 0 already.
  SetLastError(1234);
  EXPECT_FALSE(GlobalUnlock(moveable));
  EXPECT_EQ(GetLastError(), NO_ERROR);
  EXPECT_FALSE(GlobalUnlock(moveable));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);

  // A moveable block of size 0 has a valid handle but no memory behind it, so it counts as
  // discarded and cannot be locked, though it can be freed.
  HGLOBAL empty = GlobalAlloc(GMEM_MOVEABLE, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(GlobalLock(empty), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DISCARDED);

  for (HGLOBAL h : {fixed, moveable, empty}) EXPECT_EQ(GlobalFree(h), nullptr);
  int not_a_block = 0;
  // GlobalFree returns null on success and the handle on failure. Handles freed already and an
  // address that came from no allocation must both be recognised as invalid.
  for (HGLOBAL h : {fixed, moveable, static_cast<HGLOBAL>(&not_a_block)}) {
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  }
}

TEST(KernelStrings, CaseRulesOfCodePage932) {
  // ツ is 83 63, 学 is 8A 77, 電 is 93 64: trail bytes that look like c, w and d.
  char text[] = "aツb学zｱ電?";
  EXPECT_EQ(CharUpperBuffA(text, sizeof text - 1), sizeof text - 1);
  EXPECT_STREQ(text, "AツB学Zｱ電?");
  // The lead byte must be left alone, without taking the terminator after it for its trail.
  char cut[] = "ab\x83";  // a lead byte whose trail is beyond the count
  CharUpperBuffA(cut, 3);
  EXPECT_STREQ(cut, "AB\x83");
  char word[] = "zoツ";
  EXPECT_EQ(CharUpperA(word), word);
  EXPECT_STREQ(word, "ZOツ");
  // An argument whose upper bits are zero is a character, not a pointer, and comes back converted
  // in the same form.
  EXPECT_EQ(CharUpperA(reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>('q'))),
            reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>('Q')));

  // Lead bytes run from 81 to 9F and from E0 to FC: the ends of both ranges are tried here, their
  // neighbours below, along with B1, a half-width katakana of one byte.
  for (int b : {0x81, 0x9F, 0xE0, 0xFC}) EXPECT_TRUE(IsDBCSLeadByte(static_cast<BYTE>(b))) << b;
  for (int b : {0x00, 0x41, 0x80, 0xA0, 0xB1, 0xDF, 0xFD})
    EXPECT_FALSE(IsDBCSLeadByte(static_cast<BYTE>(b))) << b;

  struct Compare {
    const char *a, *b;
    // The exact value is compared, not just its sign. "_" is 5F, between "A" (41) and "a" (61), so
    // its -1 rules out a comparison of upper-cased bytes. Null sorts before a string and equals
    // null.
    int result;
  } compares[] = {
      {"Quillamo.dat", "QUILLAMO.DAT", 0},
      {"abc", "abd", -1},
      {"b", "A", 1},
      {"ab", "abc", -1},
      {"_", "a", -1},
      {"ツ", "ツ", 0},
      {"ツ", "ツC", -1},
      {"学", "学", 0},
      {"\x8A\x57", "学", -1},  // a trail byte is never folded: 8A 57 and 8A 77 differ
      {nullptr, "a", -1},
      {"a", nullptr, 1},
      {nullptr, nullptr, 0},
  };
  for (const Compare& c : compares) {
    EXPECT_EQ(lstrcmpiA(c.a, c.b), c.result) << (c.a ? c.a : "NULL") << " / " << (c.b ? c.b : "NULL");
  }

  char buffer[16];
  EXPECT_EQ(lstrcpyA(buffer, "zo"), buffer);
  EXPECT_EQ(lstrcatA(buffer, "ツ"), buffer);
  // Length is in bytes: two letters and one double-byte character make 4.
  EXPECT_EQ(lstrlenA(buffer), 4);
  EXPECT_EQ(lstrlenA(nullptr), 0);
  EXPECT_EQ(lstrcpyA(nullptr, "x"), nullptr);
}

}  // namespace
