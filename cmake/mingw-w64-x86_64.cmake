# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads
# flavour):
#   cmake -S . -B build-windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The tests run under Wine, in a prefix of the build tree's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C++ runtime, libgcc and winpthread linked in, so that each .exe runs on
# its own, with no DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# A fresh 64-bit prefix in the build tree keeps the user's own Wine set-up out
# of the tests; no debug chatter on standard error; no Mono or Gecko, which
# console programs never need.
#
# With the address space laid out at random, about one process start in a
# few thousand failed under Wine 8 (system() with EINVAL, CreateProcess with
# ERROR_INTERNAL_ERROR); with the randomisation off for Wine and everything it
# starts, none did.
#
# Wine takes the Windows locale, and the code page in which it maps file names
# and the console to the Unix side, from the Unix locale: with none set (a
# fresh login on a minimal system) no name outside ASCII can be made, and with
# another language cmd.exe speaks it. The tests expect English and UTF-8, so
# Wine gets exactly that, whatever the caller's locale.
#
# Wine writes into the home as it sets up a prefix and starts programs (menus,
# desktop entries, MIME types, a font cache): the tree has a home of its own
# for it, XDG folders and all, so that the tester's is left as it was.
#
# The tests share one Wine server, started in the same settings
# (FORMCHAIN_WINESERVER_COMMAND, see tests/windows.cmake).
find_program(FORMCHAIN_WINE NAMES wine wine64)
find_program(FORMCHAIN_WINESERVER wineserver)
find_program(FORMCHAIN_SETARCH setarch)
if(FORMCHAIN_WINE AND NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    set(fixed_layout)
    if(FORMCHAIN_SETARCH)
        set(fixed_layout ${FORMCHAIN_SETARCH} -R)
    endif()
    set(wine_settings
        ${fixed_layout} env -u LANGUAGE LC_ALL=C.UTF-8 WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEARCH=win64
        HOME=${CMAKE_BINARY_DIR}/wine-home XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/wine-home/.config
        XDG_DATA_HOME=${CMAKE_BINARY_DIR}/wine-home/.local/share
        XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/wine-home/.cache
        XDG_STATE_HOME=${CMAKE_BINARY_DIR}/wine-home/.local/state
        WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=")
    set(CMAKE_CROSSCOMPILING_EMULATOR ${wine_settings} ${FORMCHAIN_WINE})
    if(FORMCHAIN_WINESERVER)
        set(FORMCHAIN_WINESERVER_COMMAND ${wine_settings} ${FORMCHAIN_WINESERVER})
    endif()
endif()
