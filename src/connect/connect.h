// connect.h - what the connection set-up's files share: the hoststring and
// its masked form, the connection string, and the steps of the connect.
#ifndef ZORVEL_CONNECT_CONNECT_H
#define ZORVEL_CONNECT_CONNECT_H

#include "core/state.h"

// ---- Hoststrings (hoststring.cc, mask.cc) -----------------------------------

void zr_build_connection_string(int token, const char* hoststring);
int zr_get_driver_version(char* destination, const char* source, int limit);
int zr_version_keyword(const char* segment, int length);
int zr_check_adminspecial(const char* hoststring);
// The masked form of text, a hoststring or a connection string, as the
// trace shows it: everything that may be a password replaced by asterisks.
// zr_mask_to cuts the answer to size bytes, terminated, and returns its
// length; zr_trace_masked writes "<label>[<token>]: <masked text>" under
// TRACE_DATA.
int zr_mask_to(char* masked, int size, const char* text);
void zr_trace_masked(const char* label, int token, const char* text);
// 1 when the connection string that hoststring makes fits its field: a
// keyword-form hoststring of at most 1024 characters, or UID, PWD and DSN
// parts that come to at most 1024 characters written.
int zr_connection_string_fits(const char* hoststring);

// ---- Connecting (connect.cc, init_op.cc) ------------------------------------

int zr_init_op(int token);
// ---- The driver manager's tracing (driver_trace.cc) -------------------------

// Hands the driver manager the trace file that ODBC_DRIVER_TRACE_FILE
// named, created with mode 0600 when missing (over iODBC, named as tracing
// is switched on); 0 (and nothing done) when none was named.  The library
// never switches the driver manager's tracing on without it: the driver
// manager's own default file is readable by every user, and its mask of
// passwords stops at a ';' in braces.
int zr_name_driver_trace_file();
// Switches the driver manager's tracing on (after zr_name_driver_trace_file
// named the file) or off, for the whole process; its answer, SQL_SUCCESS
// when it holds.  Over iODBC through handles of the library's own, held
// while it is on; switching on fails there when iODBC could not open the
// file, and off always holds.
SQLRETURN zr_set_driver_trace(int token, int on);
// Asks the driver manager for one version text into buffer (30 bytes
// offered) and writes its line under TRACE_VERSIONS; "?" without an answer.
void zr_report_info(int token, SQLUSMALLINT item, char* buffer,
                    const char* format);
void zr_report_manager(int token);
void zr_report_server(int token);

#endif  // ZORVEL_CONNECT_CONNECT_H
