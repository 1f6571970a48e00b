# Install rules and the Debian package. Only the three programs and their
# manual pages are installed: the stand-in tools would hide the system's own
# tr on PATH, and the test fixtures are of no use outside the build tree.
# Everything installed belongs to the one component "formchain", and the
# package takes that component alone, so that nothing a test framework might
# install can slip into it.
# On Windows the package is a zip: the programs at its top, with a README.txt
# on running them and the manual pages as HTML.
include(GNUInstallDirs)

if(WIN32)
    set(FORMCHAIN_BINDIR .)
    configure_file(${PROJECT_SOURCE_DIR}/windows/README.txt ${PROJECT_BINARY_DIR}/README.txt
                   NEWLINE_STYLE WIN32)
    install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION . COMPONENT formchain)
else()
    set(FORMCHAIN_BINDIR ${CMAKE_INSTALL_BINDIR})
endif()
install(TARGETS sheetnew sheetrun argrun RUNTIME DESTINATION ${FORMCHAIN_BINDIR}
        COMPONENT formchain)
add_subdirectory(${PROJECT_SOURCE_DIR}/man ${PROJECT_BINARY_DIR}/man)

set(FORMCHAIN_PACKAGE_MAINTAINER "formchain maintainers <maintainers@formchain.invalid>"
    CACHE STRING "Maintainer field of the Debian package: Name <address>")

set(CPACK_PACKAGE_NAME formchain)
set(CPACK_PACKAGE_VENDOR formchain)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
    "Three console programs that run one fixed chain of outside text tools\n\
(cleanup, ref, then ez or tr) on one text file, for one keyword or a pair\n\
of keywords: sheetnew writes a blank order form, sheetrun runs the order\n\
written on it, and argrun runs an order given on its command line.\n\
The outside tools themselves are not part of this package.")
set(CPACK_PACKAGE_CONTACT "${FORMCHAIN_PACKAGE_MAINTAINER}")
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};formchain;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are whatever the programs are linked against, as
# dpkg-shlibdeps finds them in the binaries; a static build needs none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(CPACK_GENERATOR DEB)
elseif(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME formchain-${PROJECT_VERSION}-win64)
endif()
include(CPack)
