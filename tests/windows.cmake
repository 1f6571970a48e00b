# The tests of the Windows build, run under Wine by the toolchain file's
# emulator. The POSIX tests need fork, FIFOs and terminals and stay out.

formchain_test(windows_recorded_test windows_recorded_test.cpp)
formchain_test(windows_cmd_test windows_cmd_test.cpp)

# Wine's first start in the build tree's fresh prefix takes a while; the build
# does it once, rather than the first tests side by side.
if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(prefix_made ${CMAKE_BINARY_DIR}/wineprefix/system.reg)
    add_custom_command(OUTPUT ${prefix_made} COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot -i
        COMMENT "Setting up the Wine prefix" VERBATIM)
    add_custom_target(wineprefix ALL DEPENDS ${prefix_made})
endif()

# The zip a user unpacks: made with cpack from this tree and unpacked in a
# folder whose name holds a space and characters outside ASCII; then the
# programs run from there.
set(unpacked "${CMAKE_BINARY_DIR}/unpacked/Program Files ö 日本")
add_test(NAME windows_zip
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/windows-zip-check.sh ${CMAKE_BINARY_DIR}
                 ${CMAKE_OBJDUMP} ${unpacked})
set_tests_properties(windows_zip PROPERTIES FIXTURES_SETUP unpacked_zip)
formchain_test(windows_zip_test windows_zip_test.cpp PROPERTIES FIXTURES_REQUIRED unpacked_zip)
target_compile_definitions(windows_zip_test PRIVATE
    UNPACKED_DIR="${unpacked}/formchain-${PROJECT_VERSION}-win64")

# On a console, under Wine in a pseudo-terminal.
find_program(FORMCHAIN_SCRIPT script)
if(CMAKE_CROSSCOMPILING_EMULATOR AND FORMCHAIN_SCRIPT)
    add_test(NAME windows_console
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/windows-console-check.sh
                     $<TARGET_FILE:sheetrun> ${CMAKE_CROSSCOMPILING_EMULATOR})
    add_test(NAME windows_pager
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/windows-pager-check.sh
                     $<TARGET_FILE:sheetrun> ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()

# sheetnew at links of the Unix side and on a full disk, which a Windows
# program under Wine cannot make for itself.
if(CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME windows_sheetnew
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/windows-sheetnew-check.sh
                     $<TARGET_FILE:sheetnew> ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
