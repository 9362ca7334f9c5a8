// mutex.cpp -- CreateMutexA / ReleaseMutex / WaitForSingleObject. Unnamed mutexes live in the
// process; named ones are shared by all processes of the user in the same session (one X
// display, or the headless host) and vanish with the last process that holds a handle, even one
// that crashed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "kernel/handles.h"
#include "kernel/named_objects.h"
#include "kernel/session.h"

namespace {

// A named mutex is a file in a private folder of the user, locked with open file description
// locks (those belong to the open file, not the process, and all go when it is closed, by a
// crash too):
//   byte 0: a shared lock held by every process with a handle open; a process that can lock it
//           exclusively is alone, so it creates the object;
//   byte 1: an exclusive lock held by the process whose thread owns the mutex;
//   byte 2: a shared lock held by every holder that is not ending. A process that is ending (a
//           stop signal came, the window it lived in went) lets go of it at once, while its
//           handles stay open until it is gone.
// The first byte of the file's content is 1 while the mutex is owned: an owner that finds 1
// knows the previous one ended without releasing it (WAIT_ABANDONED). The last holder to close
// its handle removes the file while it holds byte 0 exclusively; an opener checks after
// locking that the name still leads to the file it locked, and starts over if not. Only a
// crashed last holder leaves its file behind, unlocked, for the next one to reuse.
constexpr off_t kHoldersByte = 0;
constexpr off_t kOwnerByte = 1;
constexpr off_t kLiveByte = 2;

// A process whose every other holder is ending waits this long for them to go: on Windows an
// ending process's handles close with it, here the ending takes a moment.
constexpr std::chrono::milliseconds kEndingGrace{1000};

bool LockByte(int fd, off_t byte, short type, bool wait) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  int result;
  do {
    result = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
  } while (result == -1 && errno == EINTR);
  return result == 0;
}

void MarkOwned(int fd, bool owned) {
  char mark = owned ? 1 : 0;
  [[maybe_unused]] ssize_t written = pwrite(fd, &mark, 1, 0);
}

bool WasOwned(int fd) {
  char mark = 0;
  return pread(fd, &mark, 1, 0) == 1 && mark == 1;
}

// A folder that only this user can reach (not a link, not someone else's, closed to others),
// made inside `parent` (an open folder, or AT_FDCWD for an absolute path); -1 when it is not.
int OpenPrivateFolder(int parent, const std::string& path) {
  mkdirat(parent, path.c_str(), 0700);
  int fd = openat(parent, path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || st.st_uid != getuid() || (st.st_mode & 077) != 0)) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// $XDG_RUNTIME_DIR/zo-objects, else /tmp/zo-objects-<uid>, then one folder per name of the
// session's namespace; -1 when none can be had.
int ObjectsFolder() {
  static const int folder = [] {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    int fd = runtime != nullptr && runtime[0] == '/'
                 ? OpenPrivateFolder(AT_FDCWD, std::string(runtime) + "/zo-objects")
                 : -1;
    if (fd < 0) fd = OpenPrivateFolder(AT_FDCWD, "/tmp/zo-objects-" + std::to_string(getuid()));
    const std::string space = session::ObjectsNamespace();
    for (size_t start = 0; fd >= 0 && start < space.size();) {
      size_t end = std::min(space.find('/', start), space.size());
      int inner = OpenPrivateFolder(fd, space.substr(start, end - start));
      close(fd);
      fd = inner;
      start = end + 1;
    }
    return fd;
  }();
  return folder;
}

// The open files of this process's named objects, where a signal handler can reach them.
constexpr int kMaxNamed = 64;
std::atomic<int> live_files[kMaxNamed];
std::atomic<bool> ending{false};

void RememberLiveFile(int fd) {
  for (auto& slot : live_files) {
    int empty = 0;
    if (slot.compare_exchange_strong(empty, fd + 1)) return;
  }
}

void ForgetLiveFile(int fd) {
  for (auto& slot : live_files) {
    int mine = fd + 1;
    if (slot.compare_exchange_strong(mine, 0)) return;
  }
}

// Letters, digits and ._- stay; every other byte becomes %XX, so no name can leave the folder
// and different names stay different files.
std::string FileNameOf(const char* name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "mutex-";
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p != 0; ++p) {
    unsigned char c = *p;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
        c == '-') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

struct Mutex : handles::Object {
  Mutex(std::string n, std::string f, int d)
      : Object(handles::Kind::Mutex), name(std::move(n)), file(std::move(f)), fd(d) {}
  ~Mutex() override;

  const std::string name;  // empty when unnamed
  const std::string file;  // the object's file in the objects folder
  const int fd;            // that file open, -1 when unnamed
  std::mutex lock;
  std::condition_variable released;
  std::thread::id owner;  // no thread when free
  DWORD count = 0;        // 0 while the owner still waits for the other processes
};

// The process's named mutexes: every handle of one name shares one object and one open file.
// Never destroyed, so that handles closed at exit still find it.
struct Registry {
  std::mutex lock;
  std::map<std::string, std::weak_ptr<Mutex>> named;
};
Registry& Named() {
  static Registry* registry = new Registry;
  return *registry;
}

Mutex::~Mutex() {
  if (fd < 0) return;
  {
    std::lock_guard<std::mutex> guard(Named().lock);
    auto it = Named().named.find(name);
    if (it != Named().named.end() && it->second.expired()) Named().named.erase(it);
  }
  ForgetLiveFile(fd);
  if (LockByte(fd, kHoldersByte, F_WRLCK, false)) unlinkat(ObjectsFolder(), file.c_str(), 0);
  close(fd);
}

using Clock = std::chrono::steady_clock;

// Someone holds the object, but nobody who is not ending.
bool OnlyEndingHolders(int fd) {
  if (!LockByte(fd, kLiveByte, F_WRLCK, false)) return false;
  LockByte(fd, kLiveByte, F_UNLCK, false);
  return true;
}

// Waits a moment for holders that are all ending to go; true when they did (the holders byte is
// then ours, exclusively), false when one is still there or a live one came.
bool AwaitEndingHolders(int fd) {
  const auto deadline = Clock::now() + kEndingGrace;
  while (Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (LockByte(fd, kHoldersByte, F_WRLCK, false)) return true;
    if (!OnlyEndingHolders(fd)) return false;
  }
  return false;
}

// Takes the owner byte from other processes, polling for a finite wait.
bool LockOwnerByte(int fd, DWORD milliseconds, Clock::time_point deadline) {
  if (milliseconds == INFINITE) return LockByte(fd, kOwnerByte, F_WRLCK, true);
  for (;;) {
    if (LockByte(fd, kOwnerByte, F_WRLCK, false)) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

DWORD Acquire(Mutex& m, DWORD milliseconds) {
  const auto self = std::this_thread::get_id();
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds == INFINITE ? 0 : milliseconds);
  std::unique_lock<std::mutex> guard(m.lock);
  if (m.owner == self) {
    ++m.count;
    return WAIT_OBJECT_0;
  }
  auto free = [&m] { return m.owner == std::thread::id(); };
  if (milliseconds == INFINITE)
    m.released.wait(guard, free);
  else if (!m.released.wait_until(guard, deadline, free))
    return WAIT_TIMEOUT;
  m.owner = self;  // the other threads of this process wait from here on
  bool abandoned = false;
  if (m.fd >= 0) {
    guard.unlock();
    bool locked = LockOwnerByte(m.fd, milliseconds, deadline);
    guard.lock();
    if (!locked) {
      m.owner = std::thread::id();
      guard.unlock();
      m.released.notify_one();
      return WAIT_TIMEOUT;
    }
    abandoned = WasOwned(m.fd);
    MarkOwned(m.fd, true);
  }
  m.count = 1;
  return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

// The process's object of that name, opened (and created when no process holds it) if needed.
std::shared_ptr<Mutex> OpenNamed(const char* name, BOOL initialOwner, bool* existed) {
  std::string file = FileNameOf(name);
  // Windows refuses names of MAX_PATH characters or more; the escaped name must also fit a
  // file name here, which cuts long non-ASCII names shorter than on Windows.
  if (std::strlen(name) >= MAX_PATH || file.size() > NAME_MAX) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(Named().lock);
  auto it = Named().named.find(name);
  if (it != Named().named.end()) {
    if (auto object = it->second.lock()) {
      *existed = true;
      return object;
    }
  }
  int folder = ObjectsFolder();
  int fd = -1;
  bool owned = false;
  for (;;) {
    fd = folder < 0 ? -1 : openat(folder, file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    // The exclusive test and the step down to shared are each atomic, so of two processes
    // starting together exactly one creates.
    *existed = !LockByte(fd, kHoldersByte, F_WRLCK, false);
    if (*existed && OnlyEndingHolders(fd)) *existed = !AwaitEndingHolders(fd);
    owned = !*existed && initialOwner;
    if (!*existed) {
      if (owned) LockByte(fd, kOwnerByte, F_WRLCK, true);
      MarkOwned(fd, owned);
    }
    if (!LockByte(fd, kHoldersByte, F_RDLCK, true)) {
      close(fd);
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    struct stat locked, named;
    if (fstat(fd, &locked) == 0 && fstatat(folder, file.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        locked.st_dev == named.st_dev && locked.st_ino == named.st_ino)
      break;
    close(fd);  // its last holder removed it meanwhile
  }
  if (!ending) LockByte(fd, kLiveByte, F_RDLCK, true);
  RememberLiveFile(fd);
  auto object = std::make_shared<Mutex>(name, std::move(file), fd);
  if (owned) {
    object->owner = std::this_thread::get_id();
    object->count = 1;
  }
  Named().named[name] = object;
  return object;
}

}  // namespace

HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName) {
  std::shared_ptr<Mutex> object;
  bool existed = false;
  if (lpName == nullptr || *lpName == '\0') {
    object = std::make_shared<Mutex>(std::string(), std::string(), -1);
    if (bInitialOwner) {
      object->owner = std::this_thread::get_id();
      object->count = 1;
    }
  } else {
    object = OpenNamed(lpName, bInitialOwner, &existed);
    if (object == nullptr) return nullptr;
  }
  HANDLE handle = handles::Add(object);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  auto m = handles::Get<Mutex>(hMutex, handles::Kind::Mutex);
  if (m == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::unique_lock<std::mutex> guard(m->lock);
  if (m->owner != std::this_thread::get_id() || m->count == 0) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (--m->count == 0) {
    if (m->fd >= 0) {
      MarkOwned(m->fd, false);
      LockByte(m->fd, kOwnerByte, F_UNLCK, false);
    }
    m->owner = std::thread::id();
    guard.unlock();
    m->released.notify_one();
  }
  return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  auto m = handles::Get<Mutex>(hHandle, handles::Kind::Mutex);
  if (m == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return Acquire(*m, dwMilliseconds);
}

namespace named_objects {

void MarkProcessEnding() {
  if (ending.exchange(true)) return;
  for (auto& slot : live_files) {
    int fd = slot.load() - 1;
    if (fd >= 0) LockByte(fd, kLiveByte, F_UNLCK, false);
  }
}

}  // namespace named_objects
