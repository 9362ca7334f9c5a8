# The Windows program: mingw-w64 for 32-bit Windows (Direct3D 7 is a 32-bit API), the posix
# thread model. scripts/windows configures build-windows/ with this file.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZO_MINGW i686-w64-mingw32)
set(CMAKE_C_COMPILER ${ZO_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZO_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZO_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZO_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
