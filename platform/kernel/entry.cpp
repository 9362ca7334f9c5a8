// entry.cpp -- the process entry point: the arguments become the Windows command line (the
// text after the program name, code page 932) and WinMain runs. The usual Linux questions to a
// program (--help, -h, --version) are answered here instead; every Windows switch keeps its
// meaning.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/cp932.h"
#include "kernel/named_objects.h"
#include "kernel/session.h"

namespace {

// Quotes an argument the way a Windows command line carries it, so that the usual splitting
// rules give it back.
void AppendArgument(std::string& line, const std::string& arg) {
  if (!line.empty()) line += ' ';
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
    line += arg;
    return;
  }
  line += '"';
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"')
      line.append(backslashes * 2 + 1, '\\');
    else
      line.append(backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, '\\');
  line += '"';
}

// A screensaver preview ("/p HWND": the second character, and the number from the fourth, as
// screensavers read it) lives in the window it is given, and so does its namespace.
void NotePreviewWindow(const std::string& line) {
  if (line.size() <= 3 || (line[1] != 'p' && line[1] != 'P')) return;
  long long window = std::strtoll(line.c_str() + 3, nullptr, 10);
  if (window > 0) session::SetPreviewWindow(static_cast<uint64_t>(window));
}

// The screensaver switches that the hosts and the desktop use, as Windows defines them.
void PrintUsage(const char* program) {
  const char* name = std::strrchr(program, '/');
  name = name != nullptr ? name + 1 : program;
  std::printf(
      "usage: %s [/s | /p WINDOW_ID | /c]\n"
      "\n"
      "  /s             full screen; a key, a click or moving the mouse ends it\n"
      "  /p WINDOW_ID   a live preview inside the X window WINDOW_ID (decimal), until that window goes\n"
      "  /c, or none    the settings dialog\n"
      "  -h, --help     this text\n"
      "  --version      the program's name and version\n",
      name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    PrintUsage(argv[0]);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("%s %s\n", ZO_PROGRAM_NAME, ZO_PROGRAM_VERSION);
    return 0;
  }
  std::string line;
  for (int i = 1; i < argc; ++i) AppendArgument(line, cp932::FromUtf8(argv[i]));
  NotePreviewWindow(line);
  int result = WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWDEFAULT);
  named_objects::MarkProcessEnding();
  return result;
}
