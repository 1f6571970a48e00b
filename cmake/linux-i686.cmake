# Cross build for 32-bit x86, which an x86-64 kernel runs itself, with Debian's
# g++-i686-linux-gnu:
#   cmake -S . -B build-i686 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(triple i686-linux-gnu)
set(qemu "")
set(static_link -static-pie)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
