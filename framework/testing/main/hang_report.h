#pragma once
// A test that hangs is ended by CTest's timeout without a word of where it stood. When
// VESK_HANG_REPORT_AFTER names a number of seconds, a watchdog prints the stack of every thread
// of a test that has run that long (through gdb, attached to the test's own process) and ends the
// process, so that the log of a rare hang says what the threads were waiting for.
namespace vesk_testing {

// Call once, after Google Test's initialisation and before the tests run. Does nothing when the
// variable is unset or not a positive number.
void install_hang_report();

}  // namespace vesk_testing
