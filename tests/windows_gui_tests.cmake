# The Win32 editor window under Wine (or on Windows). It needs a desktop:
# under Wine an X display (DISPLAY).
add_executable(gui_win32_tests gui_win32_window_test.cpp)
target_include_directories(gui_win32_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gui_win32_tests PRIVATE qor_gui GTest::gtest GTest::gtest_main)
add_test(NAME gui_win32_tests COMMAND gui_win32_tests)
