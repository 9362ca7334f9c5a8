// crt.h -- the C runtime's file functions and random numbers as platform services. Paths are
// Windows paths (drive Z: is the POSIX root, backslashes, names matched without regard to case).
#pragma once

#include <cstdarg>
#include <cstdio>

namespace crt {

FILE* fopen(const char* path, const char* mode);
int fclose(FILE* file);
size_t fread(void* buffer, size_t size, size_t count, FILE* file);
size_t fwrite(const void* buffer, size_t size, size_t count, FILE* file);
int fseek(FILE* file, long offset, int origin);
long ftell(FILE* file);
int feof(FILE* file);
int fgetc(FILE* file);
char* fgets(char* buffer, int size, FILE* file);
int fprintf(FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
int fscanf(FILE* file, const char* format, ...) __attribute__((format(scanf, 2, 3)));
int remove(const char* path);

// The runtime's pseudo-random integers, 0 to 32767 as on Windows (one sequence per thread).
void srand(unsigned seed);
int rand();

}  // namespace crt
