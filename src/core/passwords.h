// passwords.h - where a password may stand in a hoststring or a connection
// string, which the trace hides (connect/mask.cc) and a driver's message
// may quote (the scrub below, used by core/diag.cc).
#ifndef ZORVEL_CORE_PASSWORDS_H
#define ZORVEL_CORE_PASSWORDS_H

// Called for each maximal run [from, to) of a text that may hold a piece of
// a password, in order.
typedef void (*zr_run_fn)(const char* from, const char* to, void* context);

// The runs of text that may hold a password; keyed_only leaves out the
// rule for a segment shaped like user/password@dsn.
void zr_secret_runs(const char* text, int keyed_only, zr_run_fn run,
                    void* context);

// A driver may quote the connection string in its messages: every piece of
// three characters between quotes in message (at most size bytes,
// terminated) that stands in a password of text becomes '*'.
void zr_scrub_message(char* message, int size, const char* text);

#endif  // ZORVEL_CORE_PASSWORDS_H
