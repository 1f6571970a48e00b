# The tests of the Windows build, run under Wine by the toolchain file's
# emulator. The POSIX tests need fork, FIFOs and terminals and stay out.

# Listing the cases needs Wine; at build time several listings at once would
# race to set up a fresh prefix, so the cases are listed when the tests start.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

formchain_test(orderform_test ${PROJECT_SOURCE_DIR}/orderform/orderform_test.cpp)
target_link_libraries(orderform_test PRIVATE orderform)
target_include_directories(orderform_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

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
