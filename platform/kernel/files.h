// files.h -- file rules shared by the Win32 file calls and the C runtime's file functions.
#pragma once

#include <windows.h>

#include <string>

namespace files {

// Opens a file for the given open(2) flags only when it is a regular file, without blocking on
// anything else (a FIFO, a device): the descriptor (close-on-exec, blocking again), or -1 with
// the errno value in *error (EACCES for what is not a file).
int OpenRegular(const std::string& posixPath, int flags, int* error);
// Deletes a file the way Windows allows: not a folder, not a read-only file (no owner write
// permission). 0, or the errno value of the failure.
int Delete(const std::string& posixPath);
// The Win32 error for an errno value of a call on posixPath (a missing file is
// ERROR_FILE_NOT_FOUND when its folder exists, ERROR_PATH_NOT_FOUND when not).
DWORD ErrorOf(int error, const std::string& posixPath);

}  // namespace files
