// own_process.h - a test that needs a process to itself.
//
// The driver manager reads its configuration files once per process, and the
// scripted driver counts its calls from the start of the process: a test that
// changes the ODBC configuration, or counts the scripted driver's calls from
// the first, cannot share its process with other tests.  Such a test starts
// with
//
//   if (RanInOwnProcess()) return;
//
// which runs the test again alone in a new process (the test binary with a
// filter naming only it) and reports that run's outcome as this test's.  A
// process that runs only this test, once, goes on with it itself.
#ifndef ZORVEL_TESTS_OWN_PROCESS_H
#define ZORVEL_TESTS_OWN_PROCESS_H

// True in the calling process, after the new process has run the test
// (a failure of the test when that run failed); false in the new process,
// which goes on with the test.
bool RanInOwnProcess();

#endif  // ZORVEL_TESTS_OWN_PROCESS_H
