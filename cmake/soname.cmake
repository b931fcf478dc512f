# The file name a shared library is loaded by at run time (its soname), for
# the libraries the program opens only when it needs them.
function(mural_soname out prefix)
  foreach(lib ${${prefix}_LINK_LIBRARIES})
    get_filename_component(real ${lib} REALPATH)
    get_filename_component(name ${real} NAME)
    if(name MATCHES "^(.*\\.so\\.[0-9]+)")
      set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "no shared library found for ${prefix}")
endfunction()
