// driver_trace.cc - the driver manager's own tracing: named only into the
// file ODBC_DRIVER_TRACE_FILE gave, switched on and off.  unixODBC takes
// both attributes on a null connection handle.  iODBC refuses that, and
// ends its tracing with the last environment handle of the process: an
// iODBC build holds an environment and a connection handle of its own
// while the tracing is on, and names the file and switches through them.
#include <string.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "connect/connect.h"
#include "core/diag.h"
#include "core/state.h"

// iODBC's sqltypes.h includes its iodbcunix.h: the headers the library is
// built with tell which driver manager it is.
#if defined(_IODBCUNIX_H)
#define ZR_TRACE_BY_HANDLE 1
#endif

namespace {

SQLPOINTER integer_value(int value) {
  return reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(value));
}

#if defined(ZR_TRACE_BY_HANDLE)

// The handles that carry iODBC's tracing, held only while it is on.
SQLHENV trace_env = SQL_NULL_HENV;
SQLHDBC trace_dbc = SQL_NULL_HDBC;

void release_trace_handles() {
  if (trace_dbc != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, trace_dbc);
  if (trace_env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, trace_env);
  trace_dbc = SQL_NULL_HDBC;
  trace_env = SQL_NULL_HENV;
}

// An environment and an unconnected connection handle, which iODBC answers
// for itself: a connected one hands the attributes to an ODBC 3 driver.
SQLRETURN take_trace_handles(int token) {
  if (trace_dbc != SQL_NULL_HDBC) return SQL_SUCCESS;
  SQLRETURN rc =
      zr_checked(token, SQL_HANDLE_ENV, ZR_NO_DIAGNOSTICS,
                 SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &trace_env));
  if (zr_succeeded(rc))
    rc = zr_checked(token, SQL_HANDLE_ENV, ZR_NO_DIAGNOSTICS,
                    SQLSetEnvAttr(trace_env, SQL_ATTR_ODBC_VERSION,
                                  integer_value(SQL_OV_ODBC3), SQL_IS_INTEGER));
  if (zr_succeeded(rc))
    rc = zr_checked(token, SQL_HANDLE_DBC, ZR_NO_DIAGNOSTICS,
                    SQLAllocHandle(SQL_HANDLE_DBC, trace_env, &trace_dbc));
  if (!zr_succeeded(rc)) {
    release_trace_handles();
    return SQL_ERROR;
  }
  return SQL_SUCCESS;
}

// iODBC expands $P, $U, $H, $T and $S in a trace file name; "$$" is one
// '$'.  The name is handed on with each '$' doubled, so that it names the
// file given and no other.
char escaped_name[2 * TEXT_FIELD_SIZE];

const char* escaped_trace_file() {
  const char* name = zr_state.driver_trace_file;
  size_t n = 0;
  for (; *name != '\0'; ++name) {
    if (*name == '$') escaped_name[n++] = '$';
    escaped_name[n++] = *name;
  }
  escaped_name[n] = '\0';
  return escaped_name;
}

SQLRETURN switch_on(int token) {
  if (take_trace_handles(token) != SQL_SUCCESS) return SQL_ERROR;
  // iODBC refuses a new name while it traces (IM013): it is off here.
  SQLRETURN rc = zr_checked(
      token, SQL_HANDLE_DBC, ZR_NO_DIAGNOSTICS,
      SQLSetConnectAttr(trace_dbc, SQL_ATTR_TRACEFILE,
                        const_cast<char*>(escaped_trace_file()), SQL_NTS));
  if (rc != SQL_SUCCESS) {
    release_trace_handles();
    return SQL_ERROR;
  }
  // iODBC creates the file itself (mode 0644, and run as root only a file
  // that does not exist yet) and starts it afresh: made the user's alone
  // as soon as it is there, when it holds no more than iODBC's heading and
  // this call.
  const char* name = zr_state.driver_trace_file;
  struct stat st;
  int missing = lstat(name, &st) != 0;
  rc = zr_checked(
      token, SQL_HANDLE_DBC, ZR_NO_DIAGNOSTICS,
      SQLSetConnectAttr(trace_dbc, SQL_ATTR_TRACE,
                        integer_value(SQL_OPT_TRACE_ON), SQL_IS_INTEGER));
  if (missing && lstat(name, &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_uid == geteuid())
    chmod(name, 0600);
  // It answers success whether or not it could open the file: asked
  // again, it says whether it traces.
  SQLUINTEGER tracing = SQL_OPT_TRACE_OFF;
  if (rc == SQL_SUCCESS)
    rc = zr_checked(token, SQL_HANDLE_DBC, ZR_NO_DIAGNOSTICS,
                    SQLGetConnectAttr(trace_dbc, SQL_ATTR_TRACE, &tracing,
                                      SQL_IS_UINTEGER, nullptr));
  if (rc != SQL_SUCCESS || tracing != SQL_OPT_TRACE_ON) {
    release_trace_handles();
    return SQL_ERROR;
  }
  return SQL_SUCCESS;
}

#endif  // ZR_TRACE_BY_HANDLE

}  // namespace

int zr_name_driver_trace_file() {
  const char* name = zr_state.driver_trace_file;
  if (name[0] == '\0') return 0;
#if !defined(ZR_TRACE_BY_HANDLE)
#if !defined(_WIN32)
  // The driver manager opens the file by name and appends: created here
  // first, when missing, it is the user's alone.
  int fd = open(name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
#endif
  // The driver manager's answer changes nothing.
  SQLSetConnectAttr(SQL_NULL_HDBC, SQL_ATTR_TRACEFILE,
                    zr_state.driver_trace_file, SQL_NTS);
#endif
  return 1;
}

SQLRETURN zr_set_driver_trace(int token, int on) {
#if defined(ZR_TRACE_BY_HANDLE)
  if (on) return switch_on(token);
  // Off always holds: without the library's handles it is not tracing for
  // the library.
  if (trace_dbc == SQL_NULL_HDBC) return SQL_SUCCESS;
  SQLRETURN rc = zr_checked(
      token, SQL_HANDLE_DBC, ZR_NO_DIAGNOSTICS,
      SQLSetConnectAttr(trace_dbc, SQL_ATTR_TRACE,
                        integer_value(SQL_OPT_TRACE_OFF), SQL_IS_INTEGER));
  release_trace_handles();
  return rc;
#else
  return zr_checked(token, SQL_HANDLE_DBC, ZR_NO_DIAGNOSTICS,
                    SQLSetConnectAttr(SQL_NULL_HDBC, SQL_ATTR_TRACE,
                                      integer_value(on ? SQL_OPT_TRACE_ON
                                                       : SQL_OPT_TRACE_OFF),
                                      SQL_IS_INTEGER));
#endif
}
