// mci_tests.cpp -- the MCI sequencer through mciSendStringA on the capture output: the system's
// own command strings, notifications, positions, parsing, errors, MIDI files, sound fonts and
// the output it shares with DirectSound.
#include <dsound.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "testing.h"

namespace {

using namespace std::string_literals;
using platform::testing::AudioOutput;
using platform::testing::CapturedAudio;
using platform::testing::CapturedFormat;
using platform::testing::ClearCapturedAudio;
using platform::testing::RenderAudio;
using platform::testing::SetSoundFontFolders;
using platform::testing::UseAudioOutput;
using platform::testing::WindowsPathOf;

// --- Standard MIDI files ---------------------------------------------------------------------

std::string Be32(uint32_t v) {
  // MIDI files store numbers with the high byte first; each cast keeps the low 8 bits of the
  // shifted value.
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}
std::string Be16(uint16_t v) {
  return {static_cast<char>(v >> 8), static_cast<char>(v)};
}
// RIFF files store numbers with the low byte first, unlike the MIDI data they wrap.
std::string Le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}
// The length counts the body alone, without the 8 bytes of id and length.
std::string Chunk(const std::string& id, const std::string& body) {
  return id + Be32(static_cast<uint32_t>(body.size())) + body;
}
// The default division of 96 ticks a quarter is what the millisecond figures in these tests rest
// on.
std::string Header(uint16_t format, uint16_t tracks, uint16_t division = 96) {
  return Chunk("MThd", Be16(format) + Be16(tracks) + Be16(division));
}

// The s suffix keeps the zero bytes, at which a plain literal would end. Each event starts with
// its delta time, here 0.
const std::string kEnd = "\x00\xFF\x2F\x00"s;
const std::string kTempo120 = "\x00\xFF\x51\x03\x07\xA1\x20"s;  // 500000 us a quarter
const std::string kTempo60 = "\x00\xFF\x51\x03\x0F\x42\x40"s;   // 1000000 us a quarter
// Selects program 0 on channel 0.
const std::string kPiano = "\x00\xC0\x00"s;
// A loud note of 48 ticks (delta 0x30).
std::string Note(char key) {
  // Note on with velocity 0x70, then 48 ticks later note off for the same key. At 96 ticks a
  // quarter that is half a quarter.
  return "\x00\x90"s + key + "\x70"s + "\x30\x80"s + key + "\x00"s;
}

// 96 ticks a quarter: a note at 120 beats a minute (250 ms), then one at 60 (500 ms); 750 ms.
std::string SongEvents() {
  return kTempo120 + kPiano + Note(0x48) + kTempo60 + Note(0x4C) + kEnd;
}
std::string Song() {
  return Header(0, 1) + Chunk("MTrk", SongEvents());
}
constexpr DWORD kSongMs = 750;

// --- The fixture ------------------------------------------------------------------------------

struct Notice {
  // Taken from the message's wParam, lParam and window; device is the number that "open" gave as
  // its answer.
  WPARAM flag;
  LPARAM device;
  HWND window;
};

// Gives each test its own folder with song.mid and a window to receive notifications. On the
// capture output the piece moves on as audio is rendered, through Render or inside a waiting play,
// so tests place events to the millisecond without depending on the machine's speed.
class MciTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UseAudioOutput(AudioOutput::Capture);
    char pattern[] = "/tmp/mci-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    // A blank and Japanese in the folder: the path goes quoted, in code page 932.
    folder_ = root_ + "/曲 の folder";
    ASSERT_EQ(mkdir(folder_.c_str(), 0755), 0);
    Write("song.mid", Song());
    windowsFolder_ = WindowsPathOf(folder_);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "MciTestWindow";
    // The class outlives the test that first registers it, so later calls find it present; the
    // check on the window below is the one that counts.
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "MciTestWindow", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    // Devices are closed first, while the window they notify and the files they were opened from
    // still exist.
    mciSendStringA("close all", nullptr, 0, nullptr);
    DestroyWindow(window_);
    std::filesystem::remove_all(root_);
  }

  void Write(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are on disk before a
    // command opens the file. A file of the same name is replaced.
    std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
  }
  std::string Path(const std::string& name) const { return windowsFolder_ + "\\" + name; }
  std::string OpenCommand(const std::string& name, const std::string& alias) const {
    // The quotes are needed because the folder's name contains blanks.
    return "open \"" + Path(name) + "\" type sequencer alias " + alias;
  }
  MCIERROR Send(const std::string& command, HWND callback = nullptr) {
    return mciSendStringA(command.c_str(), nullptr, 0, callback);
  }
  std::string Ask(const std::string& command) {
    // Prefilled so that a command which leaves the buffer untouched shows up in the comparison.
    char answer[32] = "garbage";
    EXPECT_EQ(mciSendStringA(command.c_str(), answer, sizeof answer, nullptr), 0u) << command;
    return answer;
  }
  // A failed ASSERT leaves this helper but not the test that called it.
  void OpenSong() { ASSERT_EQ(Send(OpenCommand("song.mid", "midi")), 0u); }

  // Renders `ms` of output; the RMS of the 16-bit samples it mixed.
  double Render(DWORD ms) {
    // Earlier audio is dropped, so the result describes this stretch alone.
    ClearCapturedAudio();
    // Frames are counted at the output's present rate: 300 ms is 13230 frames at 44100 Hz and 6615
    // at 22050 Hz.
    RenderAudio(CapturedFormat().nSamplesPerSec * ms / 1000);
    const std::vector<BYTE> bytes = CapturedAudio();
    double sum = 0;
    size_t count = 0;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2, ++count) {
      // The cast to 16 bits restores the sign: bytes FF FF are 65535 as an int and -1 as a sample.
      // The channels are averaged together.
      const double v = static_cast<int16_t>(bytes[i] | (bytes[i + 1] << 8));
      sum += v * v;
    }
    return count > 0 ? std::sqrt(sum / count) : 0.0;
  }

  // The MM_MCINOTIFY messages queued so far; other messages are dispatched.
  std::vector<Notice> Notices() {
    std::vector<Notice> out;
    MSG msg;
    // Messages are removed as they are read, so each notification is reported once and a second
    // call shows just what came in between.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == MM_MCINOTIFY)
        out.push_back(Notice{msg.wParam, msg.lParam, msg.hwnd});
      else
        DispatchMessageA(&msg);
    }
    return out;
  }
  std::vector<WPARAM> Flags() {
    std::vector<WPARAM> flags;
    for (const Notice& notice : Notices()) flags.push_back(notice.flag);
    return flags;
  }

  std::string root_;
  std::string folder_;
  std::string windowsFolder_;
  HWND window_ = nullptr;
};

// Limits for the RMS on the 16-bit scale. The wide gap between them keeps the tests from hanging
// on the exact loudness of a font.
constexpr double kAudible = 50.0;
constexpr double kSilent = 1.0;

// --- The system's own commands ----------------------------------------------------------------

TEST_F(MciTest, TheSystemsCommandsPlayThePieceOnceAndNotifyAtItsEnd) {
  // "open" answers with the device's number as text, which the notification must carry later.
  char id[16];
  ASSERT_EQ(mciSendStringA(("open \"" + Path("song.mid") + "\" type sequencer alias midi").c_str(), id,
                           sizeof id, nullptr),
            0u);
  EXPECT_EQ(CapturedFormat().nSamplesPerSec, 44100u);
  EXPECT_EQ(Send("seek midi to start"), 0u);
  EXPECT_EQ(Send("play midi notify", window_), 0u);
  EXPECT_EQ(Ask("status midi mode"), "playing");

  EXPECT_GT(Render(300), kAudible);
  EXPECT_GT(Render(400), kAudible);  // 700 ms: the second note still sounds
  EXPECT_TRUE(Notices().empty());
  EXPECT_EQ(Ask("status midi mode"), "playing");

  // 800 ms in all, past the end at 750.
  Render(100);
  const std::vector<Notice> notices = Notices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].flag, static_cast<WPARAM>(MCI_NOTIFY_SUCCESSFUL));
  EXPECT_EQ(notices[0].device, std::atol(id));
  EXPECT_EQ(notices[0].window, window_);
  // What the window procedure asks before it plays the piece again.
  char mode[32];
  EXPECT_EQ(mciSendStringA("status midi mode", mode, sizeof mode, nullptr), 0u);
  // Two letters are enough to tell "stopped" from "playing" and "paused".
  EXPECT_EQ(std::string(mode, 2), "st");

  // Gives the released notes time to die away before silence is measured.
  Render(3000);
  EXPECT_LT(Render(500), kSilent);
  EXPECT_TRUE(Notices().empty());
  // Stopping a device that has already stopped is not an error.
  EXPECT_EQ(Send("stop midi"), 0u);
  EXPECT_EQ(Send("close midi"), 0u);
  EXPECT_EQ(Send("status midi mode"), static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_NAME));
}

TEST_F(MciTest, SeekToStartAndPlayNotifyAgainLoopsThePiece) {
  OpenSong();
  ASSERT_EQ(Send("play midi notify", window_), 0u);
  for (int pass = 0; pass < 3; ++pass) {
    // 50 ms more than a whole piece, so the end is reached in the first pass. In later passes the
    // piece is already 700 ms in.
    Render(kSongMs + 50);
    ASSERT_EQ(Flags(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL}) << pass;
    ASSERT_EQ(Ask("status midi mode"), "stopped");
    ASSERT_EQ(Send("seek midi to start"), 0u);
    ASSERT_EQ(Send("play midi notify", window_), 0u);
    EXPECT_GT(Render(200), kAudible) << pass;
    EXPECT_TRUE(Notices().empty());
    // 500 ms more brings the new play to 700 ms, just short of its end; its notification arrives
    // in the next pass.
    Render(kSongMs - 200 - 50);
  }
}

TEST_F(MciTest, PlayWaitReturnsOnceThePieceHasPlayed) {
  OpenSong();
  ClearCapturedAudio();
  // Nothing here renders, so the waiting command has to move the capture output on by itself.
  ASSERT_EQ(Send("play midi wait notify", window_), 0u);
  EXPECT_EQ(Ask("status midi mode"), "stopped");
  EXPECT_EQ(Ask("status midi position"), std::to_string(kSongMs));
  // A frame is two 16-bit channels, 4 bytes, so 750 ms at 44100 Hz is at least 132300 bytes.
  EXPECT_GE(CapturedAudio().size(), 44100u * 4 * kSongMs / 1000);
  EXPECT_EQ(Flags(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
}

// --- Notifications of a play that is cut short ------------------------------------------------

TEST_F(MciTest, ACommandDuringAPlayNotifyEndsItsNotification) {
  struct Case {
    const char* command;
    // What arrives as soon as the command returns, in order; the next field is what arrives once
    // the piece has had time to end. A command that ends or restarts the play aborts its
    // notification, one that asks for its own supersedes it, and a plain status leaves it pending.
    std::vector<WPARAM> atOnce;
    std::vector<WPARAM> atTheEnd;
  };
  const Case cases[] = {
      {"stop midi", {MCI_NOTIFY_ABORTED}, {}},
      {"pause midi", {MCI_NOTIFY_ABORTED}, {}},
      {"seek midi to start", {MCI_NOTIFY_ABORTED}, {}},
      {"close midi", {MCI_NOTIFY_ABORTED}, {}},
      {"play midi from 0", {MCI_NOTIFY_ABORTED}, {}},
      {"play midi notify", {MCI_NOTIFY_SUPERSEDED}, {MCI_NOTIFY_SUCCESSFUL}},
      {"play midi from 100 notify", {MCI_NOTIFY_SUPERSEDED}, {MCI_NOTIFY_SUCCESSFUL}},
      {"stop midi notify", {MCI_NOTIFY_ABORTED, MCI_NOTIFY_SUCCESSFUL}, {}},
      {"status midi mode notify", {MCI_NOTIFY_SUPERSEDED, MCI_NOTIFY_SUCCESSFUL}, {}},
      {"resume midi notify", {MCI_NOTIFY_SUPERSEDED, MCI_NOTIFY_SUCCESSFUL}, {}},
      {"status midi mode", {}, {MCI_NOTIFY_SUCCESSFUL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    OpenSong();
    ASSERT_EQ(Send("play midi notify", window_), 0u);
    Render(100);
    ASSERT_EQ(Send(c.command, window_), 0u);
    EXPECT_EQ(Flags(), c.atOnce);
    // Long enough even for a play that restarted from 0, so an empty atTheEnd shows that an
    // aborted notification is not followed by a successful one.
    Render(kSongMs + 100);
    EXPECT_EQ(Flags(), c.atTheEnd);
    // Frees the alias for the next row, and succeeds with nothing open, as after "close midi".
    ASSERT_EQ(Send("close all"), 0u);
    EXPECT_TRUE(Notices().empty());
  }
}

TEST_F(MciTest, StopReleasesTheNotesAndKeepsThePlace) {
  OpenSong();
  ASSERT_EQ(Send("play midi"), 0u);
  EXPECT_GT(Render(200), kAudible);
  ASSERT_EQ(Send("stop midi"), 0u);
  EXPECT_EQ(Ask("status midi mode"), "stopped");
  const int stoppedAt = std::atoi(Ask("status midi position").c_str());
  // The tolerance is about one tick, 500 / 96 = 5.2 ms at this tempo.
  EXPECT_NEAR(stoppedAt, 200, 5);
  Render(3000);
  EXPECT_LT(Render(500), kSilent);
  EXPECT_EQ(Ask("status midi position"), std::to_string(stoppedAt));
  // Play goes on from there.
  ASSERT_EQ(Send("play midi notify", window_), 0u);
  EXPECT_GT(Render(200), kAudible);
  // Stopped at 200, this is 330 ms: with the 200 just rendered the piece stands 20 ms before its
  // end, and the next 40 ms cross it.
  Render(kSongMs - stoppedAt - 200 - 20);
  EXPECT_TRUE(Notices().empty());
  Render(40);
  EXPECT_EQ(Flags(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
}

TEST_F(MciTest, PauseHoldsThePlaceAndResumePlaysOnToTheSameEnd) {
  OpenSong();
  // The end given here must survive the pause, since resume does not repeat it.
  ASSERT_EQ(Send("play midi to 500"), 0u);
  Render(100);
  ASSERT_EQ(Send("pause midi"), 0u);
  EXPECT_EQ(Ask("status midi mode"), "paused");
  const std::string pausedAt = Ask("status midi position");
  EXPECT_NEAR(std::atoi(pausedAt.c_str()), 100, 5);
  Render(3000);
  EXPECT_LT(Render(200), kSilent);
  EXPECT_EQ(Ask("status midi position"), pausedAt);
  ASSERT_EQ(Send("resume midi notify", window_), 0u);
  EXPECT_EQ(Ask("status midi mode"), "playing");
  // About 400 ms remain to the end at 500, so this goes past it, but the position must stay at
  // 500.
  Render(450);
  EXPECT_EQ(Flags(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
  EXPECT_EQ(Ask("status midi position"), "500");
  // Nothing is paused now: resume has nothing to do.
  EXPECT_EQ(Send("resume midi"), 0u);
  EXPECT_EQ(Ask("status midi mode"), "stopped");
}

// --- Positions --------------------------------------------------------------------------------

TEST_F(MciTest, PositionsAreMillisecondsThroughTheTempoChanges) {
  OpenSong();
  EXPECT_EQ(Ask("status midi length"), "750");
  EXPECT_EQ(Ask("status midi position"), "0");
  EXPECT_EQ(Ask("status midi ready"), "true");
  ASSERT_EQ(Send("seek midi to 500"), 0u);
  EXPECT_EQ(Ask("status midi position"), "500");
  ASSERT_EQ(Send("seek midi to end"), 0u);
  EXPECT_EQ(Ask("status midi position"), "750");
  ASSERT_EQ(Send("seek midi to start"), 0u);
  EXPECT_EQ(Ask("status midi position"), "0");

  // From the middle of the first note to the middle of the second: 125 + 250 ms.
  ASSERT_EQ(Send("play midi from 125 to 500 notify", window_), 0u);
  EXPECT_EQ(Ask("status midi position"), "125");
  // 125 + 200 = 325, across the tempo change at 250.
  Render(200);
  EXPECT_NEAR(std::atoi(Ask("status midi position").c_str()), 325, 5);
  // Reaches 475, still before the end at 500; the next 50 ms pass it.
  Render(150);
  EXPECT_TRUE(Notices().empty());
  Render(50);
  EXPECT_EQ(Flags(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
  EXPECT_EQ(Ask("status midi position"), "500");

  // Play at the end has nothing to play: it is done at once.
  ASSERT_EQ(Send("seek midi to end"), 0u);
  ASSERT_EQ(Send("play midi notify", window_), 0u);
  EXPECT_EQ(Flags(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
  EXPECT_EQ(Ask("status midi mode"), "stopped");
}

TEST_F(MciTest, PlayWithoutFromWhilePlayingPlaysOnToTheNewEnd) {
  OpenSong();
  ASSERT_EQ(Send("play midi"), 0u);
  Render(100);
  // The end lies 50 ms past the tempo change at 250. That is 4.8 ticks of 10.4 ms, rounded to 5,
  // or 52 ms, which gives the 302 expected below.
  ASSERT_EQ(Send("play midi to 300 notify", window_), 0u);
  // A play that had started again would stand near 0, so this shows it went on from about 100.
  EXPECT_GE(std::atoi(Ask("status midi position").c_str()), 95);
  // Reaches about 280; the 40 ms after it pass 302.
  Render(180);
  EXPECT_TRUE(Notices().empty());
  Render(40);
  EXPECT_EQ(Flags(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
  // At 60 beats a minute a tick is 10.4 ms: the end is the tick nearest to 300 ms.
  EXPECT_EQ(Ask("status midi position"), "302");
}

// --- Parsing and answers ----------------------------------------------------------------------

TEST_F(MciTest, WordsBlanksCaseAndQuotesAsMciReadsThem) {
  OpenSong();
  // Leading and trailing blanks, a tab, repeated blanks and mixed case must make no difference.
  EXPECT_EQ(Send("  PLAY\tMidi   NoTiFy  ", window_), 0u);
  EXPECT_EQ(Ask("Status MIDI Mode"), "playing");
  EXPECT_EQ(Send("stop midi"), 0u);

  // Without quotes and without a type: the extension says sequencer; names match without case.
  std::filesystem::create_directory(root_ + "/plain");
  // Copied to a folder without blanks in its name, because an unquoted name ends at the first
  // blank.
  std::filesystem::copy_file(folder_ + "/song.mid", root_ + "/plain/song.mid");
  const std::string plain = WindowsPathOf(root_ + "/plain");
  // The file on disk is song.mid, so the path is matched without case as well.
  EXPECT_EQ(Send("open " + plain + "\\SONG.MID alias plain"), 0u);
  EXPECT_EQ(Ask("status plain length"), "750");
  // The form device!element names the type in front of the file, in place of the word "type".
  EXPECT_EQ(Send("open sequencer!" + plain + "\\song.mid alias bang"), 0u);
  EXPECT_EQ(Ask("status bang length"), "750");

  // Without an alias the element is the device's name.
  const std::string element = "\"" + Path("song.mid") + "\"";
  EXPECT_EQ(Send("open " + element + " type sequencer"), 0u);
  EXPECT_EQ(Ask("status " + element + " mode"), "stopped");
  // The refusal concerns the name, not the file: the same song is open under other aliases
  // already.
  EXPECT_EQ(Send("open " + element + " type sequencer"), static_cast<MCIERROR>(MCIERR_DEVICE_OPEN));
  EXPECT_EQ(Send("close " + element), 0u);

  EXPECT_EQ(Send("close all"), 0u);
  for (const char* name : {"midi", "plain", "bang"})
    EXPECT_EQ(Send("status "s + name + " mode"), static_cast<MCIERROR>(MCIERR_INVALID_DEVICE_NAME)) << name;
}

TEST_F(MciTest, AnswersAreCutToTheBufferAndSaidToBe) {
  char id[8];
  ASSERT_EQ(mciSendStringA(OpenCommand("song.mid", "a").c_str(), id, sizeof id, nullptr), 0u);
  char second[8];
  ASSERT_EQ(mciSendStringA(OpenCommand("song.mid", "b").c_str(), second, sizeof second, nullptr), 0u);
  // Two devices on the same file have different numbers.
  EXPECT_NE(std::string(id), std::string(second));

  struct Case {
    UINT length;
    MCIERROR result;
    const char* answer;
  };
  // "stopped" with its terminator needs exactly 8 bytes. With 7 the answer is cut to 6 letters,
  // still terminated, and the result says so.
  for (const Case& c : {Case{8, 0, "stopped"}, Case{7, MCIERR_PARAM_OVERFLOW, "stoppe"},
                        Case{4, MCIERR_PARAM_OVERFLOW, "sto"}, Case{1, MCIERR_PARAM_OVERFLOW, ""}}) {
    char answer[16] = "xxxxxxxxxxxxxxx";
    EXPECT_EQ(mciSendStringA("status a mode", answer, c.length, nullptr), c.result) << c.length;
    EXPECT_STREQ(answer, c.answer) << c.length;
    // The byte just past the stated length must still hold its filler.
    EXPECT_EQ(answer[c.length], 'x') << c.length;
  }
  // Without a buffer the answer is dropped; commands that answer nothing leave it empty.
  EXPECT_EQ(mciSendStringA("status a mode", nullptr, 0, nullptr), 0u);
  char answer[16] = "xyz";
  EXPECT_EQ(mciSendStringA("seek a to start", answer, sizeof answer, nullptr), 0u);
  EXPECT_STREQ(answer, "");
}

TEST_F(MciTest, CommandErrors) {
  OpenSong();
  // Has the right extension but no MIDI header, for the row that expects MCIERR_INVALID_FILE.
  Write("text.mid", "just some words, no music\n");
  struct Case {
    std::string command;
    MCIERROR error;
  };
  // The limits are tried one step over: 751 in a piece of 750 ms, and 4294967296, which is 2^32
  // and no longer fits 32 bits. "set" and "record" are known but unsupported, yet with an unknown
  // device the device's error wins.
  const Case cases[] = {
      {"", MCIERR_MISSING_COMMAND_STRING},
      {" \t ", MCIERR_MISSING_COMMAND_STRING},
      {"frobnicate midi", MCIERR_UNRECOGNIZED_COMMAND},
      {"\"play\" midi", MCIERR_UNRECOGNIZED_COMMAND},
      {"play", MCIERR_MISSING_DEVICE_NAME},
      {"play nosuch", MCIERR_INVALID_DEVICE_NAME},
      {"close nosuch", MCIERR_INVALID_DEVICE_NAME},
      {"status nosuch mode", MCIERR_INVALID_DEVICE_NAME},
      {"play all", MCIERR_CANNOT_USE_ALL},
      {"play midi sideways", MCIERR_UNRECOGNIZED_KEYWORD},
      {"play midi \"notify\"", MCIERR_UNRECOGNIZED_KEYWORD},
      {"play midi from", MCIERR_MISSING_PARAMETER},
      {"play midi from soon", MCIERR_BAD_INTEGER},
      {"play midi from -5", MCIERR_BAD_INTEGER},
      {"play midi from 4294967296", MCIERR_BAD_INTEGER},
      {"play midi from 751", MCIERR_OUTOFRANGE},
      {"play midi to 751", MCIERR_OUTOFRANGE},
      {"play midi from 500 to 250", MCIERR_OUTOFRANGE},
      {"play midi from 0 from 0", MCIERR_DUPLICATE_FLAGS},
      {"play midi notify notify", MCIERR_DUPLICATE_FLAGS},
      {"seek midi", MCIERR_MISSING_PARAMETER},
      {"seek midi to", MCIERR_MISSING_PARAMETER},
      {"seek midi to later", MCIERR_BAD_INTEGER},
      {"seek midi to 751", MCIERR_OUTOFRANGE},
      {"seek midi to start to end", MCIERR_DUPLICATE_FLAGS},
      {"seek midi forward", MCIERR_UNRECOGNIZED_KEYWORD},
      {"status midi", MCIERR_MISSING_PARAMETER},
      {"status midi volume", MCIERR_UNRECOGNIZED_KEYWORD},
      {"status midi mode length", MCIERR_FLAGS_NOT_COMPATIBLE},
      {"stop midi now", MCIERR_UNRECOGNIZED_KEYWORD},
      {"close midi later", MCIERR_UNRECOGNIZED_KEYWORD},
      {"set midi time format milliseconds", MCIERR_UNSUPPORTED_FUNCTION},
      {"record midi", MCIERR_UNSUPPORTED_FUNCTION},
      {"set nosuch time format ms", MCIERR_INVALID_DEVICE_NAME},
      {"open", MCIERR_MISSING_DEVICE_NAME},
      {OpenCommand("song.mid", "midi"), MCIERR_DUPLICATE_ALIAS},
      {OpenCommand("song.mid", "MIDI"), MCIERR_DUPLICATE_ALIAS},
      {OpenCommand("missing.mid", "m2"), MCIERR_FILE_NOT_FOUND},
      {"open \"" + windowsFolder_ + "\" type sequencer alias m2", MCIERR_FILE_NOT_FOUND},
      {"open Q:\\song.mid type sequencer alias m2", MCIERR_FILE_NOT_FOUND},
      {OpenCommand("text.mid", "m2"), MCIERR_INVALID_FILE},
      {"open \"" + Path("song.mid") + "\" type waveaudio alias m2", MCIERR_INVALID_DEVICE_NAME},
      {"open \"" + Path("song.mid") + "\" type sequencer alias", MCIERR_MISSING_PARAMETER},
      {OpenCommand("song.mid", "m2 alias m3"), MCIERR_DUPLICATE_FLAGS},
      {OpenCommand("song.mid", "m2 sharp"), MCIERR_UNRECOGNIZED_KEYWORD},
      {OpenCommand("song.mid", "all"), MCIERR_CANNOT_USE_ALL},
      {"open \"" + Path("song.mid") + " type sequencer alias m2", MCIERR_NO_CLOSING_QUOTE},
      {"open \"" + Path("song.mid") + "\"type sequencer alias m2", MCIERR_EXTRA_CHARACTERS},
      {"open \"" + Path("song.wav") + "\" alias m2", MCIERR_EXTENSION_NOT_FOUND},
      {"open \"" + Path("song") + "\" alias m2", MCIERR_INVALID_DEVICE_NAME},
      {"open sequencer alias m2", MCIERR_UNSUPPORTED_FUNCTION},
  };
  // The rows share one open device, so a command that acted before it was refused would show in
  // the checks after the loop.
  for (const Case& c : cases) EXPECT_EQ(Send(c.command), c.error) << c.command;
  EXPECT_EQ(mciSendStringA(nullptr, nullptr, 0, nullptr),
            static_cast<MCIERROR>(MCIERR_MISSING_COMMAND_STRING));
  // None of it opened a device or disturbed the one that is open.
  for (const char* name : {"m2", "m3", "all"}) EXPECT_NE(Send("status "s + name + " mode"), 0u) << name;
  // Several refused rows begin like a valid play or seek, so a command must be checked to its end
  // before it takes effect.
  EXPECT_EQ(Ask("status midi mode"), "stopped");
  EXPECT_EQ(Ask("status midi position"), "0");
}

TEST_F(MciTest, OnlyOneDevicePlaysAtATime) {
  OpenSong();
  ASSERT_EQ(Send(OpenCommand("song.mid", "other")), 0u);
  ASSERT_EQ(Send("play midi"), 0u);
  // The sequencer's output belongs to the device that is playing. The refused play is not queued:
  // "other" stays stopped until it is asked again.
  EXPECT_EQ(Send("play other"), static_cast<MCIERROR>(MCIERR_SEQ_PORT_INUSE));
  EXPECT_EQ(Ask("status other mode"), "stopped");
  ASSERT_EQ(Send("stop midi"), 0u);
  EXPECT_EQ(Send("play other"), 0u);
  EXPECT_EQ(Ask("status other mode"), "playing");
  EXPECT_GT(Render(200), kAudible);
  // Closing the one that does not play leaves the other playing.
  ASSERT_EQ(Send("close midi"), 0u);
  EXPECT_GT(Render(200), kAudible);
}

// Needs no device or window, so it runs without the fixture.
TEST(MciErrorText, KnownCodesHaveATextCutToTheBuffer) {
  char text[128];
  EXPECT_TRUE(mciGetErrorStringA(MCIERR_FILE_NOT_FOUND, text, sizeof text));
  EXPECT_GT(std::string(text).size(), 10u);
  char cut[8];
  EXPECT_TRUE(mciGetErrorStringA(MCIERR_FILE_NOT_FOUND, cut, sizeof cut));
  // The cut text is 7 characters and a terminator, and cutting it still counts as success.
  EXPECT_EQ(std::string(cut), std::string(text, 7));
  EXPECT_FALSE(mciGetErrorStringA(12345, text, sizeof text));
  // An unknown code also empties the buffer, which held the earlier text.
  EXPECT_STREQ(text, "");
}

// --- MIDI files -------------------------------------------------------------------------------

TEST_F(MciTest, FilesThatAreNotPlayableStandardMidiFiles) {
  // A playable track. Most rows spoil one thing about it or about the header, so that a refusal
  // points at that one rule.
  const std::string track = Chunk("MTrk", SongEvents());
  // A few need the format to read: division E728 has its top bit set, which means SMPTE frames and
  // not ticks a quarter; a delta time may take four bytes at most; and the RIFF length 12 covers
  // "RMID", "LIST" and a zero size.
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"text", "MThd is not enough"},
      {"short header", "MThd\x00\x00\x00\x06\x00\x00"s},
      {"no track", Header(0, 1)},
      {"track cut short", Header(0, 1) + track.substr(0, track.size() - 3)},
      {"track chunk longer than the file", Header(0, 1) + "MTrk" + Be32(1000) + SongEvents()},
      {"no end of track", Header(0, 1) + Chunk("MTrk", kTempo120 + Note(0x48))},
      {"format 2", Header(2, 1) + track},
      {"format 0 with two tracks", Header(0, 2) + track + track},
      {"fewer tracks than declared", Header(1, 2) + track},
      {"SMPTE division", Header(0, 1, 0xE728) + track},
      {"division 0", Header(0, 1, 0) + track},
      {"tempo 0", Header(0, 1) + Chunk("MTrk", "\x00\xFF\x51\x03\x00\x00\x00"s + kEnd)},
      {"tempo of two bytes", Header(0, 1) + Chunk("MTrk", "\x00\xFF\x51\x02\x07\xA1"s + kEnd)},
      {"running status with none before", Header(0, 1) + Chunk("MTrk", "\x00\x48\x70"s + kEnd)},
      {"song position in a file", Header(0, 1) + Chunk("MTrk", "\x00\xF2\x00\x00"s + kEnd)},
      {"delta of five bytes", Header(0, 1) + Chunk("MTrk", "\x81\x81\x81\x81\x01\xFF\x2F\x00"s)},
      {"RIFF without data", "RIFF"s + Le32(12) + "RMIDLIST" + Le32(0)},
  };
  for (const auto& [name, bytes] : cases) {
    // Each row overwrites the same file and uses the same alias, neither of which a refused open
    // may keep in use.
    Write("bad.mid", bytes);
    EXPECT_EQ(Send(OpenCommand("bad.mid", "bad")), static_cast<MCIERROR>(MCIERR_INVALID_FILE)) << name;
  }
  EXPECT_NE(Send("status bad mode"), 0u);
}

TEST_F(MciTest, FilesInOtherShapesThatPlay) {
  // Format 1: tempos in the first track, notes in the second, a chunk of another kind between.
  const std::string format1 =
      Header(1, 2) + Chunk("MTrk", kTempo120 + "\x30\xFF\x51\x03\x0F\x42\x40"s + kEnd) +
      Chunk("XFIH", "ignored") + Chunk("MTrk", kPiano + Note(0x48) + Note(0x4C) + "\x60\xFF\x2F\x00"s);
  // The 12 bytes besides the song are "RMID", "data" and the length of the data.
  const std::string riff = "RIFF"s + Le32(static_cast<uint32_t>(Song().size() + 12)) + "RMID" + "data" +
                           Le32(static_cast<uint32_t>(Song().size())) + Song();
  // Running status: the second note's on and off without their status bytes.
  const std::string running =
      Header(0, 1) +
      Chunk("MTrk", kTempo120 + kPiano + "\x00\x90\x48\x70\x30\x48\x00\x00\x4C\x70\x30\x4C\x00"s + kEnd);
  struct Case {
    const char* name;
    std::string bytes;
    const char* length;
  };
  // In format1.mid the tempo track ends at tick 48, but the notes run on to 48 + 48 + 96 = 192, so
  // the longer track sets the length. running.mid keeps one tempo: 96 ticks are 500 ms. Its notes
  // end by a note on with velocity 0, which counts as note off.
  const Case cases[] = {
      {"format1.mid", format1, "1750"},  // 48 ticks at 120, then 144 at 60
      {"song.rmi", riff, "750"},
      {"running.mid", running, "500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.bytes);
    // No type is given, so ".rmi" must lead to the sequencer just as ".mid" does.
    ASSERT_EQ(Send("open \"" + Path(c.name) + "\" alias piece"), 0u);
    EXPECT_EQ(Ask("status piece length"), c.length);
    ASSERT_EQ(Send("play piece notify", window_), 0u);
    EXPECT_GT(Render(200), kAudible);
    // The whole length on top of the 200 ms already played, so the end is certainly passed.
    Render(static_cast<DWORD>(std::atoi(c.length)));
    EXPECT_EQ(Flags(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
    ASSERT_EQ(Send("close piece"), 0u);
  }
}

// --- Sound fonts and the output ---------------------------------------------------------------

TEST_F(MciTest, WithoutASoundFontOpenSaysThereIsNoMidi) {
  // The folder holds the song but no font, so the open itself fails and not a later play.
  SetSoundFontFolders({folder_});
  EXPECT_EQ(Send(OpenCommand("song.mid", "midi")), static_cast<MCIERROR>(MCIERR_SEQ_NOMIDIPRESENT));
  // A file with the right extension is not enough: it has to load as a font.
  Write("broken.sf2", "RIFF, but not a sound font");
  EXPECT_EQ(Send(OpenCommand("song.mid", "midi")), static_cast<MCIERROR>(MCIERR_SEQ_NOMIDIPRESENT));
  EXPECT_NE(Send("status midi mode"), 0u);
}

TEST_F(MciTest, AnyGeneralMidiFontInTheFoldersWillDo) {
  // This test needs the font installed at this path on the machine that runs it.
  ASSERT_TRUE(std::filesystem::exists("/usr/share/sounds/sf2/TimGM6mb.sf2"));
  Write("broken.sf2", "RIFF, but not a sound font");
  // The link's extension is in capitals, so fonts must be found without regard to case. The
  // missing folder and the broken file must be passed over on the way to it.
  std::filesystem::create_symlink("/usr/share/sounds/sf2/TimGM6mb.sf2", folder_ + "/other.SF2");
  SetSoundFontFolders({root_ + "/missing", folder_});
  OpenSong();
  ASSERT_EQ(Send("play midi"), 0u);
  EXPECT_GT(Render(200), kAudible);
}

TEST_F(MciTest, WithoutAnOutputOpenSaysThereIsNoMidi) {
  // Replaces the capture output chosen in SetUp, and has to come before the open, which is where
  // the lack of an output is reported.
  UseAudioOutput(AudioOutput::Missing);
  EXPECT_EQ(Send(OpenCommand("song.mid", "midi")), static_cast<MCIERROR>(MCIERR_SEQ_NOMIDIPRESENT));
}

TEST_F(MciTest, PlaysInTimeOnTheOutputDirectSoundSetsTo22kHz) {
  // The song is opened before DirectSound changes the format, so an open sequencer has to follow
  // the new rate.
  OpenSong();
  IDirectSound* ds = nullptr;
  ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
  // DirectSound lets the primary buffer's format be set from this level up.
  ASSERT_EQ(ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  IDirectSoundBuffer* primary = nullptr;
  ASSERT_EQ(ds->CreateSoundBuffer(&desc, &primary, nullptr), DS_OK);
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = 22050;
  format.wBitsPerSample = 16;
  // Two channels of 2 bytes each.
  format.nBlockAlign = 4;
  format.nAvgBytesPerSec = 22050 * 4;
  ASSERT_EQ(primary->SetFormat(&format), DS_OK);
  ASSERT_EQ(CapturedFormat().nSamplesPerSec, 22050u);

  // The times are those of the 44100 Hz test. A sequencer still counting 44100 frames a second
  // would need 1500 ms for the piece here, and the notification would not have come after 800.
  ASSERT_EQ(Send("play midi notify", window_), 0u);
  EXPECT_GT(Render(300), kAudible);
  EXPECT_GT(Render(400), kAudible);
  EXPECT_TRUE(Notices().empty());
  Render(100);
  EXPECT_EQ(Flags(), std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
  // DirectSound is let go of completely before the piece is played once more.
  primary->Release();
  ds->Release();
  // The sequencer still holds the output.
  ASSERT_EQ(Send("play midi from 0"), 0u);
  EXPECT_GT(Render(200), kAudible);
}

// SDL's dummy driver plays in real time on its own thread: the notification is posted there.
TEST_F(MciTest, OnTheMachinesOutputTheNotificationComesFromItsThread) {
  UseAudioOutput(AudioOutput::Real);
  // Set before the song is opened, because SDL reads the variable when its audio starts.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  OpenSong();
  ASSERT_EQ(Send("play midi notify", window_), 0u);
  EXPECT_EQ(Ask("status midi mode"), "playing");
  std::vector<WPARAM> flags;
  // Far longer than the 750 ms of the piece, so a slow machine passes, while a lost notification
  // fails the test and does not hang it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (flags.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Polled from the test's thread, which owns the window and therefore the queue that the other
    // thread posts to.
    flags = Flags();
  }
  EXPECT_EQ(flags, std::vector<WPARAM>{MCI_NOTIFY_SUCCESSFUL});
  EXPECT_EQ(Ask("status midi mode"), "stopped");
  EXPECT_EQ(Ask("status midi position"), std::to_string(kSongMs));
}

}  // namespace
