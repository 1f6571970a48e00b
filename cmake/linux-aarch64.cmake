# Cross build for 64-bit Arm, where char is unsigned, with Debian's
# g++-aarch64-linux-gnu:
#   cmake -S . -B build-aarch64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/linux-aarch64.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triple aarch64-linux-gnu)
set(qemu qemu-aarch64-static)
set(static_link -static-pie)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
