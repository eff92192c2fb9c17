# The tools' own MIDI file reader, in the Windows build where it replaces
# portSMF (the Linux build also checks it against portSMF).
add_executable(windows_tools_tests smf_file_test.cpp)
target_link_libraries(windows_tools_tests PRIVATE morvane_tool_files GTest::gtest GTest::gtest_main)
target_include_directories(windows_tools_tests PRIVATE ${PROJECT_SOURCE_DIR})
add_windows_test(windows_tools_tests)
