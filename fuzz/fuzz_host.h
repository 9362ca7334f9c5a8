// fuzz_host.h -- what the fuzz targets share: a program folder of their own, and the sound layer
// or the whole display started on the headless host, with error boxes answered silently.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Starts the headless platform and the sound layer once per process.
void Start();
// Starts the headless platform and the display (with every layer) once per process: a
// full-screen 640 x 480 screen of the given depth.
void StartDisplay(int depth);
// Writes the bytes as the file `name` in the program folder.
void WriteInput(const std::string& name, const uint8_t* data, size_t size);
// Forgets the error boxes and beeps of one input, so memory stays flat over a run.
void ForgetReports();

}  // namespace fuzz
