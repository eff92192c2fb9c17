# Every test has a timeout, so that a hang fails within minutes and names
# itself instead of running into CI's limit. The bounds leave room for the
# slowest case, the sanitizer builds on a 2-core machine whose cores are
# busy with other work: under AddressSanitizer, with stress-ng keeping every
# core of a 15-core machine busy, no test case took more than half a minute
# (the longest, the player's JACK script and the allocation tests of the
# editor and the point editors, took about 10 s, also on two busy cores; the
# Windows programs take up to 20 s under Wine).
set(MORVANE_TEST_TIMEOUT 300)           # one test case, or one script
set(MORVANE_TEST_PROGRAM_TIMEOUT 600)   # a whole test program in one run (the Windows build's under Wine)

# gtest_discover_tests, with the timeout on every case it finds; the other
# arguments are test properties (name value ...).
function(morvane_discover_tests target)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${MORVANE_TEST_TIMEOUT} ${ARGN})
endfunction()

# Stops the configuration when a test added with add_test in this directory
# has no timeout.
function(morvane_require_test_timeouts)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      message(FATAL_ERROR "The test ${test} has no TIMEOUT (see tests/test_timeouts.cmake)")
    endif()
  endforeach()
endfunction()
