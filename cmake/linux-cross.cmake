# What the Linux cross toolchains share; each cmake/linux-<cpu>.cmake sets
# `triple` (Debian's cross compiler prefix) and `qemu` (the qemu-user
# emulator that runs that CPU here, empty when this machine runs it itself)
# and `static_link` (-static-pie, or -static where the cross C library cannot
# link a static program that relocates itself), then includes this file.
#
# Everything is linked statically, the tests and fixtures as well as the
# programs, so that qemu-user runs each binary with no target C library
# installed; binfmt_misc hands the programs the tests start, and what those
# start in turn, to the same emulator (tests/scripts/qemu-binfmt.sh registers it).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${triple}-gcc)
set(CMAKE_CXX_COMPILER ${triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT ${static_link})

# GoogleTest's test discovery at build time runs the test binaries too.
if(qemu AND NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(FORMCHAIN_QEMU_${CMAKE_SYSTEM_PROCESSOR} ${qemu} REQUIRED)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${FORMCHAIN_QEMU_${CMAKE_SYSTEM_PROCESSOR}})
endif()
