# win32_editor_shot: a picture of the plug-in's Win32 editor, opened through
# the DLL's CLAP entry (run it under Wine with an X display).
add_executable(win32_editor_shot pictures/win32_editor_shot.cpp)
target_link_libraries(win32_editor_shot PRIVATE morvane_host_headers user32 gdi32)
target_include_directories(win32_editor_shot SYSTEM PRIVATE ${CLAP_INCLUDE_DIR})
add_dependencies(win32_editor_shot morvane3_plugin)
