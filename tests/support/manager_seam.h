// manager_seam.h - a seam over the driver manager's calls, for the outcomes
// that only a driver manager that refuses gives, which no driver can make
// happen on demand.  A binary that links zr_manager_seam (tests/
// CMakeLists.txt) is linked with -Wl,--wrap for SQLAllocHandle,
// SQLSetEnvAttr, SQLSetConnectAttr and SQLFreeHandle, so that those calls
// of the library's internal archive (and of the test itself) come here
// first.  Every call
// goes on to the real driver manager, except the one the seam is told to
// fail: refused, the driver manager never sees it, the answer is SQL_ERROR
// and an allocation's handle stays null; answered with info, the driver
// manager makes it and the answer becomes SQL_SUCCESS_WITH_INFO.
//
// The seam also keeps the handles the driver manager handed out through it
// and has not had back, so that a test sees whether anything leaked.
#ifndef ZORVEL_TESTS_MANAGER_SEAM_H
#define ZORVEL_TESTS_MANAGER_SEAM_H

#include <string>

namespace manager_seam {

enum Form {
  kRefused,   // SQL_ERROR, the call not made
  kWithInfo,  // the call made, SQL_SUCCESS_WITH_INFO
};

// Fails the nth call through the seam from now on (1: the next one); 0
// fails none.  Counting starts afresh.
void FailNth(int n, Form form = kRefused);

// Fails the first call from now on that Describe() names as call, e.g.
// "SQLAllocHandle(DBC)" or "SQLSetConnectAttr(TRACE)".
void FailFirst(const std::string& call, Form form = kRefused);

// The call that was failed since the last FailNth or FailFirst ("" when
// none was).
const std::string& Failed();

// The calls through the seam since the last FailNth or FailFirst.
int Calls();

// The handles that the driver manager handed out through the seam and has
// not had back, of every type.
int HandlesOut();

}  // namespace manager_seam

#endif  // ZORVEL_TESTS_MANAGER_SEAM_H
