# Compile settings for the two halves of the program.

# The system is written as a Japanese Windows program: narrow strings are code page 932.
# clang++ (the fuzz build only) knows no execution character set but UTF-8: there the system's
# texts stay UTF-8, which the readers under test never look at.
function(zo_system_code target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -finput-charset=UTF-8)
  else()
    target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP932)
  endif()
  # The Windows program compiles against the real Windows headers (the platform target's).
  if(NOT WIN32)
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/platform/include)
  endif()
endfunction()

# zo_resources(target script.rc [INCLUDE dirs...] [DEPENDS files-or-targets...]): compiles a
# resource script with tools/rc into a C++ source built into `target` itself (its static
# initialiser registers the resources, so it must not sit in a static library). Files the script
# names are looked for beside it, then in the INCLUDE directories; the compiler's dependency file
# makes the build follow the script, its headers and every file it names. DEPENDS lists what must
# be built first (generated files the script names).
function(zo_resources target script)
  cmake_parse_arguments(R "" "" "INCLUDE;DEPENDS" ${ARGN})
  get_filename_component(script ${script} ABSOLUTE)
  get_filename_component(stem ${script} NAME_WE)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_${stem}_rc.cpp)
  set(includes)
  foreach(dir ${R_INCLUDE})
    list(APPEND includes -I ${dir})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND zo_rc ${includes} -o ${out} -d ${out}.d ${script}
    DEPENDS zo_rc ${script} ${R_DEPENDS}
    DEPFILE ${out}.d
    COMMENT "Compiling resource script ${stem}.rc for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  set_source_files_properties(${out} PROPERTIES INCLUDE_DIRECTORIES ${PROJECT_SOURCE_DIR}/platform)
endfunction()

# zo_program_resources(target): the program's own resource script (resources/quillamorvestane.rc)
# with the pictures it names (resources/art, drawn by tools/art), built into `target`.
function(zo_program_resources target)
  file(GLOB pictures ${PROJECT_SOURCE_DIR}/resources/art/*)
  zo_resources(${target} ${PROJECT_SOURCE_DIR}/resources/quillamorvestane.rc
    INCLUDE ${PROJECT_SOURCE_DIR}/resources/art
    DEPENDS ${pictures})
endfunction()

# zo_program(target): what makes `target` the program besides the system: the process entry and
# the resources. Ours: the platform's entry calls WinMain with the command line, and tools/rc
# compiles the script. The Windows program: the C runtime calls WinMain, the toolchain's windres
# compiles the same script (in UTF-8, code page 65001), and the file is a screensaver.
function(zo_program target)
  if(WIN32)
    set(script ${PROJECT_SOURCE_DIR}/resources/quillamorvestane.rc)
    file(GLOB pictures ${PROJECT_SOURCE_DIR}/resources/art/*)
    target_sources(${target} PRIVATE ${script})
    set_source_files_properties(${script} PROPERTIES
      COMPILE_OPTIONS "--codepage=65001;-I${PROJECT_SOURCE_DIR}/resources;-I${PROJECT_SOURCE_DIR}/resources/art"
      OBJECT_DEPENDS "${pictures};${PROJECT_SOURCE_DIR}/resources/resource.h")
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON SUFFIX .scr)
    # WinMain sits in a library that the linker reads before the runtime's main asks for it.
    target_link_options(${target} PRIVATE -Wl,--undefined=_WinMain@16)
  else()
    # A Windows program's entry: main, which calls WinMain. (Programs with a main of their own
    # link the entry library instead, which then gives them nothing.)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:platform_entry>)
    zo_program_resources(${target})
  endif()
endfunction()
