// paths.h -- Windows paths onto the POSIX file system. Drive Z: is the root, '\' is '/',
// repeated separators collapse, and each name that does not exist as written is matched
// without regard to case. Paths are code page 932; POSIX paths are UTF-8.
#pragma once

#include <string>

namespace paths {

// For a path whose last name does not exist yet (a file to be created), the folders are
// still matched and the last name is kept as written. A path that cannot exist (another
// drive, a network share, a name with characters Windows refuses) gives an empty string.
std::string ToPosix(const char* windowsPath);
// "Z:\..." for an absolute POSIX path.
std::string ToWindows(const std::string& posixPath);

}  // namespace paths
