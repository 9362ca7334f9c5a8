// entry.cpp -- the process entry point: the arguments become the Windows command line (the
// text after the program name, code page 932) and WinMain runs.
#include <windows.h>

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

}  // namespace

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) AppendArgument(line, cp932::FromUtf8(argv[i]));
  NotePreviewWindow(line);
  int result = WinMain(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWDEFAULT);
  named_objects::MarkProcessEnding();
  return result;
}
