# The tests that run on the Windows build, under Wine: the sound engine, the
# plug-in core with its state, the preset library and the VST3 bundle's class. Each program is one
# ctest entry (a Wine start per test case would cost more than the tests).
# The tools and the window have tests of their own (windows_*_tests.cmake).
# One Wine prefix in the build tree for all of them.
set(MORVANE_WINE_PREFIX ${CMAKE_CURRENT_BINARY_DIR}/wine-prefix)
set(MORVANE_WINDOWS_TEST_ENVIRONMENT "WINEPREFIX=${MORVANE_WINE_PREFIX};WINEDEBUG=-all")

function(add_windows_test name)
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${MORVANE_WINDOWS_TEST_ENVIRONMENT}"
    TIMEOUT ${MORVANE_TEST_PROGRAM_TIMEOUT})
endfunction()

file(GLOB ENGINE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/engine_*_test.cpp)
add_executable(engine_tests ${ENGINE_TEST_SOURCES})
target_link_libraries(engine_tests PRIVATE morvane_engine GTest::gtest GTest::gtest_main)
add_windows_test(engine_tests)

# The plug-in core: parameters, state chunks, processing and the preset
# file commands. Every plug-in instance opens the preset library, so these
# keep a private one too (presets_test_library.cpp sets %APPDATA% before main).
add_executable(core_tests chunk_test.cpp parameter_test.cpp plugin_modulation_test.cpp plugin_parameters_test.cpp
  plugin_process_test.cpp plugin_state_test.cpp plugin_wavetable_test.cpp preset_tool_test.cpp user_preferences_test.cpp
  ${PROJECT_SOURCE_DIR}/tools/commands/preset_commands.cpp presets_test_library.cpp test_process.cpp)
target_link_libraries(core_tests PRIVATE morvane_presets morvane_core GTest::gtest GTest::gtest_main)
add_windows_test(core_tests)

# The preset library. Its own main also plays the second process some tests
# start. The endurance tests (killed writers, full file systems) and the
# command-line tool's tests stay with the Linux build.
add_executable(presets_tests presets_brisk_test.cpp presets_database_test.cpp presets_files_test.cpp
  presets_index_format_test.cpp presets_index_names_test.cpp presets_scan_test.cpp
  presets_test_library.cpp presets_test_main.cpp test_process.cpp)
target_link_libraries(presets_tests PRIVATE morvane_presets morvane_core GTest::gtest)
add_windows_test(presets_tests)

# The VST3 bundle as a Windows host meets it: the class id's string must be
# the one Linux hosts store. Its instances keep a private preset library too.
add_executable(vst3_tests vst3_class_id_test.cpp presets_test_library.cpp test_process.cpp)
target_link_libraries(vst3_tests PRIVATE morvane_vst3_host morvane_presets GTest::gtest GTest::gtest_main)
target_compile_definitions(vst3_tests PRIVATE MORVANE_VST3_PATH="${MORVANE_VST3_BUNDLE}")
add_dependencies(vst3_tests morvane3_plugin)
add_windows_test(vst3_tests)
