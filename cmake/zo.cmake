# Compile settings for the two halves of the program.

# The system is written as a Japanese Windows program: narrow strings are code page 932.
function(zo_system_code target)
  target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP932)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/platform/include)
endfunction()
