// main.cpp -- zo_rc: compiles a resource script into a C++ source that registers the program's
// resources.
//
//   zo_rc [-I dir]... -o output.cpp [-d output.d] script.rc
//
// Files the script names are looked for beside the file naming them, then in each -I directory.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "emit.h"
#include "script.h"
#include "source.h"

namespace {

int Usage() {
  std::cerr << "usage: zo_rc [-I dir]... -o output.cpp [-d output.d] script.rc\n";
  return 2;
}

// Writes through a temporary file, so a failed run never leaves half an output behind.
bool WriteFile(const std::string& path, const std::string& text) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> includeDirs;
  std::string output, depfile, script;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "-I" || arg == "-o" || arg == "-d") && i + 1 < argc) {
      std::string value = argv[++i];
      if (arg == "-I")
        includeDirs.push_back(value);
      else if (arg == "-o")
        output = value;
      else
        depfile = value;
    } else if (!arg.empty() && arg[0] != '-' && script.empty()) {
      script = arg;
    } else {
      return Usage();
    }
  }
  if (output.empty() || script.empty()) return Usage();
  try {
    rc::Source source(includeDirs);
    source.Open(script);
    std::vector<rc::Resource> resources = rc::Compile(source);
    if (!WriteFile(output, rc::GeneratedSource(resources, BaseName(script)))) {
      std::cerr << output << ": cannot write\n";
      return 1;
    }
    if (!depfile.empty() && !WriteFile(depfile, rc::DependencyFile(output, source.Files()))) {
      std::cerr << depfile << ": cannot write\n";
      return 1;
    }
  } catch (const rc::Error& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
