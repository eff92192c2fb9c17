# Includes point down: reads every #include of every C++ file in the source
# tree and fails, naming the file and the include, when a file includes one
# from a layer above its own. ctest runs it (Layers.IncludesPointDown):
#   cmake -DMORVANE_SOURCE_DIR=PATH -P tests/check_include_layers.cmake
#
# The layers, from the bottom up, one top-level folder each; a file may
# include files of its own folder and of the layers below it, never one
# above it, nor one of a folder beside its own on the same layer:
#   platform   the operating system behind one set of headers
#   text       UTF-8 decoding, paths as UTF-8
#   files      whole-file writes, unshared files, folders, their messages
#   framework  the plug-in framework qor: parameters, chunks, adapters, GUI toolkit
#   resources  the skin and font embedded in the library, found by the toolkit
#   engine     the sound engine
#   presets    the preset library: index, file thread, scan, preset files
#   core       the plug-in: parameters, settings, the state of a sound
#   widgets    the editor's controls
#   editor     the instrument's editor
#   entry      the plug-in library: CLAP and VST3 entry points
#   tools      the morvane tool, its hosts, the generators and pictures
#   bench tests  benchmarks and tests, beside each other on top
# A quoted include is found beside the including file first, then from the
# top of the tree; one found in neither (a system or generated header) is
# not the tree's. Build folders inside the tree (any holding a
# CMakeCache.txt) are left out.
set(layers platform text files framework resources engine presets core widgets editor entry tools "bench tests")

if(NOT MORVANE_SOURCE_DIR)
  message(FATAL_ERROR "usage: cmake -DMORVANE_SOURCE_DIR=PATH -P check_include_layers.cmake")
endif()
set(root ${MORVANE_SOURCE_DIR})

set(rank 0)
foreach(layer IN LISTS layers)
  string(REPLACE " " ";" folders "${layer}")
  foreach(folder IN LISTS folders)
    set(rank_of_${folder} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()
string(REPLACE " " " and " layer_order "${layers}")
string(REPLACE ";" " < " layer_order "${layer_order}")

file(GLOB top_entries LIST_DIRECTORIES true RELATIVE ${root} ${root}/*)
set(sources)
foreach(entry IN LISTS top_entries)
  if(NOT IS_DIRECTORY ${root}/${entry} OR entry MATCHES "^\\." OR EXISTS ${root}/${entry}/CMakeCache.txt)
    continue()
  endif()
  file(GLOB_RECURSE found RELATIVE ${root}
    ${root}/${entry}/*.h ${root}/${entry}/*.hpp ${root}/${entry}/*.cpp ${root}/${entry}/*.cc ${root}/${entry}/*.inl)
  list(APPEND sources ${found})
endforeach()
list(SORT sources)

set(faults)
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" folder ${source})
  if(NOT DEFINED rank_of_${folder})
    list(APPEND faults "${folder}/ holds C++ files but has no layer: place it in the layers of this check")
    continue()
  endif()
  get_filename_component(source_dir ${root}/${source} DIRECTORY)
  file(STRINGS ${root}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" included "${line}")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"" AND EXISTS ${source_dir}/${included})
      file(RELATIVE_PATH target ${root} ${source_dir}/${included})
    elseif(EXISTS ${root}/${included} AND NOT IS_DIRECTORY ${root}/${included})
      set(target ${included})
    else()
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" target_folder ${target})
    if(target_folder STREQUAL folder OR target_folder STREQUAL "..")
      continue()
    endif()
    if(NOT DEFINED rank_of_${target_folder})
      list(APPEND faults "${source} includes \"${included}\" from ${target_folder}/, which has no layer")
    elseif(NOT rank_of_${target_folder} LESS rank_of_${folder})
      list(APPEND faults "${source} includes \"${included}\": ${target_folder}/ is not below ${folder}/")
    endif()
  endforeach()
endforeach()

if(faults)
  list(LENGTH faults count)
  list(JOIN faults "\n  " listing)
  message(FATAL_ERROR "${count} includes point up or sideways (layers: ${layer_order}):\n  ${listing}")
endif()
list(LENGTH sources count)
message(STATUS "The includes of ${count} files point down (layers: ${layer_order})")
