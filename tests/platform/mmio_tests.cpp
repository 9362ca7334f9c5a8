// mmio_tests.cpp -- RIFF services on memory and on files: chunk descent and ascent, buffered and
// direct-access reading, seeks, malformed data and error codes.
#include <gtest/gtest.h>
#include <windows.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "testing.h"

namespace {

// Little-endian, lowest byte first, as RIFF stores its sizes: 1000 (0x3E8) becomes E8 03 00 00.
std::string U32(uint32_t v) {
  // The braces pick the character-list constructor, so zero bytes stay in the string instead of
  // ending it.
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>(v >> 24)};
}

// A chunk with its true size, padded to an even length.
std::string Chunk(const std::string& id, const std::string& body) {
  // The recorded size leaves out both the 8-byte header and the pad: "lamps" gives size 5 but
  // takes 8 + 5 + 1 = 14 bytes. A nested chunk arrives already padded, so its parent's size does
  // count that pad.
  std::string chunk = id + U32(static_cast<uint32_t>(body.size())) + body;
  if (body.size() % 2) chunk += '\0';
  return chunk;
}

// A chunk header that claims `size` whatever follows.
std::string Claim(const std::string& id, uint32_t size, const std::string& body) {
  // No padding and no check against the body, so that tests can build headers that lie about their
  // length.
  return id + U32(size) + body;
}

// Neighbouring bytes differ by 7 and the sequence repeats only after 256 bytes, so a read from a
// slightly wrong offset shows up as a mismatch.
std::string Pattern(size_t size) {
  std::string bytes;
  for (size_t i = 0; i < size; ++i) bytes += static_cast<char>((i * 7 + 3) & 0xFF);
  return bytes;
}

// The explicit length is needed because the bytes contain zeros; without it the string would stop
// at the first one.
const std::string kFmt = std::string("\x01\x00\x01\x00\x22\x56\x00\x00\x44\xAC\x00\x00\x02\x00\x10\x00", 16);

// RIFF WAVE: "fmt " at 12, a LIST INFO holding an odd-sized INAM, then "data" of 6 bytes.
std::string WaveForm() {
  // Offsets the tests rely on: "fmt " header at 12, LIST at 36 with size 4 + 14 = 18, INAM at 48,
  // "data" at 62 with its body at 70, 76 bytes in total.
  return Chunk("RIFF", "WAVE" + Chunk("fmt ", kFmt) + Chunk("LIST", "INFO" + Chunk("INAM", "lamps")) +
                           Chunk("data", "abcdef"));
}

// The handle works directly on the string's storage, so `bytes` must outlive it and must not be
// resized while it is open. `used` receives the structure as the open left it, which is how a
// caller reads wErrorRet after a failure.
HMMIO OpenMemory(std::string& bytes, DWORD flags = MMIO_READ, MMIOINFO* used = nullptr) {
  MMIOINFO info{};
  info.fccIOProc = FOURCC_MEM;
  info.pchBuffer = bytes.data();
  info.cchBuffer = static_cast<LONG>(bytes.size());
  HMMIO file = mmioOpenA(nullptr, &info, flags);
  if (used != nullptr) *used = info;
  return file;
}

// A seek of zero from the current position moves nothing and returns where the file stands.
LONG Tell(HMMIO file) {
  return mmioSeek(file, 0, SEEK_CUR);
}

// The result is cut to the number of bytes delivered. An error (-1) and the end of the data both
// give an empty string, so tests that must tell them apart call mmioRead themselves. `count` must
// not be negative.
std::string ReadString(HMMIO file, LONG count) {
  std::string bytes(static_cast<size_t>(count), '\0');
  const LONG got = mmioRead(file, bytes.data(), count);
  bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
  return bytes;
}

// Fills in only the search keys: MMIO_FINDCHUNK compares the chunk id, while MMIO_FINDRIFF and
// MMIO_FINDLIST compare the form or list type.
MMCKINFO Wanted(FOURCC id, FOURCC type = 0) {
  MMCKINFO chunk{};
  chunk.ckid = id;
  chunk.fccType = type;
  return chunk;
}

// Walks the WaveForm layout forward, then rewinds to enter the LIST chunk that the search for
// "data" had passed over. The steps depend on each other, since each descend starts from where the
// previous call left the file.
TEST(MmioMemoryTest, DescendsAndAscendsThroughAWaveForm) {
  std::string bytes = WaveForm();
  HMMIO file = OpenMemory(bytes);
  ASSERT_NE(file, nullptr);

  MMCKINFO riff{};
  ASSERT_EQ(mmioDescend(file, &riff, nullptr, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(riff.ckid, FOURCC_RIFF);
  EXPECT_EQ(riff.fccType, mmioFOURCC('W', 'A', 'V', 'E'));
  // The size excludes the 8 bytes of id and size field: 76 - 8 = 68.
  EXPECT_EQ(riff.cksize, bytes.size() - 8);
  // The data offset points at the form type, which counts as part of the chunk's data, so it is 4
  // less than the position after the descend.
  EXPECT_EQ(riff.dwDataOffset, 8u);
  EXPECT_EQ(Tell(file), 12);  // behind the form type

  MMCKINFO fmt = Wanted(mmioFOURCC('f', 'm', 't', ' '));
  ASSERT_EQ(mmioDescend(file, &fmt, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  EXPECT_EQ(fmt.dwDataOffset, 20u);
  EXPECT_EQ(fmt.cksize, 16u);
  EXPECT_EQ(ReadString(file, 16), kFmt);
  // The end of the chunk is 20 + 16 = 36. The read has already arrived there, so this ascend must
  // not move any further.
  ASSERT_EQ(mmioAscend(file, &fmt, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(Tell(file), 36);

  // The search steps over the LIST chunk and its pad byte.
  MMCKINFO data = Wanted(mmioFOURCC('d', 'a', 't', 'a'));
  ASSERT_EQ(mmioDescend(file, &data, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  EXPECT_EQ(data.cksize, 6u);
  EXPECT_EQ(data.dwDataOffset, bytes.size() - 6);
  EXPECT_EQ(ReadString(file, 6), "abcdef");

  // Searches only go forward and reading "data" left the file at its end, so it returns to the
  // first subchunk, just behind the form type.
  ASSERT_EQ(mmioSeek(file, static_cast<LONG>(riff.dwDataOffset + 4), SEEK_SET), 12);
  MMCKINFO list = Wanted(0, mmioFOURCC('I', 'N', 'F', 'O'));
  ASSERT_EQ(mmioDescend(file, &list, &riff, MMIO_FINDLIST), MMSYSERR_NOERROR);
  EXPECT_EQ(list.ckid, FOURCC_LIST);
  MMCKINFO name{};
  // Without a find flag the next chunk is taken whatever its id, so `name` needs no search key.
  ASSERT_EQ(mmioDescend(file, &name, &list, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(name.ckid, mmioFOURCC('I', 'N', 'A', 'M'));
  EXPECT_EQ(name.cksize, 5u);
  ASSERT_EQ(mmioAscend(file, &name, 0), MMSYSERR_NOERROR);
  // The body has 5 bytes, but ascending also skips the pad: 56 + 6 = 62.
  EXPECT_EQ(Tell(file), static_cast<LONG>(name.dwDataOffset + 6));
  ASSERT_EQ(mmioAscend(file, &list, 0), MMSYSERR_NOERROR);
  // The list ends at 44 + 18 = 62, exactly where the header of "data" begins.
  EXPECT_EQ(Tell(file), static_cast<LONG>(data.dwDataOffset - 8));
  // Nothing more inside the list.
  EXPECT_EQ(mmioDescend(file, &name, &list, 0), MMIOERR_CHUNKNOTFOUND);
  EXPECT_EQ(mmioClose(file, 0), MMSYSERR_NOERROR);
}

// The "data" chunk lies behind the RIFF chunk, not in it: the form's data runs from 8 to 8 + 28 =
// 36, and "data" starts at 36. A search with the form as parent must miss it, and one without a
// parent must find it.
TEST(MmioMemoryTest, SearchesStayInsideTheParent) {
  std::string bytes = Chunk("RIFF", "WAVE" + Chunk("fmt ", kFmt)) + Chunk("data", "xy");
  HMMIO file = OpenMemory(bytes);
  MMCKINFO riff = Wanted(0, mmioFOURCC('A', 'V', 'I', ' '));
  EXPECT_EQ(mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF), MMIOERR_CHUNKNOTFOUND);
  // The failed search may have moved the position, so the next one starts again from the
  // beginning.
  mmioSeek(file, 0, SEEK_SET);
  riff = Wanted(0, mmioFOURCC('W', 'A', 'V', 'E'));
  ASSERT_EQ(mmioDescend(file, &riff, nullptr, MMIO_FINDRIFF), MMSYSERR_NOERROR);
  MMCKINFO data = Wanted(mmioFOURCC('d', 'a', 't', 'a'));
  EXPECT_EQ(mmioDescend(file, &data, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
  // Ascending goes by the offset and size kept in `riff`, so it reaches 36 wherever the failed
  // search stopped.
  ASSERT_EQ(mmioAscend(file, &riff, 0), MMSYSERR_NOERROR);
  ASSERT_EQ(mmioDescend(file, &data, nullptr, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  EXPECT_EQ(ReadString(file, 2), "xy");
  mmioClose(file, 0);
}

// One row of the table below: the raw bytes, the flags and chunk id to descend with, and the
// expected answer. `name` becomes part of the test's name, so it may hold only letters, digits and
// underscores.
struct MalformedCase {
  const char* name;
  std::string bytes;
  UINT flags;
  FOURCC wanted;
  MMRESULT expected;
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the structure.
void PrintTo(const MalformedCase& c, std::ostream* os) {
  *os << c.name;
}

class MalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedTest, DescendAnswers) {
  // A copy, because the parameter is const and OpenMemory needs writable storage that lives as
  // long as the handle.
  std::string bytes = GetParam().bytes;
  HMMIO file = OpenMemory(bytes);
  ASSERT_NE(file, nullptr);
  MMCKINFO chunk = Wanted(GetParam().wanted);
  EXPECT_EQ(mmioDescend(file, &chunk, nullptr, GetParam().flags), GetParam().expected);
  mmioClose(file, 0);
}

// A RIFF size below 4 cannot hold a form type and makes the file invalid, whereas a believable
// size with the type missing counts as no chunk found. SizeBeyondEverything guards against 32-bit
// wraparound: 8 + 0xFFFFFFFF plus the pad byte wraps back to 8, precisely where the real "data"
// chunk sits, so wrapped arithmetic would find it. SizePastTheEnd needs no wrap: 8 + 40 = 48 lies
// beyond the 21 bytes present.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedTest,
    ::testing::Values(
        MalformedCase{"Empty", "", 0, 0, MMIOERR_CHUNKNOTFOUND},
        MalformedCase{"HalfAHeader", "RIFF\x10", 0, 0, MMIOERR_CHUNKNOTFOUND},
        MalformedCase{"RiffTooSmallForItsType", Claim("RIFF", 2, "WA"), 0, 0, MMIOERR_INVALIDFILE},
        MalformedCase{"TypeCutOff", Claim("RIFF", 100, "WA"), 0, 0, MMIOERR_CHUNKNOTFOUND},
        MalformedCase{"SizeBeyondEverything", Claim("junk", 0xFFFFFFFF, "") + Chunk("data", "ab"),
                      MMIO_FINDCHUNK, mmioFOURCC('d', 'a', 't', 'a'), MMIOERR_CHUNKNOTFOUND},
        MalformedCase{"SizePastTheEnd", Claim("junk", 40, "abc") + Chunk("data", "ab"), MMIO_FINDCHUNK,
                      mmioFOURCC('d', 'a', 't', 'a'), MMIOERR_CHUNKNOTFOUND},
        MalformedCase{"BadFlag", Chunk("data", "ab"), 0x80, 0, MMSYSERR_INVALFLAG}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

// A chunk that claims more than there is: reads give what is there and stop; leaving it needs a
// seek past the end of the memory.
TEST(MmioMemoryTest, ChunkLongerThanTheData) {
  std::string bytes = Claim("data", 1000, "0123456789");
  HMMIO file = OpenMemory(bytes);
  MMCKINFO data{};
  ASSERT_EQ(mmioDescend(file, &data, nullptr, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(data.cksize, 1000u);
  EXPECT_EQ(ReadString(file, 100), "0123456789");
  EXPECT_EQ(mmioRead(file, bytes.data(), 10), 0);
  // The chunk would end at 8 + 1000 = 1008, but the memory holds 18 bytes, and memory cannot be
  // sought past its end.
  EXPECT_EQ(mmioAscend(file, &data, 0), MMIOERR_CANNOTSEEK);
  mmioClose(file, 0);
}

TEST(MmioMemoryTest, SeekAndDirectAccess) {
  std::string bytes = Pattern(100);
  HMMIO file = OpenMemory(bytes);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(mmioSeek(file, 10, SEEK_SET), 10);
  EXPECT_EQ(ReadString(file, 5), bytes.substr(10, 5));
  // The read of 5 bytes from 10 ended at 15, and 15 - 3 = 12.
  EXPECT_EQ(mmioSeek(file, -3, SEEK_CUR), 12);
  EXPECT_EQ(mmioSeek(file, -1, SEEK_END), 99);
  EXPECT_EQ(ReadString(file, 5), bytes.substr(99));
  // Offset 100, the very end, would still be valid; 101 is the first one refused. This and the
  // failing calls below must leave the position at 100, which the pchNext check then confirms.
  EXPECT_EQ(mmioSeek(file, 101, SEEK_SET), -1);
  EXPECT_EQ(mmioSeek(file, -1, SEEK_SET), -1);
  EXPECT_EQ(mmioSeek(file, 0, 7), -1);
  EXPECT_EQ(mmioRead(file, nullptr, -1), -1);

  // The memory is the buffer: all of it is there to read directly.
  MMIOINFO info{};
  ASSERT_EQ(mmioGetInfo(file, &info, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(info.pchBuffer, bytes.data());
  EXPECT_EQ(info.cchBuffer, 100);
  EXPECT_EQ(info.pchEndRead, bytes.data() + 100);
  EXPECT_EQ(info.pchNext, bytes.data() + 100);
  EXPECT_EQ(info.fccIOProc, FOURCC_MEM);
  EXPECT_EQ(info.hmmio, file);
  // Moving pchNext in the copy and handing it back with mmioSetInfo acts as a seek, here to offset
  // 50.
  info.pchNext = info.pchBuffer + 50;
  ASSERT_EQ(mmioSetInfo(file, &info, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(ReadString(file, 1), bytes.substr(50, 1));
  // Fetched again because the read moved the file on and the earlier copy no longer matches it.
  ASSERT_EQ(mmioGetInfo(file, &info, 0), MMSYSERR_NOERROR);
  info.pchNext = info.pchBuffer + 101;
  EXPECT_EQ(mmioSetInfo(file, &info, 0), MMSYSERR_INVALPARAM);
  info.pchNext = info.pchEndRead;
  ASSERT_EQ(mmioAdvance(file, &info, MMIO_READ), MMSYSERR_NOERROR);
  EXPECT_EQ(info.pchNext, info.pchEndRead);  // nothing more to come
  EXPECT_EQ(mmioAdvance(file, &info, MMIO_WRITE), MMIOERR_CANNOTWRITE);
  mmioClose(file, 0);
}

// Each refused open returns a null handle and puts its reason in wErrorRet, which is the only
// place the caller can learn it.
TEST(MmioMemoryTest, OpenFlagsAndProcedures) {
  std::string bytes = Pattern(16);
  MMIOINFO info{};
  EXPECT_EQ(OpenMemory(bytes, MMIO_WRITE, &info), nullptr);
  EXPECT_EQ(info.wErrorRet, static_cast<UINT>(MMSYSERR_NOTSUPPORTED));
  EXPECT_EQ(OpenMemory(bytes, 0x00100000, &info), nullptr);
  EXPECT_EQ(info.wErrorRet, static_cast<UINT>(MMSYSERR_INVALFLAG));

  MMIOINFO other{};
  other.fccIOProc = mmioFOURCC('A', 'B', 'C', 'D');
  EXPECT_EQ(mmioOpenA(nullptr, &other, MMIO_READ), nullptr);
  EXPECT_EQ(other.wErrorRet, static_cast<UINT>(MMIOERR_CANNOTOPEN));

  MMIOINFO empty{};
  empty.fccIOProc = FOURCC_MEM;
  // A size without a buffer is refused unless MMIO_ALLOCBUF asks for the memory to be allocated;
  // then the 16 bytes start out as zeros.
  empty.cchBuffer = 16;
  EXPECT_EQ(mmioOpenA(nullptr, &empty, MMIO_READ), nullptr);
  EXPECT_EQ(empty.wErrorRet, static_cast<UINT>(MMSYSERR_INVALPARAM));
  HMMIO file = mmioOpenA(nullptr, &empty, MMIO_READ | MMIO_ALLOCBUF);
  ASSERT_NE(file, nullptr);
  // The same structure still held the previous error, so this also shows that a successful open
  // resets the field.
  EXPECT_EQ(empty.wErrorRet, static_cast<UINT>(MMSYSERR_NOERROR));
  EXPECT_EQ(ReadString(file, 20), std::string(16, '\0'));
  mmioClose(file, 0);
}

TEST(MmioTest, StaleAndForeignHandles) {
  std::string bytes = WaveForm();
  HMMIO file = OpenMemory(bytes);
  ASSERT_EQ(mmioClose(file, 0), MMSYSERR_NOERROR);
  MMCKINFO chunk{};
  MMIOINFO info{};
  // Three kinds of bad handle: one already closed, null, and a value that no open returned. Calls
  // that return a position or count answer -1; the others return the error code itself.
  for (HMMIO stale : {file, static_cast<HMMIO>(nullptr), reinterpret_cast<HMMIO>(0x1234)}) {
    EXPECT_EQ(mmioClose(stale, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mmioRead(stale, bytes.data(), 4), -1);
    EXPECT_EQ(mmioSeek(stale, 0, SEEK_SET), -1);
    EXPECT_EQ(mmioDescend(stale, &chunk, nullptr, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mmioAscend(stale, &chunk, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mmioGetInfo(stale, &info, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mmioSetInfo(stale, &info, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(mmioAdvance(stale, &info, MMIO_READ), MMSYSERR_INVALHANDLE);
  }
}

// --- Files ---------------------------------------------------------------------------------------

class MmioFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/zo-mmio-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override {
    // rmdir removes only an empty folder, so every file a test creates has to be listed in
    // `files_`, which Put takes care of.
    for (const std::string& file : files_) std::remove(file.c_str());
    rmdir(folder_.c_str());
  }
  // Writes the file and gives its Windows path.
  std::string Put(const std::string& name, const std::string& bytes) {
    const std::string path = folder_ + "/" + name;
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before a test opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    files_.push_back(path);
    return platform::testing::WindowsPathOf(path);
  }
  // The path is taken by value because mmioOpenA wants a writable string. The info structure is
  // dropped, so tests that check wErrorRet call mmioOpenA directly.
  static HMMIO Open(std::string path, DWORD flags, LONG bufferSize = 0) {
    MMIOINFO info{};
    info.cchBuffer = bufferSize;
    return mmioOpenA(path.data(), &info, flags);
  }
  std::string folder_;
  std::vector<std::string> files_;
};

// The copy loop of a WAV reader: the data chunk through the I/O buffer, advancing whenever the
// buffer is used up, handing the position back at the end.
TEST_F(MmioFileTest, DirectAccessReadsTheDataChunk) {
  const std::string samples = Pattern(1000);
  const std::string path = Put("a.wav", Chunk("RIFF", "WAVE" + Chunk("fmt ", kFmt) + Chunk("data", samples)));
  HMMIO file = Open(path, MMIO_READ | MMIO_ALLOCBUF, 64);
  ASSERT_NE(file, nullptr);
  MMCKINFO riff{};
  ASSERT_EQ(mmioDescend(file, &riff, nullptr, 0), MMSYSERR_NOERROR);
  MMCKINFO data = Wanted(mmioFOURCC('d', 'a', 't', 'a'));
  ASSERT_EQ(mmioDescend(file, &data, &riff, MMIO_FINDCHUNK), MMSYSERR_NOERROR);
  MMIOINFO info{};
  // The snapshot must be taken after the descends, so that pchNext points at the first sample.
  ASSERT_EQ(mmioGetInfo(file, &info, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(info.cchBuffer, 64);
  std::string copied;
  int advances = 0;
  while (copied.size() < data.cksize) {
    if (info.pchNext == info.pchEndRead) {
      ASSERT_EQ(mmioAdvance(file, &info, MMIO_READ), MMSYSERR_NOERROR);
      // An advance that brings nothing would otherwise let the loop read beyond the end of the
      // buffer.
      ASSERT_NE(info.pchNext, info.pchEndRead);
      ++advances;
    }
    copied += *info.pchNext++;
  }
  // Until now only the local copy of pchNext has moved; this passes it to the file, and without it
  // the position checked below would be out of date.
  ASSERT_EQ(mmioSetInfo(file, &info, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(copied, samples);
  // Even if the first buffer held 64 samples, the other 936 need 15 refills of at most 64 bytes,
  // and 1000 / 64 is 15.
  EXPECT_GE(advances, 1000 / 64);
  EXPECT_EQ(Tell(file), static_cast<LONG>(data.dwDataOffset + 1000));
  // At the end of the file an advance brings nothing new.
  ASSERT_EQ(mmioGetInfo(file, &info, 0), MMSYSERR_NOERROR);
  info.pchNext = info.pchEndRead;
  ASSERT_EQ(mmioAdvance(file, &info, MMIO_READ), MMSYSERR_NOERROR);
  EXPECT_EQ(info.pchNext, info.pchEndRead);
  mmioClose(file, 0);
}

// Reads of every size around the buffer's, with seeks inside and outside what it holds.
TEST_F(MmioFileTest, ReadsAcrossRefillsAndSeeks) {
  const std::string bytes = Pattern(1000);
  const std::string path = Put("p.bin", bytes);
  // The same steps run with a 7-byte buffer and without MMIO_ALLOCBUF; the results must not
  // differ.
  for (DWORD flags : {static_cast<DWORD>(MMIO_READ | MMIO_ALLOCBUF), static_cast<DWORD>(MMIO_READ)}) {
    HMMIO file = Open(path, flags, 7);
    ASSERT_NE(file, nullptr);
    // The counts fall below, on and above the buffer size of 7. The read of 400 starts at 598 + 9
    // = 607 and gets only 393 bytes, and the read of 50 at 990 gets 10.
    struct {
      LONG seek;  // -1: read on from where the last read ended
      LONG count;
    } const steps[] = {{-1, 3},  {-1, 5},  {-1, 7},   {-1, 20},  {2, 4},
                       {600, 1}, {598, 9}, {-1, 400}, {990, 50}, {0, 1}};
    LONG at = 0;
    for (const auto& step : steps) {
      if (step.seek >= 0) {
        ASSERT_EQ(mmioSeek(file, step.seek, SEEK_SET), step.seek);
        at = step.seek;
      }
      // substr shortens the count at the end of the data just as the read should, so `at` advances
      // by what was really there.
      const std::string expected = bytes.substr(static_cast<size_t>(at), static_cast<size_t>(step.count));
      ASSERT_EQ(ReadString(file, step.count), expected) << "at " << at << " count " << step.count;
      at += static_cast<LONG>(expected.size());
      ASSERT_EQ(Tell(file), at);
    }
    // Past the end of a file is a place to be, with nothing to read.
    EXPECT_EQ(mmioSeek(file, 2000, SEEK_SET), 2000);
    EXPECT_EQ(mmioRead(file, nullptr, 0), 0);
    EXPECT_EQ(ReadString(file, 10), "");
    // Measured from the file's real end at 1000, unaffected by the earlier seek to 2000.
    EXPECT_EQ(mmioSeek(file, -10, SEEK_END), 990);
    mmioClose(file, 0);
  }
}

// Without MMIO_ALLOCBUF or a buffer size the file has no I/O buffer: pchBuffer is null and
// advancing fails with its own error code.
TEST_F(MmioFileTest, UnbufferedFileHasNoBufferToAdvance) {
  HMMIO file = Open(Put("u.bin", Pattern(10)), MMIO_READ);
  ASSERT_NE(file, nullptr);
  MMIOINFO info{};
  ASSERT_EQ(mmioGetInfo(file, &info, 0), MMSYSERR_NOERROR);
  EXPECT_EQ(info.pchBuffer, nullptr);
  EXPECT_EQ(mmioAdvance(file, &info, MMIO_READ), MMIOERR_UNBUFFERED);
  mmioClose(file, 0);
}

// Tells apart a missing file, a missing folder on the way to it, and a path that exists but is a
// folder. A null name with no procedure given is an invalid parameter.
TEST_F(MmioFileTest, OpenErrors) {
  Put("present.bin", "x");
  const std::string folder = platform::testing::WindowsPathOf(folder_);
  struct {
    std::string path;
    UINT error;
  } const cases[] = {
      {folder + "\\missing.wav", MMIOERR_FILENOTFOUND},
      {folder + "\\no-folder\\missing.wav", MMIOERR_PATHNOTFOUND},
      {folder, MMIOERR_CANNOTOPEN},
  };
  for (const auto& c : cases) {
    std::string path = c.path;
    MMIOINFO info{};
    EXPECT_EQ(mmioOpenA(path.data(), &info, MMIO_READ), nullptr) << c.path;
    EXPECT_EQ(info.wErrorRet, c.error) << c.path;
  }
  MMIOINFO info{};
  EXPECT_EQ(mmioOpenA(nullptr, &info, MMIO_READ), nullptr);
  EXPECT_EQ(info.wErrorRet, static_cast<UINT>(MMSYSERR_INVALPARAM));
  std::string present = folder + "\\present.bin";
  // The info structure is optional; without it, the returned handle alone tells whether the open
  // succeeded.
  HMMIO file = mmioOpenA(present.data(), nullptr, MMIO_READ | MMIO_ALLOCBUF | MMIO_DENYWRITE);
  ASSERT_NE(file, nullptr);
  mmioClose(file, 0);
}

}  // namespace
