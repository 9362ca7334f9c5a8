// mmio.cpp -- the RIFF file services: buffered reading of files and memory, the direct access
// to the I/O buffer, and descending into and ascending out of chunks.
//
// The state is the MMIOINFO itself, as mmioGetInfo hands it out: the buffer holds the file's
// bytes from lBufOffset on, valid up to pchEndRead; pchNext is the current position. A memory
// file is its own buffer. No read ever goes past the data that is there.
#include <windows.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <limits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kernel/handles.h"
#include "kernel/paths.h"

namespace {

// File positions are Windows LONGs (32 bits).
constexpr long long kLongMax = std::numeric_limits<LONG>::max();

class MmioFile final : public handles::Object {
 public:
  MmioFile() : Object(handles::Kind::Mmio) {}
  ~MmioFile() override {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;            // -1 for a memory file
  std::vector<char> own;  // the buffer when we allocated it
  MMIOINFO info{};

  bool Memory() const { return fd < 0; }
  bool Buffered() const { return info.pchBuffer != nullptr; }
  LONG ValidBytes() const { return static_cast<LONG>(info.pchEndRead - info.pchBuffer); }
  LONG Position() const {
    return Buffered() ? info.lBufOffset + static_cast<LONG>(info.pchNext - info.pchBuffer) : info.lDiskOffset;
  }
};

std::shared_ptr<MmioFile> Find(HMMIO hmmio) {
  return handles::Get<MmioFile>(hmmio, handles::Kind::Mmio);
}

// Reads up to `count` bytes at `offset`; fewer at the end of the file, -1 on an error.
long ReadAt(int fd, char* to, long count, LONG offset) {
  long done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, to + done, static_cast<size_t>(count - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += n;
  }
  return done;
}

// Loads the buffer with the file's bytes from `position` on.
bool Fill(MmioFile& file, LONG position) {
  const long n = ReadAt(file.fd, file.info.pchBuffer, file.info.cchBuffer, position);
  if (n < 0) return false;
  file.info.lBufOffset = position;
  file.info.pchNext = file.info.pchBuffer;
  file.info.pchEndRead = file.info.pchBuffer + n;
  file.info.lDiskOffset = static_cast<LONG>(position + n);
  return true;
}

// An empty buffer that starts at `position`.
void EmptyAt(MmioFile& file, LONG position) {
  file.info.lBufOffset = position;
  file.info.pchNext = file.info.pchEndRead = file.info.pchBuffer;
  file.info.lDiskOffset = position;
}

LONG Read(MmioFile& file, char* to, LONG count) {
  // Positions stay within a LONG.
  count = static_cast<LONG>(std::min<long long>(count, kLongMax - file.Position()));
  MMIOINFO& info = file.info;
  if (file.Memory()) {
    const LONG n = std::min<LONG>(count, static_cast<LONG>(info.pchEndRead - info.pchNext));
    if (n > 0) std::memcpy(to, info.pchNext, static_cast<size_t>(n));
    info.pchNext += n;
    return n;
  }
  if (!file.Buffered()) {
    const long n = ReadAt(file.fd, to, count, info.lDiskOffset);
    if (n < 0) return -1;
    info.lDiskOffset += static_cast<LONG>(n);
    return static_cast<LONG>(n);
  }
  LONG done = 0;
  while (done < count) {
    const LONG buffered = static_cast<LONG>(info.pchEndRead - info.pchNext);
    if (buffered > 0) {
      const LONG n = std::min(buffered, count - done);
      std::memcpy(to + done, info.pchNext, static_cast<size_t>(n));
      info.pchNext += n;
      done += n;
      continue;
    }
    const LONG position = file.Position();
    if (count - done >= info.cchBuffer) {
      // More than a buffer's worth goes straight to the caller.
      const long n = ReadAt(file.fd, to + done, count - done, position);
      if (n < 0) return -1;
      EmptyAt(file, static_cast<LONG>(position + n));
      done += static_cast<LONG>(n);
      break;
    }
    if (!Fill(file, position)) return -1;
    if (info.pchEndRead == info.pchBuffer) break;
  }
  return done;
}

LONG Seek(MmioFile& file, LONG offset, int origin) {
  long long base = 0;
  if (origin == SEEK_CUR) {
    base = file.Position();
  } else if (origin == SEEK_END) {
    if (file.Memory()) {
      base = file.info.cchBuffer;
    } else {
      struct stat st;
      if (::fstat(file.fd, &st) != 0) return -1;
      base = st.st_size;
    }
  } else if (origin != SEEK_SET) {
    return -1;
  }
  const long long target = base + offset;
  if (target < 0 || target > kLongMax) return -1;
  const LONG position = static_cast<LONG>(target);
  MMIOINFO& info = file.info;
  if (file.Memory()) {
    // A memory file cannot grow when it is only read.
    if (position > info.cchBuffer) return -1;
    info.pchNext = info.pchBuffer + position;
  } else if (!file.Buffered()) {
    info.lDiskOffset = position;
  } else if (position >= info.lBufOffset && position - info.lBufOffset <= file.ValidBytes()) {
    info.pchNext = info.pchBuffer + (position - info.lBufOffset);
  } else {
    EmptyAt(file, position);
  }
  return position;
}

// The direct-access caller hands back how far it got in the buffer.
bool TakeNext(MmioFile& file, const MMIOINFO& given) {
  if (given.pchBuffer != file.info.pchBuffer) return false;
  if (given.pchNext < file.info.pchBuffer || given.pchNext > file.info.pchEndRead) return false;
  file.info.pchNext = given.pchNext;
  return true;
}

FOURCC ReadFourcc(const unsigned char* p) {
  return static_cast<FOURCC>(p[0]) | static_cast<FOURCC>(p[1]) << 8 | static_cast<FOURCC>(p[2]) << 16 |
         static_cast<FOURCC>(p[3]) << 24;
}

UINT OpenError(int error, const std::string& path) {
  switch (error) {
    case ENOENT: {
      const size_t slash = path.find_last_of('/');
      const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
      struct stat st;
      return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? MMIOERR_FILENOTFOUND
                                                                     : MMIOERR_PATHNOTFOUND;
    }
    case ENOTDIR:
      return MMIOERR_PATHNOTFOUND;
    case EACCES:
    case EPERM:
      return MMIOERR_ACCESSDENIED;
    case EMFILE:
    case ENFILE:
      return MMIOERR_TOOMANYOPENFILES;
    default:
      return MMIOERR_CANNOTOPEN;
  }
}

UINT OpenMemory(MmioFile& file, const MMIOINFO& given, DWORD flags) {
  if (given.cchBuffer < 0) return MMSYSERR_INVALPARAM;
  char* memory = given.pchBuffer;
  if (memory == nullptr) {
    if (!(flags & MMIO_ALLOCBUF)) return MMSYSERR_INVALPARAM;
    file.own.assign(static_cast<size_t>(given.cchBuffer), 0);
    memory = file.own.data();
  }
  MMIOINFO& info = file.info;
  info.fccIOProc = FOURCC_MEM;
  info.cchBuffer = given.cchBuffer;
  info.pchBuffer = info.pchNext = memory;
  info.pchEndRead = info.pchEndWrite = memory + given.cchBuffer;
  info.adwInfo[0] = given.adwInfo[0];
  return MMSYSERR_NOERROR;
}

UINT OpenFile(MmioFile& file, LPSTR name, const MMIOINFO* given, DWORD flags) {
  if (name == nullptr) return MMSYSERR_INVALPARAM;
  if (given != nullptr && given->cchBuffer < 0) return MMSYSERR_INVALPARAM;
  const std::string path = paths::ToPosix(name);
  // Not blocking: a FIFO of that name must not hang the open (it is refused as no file below).
  file.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file.fd < 0) return OpenError(errno, path);
  struct stat st;
  if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return MMIOERR_CANNOTOPEN;
  MMIOINFO& info = file.info;
  info.fccIOProc = FOURCC_DOS;
  if (flags & MMIO_ALLOCBUF) {
    const LONG size = given != nullptr && given->cchBuffer > 0 ? given->cchBuffer : MMIO_DEFAULTBUFFER;
    file.own.resize(static_cast<size_t>(size));
    info.pchBuffer = file.own.data();
    info.cchBuffer = size;
  } else if (given != nullptr && given->pchBuffer != nullptr && given->cchBuffer > 0) {
    info.pchBuffer = given->pchBuffer;
    info.cchBuffer = given->cchBuffer;
  }
  info.pchNext = info.pchEndRead = info.pchBuffer;
  info.pchEndWrite = info.pchBuffer + info.cchBuffer;
  return MMSYSERR_NOERROR;
}

}  // namespace

HMMIO WINAPI mmioOpenA(LPSTR pszFileName, LPMMIOINFO pmmioinfo, DWORD fdwOpen) {
  auto fail = [pmmioinfo](UINT error) -> HMMIO {
    if (pmmioinfo != nullptr) pmmioinfo->wErrorRet = error;
    return nullptr;
  };
  if ((fdwOpen & ~(MMIO_RWMODE | MMIO_SHAREMODE | MMIO_ALLOCBUF)) != 0) return fail(MMSYSERR_INVALFLAG);
  if ((fdwOpen & MMIO_RWMODE) != MMIO_READ) return fail(MMSYSERR_NOTSUPPORTED);
  // Installable I/O procedures are not offered: only files and memory.
  const FOURCC procedure = pmmioinfo != nullptr ? pmmioinfo->fccIOProc : 0;
  if (pmmioinfo != nullptr && pmmioinfo->pIOProc != nullptr) return fail(MMIOERR_CANNOTOPEN);
  if (procedure != 0 && procedure != FOURCC_DOS && procedure != FOURCC_MEM) return fail(MMIOERR_CANNOTOPEN);
  try {
    auto file = std::make_shared<MmioFile>();
    const UINT error = procedure == FOURCC_MEM ? OpenMemory(*file, *pmmioinfo, fdwOpen)
                                               : OpenFile(*file, pszFileName, pmmioinfo, fdwOpen);
    if (error != MMSYSERR_NOERROR) return fail(error);
    file->info.dwFlags = fdwOpen;
    const HMMIO hmmio = reinterpret_cast<HMMIO>(handles::Add(file));
    file->info.hmmio = hmmio;
    if (pmmioinfo != nullptr) pmmioinfo->wErrorRet = MMSYSERR_NOERROR;
    return hmmio;
  } catch (const std::bad_alloc&) {
    return fail(MMIOERR_OUTOFMEMORY);
  }
}

MMRESULT WINAPI mmioClose(HMMIO hmmio, UINT) {
  if (!Find(hmmio)) return MMSYSERR_INVALHANDLE;
  handles::Remove(hmmio);
  return MMSYSERR_NOERROR;
}

LONG WINAPI mmioRead(HMMIO hmmio, HPSTR pch, LONG cch) {
  auto file = Find(hmmio);
  if (!file || cch < 0 || (pch == nullptr && cch > 0)) return -1;
  return Read(*file, pch, cch);
}

LONG WINAPI mmioSeek(HMMIO hmmio, LONG lOffset, int iOrigin) {
  auto file = Find(hmmio);
  if (!file) return -1;
  return Seek(*file, lOffset, iOrigin);
}

MMRESULT WINAPI mmioGetInfo(HMMIO hmmio, LPMMIOINFO pmmioinfo, UINT fuInfo) {
  auto file = Find(hmmio);
  if (!file) return MMSYSERR_INVALHANDLE;
  if (pmmioinfo == nullptr) return MMSYSERR_INVALPARAM;
  if (fuInfo != 0) return MMSYSERR_INVALFLAG;
  *pmmioinfo = file->info;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioSetInfo(HMMIO hmmio, LPCMMIOINFO pmmioinfo, UINT fuInfo) {
  auto file = Find(hmmio);
  if (!file) return MMSYSERR_INVALHANDLE;
  if (pmmioinfo == nullptr) return MMSYSERR_INVALPARAM;
  if (fuInfo != 0) return MMSYSERR_INVALFLAG;
  if (file->Buffered() && !TakeNext(*file, *pmmioinfo)) return MMSYSERR_INVALPARAM;
  return MMSYSERR_NOERROR;
}

// Reading on: the buffer is loaded again from the current position. At the end of the file it
// comes back empty (pchNext == pchEndRead), which is not an error.
MMRESULT WINAPI mmioAdvance(HMMIO hmmio, LPMMIOINFO pmmioinfo, UINT fuAdvance) {
  auto file = Find(hmmio);
  if (!file) return MMSYSERR_INVALHANDLE;
  if (fuAdvance == MMIO_WRITE) return MMIOERR_CANNOTWRITE;
  if (fuAdvance != MMIO_READ) return MMSYSERR_INVALFLAG;
  if (!file->Buffered()) return MMIOERR_UNBUFFERED;
  if (pmmioinfo != nullptr && !TakeNext(*file, *pmmioinfo)) return MMSYSERR_INVALPARAM;
  // A memory file holds all there is already.
  if (!file->Memory() && !Fill(*file, file->Position())) return MMIOERR_CANNOTREAD;
  if (pmmioinfo != nullptr) *pmmioinfo = file->info;
  return MMSYSERR_NOERROR;
}

MMRESULT WINAPI mmioDescend(HMMIO hmmio, LPMMCKINFO pmmcki, const MMCKINFO* pmmckiParent, UINT fuDescend) {
  auto file = Find(hmmio);
  if (!file) return MMSYSERR_INVALHANDLE;
  if (pmmcki == nullptr) return MMSYSERR_INVALPARAM;
  if (fuDescend != 0 && fuDescend != MMIO_FINDCHUNK && fuDescend != MMIO_FINDRIFF &&
      fuDescend != MMIO_FINDLIST)
    return MMSYSERR_INVALFLAG;
  const long long end = pmmckiParent != nullptr
                            ? static_cast<long long>(pmmckiParent->dwDataOffset) + pmmckiParent->cksize
                            : LLONG_MAX;
  while (true) {
    const long long start = file->Position();
    // The header must lie inside the parent.
    if (start + 8 > end) return MMIOERR_CHUNKNOTFOUND;
    unsigned char header[12];
    const LONG got = Read(*file, reinterpret_cast<char*>(header), 8);
    if (got < 0) return MMIOERR_CANNOTREAD;
    if (got < 8) return MMIOERR_CHUNKNOTFOUND;
    MMCKINFO found{};
    found.ckid = ReadFourcc(header);
    found.cksize = ReadFourcc(header + 4);
    found.dwDataOffset = static_cast<DWORD>(start + 8);
    if (found.ckid == FOURCC_RIFF || found.ckid == FOURCC_LIST) {
      // A RIFF or LIST chunk begins with its type.
      if (found.cksize < 4) return MMIOERR_INVALIDFILE;
      const LONG type = Read(*file, reinterpret_cast<char*>(header + 8), 4);
      if (type < 0) return MMIOERR_CANNOTREAD;
      if (type < 4) return MMIOERR_CHUNKNOTFOUND;
      found.fccType = ReadFourcc(header + 8);
    }
    bool match = true;
    if (fuDescend == MMIO_FINDCHUNK) match = found.ckid == pmmcki->ckid;
    if (fuDescend == MMIO_FINDRIFF) match = found.ckid == FOURCC_RIFF && found.fccType == pmmcki->fccType;
    if (fuDescend == MMIO_FINDLIST) match = found.ckid == FOURCC_LIST && found.fccType == pmmcki->fccType;
    if (match) {
      *pmmcki = found;
      return MMSYSERR_NOERROR;
    }
    // Chunks are padded to an even size.
    const long long next = start + 8 + found.cksize + (found.cksize & 1);
    if (next > kLongMax || Seek(*file, static_cast<LONG>(next), SEEK_SET) < 0) return MMIOERR_CHUNKNOTFOUND;
  }
}

MMRESULT WINAPI mmioAscend(HMMIO hmmio, LPMMCKINFO pmmcki, UINT fuAscend) {
  auto file = Find(hmmio);
  if (!file) return MMSYSERR_INVALHANDLE;
  if (pmmcki == nullptr) return MMSYSERR_INVALPARAM;
  if (fuAscend != 0) return MMSYSERR_INVALFLAG;
  // A chunk made by writing would need its size written back: nothing is written here.
  if (pmmcki->dwFlags & MMIO_DIRTY) return MMIOERR_CANNOTWRITE;
  const long long end = static_cast<long long>(pmmcki->dwDataOffset) + pmmcki->cksize + (pmmcki->cksize & 1);
  if (end > kLongMax || Seek(*file, static_cast<LONG>(end), SEEK_SET) < 0) return MMIOERR_CANNOTSEEK;
  return MMSYSERR_NOERROR;
}
