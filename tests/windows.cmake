# The tests of the Windows build, run under Wine by the toolchain file's
# emulator. The POSIX tests need fork, FIFOs and terminals and stay out.

# One Wine server serves the whole test run. Debian's wineserver ends the
# moment the last Wine program does, as between two tests, and a Wine that
# connected just then is dropped before it runs; the services that Wine's
# first program starts keep its standard streams, so ctest would wait for
# them and the server to end before it saw a test or a listing done. So ctest
# starts the server, and a first program, with their streams on /dev/null as
# it reads the tests, before it lists the cases, and the run's last test ends
# it. Should nothing end it (ctest -N, a run cut short), it ends by itself a
# minute after its last program; a server still there from before, or from
# the build, is ended first, so that the run has one of these settings. Every
# test under Wine takes the fixture (under_wine, set beside the discovery
# mode), whose clean-up ends the server.
if(under_wine)
    set(start_wine ${CMAKE_CURRENT_BINARY_DIR}/start_wine.cmake)
    file(CONFIGURE OUTPUT ${start_wine} @ONLY CONTENT [[
set(server [==[@FORMCHAIN_WINESERVER_COMMAND@]==])
set(wine [==[@CMAKE_CROSSCOMPILING_EMULATOR@]==])
set(quiet INPUT_FILE /dev/null OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
execute_process(COMMAND ${server} -k ${quiet})
execute_process(COMMAND ${server} -p60 ${quiet})
execute_process(COMMAND ${wine} cmd /c exit ${quiet})
]])
    # The top folder's tests are read first, before any folder's listing.
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${start_wine})
    # With --repeat ctest runs it more than once: a server ended already is no fault.
    add_test(NAME wine_server_end COMMAND sh -c "\"$@\" -k || true" sh ${FORMCHAIN_WINESERVER_COMMAND})
    # A discovered test takes one fixture: the zip's tests take the server by theirs.
    set_tests_properties(wine_server_end PROPERTIES FIXTURES_CLEANUP "wine;unpacked_zip")
endif()

formchain_test(windows_recorded_test windows_recorded_test.cpp ${under_wine})
formchain_test(windows_cmd_test windows_cmd_test.cpp ${under_wine})

# Wine's first start in the build tree's fresh prefix takes a while; the build
# does it once, rather than the first tests side by side.
if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(prefix_made ${CMAKE_BINARY_DIR}/wineprefix/system.reg)
    # What Wine says as it does (a 32-bit part it has not, a configuration
    # updated) is shown only when it fails.
    add_custom_command(OUTPUT ${prefix_made}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/wine-home
        COMMAND sh -c "\"$@\" >wineboot.log 2>&1 || { cat wineboot.log >&2; exit 1; }" sh
                ${CMAKE_CROSSCOMPILING_EMULATOR} wineboot -i
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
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

# Standard output a pipe whose reader has gone; a form whose reads fail, and
# DOS forms in a double-byte OEM code page, which Wine takes from the Unix
# locale of the program itself.
if(CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME windows_sheetrun
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/windows-sheetrun-check.sh
                     $<TARGET_FILE:sheetrun> $<TARGET_FILE:recorder> ${CMAKE_CROSSCOMPILING_EMULATOR})
    # Wine keeps the locale's formats in the prefix's registry, which a
    # Japanese run rewrites: any test beside it would list its folder with
    # Japanese dates, so it runs alone.
    set_tests_properties(windows_sheetrun PROPERTIES RUN_SERIAL TRUE)
    add_test(NAME windows_closed_pipe
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/windows-closed-pipe-check.sh
                     $<TARGET_FILE:sheetrun> $<TARGET_FILE:argrun> ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()

# sheetnew at links of the Unix side and on a full disk, which a Windows
# program under Wine cannot make for itself.
if(CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME windows_sheetnew
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/windows-sheetnew-check.sh
                     $<TARGET_FILE:sheetnew> ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()

# A run from a folder that Wine cannot open without a UTF-8 locale, which
# Wine starts in the Windows folder instead.
if(CMAKE_CROSSCOMPILING_EMULATOR)
    add_test(NAME windows_folder
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/windows-folder-check.sh
                     $<TARGET_FILE:sheetnew> $<TARGET_FILE:sheetrun> $<TARGET_FILE:argrun>
                     $<TARGET_FILE:recorder> ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()

# The server of the run, there before each test's first program.
if(under_wine)
    add_test(NAME windows_wine_streams
             COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/scripts/windows-wine-streams-check.sh
                     ${CMAKE_CROSSCOMPILING_EMULATOR})
    foreach(test windows_console windows_pager windows_sheetnew windows_sheetrun windows_closed_pipe
                 windows_folder windows_wine_streams)
        if(TEST ${test})
            set_tests_properties(${test} ${under_wine})
        endif()
    endforeach()
endif()
