// crt.cpp -- the C runtime's file functions for the system: Windows paths and Windows modes
// over the POSIX C library.
#include "crt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

#include "kernel/files.h"
#include "kernel/paths.h"
#include "kernel/virtual_store.h"
#include "testing.h"

namespace crt {
namespace {

// A Windows mode: r, w or a, then + and one of t or b, in any order, and the CRT's caching
// and sharing hints (c n N S R T D), which change nothing here. `text` tells whether the file
// is in text mode ('t', or neither 't' nor 'b'); `flags` are the open(2) flags it means.
bool PosixMode(const char* mode, std::string* posix, int* flags, bool* text) {
  if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) return false;
  bool update = false, translation = false;
  *text = true;
  for (const char* p = mode + 1; *p != '\0'; ++p) {
    switch (*p) {
      case '+':
        if (update) return false;
        update = true;
        break;
      case 't':
      case 'b':
        if (translation) return false;
        translation = true;
        *text = *p == 't';
        break;
      case 'c':
      case 'n':
      case 'N':
      case 'S':
      case 'R':
      case 'T':
      case 'D':
        break;
      default:
        return false;
    }
  }
  *posix = std::string(1, mode[0]) + (update ? "+" : "");
  *flags = update ? O_RDWR : mode[0] == 'r' ? O_RDONLY : O_WRONLY;
  if (mode[0] == 'w') *flags |= O_CREAT | O_TRUNC;
  if (mode[0] == 'a') *flags |= O_CREAT | O_APPEND;
  return true;
}

// Text mode as the Windows runtime has it: CR LF reads as LF, a Ctrl-Z ends the text, and LF
// is written as CR LF. Positions are those of the bytes in the file.
struct TextFile {
  FILE* raw;
  bool pendingCR;
  bool ended;
};

ssize_t ReadText(void* cookie, char* buffer, size_t size) {
  TextFile& f = *static_cast<TextFile*>(cookie);
  size_t out = 0;
  char chunk[4096];
  while (out == 0 && !f.ended && size > 1) {
    size_t wanted = std::min(sizeof chunk, size - 1);
    size_t got = std::fread(chunk, 1, wanted, f.raw);
    if (got == 0) {
      if (std::ferror(f.raw)) return -1;
      if (f.pendingCR) buffer[out++] = '\r';
      f.pendingCR = false;
      break;
    }
    for (size_t i = 0; i < got; ++i) {
      char c = chunk[i];
      if (f.pendingCR) {
        f.pendingCR = false;
        if (c != '\n') buffer[out++] = '\r';
      }
      if (c == '\r') {
        f.pendingCR = true;
      } else if (c == 0x1A) {
        f.ended = true;
        break;
      } else {
        buffer[out++] = c;
      }
    }
  }
  return static_cast<ssize_t>(out);
}

ssize_t WriteText(void* cookie, const char* buffer, size_t size) {
  TextFile& f = *static_cast<TextFile*>(cookie);
  for (size_t i = 0; i < size; ++i) {
    if (buffer[i] == '\n' && std::fputc('\r', f.raw) == EOF) return -1;
    if (std::fputc(buffer[i], f.raw) == EOF) return -1;
  }
  return static_cast<ssize_t>(size);
}

int SeekText(void* cookie, off64_t* position, int whence) {
  TextFile& f = *static_cast<TextFile*>(cookie);
  f.pendingCR = false;
  f.ended = false;
  if (fseeko(f.raw, *position, whence) != 0) return -1;
  *position = ftello(f.raw);
  return 0;
}

int CloseText(void* cookie) {
  TextFile* f = static_cast<TextFile*>(cookie);
  int result = std::fclose(f->raw);
  delete f;
  return result;
}

FILE* OpenText(FILE* raw, const std::string& mode) {
  TextFile* f = new TextFile{raw, false, false};
  cookie_io_functions_t io = {ReadText, WriteText, SeekText, CloseText};
  FILE* text = fopencookie(f, mode.c_str(), io);
  if (text == nullptr) {
    std::fclose(raw);
    delete f;
  }
  return text;
}

}  // namespace

// Only files open: a FIFO or a device of that name neither blocks nor opens, as neither is a
// file on Windows. In a read-only program folder the per-user store stands in.
FILE* fopen(const char* path, const char* mode) {
  std::string posix_mode;
  int flags = 0;
  bool text = false;
  if (path == nullptr || !PosixMode(mode, &posix_mode, &flags, &text)) {
    errno = EINVAL;
    return nullptr;
  }
  std::string posix = paths::ToPosix(path);
  if (posix.empty()) {
    errno = ENOENT;
    return nullptr;
  }
  using virtual_store::Use;
  posix = virtual_store::Redirect(posix, mode[0] == 'w'                    ? Use::Write
                                         : (flags & O_ACCMODE) == O_RDONLY ? Use::Read
                                                                           : Use::Update);
  int error = 0;
  int fd = files::OpenRegular(posix, flags, &error);
  if (fd < 0) {
    errno = error;
    return nullptr;
  }
  FILE* file = fdopen(fd, posix_mode.c_str());
  if (file == nullptr) {
    error = errno;
    close(fd);
    errno = error;
    return nullptr;
  }
  return text ? OpenText(file, posix_mode) : file;
}

int fclose(FILE* file) {
  if (file == nullptr) {
    errno = EINVAL;
    return EOF;
  }
  return std::fclose(file);
}

size_t fread(void* buffer, size_t size, size_t count, FILE* file) {
  if (file == nullptr || (buffer == nullptr && size * count != 0)) {
    errno = EINVAL;
    return 0;
  }
  return std::fread(buffer, size, count, file);
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* file) {
  if (file == nullptr || (buffer == nullptr && size * count != 0)) {
    errno = EINVAL;
    return 0;
  }
  return std::fwrite(buffer, size, count, file);
}

int fseek(FILE* file, long offset, int origin) {
  if (file == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return std::fseek(file, offset, origin);
}

long ftell(FILE* file) {
  if (file == nullptr) {
    errno = EINVAL;
    return -1;
  }
  return std::ftell(file);
}

int feof(FILE* file) {
  if (file == nullptr) {
    errno = EINVAL;
    return 0;
  }
  return std::feof(file);
}

int fgetc(FILE* file) {
  if (file == nullptr) {
    errno = EINVAL;
    return EOF;
  }
  return std::fgetc(file);
}

char* fgets(char* buffer, int size, FILE* file) {
  if (file == nullptr || buffer == nullptr || size <= 0) {
    errno = EINVAL;
    return nullptr;
  }
  return std::fgets(buffer, size, file);
}

int fprintf(FILE* file, const char* format, ...) {
  if (file == nullptr || format == nullptr) {
    errno = EINVAL;
    return -1;
  }
  va_list args;
  va_start(args, format);
  int result = std::vfprintf(file, format, args);
  va_end(args);
  return result;
}

int fscanf(FILE* file, const char* format, ...) {
  if (file == nullptr || format == nullptr) {
    errno = EINVAL;
    return EOF;
  }
  va_list args;
  va_start(args, format);
  int result = std::vfscanf(file, format, args);
  va_end(args);
  return result;
}

// Files only: Windows refuses folders and read-only files.
int remove(const char* path) {
  if (path == nullptr) {
    errno = EINVAL;
    return -1;
  }
  std::string posix = paths::ToPosix(path);
  int error =
      posix.empty() ? ENOENT : files::Delete(virtual_store::Redirect(posix, virtual_store::Use::Read));
  if (error != 0) {
    errno = error;
    return -1;
  }
  return 0;
}

namespace {
// The Windows runtime's generator: a linear congruence whose bits 16 to 30 are the result.
thread_local unsigned random_state = 1;
// A test's seed that stands in for every seed given (platform::testing::FixRandomSeed).
std::atomic<bool> seed_fixed{false};
std::atomic<unsigned> fixed_seed{0};
}  // namespace

void srand(unsigned seed) {
  random_state = seed_fixed ? fixed_seed.load() : seed;
}

int rand() {
  random_state = random_state * 214013u + 2531011u;
  return static_cast<int>((random_state >> 16) & 0x7FFF);
}

}  // namespace crt

namespace platform::testing {

void FixRandomSeed(unsigned seed) {
  crt::fixed_seed = seed;
  crt::seed_fixed = true;
}

}  // namespace platform::testing
