# Cross build for 64-bit IBM Z, big-endian, with Debian's
# g++-s390x-linux-gnu:
#   cmake -S . -B build-s390x -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/linux-s390x.cmake
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(triple s390x-linux-gnu)
set(qemu qemu-s390x-static)
# Debian 12's C library for s390x ships no rcrt1.o, the start-up code of a
# static program that relocates itself: linked statically, the programs sit
# at a fixed address there, with no dynamic section for BIND_NOW to mark.
set(static_link -static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
