# The Win32 editor window under Wine. Wine shows windows on an X display:
# MORVANE_TEST_DISPLAY names it (scripts/test starts one); without it the
# test is skipped. The Wine prefix is one of the build tree's own.
add_executable(gui_win32_tests gui_win32_window_test.cpp gui_win32_zoom_test.cpp)
target_include_directories(gui_win32_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(gui_win32_tests PRIVATE qor_gui GTest::gtest GTest::gtest_main)
if(WINE_PROGRAM)
  add_test(NAME gui_win32_tests
    COMMAND sh -c "[ -n \"$MORVANE_TEST_DISPLAY\" ] || exit 77; DISPLAY=$MORVANE_TEST_DISPLAY exec \"$0\" \"$1\""
            ${WINE_PROGRAM} $<TARGET_FILE:gui_win32_tests>)
  set_tests_properties(gui_win32_tests PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK test_display
    ENVIRONMENT "${MORVANE_WINDOWS_TEST_ENVIRONMENT}" TIMEOUT ${MORVANE_TEST_PROGRAM_TIMEOUT})
endif()

# The bitmap font at every zoom, as the Windows library embeds it.
add_executable(gui_font_tests gui_font_scale_test.cpp)
target_link_libraries(gui_font_tests PRIVATE qor_gui GTest::gtest GTest::gtest_main)
add_windows_test(gui_font_tests)

# The hosts' zoom calls around a plug-in whose editor keeps the zoom
# contract: a CLAP host at 150 % and a VST3 host's content scale, on the
# same display.
add_executable(host_zoom_win32_tests host_zoom_win32_test.cpp)
target_include_directories(host_zoom_win32_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(host_zoom_win32_tests PRIVATE morvane_vst3_host qor_gui GTest::gtest GTest::gtest_main)
if(WINE_PROGRAM)
  add_test(NAME host_zoom_win32_tests
    COMMAND sh -c "[ -n \"$MORVANE_TEST_DISPLAY\" ] || exit 77; DISPLAY=$MORVANE_TEST_DISPLAY exec \"$0\" \"$1\""
            ${WINE_PROGRAM} $<TARGET_FILE:host_zoom_win32_tests>)
  set_tests_properties(host_zoom_win32_tests PROPERTIES SKIP_RETURN_CODE 77 RESOURCE_LOCK test_display
    ENVIRONMENT "${MORVANE_WINDOWS_TEST_ENVIRONMENT}" TIMEOUT ${MORVANE_TEST_PROGRAM_TIMEOUT})
endif()

# The skin at every zoom, as the Windows library embeds it.
add_executable(gui_skin_tests skin_zoom_test.cpp)
target_link_libraries(gui_skin_tests PRIVATE qor_gui morvane_widgets morvane_layout GTest::gtest GTest::gtest_main)
add_windows_test(gui_skin_tests)
