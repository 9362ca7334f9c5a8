// The settings file: defaults, the 12-byte record, short and odd files, unwritable folders.
#include <gtest/gtest.h>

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

TEST_F(SettingsFile, AFolderThatCannotBeWrittenIsLeftAlone) {
  // A settings path that names a folder cannot be opened for writing, even by root.
  fs::create_directory(folder / "Quillamo.dat");
  Settings = {2, 2, 1, 1, 1, 0};
  WriteSettings();
  EXPECT_TRUE(fs::is_directory(folder / "Quillamo.dat"));
  ReadSettings();
  EXPECT_EQ(LightCount, 50);
}

}  // namespace
