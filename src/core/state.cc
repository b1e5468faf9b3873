// state.cc - the process-wide state, the status register and the token
// preamble.
#include "core/state.h"

#include <stdio.h>

#include "core/trace.h"

library_state zr_state;
// Within one page of memory: 2048-aligned and shorter than 2048 bytes.
alignas(2048) int token_states[TOKEN_SLOTS];
static_assert(sizeof token_states < 2048, "token_states in one page");
alignas(64) token_slot token_table[TOKEN_SLOTS];
token_texts token_text[TOKEN_SLOTS];

int zr_refuse_token(const char* name, int token) {
  const char* why = nullptr;
  if (!zr_state.initialised) {
    why = "not initialised";
  } else if (token < 1 || token > TOKEN_LAST) {
    why = "invalid token number";
  } else if (token_states[token] == TOKEN_FREE) {
    why = "token not active";
  } else {
    return 0;
  }
  if (zr_tracing(TRACE_CALLS)) {
    char text[96];
    snprintf(text, sizeof text, "%s (ERR=%s)", name, why);
    zr_trace_exit(text);
  }
  zr_set_status(ZR_BAD_TOKEN, 0);
  return 1;
}
