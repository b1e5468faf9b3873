// control.h - the internal interfaces of release, settings and registers:
// the release of a token's connection, which the connect uses as well, and
// the comparison of register texts.
#ifndef ZORVEL_CONTROL_CONTROL_H
#define ZORVEL_CONTROL_CONTROL_H

#include "core/state.h"

// ---- Release (close.cc) -----------------------------------------------------

// Releases what the token holds short of its environment handle: the
// statement handle, the connection (of a TOKEN_OPEN token) and the
// connection handle; the slot's fields are cleared as each goes.
void zr_release_connection(int token);

// ---- Registers (registers.cc) -----------------------------------------------

// 1 when a and b are the same text regardless of ASCII letter case.
int zr_same_text(const char* a, const char* b);

#endif  // ZORVEL_CONTROL_CONTROL_H
