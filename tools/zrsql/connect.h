/*
 * connect.h - the token of the run: connected to HOSTSTRING (with the
 * password of -W), or to AdminSpecial for a listing.
 */
#ifndef ZRSQL_CONNECT_H
#define ZRSQL_CONNECT_H

#include "options.h"

/* Takes a token, sets its delimiter and connects it to o->hoststring, which
 * is wiped after the connect: EXIT_DONE, or the exit status of the
 * failure (reported).  *outcome becomes OUTCOME_INTERRUPTED after Ctrl-C
 * at the password prompt. */
int connect_token(struct options* o, int* token, int* outcome);

/* Prints one catalogue list: EXIT_DONE, or the exit status. */
int list(const struct options* o, const char* command, int* outcome);

#endif /* ZRSQL_CONNECT_H */
