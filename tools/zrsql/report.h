/*
 * report.h - zrsql's messages on standard error: "zrsql: ", the place of
 * the statement concerned ("load.sql:12: ") where there is one, the text.
 */
#ifndef ZRSQL_REPORT_H
#define ZRSQL_REPORT_H

/* Where a statement comes from: a file name, "<stdin>" or "argument 2",
 * and its line; no source (NULL) at the interactive prompt. */
struct place {
  const char* source;
  long line;
};

/* Writes what standard output holds so far, then the message and a line
 * feed; at may be NULL. */
void report(const struct place* at, const char* format, ...)
#ifdef __GNUC__
    __attribute__((format(printf, 2, 3)))
#endif
    ;

/* "CALL failed: <the library's text> (status N)" for the last status.
 * Returns 0. */
int report_call(const struct place* at, const char* call);

#endif /* ZRSQL_REPORT_H */
