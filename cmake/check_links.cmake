# Run after the lock guard is linked: fails the build when the guard needs a
# shared library beyond Xlib, RandR and the C library (Qt or the C++ runtime,
# say). A sanitizer build may add the sanitizers' runtimes and what they need
# themselves, the C++ runtime among them, and nothing else.
#   cmake -DREADELF=... -DGUARD=path/to/mural-guard [-DSANITIZED=ON] -P check_guard_links.cmake
execute_process(COMMAND ${READELF} -d ${GUARD} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GUARD}: its dynamic section cannot be read (${READELF} failed)")
endif()
set(allowed "libX11|libXrandr|libc")
if(SANITIZED)
  string(APPEND allowed "|libasan|libubsan|libstdc\\+\\+|libgcc_s|libm|libpthread|librt|libdl")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
foreach(entry ${needed})
  string(REGEX REPLACE "Shared library: \\[([^]]+)\\]" "\\1" library "${entry}")
  if(NOT library MATCHES "^(${allowed})\\.so\\.[0-9]+$")
    message(FATAL_ERROR "${GUARD} needs ${library}: the lock guard links Xlib and RandR alone")
  endif()
endforeach()
