// module.cpp -- the program's module: its instance handle and its file name in Z: form.
#include <windows.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <string>

#include "kernel/cp932.h"
#include "kernel/module.h"
#include "kernel/paths.h"
#include "testing.h"

namespace {

// Where 32-bit Windows loads a program.
const HMODULE kInstance = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x00400000));

std::mutex& OverrideLock() {
  static std::mutex lock;
  return lock;
}
std::string module_override;

}  // namespace

std::string module::FileName() {
  {
    std::lock_guard<std::mutex> guard(OverrideLock());
    if (!module_override.empty()) return module_override;
  }
  std::string exe(256, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", exe.data(), exe.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < exe.size()) {
      exe.resize(n);
      return paths::ToWindows(exe);
    }
    exe.resize(exe.size() * 2);
  }
}

namespace {

// The last name of a code page 932 path (a trail byte can be a backslash).
const char* LastName(const char* path) {
  const char* last = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (cp932::IsLeadByte(static_cast<unsigned char>(*p)) && p[1] != '\0')
      ++p;
    else if (*p == '\\')
      last = p + 1;
  }
  return last;
}

}  // namespace

// The program itself is the only module. It answers to its path, its file name, or its file
// name with ".exe" (what the Windows build is called).
HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (lpModuleName == nullptr) return kInstance;
  std::string path = module::FileName();
  std::string name = LastName(path.c_str());
  if (!path.empty() &&
      (lstrcmpiA(lpModuleName, path.c_str()) == 0 || lstrcmpiA(lpModuleName, name.c_str()) == 0 ||
       lstrcmpiA(lpModuleName, (name + ".exe").c_str()) == 0))
    return kInstance;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
  if (hModule != nullptr && hModule != kInstance) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (lpFilename == nullptr && nSize > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string path = module::FileName();
  if (path.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  if (path.size() >= nSize) {
    // Cut to the buffer and terminated; the result is the buffer's size.
    if (nSize > 0) {
      std::memcpy(lpFilename, path.data(), nSize - 1);
      lpFilename[nSize - 1] = '\0';
    }
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return nSize;
  }
  std::memcpy(lpFilename, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

namespace platform::testing {

void SetModuleFileName(const std::string& windowsPath) {
  std::lock_guard<std::mutex> guard(OverrideLock());
  module_override = windowsPath;
}

}  // namespace platform::testing
