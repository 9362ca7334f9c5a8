// config_test.cpp -- the configuration run: only its settings dialog shows, and OK, Enter and
// Escape end it with or without writing the settings file beside the program.
#include <sys/stat.h>

#include <csignal>
#include <memory>
#include <optional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "program.h"

namespace itest {
namespace {

namespace fs = std::filesystem;

constexpr char kDialogClass[] = "#32770";
constexpr char kDialogTitle[] = "☆　Quillamorvestane  ☆";

// The program keeps its settings in its own folder, which it finds through /proc/self/exe: it
// runs here as a copy in a folder of the test's own, so the build's settings file is never
// touched. Its named objects live in that folder too, so that no instance started elsewhere by
// the same user keeps this one from starting.
class ConfigTest : public DisplayTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DisplayTest::SetUp());
    if (IsSkipped()) return;
    char pattern[] = "/tmp/zo-config-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    fs::copy_file(PROGRAM_PATH, folder_ / "quillamorvestane");
    ASSERT_EQ(mkdir((folder_ / "objects").c_str(), 0700), 0);
    Process::Options options;
    options.env = {"ZO_HOST=x11", "XDG_RUNTIME_DIR=" + (folder_ / "objects").string()};
    program_ = std::make_unique<Process>(
        std::vector<std::string>{(folder_ / "quillamorvestane").string(), "/c"}, options);
    ASSERT_TRUE(program_->Started()) << program_->Error();
    dialog_ = WaitForWindow(display(), kDialogClass, kDialogTitle, kStartUp);
    ASSERT_NE(dialog_, None) << "no window of class " << kDialogClass << " titled " << kDialogTitle;
  }
  void TearDown() override {
    if (program_ && program_->Wait(Ms(0)) == Outcome::StillRunning()) {
      program_->Signal(SIGTERM);
      program_->Wait(kPrompt);
    }
    program_.reset();
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // Clicks the middle of the dialog's control with this text.
  void ClickControl(const std::string& text) {
    std::vector<Window> found;
    for (Window w : xw::Find(display(), "", text))
      if (xw::TopLevelOf(display(), w) == dialog_) found.push_back(w);
    ASSERT_EQ(found.size(), 1u) << text;
    std::optional<xw::Geometry> g = xw::GeometryOf(display(), found[0]);
    ASSERT_TRUE(g) << text;
    ASSERT_TRUE(MoveTo(g->rootX + g->width / 2, g->rootY + g->height / 2));
    ASSERT_TRUE(Click(1));
  }
  fs::path File() const { return folder_ / "Quillamo.dat"; }
  std::vector<unsigned char> ReadFile() const {
    std::ifstream in(File(), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }

  fs::path folder_;
  std::unique_ptr<Process> program_;
  Window dialog_ = None;
};

// The defaults with 多い chosen instead of 普通.
const std::vector<unsigned char> kManyLights = {2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0};

TEST_F(ConfigTest, OnlyTheDialogIsShown) {
  MapWatch watch;
  EXPECT_TRUE(program_->KeepsRunning(kGrace));
  EXPECT_EQ(xw::TopLevelOf(display(), dialog_), dialog_) << "the dialog is not a top-level window";
  for (Window w : xw::Find(display(), "DEFAULT", "Quillamorvestane"))
    EXPECT_FALSE(xw::Viewable(display(), w)) << "the main window is shown";
  for (Window w : watch.Shown())
    EXPECT_EQ(w, dialog_) << "another window came up: " << xw::ClassOf(display(), w);
  EXPECT_FALSE(fs::exists(File()));
}

TEST_F(ConfigTest, EnterWritesTheChoiceAndEndsWithZero) {
  ASSERT_NO_FATAL_FAILURE(ClickControl("多い"));
  Focus(display(), dialog_);
  ASSERT_TRUE(Key("Return"));
  EXPECT_EQ(program_->Wait(kPrompt), Outcome::Exit(0));
  EXPECT_EQ(ReadFile(), kManyLights);
}

TEST_F(ConfigTest, OkButtonWritesTheChoiceAndEndsWithZero) {
  ASSERT_NO_FATAL_FAILURE(ClickControl("多い"));
  ASSERT_NO_FATAL_FAILURE(ClickControl("OK"));
  EXPECT_EQ(program_->Wait(kPrompt), Outcome::Exit(0));
  EXPECT_EQ(ReadFile(), kManyLights);
}

TEST_F(ConfigTest, EscapeEndsWithZeroAndWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(ClickControl("多い"));
  Focus(display(), dialog_);
  ASSERT_TRUE(Key("Escape"));
  EXPECT_EQ(program_->Wait(kPrompt), Outcome::Exit(0));
  EXPECT_FALSE(fs::exists(File()));
}

TEST_F(ConfigTest, CancelButtonEndsWithZeroAndWritesNothing) {
  ASSERT_NO_FATAL_FAILURE(ClickControl("多い"));
  ASSERT_NO_FATAL_FAILURE(ClickControl("Cancel"));
  EXPECT_EQ(program_->Wait(kPrompt), Outcome::Exit(0));
  EXPECT_FALSE(fs::exists(File()));
}

}  // namespace
}  // namespace itest
