# What `make install` (cmake --install) puts where. Every folder is relative
# to the prefix given at install time (--prefix, PREFIX in the Makefile), and
# DESTDIR stages the whole tree.
include(GNUInstallDirs)

install(TARGETS mural mural-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The lock guard is started by mural only, so it is no command on the PATH.
install(TARGETS mural-guard RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/mural)
# The part of mural that needs the toolkit, a library of its own that mural
# loads (and nothing else links): in the program's private library folder.
install(TARGETS mural-toolkit LIBRARY DESTINATION ${MURAL_TOOLKIT_DIR})

install(FILES data/mural.1 data/mural-render.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES data/mural.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/mural.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
  RENAME io.github.mural_screensaver.mural.metainfo.xml)
install(FILES data/icons/mural.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 24 32 48 64 128 256)
  install(FILES data/icons/mural-${size}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME mural.png)
endforeach()

# Where bash-completion looks for a command's completion when it is first
# used; under the prefix, so that a staged or private install stays inside it.
install(FILES data/completion/mural data/completion/mural-render
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# As a hack of the desktop's own screen saver: the themes folder of
# xfce4-screensaver and mate-screensaver, XScreenSaver's hack settings, and
# a link in the hack folder, the only place where the former two look for
# a hack's program (XScreenSaver looks there before the PATH).
install(FILES data/screensavers/mural.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications/screensavers)
install(FILES data/xscreensaver/mural.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
# The link is made at install time, relative and for the prefix given then,
# and goes into install_manifest.txt like every other file (without DESTDIR,
# as they are), so that `make uninstall` removes it.
install(CODE [[
  function(mural_full_dir out dir)
    if(IS_ABSOLUTE "${dir}")
      set(${out} "${dir}" PARENT_SCOPE)
    else()
      set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
    endif()
  endfunction()
]])
install(CODE "
  mural_full_dir(hack_dir \"${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver\")
  mural_full_dir(bin_dir \"${CMAKE_INSTALL_BINDIR}\")
  file(RELATIVE_PATH target \"\${hack_dir}\" \"\${bin_dir}/mural\")
  set(link \"\$ENV{DESTDIR}\${hack_dir}/mural\")
  file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${hack_dir}\")
  file(CREATE_LINK \"\${target}\" \"\${link}\" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${hack_dir}/mural\")
  message(STATUS \"Installing: \${link} -> \${target}\")
")
