# Run after a program is linked: fails the build when it needs a shared
# library beyond the ones it may link.
#   the lock guard (WHAT=guard): Xlib, RandR and the C library (not Qt, not
#     the C++ runtime);
#   mural itself (WHAT=front): Xlib, RandR and the C and C++ runtimes; the
#     toolkit comes in later, with the part of the program it loads.
# A sanitizer build may add the sanitizers' runtimes and what they need
# themselves, the C++ runtime among them, and nothing else.
#   cmake -DREADELF=... -DPROGRAM=path -DWHAT=guard|front [-DSANITIZED=ON] -P check_links.cmake
execute_process(COMMAND ${READELF} -d ${PROGRAM} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM}: its dynamic section cannot be read (${READELF} failed)")
endif()
set(allowed "libX11|libXrandr|libc")
set(rule "the lock guard links Xlib and RandR alone")
if(WHAT STREQUAL "front")
  string(APPEND allowed "|libstdc\\+\\+|libgcc_s|libm")
  set(rule "mural links Xlib, RandR and the C++ runtime alone; the toolkit is its toolkit part's")
endif()
if(SANITIZED)
  string(APPEND allowed "|libasan|libubsan|libstdc\\+\\+|libgcc_s|libm|libpthread|librt|libdl")
endif()
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dynamic}")
foreach(entry ${needed})
  string(REGEX REPLACE "Shared library: \\[([^]]+)\\]" "\\1" library "${entry}")
  if(NOT library MATCHES "^(${allowed})\\.so\\.[0-9]+$")
    message(FATAL_ERROR "${PROGRAM} needs ${library}: ${rule}")
  endif()
endforeach()
