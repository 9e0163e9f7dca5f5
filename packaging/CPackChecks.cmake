# Read by cpack before it makes a package: a Debian package must name a maintainer who can be
# reached.
# (".invalid" is the placeholder domain earlier builds wrote into their cache.)
if(CPACK_GENERATOR STREQUAL "DEB" AND (NOT CPACK_PACKAGE_CONTACT MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$"
                                       OR CPACK_PACKAGE_CONTACT MATCHES "\\.invalid>$"))
  message(FATAL_ERROR "The package needs a maintainer: configure with "
                      "-DTESSARY_PACKAGE_MAINTAINER=\"Name <address>\" (now \"${CPACK_PACKAGE_CONTACT}\").")
endif()
