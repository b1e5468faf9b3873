/*
 * history.h - which file keeps the interactive history, and which lines it
 * never keeps.
 */
#ifndef ZRSQL_HISTORY_H
#define ZRSQL_HISTORY_H

#include <stddef.h>

/* The history file: $ZRSQL_HISTORY, or else ~/.zrsql_history; NULL when
 * the variable is set but empty, or there is no home. */
const char* history_path(void);

/* 1 when the line may be kept.  A line that might hold a password is not:
 * one that holds, in any case and with its blanks left out, "pwd", "pass"
 * or "identified" (PWD=, PASSWORD '...', IDENTIFIED BY '...'), a '/' (the
 * library's trace hides what follows a '/', as the password of
 * user/password@dsn), or "dsn=" with an '@' after it. */
int history_may_keep(const char* line);

#endif /* ZRSQL_HISTORY_H */
