# Install rules and the Debian package. Only the three programs, their
# manual pages and their documents are installed: the stand-in tools would
# hide the system's own tr on PATH, and the test fixtures are of no use
# outside the build tree. Everything installed belongs to the component
# "formchain", and the package takes that component and "debian" (what only
# the package carries) alone, so that nothing a test framework might install
# can slip into it.
# On Windows the package is a zip: the programs at its top, with a README.txt
# on running them, the licence and the manual pages as HTML.
include(GNUInstallDirs)
find_program(GZIP_EXECUTABLE gzip)

# formchain_compress(OUT_VAR SOURCE NAME): SOURCE made ready to install as
# NAME in the current build directory, compressed to NAME.gz where gzip is at
# hand, as Debian's policy wants documents in a package; -n keeps the name and
# time stamp out of the archive, so that the package builds reproducibly.
function(formchain_compress out_var source name)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
    set(compress)
    if(GZIP_EXECUTABLE)
        set(compress COMMAND ${GZIP_EXECUTABLE} -9nf ${name})
        string(APPEND out .gz)
    endif()
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${name} ${compress}
        DEPENDS ${source}
        COMMENT "Making ${name} ready to install"
        VERBATIM)
    set(${out_var} ${out} PARENT_SCOPE)
endfunction()

if(WIN32)
    set(FORMCHAIN_BINDIR .)
    configure_file(${PROJECT_SOURCE_DIR}/windows/README.txt ${PROJECT_BINARY_DIR}/README.txt
                   NEWLINE_STYLE WIN32)
    configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt @ONLY
                   NEWLINE_STYLE WIN32)
    install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt
            DESTINATION . COMPONENT formchain)
else()
    set(FORMCHAIN_BINDIR ${CMAKE_INSTALL_BINDIR})

    # The licence in Debian's machine-readable copyright format: the holders
    # from its copyright line, its terms as the text of the licence field.
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
    string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" _ "${licence}")
    set(copyright ${CMAKE_MATCH_1})
    string(FIND "${licence}" "Permission is hereby granted" start)
    string(SUBSTRING "${licence}" ${start} -1 terms)
    string(STRIP "${terms}" terms)
    string(REPLACE "\n\n" "\n.\n" terms "${terms}")
    string(REPLACE "\n" "\n " terms " ${terms}")
    configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/copyright
                   @ONLY)

    formchain_compress(changelog ${PROJECT_SOURCE_DIR}/CHANGELOG changelog)
    formchain_compress(readme ${PROJECT_SOURCE_DIR}/README.md README.md)
    add_custom_target(documents ALL DEPENDS ${changelog} ${readme})
    install(FILES ${PROJECT_BINARY_DIR}/copyright ${changelog} ${readme}
            DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT formchain)

    # lintian holds a static program to be a mistake (a static-pie one it
    # takes for a shared library that names none it needs); here it is the
    # choice the file states. Only the package carries it, for the system's
    # lintian.
    if(link_static OR CMAKE_EXE_LINKER_FLAGS MATCHES "(^| )-static(-pie)?( |$)")
        install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
                DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME formchain
                COMPONENT debian EXCLUDE_FROM_ALL)
    endif()
endif()
install(TARGETS sheetnew sheetrun argrun RUNTIME DESTINATION ${FORMCHAIN_BINDIR}
        COMPONENT formchain)

# An install writes the list of what it installed, install_manifest.txt, into
# the build tree as whoever installs, and `cmake -P BUILD/uninstall.cmake`
# removes what that list names. After `sudo cmake --install` the list is
# root's, and a user's later install into a prefix of their own could not
# write it: each install removes the list it is about to replace first (the
# user's own folder lets them), so that any order of the two works.
install(CODE "set(formchain_tree [==[${PROJECT_BINARY_DIR}]==])" COMPONENT formchain)
install(CODE [[
if(CMAKE_INSTALL_COMPONENT)
    file(REMOVE "${formchain_tree}/install_manifest_${CMAKE_INSTALL_COMPONENT}.txt")
else()
    file(REMOVE "${formchain_tree}/install_manifest.txt")
endif()
]] COMPONENT formchain)
configure_file(${PROJECT_SOURCE_DIR}/packaging/uninstall.cmake.in ${PROJECT_BINARY_DIR}/uninstall.cmake
               @ONLY)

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
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};formchain;/;${PROJECT_BINARY_DIR};${PROJECT_NAME};debian;/")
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

# Two builds of one commit make the same package, bit for bit: every time in
# it is one date, SOURCE_DATE_EPOCH as Debian's reproducible builds define it,
# the caller's or else the commit's. cpack takes it for the .deb; the zip that
# cpack's own writer makes holds each file's owner and every time it has, so
# it is made again with Info-ZIP's zip where that is at hand.
set(FORMCHAIN_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(FORMCHAIN_SOURCE_DATE_EPOCH STREQUAL "")
    find_program(FORMCHAIN_GIT git)
    if(FORMCHAIN_GIT)
        execute_process(COMMAND ${FORMCHAIN_GIT} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                        OUTPUT_VARIABLE FORMCHAIN_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                        ERROR_QUIET)
    endif()
endif()
if(FORMCHAIN_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    find_program(FORMCHAIN_ZIP zip)
    set(CPACK_FORMCHAIN_SOURCE_DATE_EPOCH ${FORMCHAIN_SOURCE_DATE_EPOCH})
    set(CPACK_FORMCHAIN_ZIP ${FORMCHAIN_ZIP})
    set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/reproducible-zip.cmake)
else()
    message(STATUS "No SOURCE_DATE_EPOCH and no git log: packages carry the time they are made")
endif()
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack-options.cmake)
include(CPack)
