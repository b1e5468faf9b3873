/* iodbc-mariadb.c - why Debian's MariaDB Connector/ODBC cannot be used
 * through Debian's iODBC: one connect, plain ODBC, ANSI calls only, no
 * ZORVEL.  Built over the iODBC that scripts/iodbc-unpack unpacks, and run
 * against the private MariaDB server of an iODBC test tree:
 *
 *   I=build-iodbc/iodbc/usr; L=$I/lib/x86_64-linux-gnu
 *   cc doc/iodbc-mariadb.c -I$I/include/iodbc -L$L -liodbc -Wl,-rpath,$L
 *   ./a.out 'DRIVER=/usr/lib/x86_64-linux-gnu/odbc/libmaodbc.so;
 *            SOCKET=<the server's socket>;UID=...;PWD=...;DATABASE=zrtest'
 *
 * Over iODBC 3.52.9-3 with odbc-mariadb 3.1.15-3 (Debian 12) it prints
 *
 *   sizeof(SQLWCHAR) in these headers: 4
 *   SQLDriverConnect: -1
 *   SQLGetDiagRec 1: 0 state '<4 stray bytes>' native 0 length 34 text ''
 *
 * and linked with -lodbc (unixODBC) the same program connects.  Under gdb,
 * breaking on SQLDriverConnect, SQLDriverConnectW and SQLGetDiagRecW:
 *
 * - iODBC never calls the driver's SQLDriverConnect.  A driver that has
 *   SQLConnectW is a "Unicode driver" to iODBC (iodbc/connect.c, the
 *   driver load: unicode_driver = 1), and every call then goes to the
 *   driver's W entry point; no odbcinst.ini or odbc.ini key of 3.52.9
 *   changes that (it reads Driver, Setup, Trace, TraceFile, ThreadManager,
 *   UnloadSafe, CPTimeout and CPProbe).
 * - It hands the driver's SQLDriverConnectW the string in its own wchar_t,
 *   4 bytes a character:  44 00 00 00 52 00 00 00 49 00 00 00 ...  ("DRI").
 *   The driver, built against unixODBC's headers, reads 2-byte SQLWCHAR
 *   (its width is fixed when it is compiled: ma_odbc.h, iOdbc() is
 *   sizeof(SQLWCHAR)==4), so the string ends after "D": its reason is
 *   "Error while parsing DSN".
 * - The driver's SQLGetDiagRecW writes that reason in UTF-16,
 *   48 00 59 00 30 00 30 00 30 00 ("HY000") and 5b 00 6d 00 61 00 ...
 *   ("[ma-3.1.15]Error while parsing DSN"), which iODBC reads as 4-byte
 *   characters and converts to nothing a caller can read.
 *
 * Debian 12 has no other iODBC (libiodbc2 3.52.9-3) and no other MariaDB or
 * MySQL ODBC driver: MariaDB cannot be tested over iODBC here without
 * rebuilding the driver against iODBC's headers or patching iODBC.  The
 * ANSI psqlodbca.so of PostgreSQL has no W entry points and works. */
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  SQLHENV env;
  SQLHDBC dbc;
  SQLCHAR out[1024], state[6], text[512];
  SQLSMALLINT out_len = 0, text_len = 0;
  SQLINTEGER native = 0;
  if (argc < 2) return 2;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  printf("sizeof(SQLWCHAR) in these headers: %zu\n", sizeof(SQLWCHAR));
  SQLRETURN rc = SQLDriverConnect(dbc, NULL, (SQLCHAR*)argv[1], SQL_NTS, out,
                                  sizeof out, &out_len, SQL_DRIVER_NOPROMPT);
  printf("SQLDriverConnect: %d\n", rc);
  for (SQLSMALLINT i = 1;; ++i) {
    memset(text, 0, sizeof text);
    SQLRETURN d = SQLGetDiagRec(SQL_HANDLE_DBC, dbc, i, state, &native, text,
                                sizeof text, &text_len);
    printf("SQLGetDiagRec %d: %d", i, d);
    if (d == SQL_SUCCESS || d == SQL_SUCCESS_WITH_INFO)
      printf(" state '%s' native %d length %d text '%s'", state, (int)native,
             text_len, text);
    printf("\n");
    if (d != SQL_SUCCESS && d != SQL_SUCCESS_WITH_INFO) break;
  }
  if (SQL_SUCCEEDED(rc)) SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return SQL_SUCCEEDED(rc) ? 0 : 1;
}
