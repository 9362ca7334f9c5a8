// fuzz_host.cpp -- the program folder and the sound layer or display of a fuzz target's process.
#include "fuzz/fuzz_host.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "draw/zo_draw.h"
#include "platform/testing.h"
#include "sound/zo_sound.h"
#include "system/zo_system.h"

namespace pt = platform::testing;
namespace fs = std::filesystem;

namespace fuzz {
namespace {

// Never destroyed: the exit handler that removes the folder runs after static destructors.
const fs::path& Folder() {
  static const fs::path& folder = *new fs::path([] {
    fs::path path = fs::temp_directory_path() / ("zo-fuzz-" + std::to_string(getpid()));
    fs::create_directories(path);
    // The folder goes with the process, whichever way a run ends normally.
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(Folder(), ignored);
    });
    return path;
  }());
  return folder;
}

// The headless platform with its program folder, silent error boxes and one window.
void StartPlatform(int width, int height) {
  setenv("ZO_HOST", "headless", 1);
  AppInstance = GetModuleHandleA(nullptr);
  pt::SetModuleFileName(pt::WindowsPathOf((Folder() / "quillamorvestane").string()));
  pt::SetMessageBoxResponder([](const pt::MessageBoxCall&) { return IDOK; });
  pt::UseAudioOutput(pt::AudioOutput::Capture);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "Fuzz";
  RegisterClassA(&wc);
  MainWindow =
      CreateWindowExA(0, "Fuzz", "fuzz", WS_POPUP, 0, 0, width, height, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

void Start() {
  StartPlatform(10, 10);
  if (zoSound::Init() != 1) {
    std::fprintf(stderr, "fuzz: the sound layer did not start\n");
    std::abort();
  }
  zoSound::EmptyTable();
}

void StartDisplay(int depth) {
  StartPlatform(640, 480);
  ShowWindow(MainWindow, SW_SHOW);
  FullScreen = 1;
  zoDraw::SetDepth(depth, 0, 0);
  if (zoDraw::Screen(640, 480, 1) != 1) {
    std::fprintf(stderr, "fuzz: the display did not start\n");
    std::abort();
  }
}

void WriteInput(const std::string& name, const uint8_t* data, size_t size) {
  FILE* file = std::fopen((Folder() / name).c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "fuzz: cannot write %s\n", name.c_str());
    std::abort();
  }
  if (size != 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);
}

void ForgetReports() {
  pt::ClearRecords();
}

}  // namespace fuzz
