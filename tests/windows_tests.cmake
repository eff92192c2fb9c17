# The tests that run under Wine on the Windows build.
