// files.cpp -- FindFirstFileA / FindNextFileA / FindClose and DeleteFileA over the mapped
// file system.
#include "kernel/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "kernel/cp932.h"
#include "kernel/handles.h"
#include "kernel/paths.h"
#include "kernel/virtual_store.h"

namespace files {

int OpenRegular(const std::string& posixPath, int flags, int* error) {
  // O_NONBLOCK keeps the open from waiting for a FIFO's other end, and O_NOCTTY keeps a terminal
  // from becoming the controlling one. The 0666 counts only when flags hold O_CREAT, and the umask
  // narrows it.
  int fd = open(posixPath.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  // ENXIO comes from a FIFO opened for writing without a reader, EISDIR from a folder opened for
  // writing. Neither is a file, so both turn into EACCES.
  int failure = fd < 0 ? (errno == ENXIO || errno == EISDIR ? EACCES : errno) : 0;
  struct stat st;
  // The check is made on the open descriptor, not the path, so it describes the very object the
  // caller will use.
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) failure = EACCES;
  // Non-blocking mode was needed for the open alone; callers get a descriptor with ordinary
  // blocking reads and writes.
  if (fd >= 0 && failure == 0 && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) failure = errno;
  if (failure != 0) {
    if (fd >= 0) close(fd);
    if (error != nullptr) *error = failure;
    return -1;
  }
  return fd;
}

int Delete(const std::string& posixPath) {
  struct stat st;
  if (lstat(posixPath.c_str(), &st) != 0) return errno;
  // unlink asks for write permission on the folder, not on the file, so the read-only rule has to
  // be enforced here. Symbolic links are exempt, since their own mode bits carry no meaning.
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWUSR) == 0)) return EACCES;
  return unlink(posixPath.c_str()) == 0 ? 0 : errno;
}

DWORD ErrorOf(int error, const std::string& posixPath) {
  switch (error) {
    case ENOENT: {
      // For "/a/b.bmp" this is "/a/". Without a slash, npos + 1 wraps to 0 and the result is
      // empty, which counts as an existing folder.
      std::string folder = posixPath.substr(0, posixPath.find_last_of('/') + 1);
      struct stat st;
      bool folder_exists = folder.empty() || (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
      return folder_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

}  // namespace files

namespace {

// A listing is read whole when the search starts, sorted as Windows lists a folder.
struct Search : handles::Object {
  Search() : Object(handles::Kind::FindFile) {}
  // Filled and sorted by FindFirstFileA before the handle exists and left alone afterwards, so
  // only next needs the lock.
  std::vector<WIN32_FIND_DATAA> entries;
  size_t next = 0;
  std::mutex lock;
};

char32_t FoldAscii(char32_t c) {
  return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

// '*' is any run of characters, '?' any one character, letters match either case.
bool WildcardMatch(std::u32string_view pattern, std::u32string_view name) {
  // On a mismatch the match goes back to the latest '*' and lets it take one more character;
  // earlier stars need no second try. With "*.b" and "a.x.b" the first dot fails at 'x', the star
  // grows to "a.x", and ".b" then fits.
  size_t p = 0, n = 0, star = std::u32string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == U'*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && (pattern[p] == U'?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::u32string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

// As on Windows, a pattern ending in ".*" also takes names without an extension ("*.*" is all).
bool Matches(std::u32string_view pattern, std::u32string_view name) {
  // "README" fails "*.*" for want of a dot, then matches the "*" that is left once ".*" is cut
  // off.
  if (WildcardMatch(pattern, name)) return true;
  return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == U".*" &&
         WildcardMatch(pattern.substr(0, pattern.size() - 2), name);
}

FILETIME FileTimeOf(const statx_timestamp& t) {
  // 100-nanosecond steps since 1601-01-01.
  uint64_t ticks = (static_cast<uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull + t.tv_nsec / 100;
  // The casts split the 64-bit count: the low half keeps the lower 32 bits, the high half the
  // rest.
  return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

bool Describe(int folder, const char* name, const std::string& windowsName, WIN32_FIND_DATAA* data) {
  struct statx st;
  unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
  // The first call follows a symbolic link and describes its target. If that fails, as for a
  // dangling link, the second describes the link itself.
  if (statx(folder, name, 0, mask, &st) != 0 && statx(folder, name, AT_SYMLINK_NOFOLLOW, mask, &st) != 0)
    return false;
  *data = WIN32_FIND_DATAA{};
  bool directory = S_ISDIR(st.stx_mode);
  data->dwFileAttributes = directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!directory && (st.stx_mode & S_IWUSR) == 0) data->dwFileAttributes |= FILE_ATTRIBUTE_READONLY;
  // stx_mask tells whether the file system supplied a creation time; where it did not, the last
  // write time stands in.
  data->ftCreationTime = FileTimeOf((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime);
  data->ftLastAccessTime = FileTimeOf(st.stx_atime);
  data->ftLastWriteTime = FileTimeOf(st.stx_mtime);
  if (!directory) {
    data->nFileSizeHigh = static_cast<DWORD>(st.stx_size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(st.stx_size);
  }
  // Copies the terminator too, so windowsName must be shorter than MAX_PATH; FindFirstFileA drops
  // longer names before calling.
  std::memcpy(data->cFileName, windowsName.c_str(), windowsName.size() + 1);
  return true;
}

// "." and ".." come before every other name, as on Windows.
int DotRank(const char* name) {
  return std::strcmp(name, ".") == 0 ? 0 : std::strcmp(name, "..") == 0 ? 1 : 2;
}

// Where the folder part of a code page 932 path ends: after its last separator, or after a
// bare drive ("Z:*.bmp"). Trail bytes are skipped, since one can be a backslash.
size_t FolderLength(const char* path) {
  size_t cut = 0;
  for (size_t i = 0; path[i] != '\0'; ++i) {
    // The check for a following byte keeps a lead byte at the very end from carrying the loop past
    // the terminator. In 95 5C the second byte is skipped and not taken for a separator.
    if (cp932::IsLeadByte(static_cast<unsigned char>(path[i])) && path[i + 1] != '\0')
      ++i;
    else if (path[i] == '\\' || path[i] == '/' || (i == 1 && path[i] == ':'))
      cut = i + 1;
  }
  return cut;
}

}  // namespace

// Splits the path into folder and pattern, reads all matching entries at once, sorts them and
// hands out the first. Files that appear or vanish later do not change a search already started.
HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
  if (lpFileName == nullptr || lpFindFileData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  size_t cut = FolderLength(lpFileName);
  std::string folder_part(lpFileName, cut);
  std::u32string pattern = cp932::ToUtf32(lpFileName + cut);
  if (pattern.empty()) {
    SetLastError(cut == 0 ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::string folder = paths::ToPosix(folder_part.empty() ? "." : folder_part.c_str());
  DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (dir == nullptr) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // A drive's root lists no "." and "..", every other folder does.
  bool root = folder.find_first_not_of('/') == std::string::npos;
  auto search = std::make_shared<Search>();
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (root && (name == "." || name == "..")) continue;
    // Windows names are at most MAX_PATH - 1 characters; a longer one is out of an A program's reach.
    std::string windows_name = cp932::FromUtf8(name);
    // The length is counted in code page 932 bytes, leaving room for the terminator. Matching runs
    // on code points, so '?' takes a two-byte character whole.
    if (windows_name.size() >= MAX_PATH || !Matches(pattern, cp932::ToUtf32(windows_name))) continue;
    WIN32_FIND_DATAA data;
    if (Describe(dirfd(dir), entry->d_name, windows_name, &data)) search->entries.push_back(data);
  }
  closedir(dir);
  // A search without matches gets no handle, so entry 0 exists in each Search that is handed out.
  if (search->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::sort(search->entries.begin(), search->entries.end(),
            [](const WIN32_FIND_DATAA& a, const WIN32_FIND_DATAA& b) {
              int rank_a = DotRank(a.cFileName), rank_b = DotRank(b.cFileName);
              if (rank_a != rank_b) return rank_a < rank_b;
              return lstrcmpiA(a.cFileName, b.cFileName) < 0;
            });
  *lpFindFileData = search->entries[0];
  // Entry 0 has just been returned, so FindNextFileA goes on from 1.
  search->next = 1;
  return handles::Add(search);
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
  auto search = handles::Get<Search>(hFindFile, handles::Kind::FindFile);
  if (search == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lpFindFileData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(search->lock);
  // next stays at the end, so further calls keep failing with ERROR_NO_MORE_FILES.
  if (search->next >= search->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *lpFindFileData = search->entries[search->next++];
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
  // Looking the handle up by kind first means that a handle of another kind is refused and not
  // removed.
  if (handles::Find(hFindFile, handles::Kind::FindFile) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  handles::Remove(hFindFile);
  return TRUE;
}

BOOL WINAPI DeleteFileA(LPCSTR lpFileName) {
  std::string path = paths::ToPosix(lpFileName);
  if (path.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  path = virtual_store::Redirect(path, virtual_store::Use::Read);
  if (int error = files::Delete(path)) {
    SetLastError(files::ErrorOf(error, path));
    return FALSE;
  }
  return TRUE;
}

// Renames a file, or a folder, in one step: a reader sees the old file or the new one, never a
// part. Only MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH are known here.
BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
  if (lpExistingFileName == nullptr || lpNewFileName == nullptr ||
      (dwFlags & ~DWORD{MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH}) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string from = paths::ToPosix(lpExistingFileName), to = paths::ToPosix(lpNewFileName);
  if (from.empty() || to.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  from = virtual_store::Redirect(from, virtual_store::Use::Read);
  to = virtual_store::Redirect(to, virtual_store::Use::Write);
  struct stat source, target;
  if (lstat(from.c_str(), &source) != 0) {
    SetLastError(files::ErrorOf(errno, from));
    return FALSE;
  }
  // Equal device and inode numbers mean the target is the source itself, so moving a file onto its
  // own name needs no replace flag.
  if (lstat(to.c_str(), &target) == 0 &&
      !(source.st_dev == target.st_dev && source.st_ino == target.st_ino)) {
    // Windows replaces only a file, and not a read-only one.
    if (!(dwFlags & MOVEFILE_REPLACE_EXISTING)) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    // rename would replace a read-only file, or an empty folder when the source is a folder, so
    // both are refused beforehand.
    if (S_ISDIR(target.st_mode) || (!S_ISLNK(target.st_mode) && (target.st_mode & S_IWUSR) == 0)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  if (rename(from.c_str(), to.c_str()) != 0) {
    // rename cannot cross file systems, and no copy is tried in its place. Other failures are
    // judged by the target's path.
    SetLastError(errno == EXDEV ? ERROR_NOT_SAME_DEVICE : files::ErrorOf(errno, to));
    return FALSE;
  }
  if (dwFlags & MOVEFILE_WRITE_THROUGH) {
    // On the disk before the call returns: the file's content, then the folder's new entry.
    for (const std::string& path : {to, to.substr(0, to.find_last_of('/') + 1)}) {
      // A read-only descriptor is enough for fsync, and a folder can be opened in no other way.
      // For "/a/b.bmp" the loop syncs the file, then "/a/".
      int fd = open(path.empty() ? "/" : path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0) {
        fsync(fd);
        close(fd);
      }
    }
  }
  return TRUE;
}
