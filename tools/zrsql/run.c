/*
 * run.c - the sources of statements in their order: SQL arguments, -f
 * files and standard input go through one feed loop, which skips a UTF-8
 * byte order mark at the start and ends at a line \q.
 */
#define _POSIX_C_SOURCE 200809L

#include "run.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#include "answer.h"
#include "connect.h"
#include "format.h"
#include "interactive.h"
#include "interrupt.h"
#include "output.h"
#include "terminal.h"
#include "zorvel2.h"

static double now_ms(void) {
#ifdef _WIN32
  LARGE_INTEGER count, frequency;
  QueryPerformanceCounter(&count);
  QueryPerformanceFrequency(&frequency);
  return (double)count.QuadPart * 1000.0 / (double)frequency.QuadPart;
#else
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
#endif
}

int run_statement(struct run* r, const struct splitter* s, const char* source) {
  struct place at;
  double start = 0;
  int outcome;
  at.source = source;
  at.line = s->start_line;
  if (s->out_of_memory || s->nul) {
    report(&at, s->nul ? "the statement holds a NUL byte; not sent"
                       : "out of memory for the statement; not sent");
    outcome = OUTCOME_FAILED;
  } else {
    if (r->o->timing) start = now_ms();
    outcome = answer(r->token, s->text, r->o, &at, 0);
    if (r->o->timing) {
      out_flush();
      fprintf(stderr, "Time: %.3f ms\n", now_ms() - start);
    }
  }
  /* Each answer goes out whole before the next statement is read. */
  if (!out_flush()) return OUTCOME_NO_OUTPUT;
  /* A failed statement at the prompt does not change the exit status. */
  if (outcome == OUTCOME_FAILED && source != NULL) r->failed = 1;
  return outcome;
}

int line_command(const char* line, size_t length) {
  while (length > 0 && (*line == ' ' || *line == '\t')) line++, length--;
  while (length > 0 && (line[length - 1] == ' ' || line[length - 1] == '\t' ||
                        line[length - 1] == '\r')) {
    length--;
  }
  if (length == 2 && line[0] == '\\' && line[1] == 'q') return LINE_QUIT;
  if (length == 2 && line[0] == '\\' && line[1] == '?') return LINE_HELP;
  return LINE_SQL;
}

/* ---- the feed loop ---- */

/* Where the bytes of a source come from: a SQL argument or a stream. */
struct reader {
  const char* text; /* NULL: stream */
  FILE* stream;
  unsigned char look[3]; /* bytes read ahead for the byte order mark */
  int looked;
  int next_look;
};

static int next_byte(struct reader* in) {
  int c;
  if (in->next_look < in->looked) return in->look[in->next_look++];
  if (in->text) return *in->text ? (unsigned char)*in->text++ : EOF;
  /* Waiting for input: Ctrl-C ends zrsql, with no statement running (also
   * one that came just before). */
  interrupt_mode(INTERRUPT_INPUT, NULL);
  if (interrupt_take()) interrupt_end();
  c = getc(in->stream);
  interrupt_mode(INTERRUPT_WORK, NULL);
  return c;
}

static void skip_byte_order_mark(struct reader* in) {
  static const unsigned char mark[3] = {0xEF, 0xBB, 0xBF};
  while (in->looked < 3) {
    int c = next_byte(in);
    if (c == EOF) break;
    in->look[in->looked++] = (unsigned char)c;
    in->next_look = in->looked;
    if (c != mark[in->looked - 1]) break;
  }
  in->next_look = in->looked == 3 && memcmp(in->look, mark, 3) == 0 ? 3 : 0;
}

/* A line held back while it may be a meta-command: it started with '\'
 * (after blanks) where a statement may go on. */
struct held {
  char bytes[16];
  size_t length;
  int holding;
};

/* Feeds a held line to the splitter after all: an enum outcome. */
static int feed(struct run* r, struct splitter* s, const char* bytes,
                size_t length, const char* source) {
  size_t i;
  for (i = 0; i < length; i++) {
    if (split_feed(s, (unsigned char)bytes[i])) {
      int outcome = run_statement(r, s, source);
      split_next(s);
      if (outcome != OUTCOME_DONE &&
          !(outcome == OUTCOME_FAILED && r->o->keep_going)) {
        return outcome;
      }
    }
  }
  return OUTCOME_DONE;
}

/* The held line at its end: a meta-command, or SQL after all. */
static int end_held(struct run* r, struct splitter* s, struct held* h,
                    const char* source) {
  int command = line_command(h->bytes, h->length);
  h->holding = 0;
  if (command == LINE_QUIT) return OUTCOME_QUIT;
  if (command == LINE_HELP) {
    out_text(interactive_help);
    return OUTCOME_DONE;
  }
  return feed(r, s, h->bytes, h->length, source);
}

static int run_reader(struct run* r, struct reader* in, const char* source) {
  struct splitter s;
  struct held h;
  int outcome = OUTCOME_DONE;
  int line_start = 1;
  int c;
  h.length = 0;
  h.holding = 0;
  split_init(&s);
  skip_byte_order_mark(in);
  while (outcome == OUTCOME_DONE && (c = next_byte(in)) != EOF) {
    char byte = (char)c;
    if (h.holding) {
      if (c == '\n') {
        outcome = end_held(r, &s, &h, source);
        if (outcome == OUTCOME_DONE) split_feed(&s, '\n');
      } else if (h.length < sizeof h.bytes) {
        h.bytes[h.length++] = byte;
        continue;
      } else {
        h.holding = 0;
        outcome = feed(r, &s, h.bytes, h.length, source);
        if (outcome == OUTCOME_DONE) outcome = feed(r, &s, &byte, 1, source);
      }
    } else if (c == '\\' && line_start && s.state == SPLIT_NORMAL &&
               !s.pending) {
      h.holding = 1;
      h.bytes[0] = byte;
      h.length = 1;
      continue;
    } else {
      outcome = feed(r, &s, &byte, 1, source);
    }
    if (c == '\n') {
      line_start = 1;
    } else if (c != ' ' && c != '\t') {
      line_start = 0;
    }
  }
  if (outcome == OUTCOME_DONE && h.holding)
    outcome = end_held(r, &s, &h, source);
  if (outcome == OUTCOME_DONE && in->stream && ferror(in->stream)) {
    report(NULL, "%s: read failed: %s", source, strerror(errno));
    r->failed = 1;
    outcome = OUTCOME_FAILED;
  } else if (outcome == OUTCOME_DONE && split_finish(&s)) {
    outcome = run_statement(r, &s, source);
  }
  split_free(&s);
  return outcome;
}

static int run_text(struct run* r, const char* text, const char* source) {
  struct reader in;
  memset(&in, 0, sizeof in);
  in.text = text;
  return run_reader(r, &in, source);
}

static int run_file(struct run* r, const char* path) {
  struct reader in;
  int outcome;
  memset(&in, 0, sizeof in);
  if (strcmp(path, "-") == 0) {
    in.stream = stdin;
    return run_reader(r, &in, "<stdin>");
  }
  in.stream = fopen(path, "r");
  if (in.stream == NULL) {
    report(NULL, "%s: %s", path, strerror(errno));
    r->failed = 1;
    return OUTCOME_FAILED;
  }
  outcome = run_reader(r, &in, path);
  fclose(in.stream);
  return outcome;
}

/* The sources in their order, or standard input: the last outcome. */
static int run_sources(struct run* r) {
  const struct options* o = r->o;
  int outcome = OUTCOME_DONE;
  int sql_number = 0;
  int i;
  if (o->source_count == 0) {
    if (is_terminal(stdin) && is_terminal(stdout)) return run_interactive(r);
    return run_file(r, "-");
  }
  for (i = 0; i < o->source_count; i++) {
    if (o->sources[i].is_file) {
      outcome = run_file(r, o->sources[i].text);
    } else {
      char name[32];
      snprintf(name, sizeof name, "argument %d", ++sql_number);
      outcome = run_text(r, o->sources[i].text, name);
    }
    if (outcome != OUTCOME_DONE &&
        !(outcome == OUTCOME_FAILED && o->keep_going)) {
      break;
    }
  }
  return outcome;
}

int zrsql_run(struct options* o) {
  struct run r;
  int rc = EXIT_DONE;
  int outcome = OUTCOME_DONE;
  int i;
  memset(&r, 0, sizeof r);
  r.o = o;
  interrupt_start();
#ifdef _WIN32
  /* CSV writes its own CR LF, which text mode would make CR CR LF. */
  if (o->format == FORMAT_CSV) _setmode(_fileno(stdout), _O_BINARY);
#endif
  for (i = 0; i < 5; i++) {
    if (o->trace[i]) zr_traceon(i);
  }
  if (o->list_dsn) rc = list(o, "LIST DSN", &outcome);
  if (rc == EXIT_DONE && o->list_drivers) {
    rc = list(o, "LIST Drivers", &outcome);
  }
  if (rc == EXIT_DONE && o->hoststring != NULL) {
    rc = connect_token(o, &r.token, &outcome);
    if (rc == EXIT_DONE) outcome = run_sources(&r);
    if (r.failed) rc = EXIT_FAILED;
  }
  zr_exit();
  if (!out_flush() || outcome == OUTCOME_NO_OUTPUT) rc = EXIT_FAILED;
  if (outcome == OUTCOME_INTERRUPTED) interrupt_end();
  return rc;
}
