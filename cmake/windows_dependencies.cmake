# What the Windows build takes from the build machine.
#
# Header-only libraries (Boost, stb_image, the C++ kissfft): Debian installs them under /usr/include next to the
# C library's headers, which must not be seen by the cross compiler. Each one
# is made visible alone, through a link in the build tree.
set(MORVANE_HOST_HEADERS ${PROJECT_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${MORVANE_HOST_HEADERS})
foreach(dir boost stb kissfft)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} not found; run scripts/install-deps")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${MORVANE_HOST_HEADERS}/${dir} SYMBOLIC)
endforeach()
add_library(morvane_host_headers INTERFACE)
target_include_directories(morvane_host_headers SYSTEM INTERFACE ${MORVANE_HOST_HEADERS})
add_library(Boost::boost ALIAS morvane_host_headers)

# The resource generators (font, skin, embedding) run on the build machine:
# they come from a native build of this tree, named by MORVANE_HOST_TOOLS
# (scripts/build-windows makes it).
set(MORVANE_HOST_TOOLS "" CACHE PATH "A native build folder of this tree holding make_font, make_skin and embed_resources")
foreach(tool make_font make_skin embed_resources)
  set(path ${MORVANE_HOST_TOOLS}/resources/${tool})
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} not found: build it natively first (scripts/build-windows does)")
  endif()
  add_executable(${tool} IMPORTED GLOBAL)
  set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION ${path})
endforeach()

# GoogleTest for Windows, built from the source Debian ships (package googletest).
if(MORVANE_BUILD_TESTS)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# The Windows headers: Windows 10 interfaces, without the min and max macros
# and the rarely used parts of windows.h; M_PI as the C library has it
# elsewhere.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN _USE_MATH_DEFINES)
