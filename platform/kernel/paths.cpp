// paths.cpp -- Windows paths onto the POSIX file system: drive Z: is the root, names are
// matched without regard to case when the exact name does not exist.
#include "kernel/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "kernel/cp932.h"
#include "testing.h"

namespace paths {
namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Windows folds case for letters only; the UTF-8 bytes of other characters compare as they are.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

// Characters no Windows file name can hold.
bool IsValidName(std::string_view name) {
  for (unsigned char c : name)
    if (c < 0x20 || std::strchr("<>:\"|?*", c) != nullptr) return false;
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of folder that equals name without regard to case (the first in byte order when
// several do, so the choice is stable), or empty.
std::string FindIgnoringCase(const std::string& folder, const std::string& name) {
  DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
  if (dir == nullptr) return {};
  std::string best;
  while (dirent* entry = readdir(dir)) {
    std::string_view candidate = entry->d_name;
    if (EqualIgnoringCase(candidate, name) && (best.empty() || candidate < best)) best = candidate;
  }
  closedir(dir);
  return best;
}

// Appends the names of path, with "." dropped and ".." taking one name off (never above the
// root), as Windows resolves them: by the text, not by following links. False when a name is
// one Windows refuses.
bool SplitInto(std::vector<std::string>& names, std::string_view path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string_view name = path.substr(start, end - start);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      if (!IsValidName(name)) return false;
      names.emplace_back(name);
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string ToPosix(const char* windowsPath) {
  if (windowsPath == nullptr || *windowsPath == '\0') return {};
  // Splitting the UTF-8 form is safe: a code page 932 trail byte can be a backslash, a UTF-8
  // byte of a non-ASCII character never is.
  std::string path = cp932::ToUtf8(windowsPath);
  std::string_view rest = path;
  bool relative = true;
  if (rest.size() >= 2 && rest[1] == ':') {
    if (FoldAscii(rest[0]) != 'z') return {};
    rest.remove_prefix(2);
    relative = rest.empty() || !IsSeparator(rest[0]);
  } else if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) {
    return {};  // a network share
  } else {
    relative = !IsSeparator(rest[0]);
  }

  std::vector<std::string> names;
  if (relative) {
    std::string cwd(256, '\0');
    while (getcwd(cwd.data(), cwd.size()) == nullptr) {
      if (errno != ERANGE) return {};
      cwd.resize(cwd.size() * 2);
    }
    cwd.resize(std::strlen(cwd.c_str()));
    for (std::string_view name = cwd; !name.empty();) {
      size_t start = name.find_first_not_of('/');
      if (start == std::string_view::npos) break;
      size_t end = name.find('/', start);
      names.emplace_back(name.substr(start, end - start));
      name = end == std::string_view::npos ? std::string_view() : name.substr(end);
    }
  }
  if (!SplitInto(names, rest)) return {};

  std::string out;
  bool missing = false;  // once a folder is missing, nothing below it can be matched
  for (const std::string& name : names) {
    std::string candidate = out + '/' + name;
    if (!missing && !Exists(candidate)) {
      std::string found = FindIgnoringCase(out, name);
      if (found.empty())
        missing = true;
      else
        candidate = out + '/' + found;
    }
    out = std::move(candidate);
  }
  if (out.empty() || IsSeparator(path.back())) out += '/';
  return out;
}

std::string ToWindows(const std::string& posixPath) {
  std::string out;
  if (!posixPath.empty() && posixPath[0] == '/') out = "Z:";
  bool after_separator = false;
  for (char c : posixPath) {
    if (c == '/') {
      if (!after_separator) out += '\\';
      after_separator = true;
    } else {
      out += c;
      after_separator = false;
    }
  }
  return cp932::FromUtf8(out);
}

}  // namespace paths

namespace platform::testing {

std::string WindowsPathOf(const std::string& posixPath) {
  return paths::ToWindows(posixPath);
}
std::string PosixPathOf(const std::string& windowsPath) {
  return paths::ToPosix(windowsPath.c_str());
}

}  // namespace platform::testing
