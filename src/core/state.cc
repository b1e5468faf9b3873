// state.cc - the process-wide state, the per-thread call state and the
// token preamble.
#include "core/state.h"

#include <stdio.h>

#include "core/trace.h"

// The two records that every call reads are kept with the initialised data,
// though they start zero like the rest: the loader writes the page in which
// that data ends anyway (it clears what follows it there), so they cost the
// start-up no page of their own.
ZR_WITH_DATA library_state zr_state;
ZR_WITH_DATA int token_states[TOKEN_SLOTS];
static_assert(sizeof zr_state + sizeof token_states < 4096,
              "the hot records fit in one page");
ZR_THREAD_LOCAL call_state zr_call;
alignas(64) token_slot token_table[TOKEN_SLOTS];
token_texts token_text[TOKEN_SLOTS];

int zr_refuse_token(const char* name, int token) {
  int period = zr_load_acquire(&zr_state.initialised);
  const int in_range = token >= 1 && token <= TOKEN_LAST;
  if (period == PERIOD_FENCED && in_range) {
    // The mark is visible to zr_exit before the period is read again.
    zr_full_fence();
    period = zr_load_acquire(&zr_state.initialised);
  }
  const char* why = nullptr;
  if (!zr_period_open(period)) {
    why = "not initialised";
  } else if (!in_range) {
    why = "invalid token number";
  } else if (zr_token_state(token) <= TOKEN_FREE) {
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
