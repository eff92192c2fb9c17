# The tests that run on the Windows build, under Wine: the sound engine, the
# plug-in core with its state, and the preset library. Each program is one
# ctest entry (a Wine start per test case would cost more than the tests).
# The tools and the window have tests of their own (windows_*_tests.cmake).
# One Wine prefix in the build tree for all of them.
set(MORVANE_WINE_PREFIX ${CMAKE_CURRENT_BINARY_DIR}/wine-prefix)
set(MORVANE_WINDOWS_TEST_ENVIRONMENT "WINEPREFIX=${MORVANE_WINE_PREFIX};WINEDEBUG=-all")

function(add_windows_test name)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${MORVANE_WINDOWS_TEST_ENVIRONMENT}")
endfunction()

file(GLOB ENGINE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/engine_*_test.cpp)
add_executable(engine_tests ${ENGINE_TEST_SOURCES})
target_link_libraries(engine_tests PRIVATE morvane_engine GTest::gtest GTest::gtest_main)
add_windows_test(engine_tests)
