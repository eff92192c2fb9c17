# The tools' own MIDI file reader, in the Windows build where it replaces
# portSMF (the Linux build also checks it against portSMF), and the preset
# library commands in this process (Linux runs them through the tool).
add_executable(windows_tools_tests smf_file_test.cpp preset_library_commands_test.cpp presets_test_library.cpp
  test_process.cpp ${PROJECT_SOURCE_DIR}/tools/commands/preset_library_commands.cpp ${PROJECT_SOURCE_DIR}/tools/commands/preset_commands.cpp)
target_link_libraries(windows_tools_tests PRIVATE morvane_tool_files morvane_presets morvane_core GTest::gtest GTest::gtest_main)
target_include_directories(windows_tools_tests PRIVATE ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
add_windows_test(windows_tools_tests)
