// audio_test.cpp -- the screensaver plays nothing, so it opens no audio device: with SDL's disk
// driver as the machine's sound, a full-screen run from start to end writes no audio file.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "program.h"

namespace itest {
namespace {

namespace fs = std::filesystem;

using AudioTest = ProgramTest;

TEST_F(AudioTest, AFullScreenRunOpensNoAudioDevice) {
  char pattern[] = "/tmp/zo-audio-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  const fs::path recording = folder / "out.raw";
  ASSERT_TRUE(MoveTo(points().CentreTop()));
  Process& run = Start({"/s"}, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + recording.string()});
  ASSERT_TRUE(run.Started()) << run.Error();
  const Window window = ProgramWindow();
  ASSERT_NE(window, None);
  Focus(display(), window);
  EXPECT_TRUE(run.KeepsRunning(Ms(1000)));
  ASSERT_TRUE(Key("x"));
  EXPECT_EQ(run.Wait(kPrompt), Outcome::Exit(0));
  EXPECT_FALSE(fs::exists(recording)) << "the run opened the audio device";
  fs::remove_all(folder);
}

}  // namespace
}  // namespace itest
