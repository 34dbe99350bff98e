# How ctest judges a test program beside its exit code, for the suite and for the test command's
# own test (which includes this file into a ctest folder of stand-in tests): a test that skips
# because something it needs is missing has not run, and fails (tests/support/testSkips.h).
function(tillvane_test_rules name)
    set_tests_properties(${name} PROPERTIES FAIL_REGULAR_EXPRESSION "\\[missing\\] ")
endfunction()
