// files.cpp -- the program folder, the data-folder redirection, one-number files, the date
// and time, and the machine figures.
#include <windows.h>
#include <winnls32.h>

#include <crt.h>
#include <cstdio>
#include <cstring>

#include "system/zo_system.h"

namespace zoSystem {
namespace {

// Finds where the program's small files live, reads and writes them, and answers questions about
// the machine. ReadDataDir fills DataDir once from a file in the Windows folder; afterwards
// GetModulePath can redirect to it, and BuildPath, SaveNumber and LoadNumber follow that choice.
// The paths are built in static buffers, so the pointer from GetModulePath is good only until its
// next call.
char ModulePath[256];
char DataDir[256];
char FolderName[128];
int IMEState = 0;
char ScratchText[2048];

const char* const WeekdayNames[7] = {"日", "月", "火", "水", "木", "金", "土"};

}  // namespace

// A folder that does not fit its buffer is refused, never cut (a cut one is another folder):
// the result is then empty.
char* GetModulePath(int useDataDir) {
  DWORD length = GetModuleFileNameA(AppInstance, ModulePath, sizeof ModulePath);
  // A result equal to the buffer size means that Windows cut the path, so it is refused like a
  // failure.
  if (length == 0 || length >= sizeof ModulePath) {
    ModulePath[0] = '\0';
    return ModulePath;
  }
  // Strips the file name but keeps the backslash: "C:\APP\GAME.EXE" becomes "C:\APP\".
  for (size_t i = std::strlen(ModulePath); i > 0 && ModulePath[i - 1] != '\\'; --i) ModulePath[i - 1] = '\0';
  if (useDataDir && DataDir[0] != '\0') {
    // Starting two from the end skips the trailing backslash, so "C:\APP\" gives the folder name
    // "APP\". With DataDir "D:\DATA" the result is "D:\DATA\APP\".
    for (int i = static_cast<int>(std::strlen(ModulePath)) - 2; i >= 0; --i) {
      if (ModulePath[i] == '\\') {
        if (std::strlen(ModulePath + i + 1) >= sizeof FolderName) {
          ModulePath[0] = '\0';
          return ModulePath;
        }
        CopyText(FolderName, sizeof FolderName, ModulePath + i + 1);
        break;
      }
    }
    if (std::strlen(DataDir) + 1 + std::strlen(FolderName) >= sizeof ModulePath) {
      ModulePath[0] = '\0';
      return ModulePath;
    }
    CopyText(ModulePath, sizeof ModulePath, DataDir);
    AppendText(ModulePath, sizeof ModulePath, "\\");
    AppendText(ModulePath, sizeof ModulePath, FolderName);
  }
  return ModulePath;
}

int BuildPath(char* path, size_t size, int useDataDir, const char* name) {
  const char* folder = GetModulePath(useDataDir);
  // Equality is refused too, as the terminator needs a byte: with size 256, a total length of 255
  // fits and 256 does not.
  if (folder[0] == '\0' || std::strlen(folder) + std::strlen(name) >= size) {
    path[0] = '\0';
    return 0;
  }
  CopyText(path, size, folder);
  AppendText(path, size, name);
  return 1;
}

void ReadDataDir(const char* fileName) {
  GetWindowsDirectoryA(ScratchText, 256);
  ScratchText[255] = '\0';
  // A root folder such as "C:\" has length 3 and already ends in a backslash; longer folders need
  // one added.
  if (std::strlen(ScratchText) > 3) AppendText(ScratchText, sizeof ScratchText, "\\");
  AppendText(ScratchText, sizeof ScratchText, fileName);
  FILE* file = crt::fopen(ScratchText, "rt");
  if (file == nullptr) {
    DataDir[0] = '\0';
    return;
  }
  char line[256] = "";
  if (crt::fgets(line, sizeof line, file) == nullptr) line[0] = '\0';
  crt::fclose(file);
  size_t length = std::strlen(line);
  // The newline goes first, since it hides a backslash before it. That backslash goes too, because
  // GetModulePath adds its own.
  if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
  if (length > 0 && line[length - 1] == '\\') line[--length] = '\0';
  CopyText(DataDir, sizeof DataDir, line);
}

void SaveNumber(const char* fileName, int value) {
  char path[256];
  if (!BuildPath(path, sizeof path, 1, fileName)) return;
  FILE* file = crt::fopen(path, "wt");
  if (file == nullptr) return;
  crt::fprintf(file, "%d", value);
  crt::fclose(file);
}

// A missing file, one that holds no number, or a path that does not fit reads as 0.
int LoadNumber(const char* fileName) {
  char path[256];
  if (!BuildPath(path, sizeof path, 1, fileName)) return 0;
  int value = 0;
  FILE* file = crt::fopen(path, "rt");
  if (file == nullptr) return 0;
  if (crt::fscanf(file, "%d", &value) != 1) value = 0;
  crt::fclose(file);
  return value;
}

void GetDate(int* year, int* month, int* day, char* weekday) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  *year = now.wYear;
  *month = now.wMonth;
  *day = now.wDay;
  // wDayOfWeek counts from 0 for Sunday, matching the table order. The caller's buffer must hold
  // one double-byte character and the terminator.
  std::strcpy(weekday, WeekdayNames[now.wDayOfWeek % 7]);
}

void GetTime(int* hour, int* minute, int* second) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  *hour = now.wHour;
  *minute = now.wMinute;
  *second = now.wSecond;
}

DWORD GetDiskFree(char drive) {
  char root[4] = {drive, ':', '\\', '\0'};
  // The zeros make the result 0 when the query fails without filling them in.
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters);
  return sectorsPerCluster * bytesPerSector * freeClusters;
}

DWORD GetFreeMemory() {
  MEMORYSTATUS status = {};
  status.dwLength = 32;
  GlobalMemoryStatus(&status);
  return status.dwAvailPhys;
}

int GetWindowsVersion() {
  OSVERSIONINFOA info;
  std::memset(&info, 0, sizeof info);
  // The size of OSVERSIONINFOA, five DWORDs and 128 characters; GetVersionExA needs it set
  // beforehand.
  info.dwOSVersionInfoSize = 148;
  GetVersionExA(&info);
  int major = static_cast<int>(info.dwMajorVersion);
  int minor = static_cast<int>(info.dwMinorVersion);
  switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
      return 310;
    case VER_PLATFORM_WIN32_WINDOWS:
      // Version 4.0 gives 950, and any other 4.x, such as 4.10, gives 980.
      if (major == 4) return minor == 0 ? 950 : 980;
      return major * 100 + minor;
    case VER_PLATFORM_WIN32_NT:
      // Each 5.x gives 2000, while NT 4.0 gives 4000 and 3.51 gives 3510, so the results do not
      // sort by age.
      if (major == 5) return 2000;
      return major * 1000 + minor * 10;
    default:
      return -1;
  }
}

void EnableIME(int on) {
  WINNLSEnableIME(nullptr, on);
  // Remembers the last request; GetIMEState returns this value and does not ask Windows.
  IMEState = on;
}

int GetIMEState() {
  return IMEState;
}

char* GetCommandLine() {
  return CommandLine;
}

}  // namespace zoSystem
