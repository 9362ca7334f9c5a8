// virtual_store.h -- files of a program whose own folder it cannot write (installed read-only)
// as Windows keeps them for such programs: writes into that folder go to a per-user store that
// mirrors it, $XDG_CONFIG_HOME/<program name>/ (~/.config when unset), and reads look there first.
#pragma once

#include <string>

namespace virtual_store {

enum class Use {
  Read,    // the stored copy when there is one, else the file itself
  Write,   // the stored copy, made anew
  Update,  // the stored copy, begun with the file's content when there is none yet
};

// The POSIX path that the file services use for posixPath: the path itself unless it lies in
// the program's folder and that folder cannot be written.
std::string Redirect(const std::string& posixPath, Use use);

}  // namespace virtual_store
