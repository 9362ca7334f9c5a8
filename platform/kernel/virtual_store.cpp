// virtual_store.cpp -- the per-user store behind a read-only program folder.
#include "kernel/virtual_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "kernel/cp932.h"
#include "kernel/files.h"
#include "kernel/module.h"
#include "kernel/paths.h"

namespace virtual_store {
namespace {

// The program's folder with its trailing '/', and its file name (UTF-8); empty when unknown.
bool ProgramFolder(std::string* folder, std::string* name) {
  std::string program = paths::ToPosix(module::FileName().c_str());
  size_t slash = program.rfind('/');
  // For "/opt/game/game.exe" the folder is "/opt/game/" and the name "game.exe". Without a slash
  // or a name after it, the outputs stay as they were.
  if (slash == std::string::npos || slash + 1 == program.size()) return false;
  *folder = program.substr(0, slash + 1);
  *name = program.substr(slash + 1);
  return true;
}

// An empty result means there is no place for a store, and Redirect then keeps the original path.
std::string StoreRoot(const std::string& programName) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && config[0] == '/') return std::string(config) + "/" + programName;
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.config/" + programName;
  return {};
}

// lstat does not follow links, so a dangling link counts as existing.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Every folder on the way to the file, made where missing.
void MakeFolders(const std::string& path) {
  // Stops at the last slash: "/a/b/c.txt" makes "/a" and "/a/b" but leaves the file to the caller.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    mkdir(path.substr(0, slash).c_str(), 0700);
}

void CopyFile(const std::string& from, const std::string& to) {
  int in = files::OpenRegular(from, O_RDONLY, nullptr);
  if (in < 0) return;
  // O_EXCL leaves alone a copy that has appeared in the meantime; out is then negative and the
  // unlink below is skipped.
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  char buffer[65536];
  ssize_t n;
  bool ok = out >= 0;
  while (ok && (n = read(in, buffer, sizeof buffer)) > 0)
    ok = write(out, buffer, static_cast<size_t>(n)) == n;
  close(in);
  if (out >= 0) close(out);
  // A partial copy must go, or later reads would take it for the stored file.
  if (!ok && out >= 0) unlink(to.c_str());
}

}  // namespace

std::string Redirect(const std::string& posixPath, Use use) {
  std::string folder, programName;
  // The folder's trailing slash keeps "/opt/game2/x" from matching "/opt/game/".
  if (!ProgramFolder(&folder, &programName) || posixPath.compare(0, folder.size(), folder) != 0 ||
      posixPath.size() == folder.size())
    return posixPath;
  // Creating entries in a folder takes both write and search permission, checked here for the
  // effective user.
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return posixPath;
  std::string root = StoreRoot(programName);
  if (root.empty()) return posixPath;
  std::string stored = root + "/" + posixPath.substr(folder.size());
  // Reading creates nothing in the store.
  if (use == Use::Read) return Exists(stored) ? stored : posixPath;
  MakeFolders(stored);
  // An existing stored copy is kept, since it may hold earlier changes. Without a source file only
  // the folders are made.
  if (use == Use::Update && !Exists(stored) && Exists(posixPath)) CopyFile(posixPath, stored);
  return stored;
}

}  // namespace virtual_store
