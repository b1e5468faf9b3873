/*
 * answer.c - one statement and its answer: the header row and the rows of
 * a result set, or a row count.  Each row goes out as it comes (only the
 * aligned table keeps them, for its widths); Ctrl-C stops after the current
 * row, and the rest of the result is dropped.
 */
#include "answer.h"

#include "format.h"
#include "interrupt.h"
#include "output.h"
#include "zorvel2.h"

/* 1 when the text is a signed decimal number, as a row count is. */
static int is_count(const char* text, int length) {
  int i = 0;
  if (length > 0 && text[0] == '-') i = 1;
  if (i >= length) return 0;
  for (; i < length; i++) {
    if (text[i] < '0' || text[i] > '9') return 0;
  }
  return 1;
}

/* Drops what is left of the result: the library discards unread rows at
 * the next statement, and an empty one runs nothing. */
static void drop_result(int token) {
  char row[ROW_BUFFER_SIZE];
  char delimiter[3];
  int status = 0;
  int length = 0;
  int delimiter_length = 0;
  interrupt_mode(INTERRUPT_WORK, "the driver to close the result");
  if (zr_send(token, "")) {
    zr_result(token, row, &status, &length, delimiter, &delimiter_length);
  }
  interrupt_mode(INTERRUPT_WORK, NULL);
}

static int interrupted(int token, const struct place* at, long rows,
                       int shown) {
  drop_result(token);
  if (rows < 0) {
    report(at, "interrupted; the statement had ended");
  } else if (!shown) {
    report(at,
           "interrupted after %ld row%s, not shown as a table; the rest "
           "of the result is dropped",
           rows, rows == 1 ? "" : "s");
  } else {
    report(at,
           "interrupted after %ld row%s; the rest of the result is "
           "dropped",
           rows, rows == 1 ? "" : "s");
  }
  return OUTCOME_INTERRUPTED;
}

static int split_failure(const struct printer* p, const struct place* at,
                         int values) {
  if (p->out_of_memory) {
    report(at, "out of memory for the table");
  } else {
    report(at,
           "row %ld splits into %d values, but the header has %d columns (a "
           "value holds the byte 0x1F); use --format delimited",
           p->rows + 1, values, p->columns);
  }
  return OUTCOME_FAILED;
}

/* The rows after the header, the first of them already in row. */
static int rows(int token, struct printer* p, char* row, int length,
                const struct options* o, const struct place* at, int listing) {
  char delimiter[3];
  int delimiter_length = 0;
  int status = ZR_ROW;
  int values = 0;
  while (status == ZR_ROW) {
    if (listing && o->format != FORMAT_DELIMITED) shape_entry(row, &length);
    if (!print_row(p, row, length, &values)) {
      print_end(p);
      return split_failure(p, at, values);
    }
    if (interrupt_take()) {
      /* A table of all the rows so far would flood the screen just when
       * the user asked for less. */
      p->dropped = o->format == FORMAT_ALIGNED && !listing;
      print_end(p);
      return interrupted(token, at, p->rows, !p->dropped);
    }
    if (out_failed()) break;
    if (!zr_fetch(token, row, &status, &length, delimiter, &delimiter_length)) {
      print_end(p);
      report_call(at, "zr_fetch");
      return OUTCOME_FAILED;
    }
  }
  print_end(p);
  return OUTCOME_DONE;
}

int answer(int token, const char* sql, const struct options* o,
           const struct place* at, int listing) {
  static char first[ROW_BUFFER_SIZE];
  static char row[ROW_BUFFER_SIZE];
  char delimiter[3];
  int delimiter_length = 0;
  int status = 0;
  int first_length = 0;
  int length = 0;
  int outcome;
  struct printer printer;

  interrupt_mode(INTERRUPT_WORK, "the server to end the statement");
  if (!zr_send(token, sql)) {
    interrupt_mode(INTERRUPT_WORK, NULL);
    report_call(at, "zr_send");
    return OUTCOME_FAILED;
  }
  if (!zr_result(token, first, &status, &first_length, delimiter,
                 &delimiter_length)) {
    interrupt_mode(INTERRUPT_WORK, NULL);
    report_call(at, "zr_result");
    return OUTCOME_FAILED;
  }
  if (status != ZR_ROW) {
    interrupt_mode(INTERRUPT_WORK, NULL);
    return interrupt_take() ? interrupted(token, at, -1, 1) : OUTCOME_DONE;
  }
  interrupt_mode(INTERRUPT_WORK, "the next row");
  if (!zr_fetch(token, row, &status, &length, delimiter, &delimiter_length)) {
    interrupt_mode(INTERRUPT_WORK, NULL);
    /* Only a result set has rows to fail: its header still shows. */
    print_begin(&printer, o->format, o->header, first, first_length);
    print_end(&printer);
    report_call(at, "zr_fetch");
    return OUTCOME_FAILED;
  }
  /* No data row: the first answer is a row count, or the header of an
   * empty result set.  The two look alike only when a result set's one
   * column is named by a number, which then prints as a count. */
  if (status != ZR_ROW && is_count(first, first_length) && !listing) {
    interrupt_mode(INTERRUPT_WORK, NULL);
    print_count(o->format, first, first_length);
    return interrupt_take() ? interrupted(token, at, -1, 1) : OUTCOME_DONE;
  }
  print_begin(&printer, o->format, o->header, first, first_length);
  if (status == ZR_ROW) {
    outcome = rows(token, &printer, row, length, o, at, listing);
  } else {
    print_end(&printer);
    outcome = interrupt_take() ? interrupted(token, at, 0, 1) : OUTCOME_DONE;
  }
  interrupt_mode(INTERRUPT_WORK, NULL);
  return outcome;
}
