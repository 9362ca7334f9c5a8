// system_info.cpp -- the machine as a 32-bit Windows program sees it: the Windows directory,
// free disk space, memory status and version.
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "kernel/paths.h"
#include "testing.h"

namespace {

// Answers the Win32 queries from POSIX sources: the environment or the password database for the
// Windows directory, statvfs for disks, /proc for memory. Figures wider than 32 bits go through
// Cap, which saturates at 0xFFFFFFFF instead of wrapping; its 128-bit parameter lets block counts
// be multiplied by block sizes without overflow. The version and the directory override are shared
// state: the testing setters write them and the queries copy them, both under StateLock().
DWORD Cap(unsigned __int128 value) {
  return static_cast<DWORD>(std::min<unsigned __int128>(value, 0xFFFFFFFFu));
}

// SetVersion fills this by position, so the field order matters. Copies share the service_pack
// pointer, so it must point to text that outlives them, and that text must fit szCSDVersion with
// its terminator.
struct Version {
  DWORD platform = VER_PLATFORM_WIN32_NT;
  DWORD major = 5;
  DWORD minor = 1;
  DWORD build = 2600;
  const char* service_pack = "Service Pack 3";
  WORD service_pack_major = 3;
};

std::mutex& StateLock() {
  static std::mutex lock;
  return lock;
}
Version version;
// Empty means no override, so setting an empty path brings the derived folder back.
std::string windows_directory_override;

// Creates path and its missing parents, as private folders.
void MakeFolders(const std::string& path) {
  // The search starts at 1 to skip the leading slash. For "/a/b" it makes "/a", then find gives
  // npos, substr yields the whole path and "/a/b" is made before the break. Failures are ignored,
  // as an existing folder is the usual one.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
    if (slash == std::string::npos) break;
  }
}

// The platform's own folder for it: $XDG_DATA_HOME/winplatform/windows, made on first use.
std::string WindowsDirectory() {
  {
    std::lock_guard<std::mutex> guard(StateLock());
    if (!windows_directory_override.empty()) return windows_directory_override;
  }
  std::string base;
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // A relative value is ignored, as the XDG rules ask, and HOME is tried instead.
  if (data_home != nullptr && data_home[0] == '/') {
    base = data_home;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
      const passwd* user = getpwuid(getuid());
      home = user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/";
    }
    base = std::string(home) + "/.local/share";
  }
  std::string folder = base + "/winplatform/windows";
  struct stat st;
  // The path is answered whether or not the folder could be made.
  if (stat(folder.c_str(), &st) != 0) MakeFolders(folder);
  return paths::ToWindows(folder);
}

// Fields of /proc/meminfo in bytes.
struct MemInfo {
  uint64_t total = 0, available = 0, swap_total = 0, swap_free = 0;
};

MemInfo ReadMemInfo() {
  MemInfo info;
  FILE* file = std::fopen("/proc/meminfo", "re");
  if (file == nullptr) return info;
  char key[64];
  unsigned long long kb;
  // The key keeps its colon, hence the names compared below. A line without a unit, such as
  // "HugePages_Total: 0", still yields two fields, and the next round picks up at the following
  // key.
  while (std::fscanf(file, "%63s %llu kB", key, &kb) == 2) {
    uint64_t bytes = static_cast<uint64_t>(kb) * 1024;
    if (std::strcmp(key, "MemTotal:") == 0) info.total = bytes;
    if (std::strcmp(key, "MemAvailable:") == 0) info.available = bytes;
    if (std::strcmp(key, "SwapTotal:") == 0) info.swap_total = bytes;
    if (std::strcmp(key, "SwapFree:") == 0) info.swap_free = bytes;
  }
  std::fclose(file);
  return info;
}

// The second field of statm counts resident pages: 2560 pages of 4096 bytes give 10485760. Any
// failure gives 0, which GlobalMemoryStatus then shows as an unused address space.
uint64_t ResidentBytes() {
  FILE* file = std::fopen("/proc/self/statm", "re");
  if (file == nullptr) return 0;
  unsigned long long size = 0, resident = 0;
  int fields = std::fscanf(file, "%llu %llu", &size, &resident);
  std::fclose(file);
  return fields == 2 ? resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

}  // namespace

UINT WINAPI GetWindowsDirectoryA(LPSTR lpBuffer, UINT uSize) {
  std::string folder = WindowsDirectory();
  // Too small: nothing is copied and the result is the size needed, terminator included.
  if (lpBuffer == nullptr || uSize <= folder.size()) return static_cast<UINT>(folder.size() + 1);
  // A 10-character folder needs uSize 11 and returns 10; with uSize 10 the result is 11. A result
  // below uSize therefore means the path was copied.
  std::memcpy(lpBuffer, folder.c_str(), folder.size() + 1);
  return static_cast<UINT>(folder.size());
}

// Clusters of 8 sectors of 512 bytes; counts beyond 32 bits are capped.
BOOL WINAPI GetDiskFreeSpaceA(LPCSTR lpRootPathName, LPDWORD lpSectorsPerCluster, LPDWORD lpBytesPerSector,
                              LPDWORD lpNumberOfFreeClusters, LPDWORD lpTotalNumberOfClusters) {
  std::string root = paths::ToPosix(lpRootPathName != nullptr ? lpRootPathName : "\\");
  struct statvfs fs;
  // On failure none of the output parameters is touched.
  if (root.empty() || statvfs(root.c_str(), &fs) != 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  constexpr DWORD kBytesPerSector = 512, kSectorsPerCluster = 8;
  // The reported geometry is fixed whatever the file system uses, so byte totals are divided by
  // 512 * 8 = 4096. With f_frsize 1024, 1000000 available blocks become 250000 clusters.
  constexpr unsigned kClusterBytes = kBytesPerSector * kSectorsPerCluster;
  if (lpSectorsPerCluster != nullptr) *lpSectorsPerCluster = kSectorsPerCluster;
  if (lpBytesPerSector != nullptr) *lpBytesPerSector = kBytesPerSector;
  if (lpNumberOfFreeClusters != nullptr)
    *lpNumberOfFreeClusters = Cap(static_cast<unsigned __int128>(fs.f_bavail) * fs.f_frsize / kClusterBytes);
  if (lpTotalNumberOfClusters != nullptr)
    *lpTotalNumberOfClusters = Cap(static_cast<unsigned __int128>(fs.f_blocks) * fs.f_frsize / kClusterBytes);
  return TRUE;
}

// The figures of a 32-bit process: sizes beyond 4 GB read as 0xFFFFFFFF, and the address space
// is the 2 GB user half (of which the resident set stands for what is in use).
void WINAPI GlobalMemoryStatus(LPMEMORYSTATUS lpBuffer) {
  if (lpBuffer == nullptr) return;
  MemInfo info = ReadMemInfo();
  constexpr DWORD kUserAddressSpace = 0x7FFE0000;
  lpBuffer->dwLength = sizeof(MEMORYSTATUS);
  // A total of 0 means /proc/meminfo gave no figure, and the test avoids dividing by it. The min
  // keeps the unsigned subtraction from wrapping. With 8 GB in total and 2 GB available the load
  // is 75.
  lpBuffer->dwMemoryLoad =
      info.total == 0
          ? 0
          : static_cast<DWORD>((info.total - std::min(info.available, info.total)) * 100 / info.total);
  lpBuffer->dwTotalPhys = Cap(info.total);
  lpBuffer->dwAvailPhys = Cap(info.available);
  // The page file figures include physical memory, and the sum is taken in 64 bits before capping.
  lpBuffer->dwTotalPageFile = Cap(info.total + info.swap_total);
  lpBuffer->dwAvailPageFile = Cap(info.available + info.swap_free);
  lpBuffer->dwTotalVirtual = kUserAddressSpace;
  // Limiting the resident size to the address space keeps the difference from going below 0.
  lpBuffer->dwAvailVirtual = kUserAddressSpace - Cap(std::min<uint64_t>(ResidentBytes(), kUserAddressSpace));
}

BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA lpVersionInformation) {
  if (lpVersionInformation == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The caller's size field tells which of the two structures it passed; another size is refused
  // before anything is written.
  DWORD size = lpVersionInformation->dwOSVersionInfoSize;
  if (size != sizeof(OSVERSIONINFOA) && size != sizeof(OSVERSIONINFOEXA)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  Version v;
  {
    std::lock_guard<std::mutex> guard(StateLock());
    // Copied whole under the lock, so that a concurrent SetVersion cannot mix old and new figures.
    v = version;
  }
  lpVersionInformation->dwMajorVersion = v.major;
  lpVersionInformation->dwMinorVersion = v.minor;
  lpVersionInformation->dwBuildNumber = v.build;
  lpVersionInformation->dwPlatformId = v.platform;
  std::memset(lpVersionInformation->szCSDVersion, 0, sizeof lpVersionInformation->szCSDVersion);
  std::strcpy(lpVersionInformation->szCSDVersion, v.service_pack);
  // The larger structure begins with the same fields, so what was written above holds for both and
  // only its tail is added here.
  if (size == sizeof(OSVERSIONINFOEXA)) {
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXA>(lpVersionInformation);
    bool nt = v.platform == VER_PLATFORM_WIN32_NT;
    ex->wServicePackMajor = v.service_pack_major;
    ex->wServicePackMinor = 0;
    ex->wSuiteMask = nt ? VER_SUITE_SINGLEUSERTS : 0;
    ex->wProductType = nt ? VER_NT_WORKSTATION : 0;
    ex->wReserved = 0;
  }
  return TRUE;
}

namespace platform::testing {

void SetWindowsDirectory(const std::string& windowsPath) {
  std::lock_guard<std::mutex> guard(StateLock());
  windows_directory_override = windowsPath;
}

// The figures as given, without a service pack.
void SetVersion(DWORD platformId, DWORD major, DWORD minor, DWORD build) {
  std::lock_guard<std::mutex> guard(StateLock());
  version = Version{platformId, major, minor, build, "", 0};
}

}  // namespace platform::testing
