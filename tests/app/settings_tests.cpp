// The settings file: defaults, the 12-byte record, short and odd files, saves that fail, paths
// that do not fit, a read-only program folder.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/testing.h"
#include "system/zo_system.h"

namespace pt = platform::testing;
namespace fs = std::filesystem;

namespace {

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zo-settings-XXXXXX";
    folder = mkdtemp(pattern);
    pt::SetModuleFileName(pt::WindowsPathOf((folder / "quillamorvestane").string()));
    Settings = {};
    LightCount = 0;
  }
  void TearDown() override { fs::remove_all(folder); }
  void Write(const std::vector<unsigned char>& bytes) {
    std::ofstream out(folder / "Quillamo.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<unsigned char> Read() {
    std::ifstream in(folder / "Quillamo.dat", std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }
  fs::path folder;
};

TEST_F(SettingsFile, NoFileGivesTheDefaults) {
  ReadSettings();
  EXPECT_EQ(Settings.LightCountCode, 1);
  EXPECT_EQ(Settings.LightSpeed, 1);
  EXPECT_EQ(Settings.ShowLogo, 1);
  EXPECT_EQ(Settings.ShowFps, 0);
  EXPECT_EQ(Settings.Flicker, 1);
  EXPECT_EQ(Settings.Reserved, 0);
  EXPECT_EQ(LightCount, 50);
}

TEST_F(SettingsFile, TheRecordIsWrittenByteForByte) {
  Settings = {2, 2, 1, 1, 1, 0};
  WriteSettings();
  EXPECT_EQ(Read(), (std::vector<unsigned char>{2, 0, 0, 0, 2, 0, 0, 0, 1, 1, 1, 0}));
}

TEST_F(SettingsFile, FilesOfOtherLengthsFillWhatTheyHold) {
  struct Case {
    std::vector<unsigned char> bytes;
    int countCode, speed, logo, fps, flicker, lights;
  } cases[] = {
      {{2, 0, 0, 0}, 2, 0, 0, 0, 0, 70},
      {{3, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0}, 3, 1, 1, 1, 1, 0},
      {{0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 7, 9, 9}, 0, 2, 0, 1, 0, 30},
      {{}, 0, 0, 0, 0, 0, 30},
  };
  for (const Case& c : cases) {
    Settings = {};
    LightCount = 0;
    Write(c.bytes);
    ReadSettings();
    EXPECT_EQ(Settings.LightCountCode, c.countCode) << c.bytes.size();
    EXPECT_EQ(Settings.LightSpeed, c.speed) << c.bytes.size();
    EXPECT_EQ(Settings.ShowLogo, c.logo) << c.bytes.size();
    EXPECT_EQ(Settings.ShowFps, c.fps) << c.bytes.size();
    EXPECT_EQ(Settings.Flicker, c.flicker) << c.bytes.size();
    EXPECT_EQ(LightCount, c.lights) << c.bytes.size();
  }
}

TEST_F(SettingsFile, TheReservedByteGoesBackAsItWasRead) {
  Write({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0x5A});
  ReadSettings();
  WriteSettings();
  EXPECT_EQ(Read().back(), 0x5A);
}

// Settings after the switch (what the Linux launcher passes on from a host's settings panel) hold
// over the file's for the run; words that are no setting, or out of range, change nothing.
TEST_F(SettingsFile, SettingsOnTheCommandLineHoldForTheRun) {
  struct Case {
    const char* line;
    int countCode, speed, logo, fps, flicker, lights;
  } cases[] = {
      {"/s", 0, 0, 0, 0, 0, 30},
      {"/s /lights:2 /speed:2 /logo:1 /fps:1 /flicker:1", 2, 2, 1, 1, 1, 70},
      {"/p 1234 /LIGHTS:1 -speed:1 /Fps:1", 1, 1, 0, 1, 0, 50},
      {"/s /lights:3 /speed:9 /logo:2 /fps: /flicker:11 lights:2 /lights /light:2 /lights:2x", 0, 0, 0, 0, 0, 30},
      {"/s /lights:2 /lights:1", 1, 0, 0, 0, 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Write({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // A preview of no window ends the run mode early; the command line is copied all the same.
    ReadRunMode(c.line);
    Settings = {};
    LightCount = 0;
    ReadSettings();
    EXPECT_EQ(Settings.LightCountCode, c.countCode);
    EXPECT_EQ(Settings.LightSpeed, c.speed);
    EXPECT_EQ(Settings.ShowLogo, c.logo);
    EXPECT_EQ(Settings.ShowFps, c.fps);
    EXPECT_EQ(Settings.Flicker, c.flicker);
    EXPECT_EQ(LightCount, c.lights);
  }
}

// A FIFO of the settings file's name neither hangs the start nor is taken for the settings.
TEST_F(SettingsFile, AFifoOfThatNameReadsAsNoFile) {
  ASSERT_EQ(mkfifo((folder / "Quillamo.dat").c_str(), 0600), 0);
  alarm(10);  // a hanging open ends the test with SIGALRM instead of the run's time limit
  ReadSettings();
  alarm(0);
  EXPECT_EQ(LightCount, 50);
  EXPECT_EQ(Settings.Flicker, 1);
}

// What the user is told when a save fails.
class SettingsSave : public SettingsFile {
 protected:
  void SetUp() override {
    SettingsFile::SetUp();
    pt::SetMessageBoxResponder([](const pt::MessageBoxCall&) { return IDOK; });
    pt::ClearRecords();
  }
  void TearDown() override {
    pt::SetMessageBoxResponder(nullptr);
    SettingsFile::TearDown();
  }
  // The error reports shown since the test began.
  std::vector<std::string> Reports() {
    std::vector<std::string> texts;
    for (const pt::MessageBoxCall& call : pt::MessageBoxCalls())
      if (call.caption == "エラー発生") texts.push_back(call.text);
    return texts;
  }
  // Every file under the test's folder, by its path there.
  std::vector<std::string> Files() {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      if (!entry.is_directory()) found.push_back(fs::relative(entry.path(), folder).string());
    return found;
  }
  const std::string kReport = "WriteSettings : 設定ファイルを保存できません";
};

TEST_F(SettingsSave, AFileThatCannotBeWrittenIsReported) {
  // A settings path that names a folder cannot be written, even by root.
  fs::create_directory(folder / "Quillamo.dat");
  Settings = {2, 2, 1, 1, 1, 0};
  WriteSettings();
  EXPECT_EQ(Reports(), std::vector<std::string>{kReport});
  EXPECT_TRUE(fs::is_directory(folder / "Quillamo.dat"));
  EXPECT_TRUE(Files().empty()) << "a file was left behind";
  ReadSettings();
  EXPECT_EQ(LightCount, 50);
}

// The new record is whole on the disk before it takes the old one's place: a save that fails
// half way (here the disk takes only 5 bytes) leaves the old settings as they were.
TEST_F(SettingsSave, ASaveThatFailsHalfWayKeepsTheOldFile) {
  const std::vector<unsigned char> old = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
  Write(old);
  Settings = {2, 2, 1, 1, 1, 0};
  rlimit limit{}, saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  limit.rlim_cur = 5;
  limit.rlim_max = saved.rlim_max;
  std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  WriteSettings();
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(Read(), old);
  EXPECT_EQ(Reports(), std::vector<std::string>{kReport});
  EXPECT_EQ(Files(), std::vector<std::string>{"Quillamo.dat"});
}

// A path longer than its 256-byte buffer is refused, not cut: a cut path is another file, or
// (when the program's own path is cut) the settings file of another folder.
TEST_F(SettingsSave, PathsThatDoNotFitAreRefused) {
  struct Case {
    const char* what;
    size_t folderLength;  // of the program's folder in Windows form, without its backslash
  } cases[] = {{"the settings file's path", 250}, {"the program's path", 262}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Folders of 50 characters down to the length wanted; a settings file in each.
    fs::path deep = folder;
    size_t length = pt::WindowsPathOf(folder.string()).size();
    ASSERT_LT(length + 12, c.folderLength);
    while (length < c.folderLength) {
      size_t name = std::min<size_t>(50, c.folderLength - length - 1);
      deep /= std::string(name, 'f');
      length += name + 1;
    }
    fs::create_directories(deep);
    for (fs::path f = deep; f != folder.parent_path(); f = f.parent_path())
      std::ofstream(f / "Quillamo.dat", std::ios::binary) << std::string("\2\0\0\0\2\0\0\0\1\1\1\0", 12);
    const std::vector<std::string> before = Files();
    pt::SetModuleFileName(pt::WindowsPathOf((deep / "q").string()));
    pt::ClearRecords();
    Settings = {};
    LightCount = 0;
    ReadSettings();
    EXPECT_EQ(LightCount, 50) << "a settings file was read";
    Settings = {0, 0, 0, 0, 0, 0};
    WriteSettings();
    EXPECT_EQ(Reports(), std::vector<std::string>{kReport});
    EXPECT_EQ(Files(), before) << "a file was written";
    for (const std::string& name : before) {
      std::ifstream in(folder / name, std::ios::binary);
      EXPECT_EQ(in.get(), 2) << name << " was changed";
    }
    fs::remove_all(folder / std::string(50, 'f'));
  }
}

// Installed system-wide, the program cannot write its own folder: its settings then live in the
// user's store ($XDG_CONFIG_HOME/quillamorvestane/), which is read first. Run as a user who
// cannot write the folder (root can write anything).
TEST_F(SettingsSave, AReadOnlyProgramFolderKeepsTheSettingsInTheUserStore) {
  const fs::path store = folder / "config";
  fs::create_directory(store);
  Write({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // what the installation came with
  const uid_t nobody = 65534;
  if (geteuid() == 0) {
    ASSERT_EQ(chown(store.c_str(), nobody, nobody), 0);
  }
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(3);
    setenv("XDG_CONFIG_HOME", store.c_str(), 1);
    Settings = {2, 0, 1, 1, 0, 0};
    WriteSettings();
    EXPECT_TRUE(Reports().empty()) << (Reports().empty() ? "" : Reports()[0]);
    Settings = {};
    LightCount = 0;
    ReadSettings();
    EXPECT_EQ(LightCount, 70);
    EXPECT_EQ(Settings.LightSpeed, 0);
    EXPECT_EQ(Settings.ShowFps, 1);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  chmod(folder.c_str(), 0700);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  EXPECT_EQ(Read(), (std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}))
      << "the folder's file changed";
  std::ifstream in(store / "quillamorvestane" / "Quillamo.dat", std::ios::binary);
  EXPECT_EQ(std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {}),
            (std::vector<unsigned char>{2, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}));
}

}  // namespace
