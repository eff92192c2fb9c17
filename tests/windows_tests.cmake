# The tests that run under Wine on the Windows build.
include(windows_tools_tests.cmake)
