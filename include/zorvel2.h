/*
 * zorvel2.h - the ZORVEL client library.
 *
 * A small token interface for running SQL through an ODBC driver manager.
 * A caller takes a token with zr_init, connects it with zr_connect, sends one
 * statement at a time with zr_send, reads the header row or row count with
 * zr_result and the data rows with zr_fetch, and releases the token with
 * zr_close (or every token with zr_exit).
 *
 * Every token operation records a status number (zr_qern) with a text
 * (zr_qerr), and returns 1 for success or 0 for failure.
 *
 * Threads: calls on different tokens may run at the same time on different
 * threads.  The one rule: a token is used by one thread at a time (it may
 * move to another thread between calls).  The library guards what the
 * tokens share (the choice of a token and the reading of the environment by
 * zr_init, the trace switches, the driver manager's tracing, the registers)
 * and holds no lock of its own while the driver works, so that a slow server
 * on one token holds up no other.
 * The status register is each thread's own: zr_qern and zr_qerr answer the
 * calling thread's last outcome.  The trace switches are one setting of the
 * process; each trace line is written whole, and each thread's lines are
 * indented by its own calls.  zr_exit while other threads are inside calls
 * waits for those calls to return (see zr_exit).  After fork(2) the child
 * may do nothing with the library but exit or exec: it must not use the
 * parent's tokens, and zr_exit there would end the parent's connections.
 *
 * Row text is counted, not terminated: its length comes back in row_length.
 * Texts returned by address (zr_qerr, zr_version, zr_server_vsn) belong to
 * the library; zr_version's is fixed, the others stay valid in the calling
 * thread until its next call of the library.
 *
 * Trace lines go to standard error, ODBC diagnostic records to standard
 * output, each line whole by one write, with nothing left in a stdio
 * buffer; writing them never raises SIGPIPE, and a stream whose reader has
 * gone changes nothing.  The first zr_init opens /dev/null on any of the
 * descriptors 0, 1 and 2 that is closed, so that no driver's socket or file
 * takes their place, and takes the files on 1 and 2 as the host's streams.
 * Should the host close or replace one later, the library writes to it only
 * while it is that file or another terminal, pipe or file opened for
 * writing only; never to a socket or a file opened for reading too (a
 * driver's connection or database that took the free descriptor).  Three environment variables, read by the first
 * zr_init, configure the library:
 *   ODBC_LIBRARY_TRACE      '0'..'4' switches on that one trace switch; any
 *                           other value (empty included) switches on all five.
 *   ODBC_DRIVER_TRACE_FILE  the driver manager traces into this file (created
 *                           with mode 0600 when missing) from the first
 *                           zr_connect after the starting zr_init; without
 *                           it the library never switches that tracing on.
 *   ODBC_TIMEOUT_VALUE      seconds (a number above 0) for the login and
 *                           connection timeouts of every connect and the
 *                           query timeout of every statement; drivers that
 *                           ignore them are named in zorvel2(3), CAVEATS.
 */
#ifndef ZORVEL2_H
#define ZORVEL2_H

#if defined(_WIN32)
#if defined(ZORVEL_BUILD)
#define ZR_API
#else
#define ZR_API __declspec(dllimport)
#endif
#define ZR_CALL __cdecl
#else
#if defined(ZORVEL_BUILD)
#define ZR_API __attribute__((visibility("default")))
#else
#define ZR_API
#endif
#define ZR_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The release this header belongs to, for checks at compile time.  The
 * first three numbers are the library's: MAJOR changes when a program built
 * against an older header may no longer work (it is the SONAME's number,
 * libzorvel2.so.MAJOR), MINOR when calls or behaviours are added, PATCH for
 * fixes.  ZORVEL_VERSION_TEXT is the whole release version, which may carry
 * a fourth number: a release of the same library with changes outside it
 * (packaging, documents, zrsql), which a caller need not test for.  The
 * library's own tag is zr_version's and stays "zrl3B3intel_nt". */
#define ZORVEL_VERSION_MAJOR 1
#define ZORVEL_VERSION_MINOR 2
#define ZORVEL_VERSION_PATCH 1
#define ZORVEL_VERSION_TEXT "1.2.1.1"

/* Status numbers, as zr_qern answers them. */
#define ZR_OK 0                /* success, also when no row is delivered  */
#define ZR_NO_DATA_YET -2      /* zr_connect: the driver answered no data */
#define ZR_BAD_TOKEN -4        /* the token was refused                    */
#define ZR_ODBC_ERROR -5       /* an ODBC step failed (see the details)    */
#define ZR_TOO_MANY_TOKENS -6  /* zr_init: all 255 tokens are in use       */
#define ZR_BAD_PARAMETER -7    /* an argument was refused                  */
#define ZR_BUFFER_TOO_SMALL -9 /* a row does not fit the row buffer        */

/* Detail codes recorded with ZR_ODBC_ERROR and ZR_BUFFER_TOO_SMALL.  For 7,
 * 12, 14 and 15 zr_qerr answers the driver's own message; for the others it
 * answers "ODBC Library error". */
#define ZR_DETAIL_ALLOC 1         /* a handle could not be allocated      */
#define ZR_DETAIL_ODBC_VERSION 2  /* the ODBC version was refused         */
#define ZR_DETAIL_TRACE 4         /* driver manager tracing not toggled   */
#define ZR_DETAIL_CONNECT 7       /* SQLDriverConnect failed              */
#define ZR_DETAIL_EXECUTE 12      /* the statement failed                 */
#define ZR_DETAIL_COLUMNS 13      /* the result columns are unknown       */
#define ZR_DETAIL_FETCH 14        /* a row or list entry was not fetched  */
#define ZR_DETAIL_COLUMN 15       /* a column was not read, or no fit     */
#define ZR_DETAIL_DATA_SOURCES 16 /* internal: SQLDataSources failed      */
#define ZR_DETAIL_DRIVERS 17      /* internal: SQLDrivers failed          */

/* Trace switches for zr_traceon. */
#define TRACE_CALLS 0       /* entry and exit lines of the operations     */
#define TRACE_COMMENTS 1    /* comment lines                              */
#define TRACE_DATA 2        /* echo lines of arguments, settings and data */
#define TRACE_DIAGNOSTICS 3 /* ODBC diagnostic records, on standard output */
#define TRACE_VERSIONS 4    /* library, driver manager and driver versions */

/* The row buffer handed to zr_result and zr_fetch holds at least this many
 * bytes; a row of zr_fetch is at most ROW_BUFFER_SIZE - 1 bytes long. */
#define ROW_BUFFER_SIZE 4096

/* row_status values of zr_result and zr_fetch. */
#define ZR_ROW 1         /* a row is in the buffer     */
#define ZR_NO_ROW 0      /* no (more) data             */
#define ZR_ROW_TOKEN -4  /* the token was refused      */
#define ZR_ROW_FAILED -5 /* the row could not be read  */

/* ---- Lifecycle ---- */

/* zr_init: hands out a token.
 *
 * The first call of an initialised period reads the environment variables
 * above.  The lowest free token number (1..255) is stored in *token, the node
 * name and daemon path are kept for the token (the daemon path is the base of
 * the connection string, see zr_connect), and the token gets an ODBC
 * environment handle and the delimiter "~".  ipc_envvar is only echoed in the
 * trace.  All three texts must be valid terminated texts.  Threads calling
 * zr_init at once are never given the same token, and the start-up runs
 * once; a zr_init while another thread's zr_exit is ending the period waits
 * for it and starts the next period.
 *
 * Returns 1 with ZR_OK when a token was handed out, else 0 with:
 *   ZR_TOO_MANY_TOKENS  all 255 tokens are in use (*token is -1);
 *   ZR_BAD_PARAMETER    the daemon path, or else the node name, has 1024
 *                       characters or more (also for a null text), or
 *                       ipc_envvar or token is a null pointer;
 *   ZR_ODBC_ERROR (1)   the environment handle could not be allocated.
 * After a refusal *token may hold a number that is not active: go by the
 * result, not by *token. */
ZR_API int ZR_CALL zr_init(const char* node_name, const char* daemon_path,
                           const char* ipc_envvar, int* token);

/* zr_connect: connects a token to a data source.
 *
 * hoststring is either an ODBC connection string (it holds a ';' or a '=')
 * or user/password@dsn, of which each part may be missing.  The segment
 * ODBC_VERSION=ODBC2 or ODBC_VERSION=ODBC3 (in the hoststring or the daemon
 * path; case and blanks do not matter) selects the ODBC version and is never
 * passed to the driver; without it the connection uses ODBC 2.  The data
 * source "AdminSpecial" (the bare text, or DSN=AdminSpecial) makes the token
 * a catalogue token, which lists data sources and drivers (see zr_send).
 * A token that is already connected is released first and connected anew.
 * The connect is made once and never prompts (SQL_DRIVER_NOPROMPT): what the
 * driver needs must be in the connection string or the data source, and a
 * refused connect comes back with the driver's or the server's own reason.
 * Passwords are never shown in the trace: every character that may belong
 * to one shows as asterisks, while paths, user names and data source names
 * show whole where no password can stand.
 *
 * Returns 1 with ZR_OK when connected, else 0 with:
 *   ZR_BAD_TOKEN        library not initialised, token outside 1..255, or
 *                       the token is not active;
 *   ZR_BAD_PARAMETER    an empty or null hoststring; or one too long for
 *                       the connection string: a hoststring with a ';' or
 *                       '=' of more than 1024 characters, or UID=, PWD= and
 *                       DSN= parts of more than 1024 in all (exit line
 *                       "zr_connect (ERR=hoststring too long for the
 *                       connection string)"; nothing changes, the token
 *                       keeps an earlier connection);
 *   ZR_ODBC_ERROR (2)   the driver manager refused the ODBC version;
 *   ZR_ODBC_ERROR (1)   the connection or statement handle was not allocated;
 *   ZR_NO_DATA_YET      the driver answered SQL_NO_DATA (no connection);
 *   ZR_ODBC_ERROR (7)   the connect failed; zr_qerr gives the driver's words.
 */
ZR_API int ZR_CALL zr_connect(int token, const char* hoststring);

/* zr_close: releases a token: its statement handle, its connection, its
 * connection and environment handles, then the token number itself.  The
 * texts kept for it (daemon path, connection strings, node, user and data
 * source names) are wiped, any password in them with them.
 * Release failures show only in the diagnostic trace.
 *
 * Returns 1 with ZR_OK when released, 0 with ZR_BAD_TOKEN when the library is
 * not initialised, the token is outside 1..255 or not active. */
ZR_API int ZR_CALL zr_close(int token);

/* zr_exit: closes every token still in use (as zr_close), switches the
 * driver manager's tracing off when the library switched it on, and ends the
 * initialised period: the next zr_init reads the environment again.
 * Records no status of its own; a call outside an initialised period does
 * nothing.
 *
 * With other threads inside calls, zr_exit waits for those calls to return
 * (a call waiting on a server is bounded by ODBC_TIMEOUT_VALUE, or by the
 * driver's own timeouts) and closes their tokens after them.  A token call
 * that begins on another thread while zr_exit runs is refused as not
 * initialised (ZR_BAD_TOKEN), a zr_init waits until the exit is over, and a
 * second zr_exit waits for the first and then does nothing.  The other
 * threads' tokens are gone afterwards, as the caller's are.  A thread
 * cancelled or ended while inside a call never returns from it, and zr_exit
 * then waits for ever: end a thread only between its calls. */
ZR_API void ZR_CALL zr_exit(void);

/* ---- Statements ---- */

/* zr_send: runs one SQL statement (direct execution, the text unchanged).
 *
 * Unread rows of the previous statement are discarded.  A failure that the
 * driver reports as a timeout or broken link (SQLSTATE HYT00, HYT01 or
 * 08S01) fails at once; any other failure of the statement, a warning
 * (SQL_SUCCESS_WITH_INFO) or SQL_NO_DATA included, is reported by the next
 * zr_result instead, and zr_send returns 1.  Some drivers report a lost
 * connection in other words, and then it comes from zr_result (psqlODBC
 * answers the first statement after the server ended the session with
 * 57P01).  On a catalogue token the text
 * chooses a list: one holding " DSN" lists the data sources, else one holding
 * " Driver" the drivers, else nothing; no SQL is run.
 *
 * Returns 1 with ZR_OK (also for a deferred failure), else 0 with:
 *   ZR_BAD_TOKEN        library not initialised, token outside 1..255, the
 *                       token is not active, or it has no connection;
 *   ZR_ODBC_ERROR (12)  timeout or link failure; zr_qerr gives the driver's
 *                       words;
 *   ZR_BAD_PARAMETER    command is a null pointer (nothing changes);
 *   ZR_ODBC_ERROR (13)  the number of result columns is not available. */
ZR_API int ZR_CALL zr_send(int token, const char* command);

/* zr_result: the first answer of the last statement.
 *
 * row_buffer receives the header row (the column names joined by the
 * delimiter) for a statement with a result set, or the row count in signed
 * decimal for one without; on a catalogue token the list's header
 * ("DSN Name", "Driver Name" or "Name", the delimiter, "Description", then a
 * NUL).  row_buffer must hold ROW_BUFFER_SIZE bytes, delimiter_copy 3; the
 * row is not terminated: *row_length gives its length.  delimiter_copy and
 * *delimiter_copy_length receive the token's delimiter whenever the token is
 * accepted.  A null pointer among the five is refused before anything is
 * written.
 *
 * Returns 1 with ZR_OK and *row_status 1 with the row, or *row_status 0 when
 * no row count is available; else 0 with:
 *   ZR_BAD_PARAMETER        an argument is a null pointer; nothing written;
 *   ZR_BAD_TOKEN            as zr_send; *row_status -4;
 *   ZR_ODBC_ERROR (12)      the statement failed (deferred by zr_send);
 *                           zr_qerr gives the driver's words (or the cause,
 *                           such as "the statement affected no rows");
 *                           *row_status -5;
 *   ZR_ODBC_ERROR (15)      a column name could not be read; *row_status -5;
 *   ZR_BUFFER_TOO_SMALL (15) the header row does not fit; *row_status -5. */
ZR_API int ZR_CALL zr_result(int token, char* row_buffer, int* row_status,
                             int* row_length, char* delimiter_copy,
                             int* delimiter_copy_length);

/* zr_startfetch: checks the token and does nothing else.
 * Returns 1 with ZR_OK, or 0 with ZR_BAD_TOKEN. */
ZR_API int ZR_CALL zr_startfetch(int token);

/* zr_fetch: the next data row, or the next catalogue entry.
 *
 * Arguments as zr_result.  Call it until *row_status is 0.  Values come as
 * text, joined by the delimiter; a NULL is an empty value.  When the last row
 * has been read, *row_status is 0 and row_buffer and *row_length keep what
 * they held.  A row whose value could not be read (detail 15) fails alone:
 * the next zr_fetch gives the next row.  A failed fetch (detail 14) loses
 * the rest of the result: every later zr_fetch on the statement fails again
 * with detail 14 ("the rest of the result was lost when a fetch failed")
 * until the next zr_send.
 *
 * Returns 1 with ZR_OK, *row_status 1 with a row or 0 at the end (also at
 * once after a statement without a result set, and on a token without a
 * connection, which has no result columns); else 0:
 *   ZR_BAD_PARAMETER        an argument is a null pointer; nothing written;
 *   ZR_BAD_TOKEN            as zr_send; *row_status -4;
 *   ZR_ODBC_ERROR (14)      the row or catalogue entry could not be fetched,
 *                           or an earlier fetch of the statement failed;
 *                           zr_qerr gives the driver's words; *row_status -5;
 *   ZR_ODBC_ERROR (15)      a value could not be read whole (also a value of
 *                           4095 characters or more); *row_status -5;
 *   ZR_BUFFER_TOO_SMALL (15) the row does not fit ROW_BUFFER_SIZE - 1 bytes;
 *                           row_buffer holds the columns before the failing
 *                           one; *row_status -5. */
ZR_API int ZR_CALL zr_fetch(int token, char* row_buffer, int* row_status,
                            int* row_length, char* delimiter_copy,
                            int* delimiter_copy_length);

/* ---- Status ---- */

/* zr_qern: the status number of the calling thread's last recorded outcome
 * (0 before any). */
ZR_API int ZR_CALL zr_qern(void);

/* zr_qerr: a text for the calling thread's status, never null: "OK", "No
 * data yet", "Invalid server token", "Too many SQL connection", the driver's
 * message for ZR_ODBC_ERROR with details 7, 12, 14 and 15 (where the driver
 * gave none, a cause such as "the statement affected no rows"), "ODBC
 * Library error" for the other details, and "Unknown error number : N\n"
 * otherwise. */
ZR_API const char* ZR_CALL zr_qerr(void);

/* ---- Trace ---- */

/* zr_traceon: switches on one trace switch (TRACE_CALLS..TRACE_VERSIONS),
 * for every thread, and resets the calling thread's indentation; any other
 * number changes nothing.  Needs no zr_init. */
ZR_API void ZR_CALL zr_traceon(int switch_index);

/* zr_traceoff: switches all five trace switches off, for every thread, and
 * resets the calling thread's indentation.  Needs no zr_init. */
ZR_API void ZR_CALL zr_traceoff(void);

/* ---- Settings ---- */

/* zr_delimiter: sets the token's delimiter to the first three characters of
 * text (an empty text joins the values with nothing between them).
 * Returns 1 with ZR_OK, or 0 with ZR_BAD_TOKEN, or with ZR_BAD_PARAMETER for a
 * null text. */
ZR_API int ZR_CALL zr_delimiter(int token, const char* text);

/* zr_tog_comp: checks the token and does nothing else.
 * Returns 1 with ZR_OK, or 0 with ZR_BAD_TOKEN. */
ZR_API int ZR_CALL zr_tog_comp(int token);

/* zr_tog_trace: switches the driver manager's own tracing on when it is off
 * and off when it is on, for the whole process.  It is switched on only
 * into the file ODBC_DRIVER_TRACE_FILE named at the start-up (created with
 * mode 0600 when missing), never into the driver manager's default file,
 * which every user of the machine may read.
 * Returns 1 with ZR_OK, else 0 with ZR_BAD_TOKEN, or with ZR_ODBC_ERROR (4)
 * when the driver manager refused (iODBC also when it cannot open the file:
 * run as root, one that exists; the library's flag flips all the same) or
 * when switching on with no file named (exit line "zr_tog_trace (ERR=no
 * driver trace file named)"; nothing changes). */
ZR_API int ZR_CALL zr_tog_trace(int token);

/* zr_server_vsn: the version text of the token's ODBC driver (SQL_DRIVER_VER,
 * at most 29 characters).  Never null: " " (one blank) when the token is
 * refused (ZR_BAD_TOKEN), or (ZR_OK) is a catalogue token, was never
 * connected, or the driver reports none.  A token whose connect failed is
 * asked all the same: the driver manager's error shows under
 * TRACE_DIAGNOSTICS, and the answer is " " with ZR_OK.  The text is the
 * calling thread's, valid until its next call. */
ZR_API const char* ZR_CALL zr_server_vsn(int token);

/* zr_version: the library's version tag "zrl3B3intel_nt".  Needs no zr_init
 * and records no status. */
ZR_API const char* ZR_CALL zr_version(void);

/* ---- Registers ---- */

/* zr_set_synonym, zr_set_hoststring: store the first 256 characters of text
 * in the synonym or hoststring register, one of each for the process (a
 * store from another thread at the same time leaves one text or the other,
 * whole).  No other call reads the registers.  Need no zr_init, record no
 * status, write no trace. */
ZR_API void ZR_CALL zr_set_synonym(const char* text);
ZR_API void ZR_CALL zr_set_hoststring(const char* text);

/* ZRSYNM, ZRHSTR: the Fortran forms.  chars is character data of length
 * characters (not terminated); at most 256 are taken, trailing blanks
 * dropped.  ZRSYNM returns -1 when the stored synonym is DAEMON or ODBC in any
 * case, else 0. */
ZR_API int ZR_CALL ZRSYNM(const char* chars, int length);
ZR_API void ZR_CALL ZRHSTR(const char* chars, int length);

#ifdef __cplusplus
}
#endif

#endif /* ZORVEL2_H */
