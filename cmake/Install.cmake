# What "cmake --install" puts where, and the Debian package made from it by "cpack -G DEB".
include(GNUInstallDirs)

# The window program is started by tessary, never by hand: it lives with the program's own files.
if(TARGET tessary-window)
  install(TARGETS tessary-window RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tessary)
endif()
