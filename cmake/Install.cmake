# What "cmake --install" puts where, and the Debian package made from it by "cpack -G DEB".
include(GNUInstallDirs)

# The window program is started by tessary, never by hand: it lives with the program's own files.
if(TARGET tessary-window)
  install(TARGETS tessary-window RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/tessary)
endif()

# Shell completion, and the manual page written from the program's own help at build time.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/tessary.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME tessary)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/_tessary DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
set(tessary_manpage ${PROJECT_BINARY_DIR}/tessary.1)
add_custom_command(OUTPUT ${tessary_manpage}
  # A sanitized build reports leaks at exit; the help is all that is wanted here.
  COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
          bash ${PROJECT_SOURCE_DIR}/packaging/make-manpage.sh $<TARGET_FILE:tessary>
          ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH} ${tessary_manpage}
  DEPENDS tessary ${PROJECT_SOURCE_DIR}/packaging/make-manpage.sh
  COMMENT "Writing the manual page from tessary's help" VERBATIM)
# Installed compressed, as Debian's policy asks; -n keeps the name and time out, so that the same
# page makes the same file.
add_custom_command(OUTPUT ${tessary_manpage}.gz
  COMMAND gzip -9 -n -c ${tessary_manpage} > ${tessary_manpage}.gz
  DEPENDS ${tessary_manpage} VERBATIM)
add_custom_target(tessary-manpage ALL DEPENDS ${tessary_manpage} ${tessary_manpage}.gz)
install(FILES ${tessary_manpage}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Who made the program and under which terms, with the notices of the libraries linked in.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/tessary)

# cpack -G DEB: a package installing under /usr, its library dependencies found by
# dpkg-shlibdeps (package dpkg-dev).
# The maintainer is whoever builds the package: -DTESSARY_PACKAGE_MAINTAINER="Name <address>", by
# default the author git knows for this tree. Without one, cpack refuses to make the package
# rather than ship a made-up address.
set(tessary_git_author "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND ${GIT_EXECUTABLE} config user.name WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE tessary_git_name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND ${GIT_EXECUTABLE} config user.email WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                  OUTPUT_VARIABLE tessary_git_email OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(tessary_git_name AND tessary_git_email)
    set(tessary_git_author "${tessary_git_name} <${tessary_git_email}>")
  endif()
endif()
set(TESSARY_PACKAGE_MAINTAINER "${tessary_git_author}" CACHE STRING
    "Maintainer field of the Debian package, \"Name <address>\" (default: git's user.name and user.email)")
# Earlier builds cached a placeholder address; it gives way to the real author.
if(TESSARY_PACKAGE_MAINTAINER STREQUAL "Tessary maintainers <maintainers@tessary.invalid>")
  set_property(CACHE TESSARY_PACKAGE_MAINTAINER PROPERTY VALUE "${tessary_git_author}")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/CPackChecks.cmake)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessary)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turn animated GIF and APNG files into PNG sprite sheets")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Tessary composes every frame of an animated GIF or PNG and lays the frames out on PNG sprite sheets, "
       "with the sheet's data for game engines. It has a command line (tessary) and a window.")
set(CPACK_PACKAGE_CONTACT "${TESSARY_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's ImageMagick engine and --engine magick run its tools.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS imagemagick)
include(CPack)
