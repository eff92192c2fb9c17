# Windows: morvane.exe with the commands that need no X display (render,
# info, preset, presets); editor and screenshot say they are unavailable.
# MIDI files are read by the tools' own reader and WAV files written by
# their own writer (no portSMF, no libsndfile here).
add_library(morvane_tool_files STATIC formats/smf_file.cpp formats/midi_file_smf.cpp formats/riff_wav_output.cpp)
target_link_libraries(morvane_tool_files PUBLIC qor_framework)

add_library(morvane_clap_host STATIC hosts/clap_host.cpp hosts/host_loop.cpp)
target_link_libraries(morvane_clap_host PUBLIC qor_framework morvane_tool_files)
target_compile_definitions(morvane_clap_host PRIVATE
  MORVANE_BUILD_PLUGIN_PATH="$<TARGET_FILE:morvane3_plugin>")

add_library(morvane_vst3_host STATIC hosts/vst3_host.cpp hosts/vst3_plug_frame.cpp hosts/editor_session.cpp)
target_link_libraries(morvane_vst3_host PUBLIC morvane_clap_host qor_vst3)
target_compile_definitions(morvane_vst3_host PRIVATE MORVANE_BUILD_VST3_PATH="${MORVANE_VST3_BUNDLE}")

add_executable(morvane commands/morvane.cpp commands/preset_commands.cpp commands/info_command.cpp
  commands/render_command.cpp hosts/clap_player.cpp hosts/vst3_player.cpp commands/host_state_files.cpp
  commands/host_options.cpp commands/preset_library_commands.cpp commands/tool_streams_win32.cpp
  commands/editor_unavailable.cpp)
target_link_libraries(morvane PRIVATE morvane_core morvane_clap_host morvane_vst3_host morvane_tool_files morvane_presets)
