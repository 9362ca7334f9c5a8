// emit.h -- the compiler's outputs: the generated C++ table and the build's dependency file.
#pragma once

#include <string>
#include <vector>

#include "script.h"

namespace rc {

// A C++ source that registers the resources with the platform's resource table before main runs.
std::string GeneratedSource(const std::vector<Resource>& resources, const std::string& scriptName);
// A Makefile-style rule: the output depends on every file read.
std::string DependencyFile(const std::string& output, const std::vector<std::string>& files);

}  // namespace rc
