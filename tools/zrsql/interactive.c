/*
 * interactive.c - the session at a terminal.  Ctrl-C at the prompt throws
 * away the line and any statement that it went on; during a statement it
 * stops after the current row and the session goes on.
 */
#include "interactive.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "answer.h"
#include "history.h"
#include "interrupt.h"
#include "lineedit.h"
#include "output.h"

/* The prompt tells whether a statement goes on, and in what. */
static const char* prompt(const struct splitter* s) {
  if (!split_open(s)) return "zrsql=> ";
  switch (s->state) {
    case SPLIT_QUOTE:
      return "zrsql'> ";
    case SPLIT_IDENTIFIER:
      return "zrsql\"> ";
    case SPLIT_BACKTICK:
      return "zrsql`> ";
    case SPLIT_DOLLAR:
      return "zrsql$> ";
    case SPLIT_BLOCK_COMMENT:
      return "zrsql*> ";
    default:
      return "zrsql-> ";
  }
}

/* quit, exit and help, alone on a line where no statement goes on (a
 * ';' after them allowed), in any case. */
static int session_word(const char* line) {
  static const char* const words[] = {"quit", "exit", "help"};
  char word[8];
  size_t n = 0;
  size_t i;
  line += strspn(line, " \t");
  while (n + 1 < sizeof word && line[n] && line[n] != ' ' && line[n] != '\t' &&
         line[n] != ';') {
    word[n] = (char)(line[n] | 0x20);
    n++;
  }
  word[n] = '\0';
  line += n;
  line += strspn(line, " \t");
  if (*line == ';') line++;
  if (line[strspn(line, " \t")] != '\0') return LINE_SQL;
  for (i = 0; i < 3; i++) {
    if (strcmp(word, words[i]) == 0) return i < 2 ? LINE_QUIT : LINE_HELP;
  }
  return LINE_SQL;
}

/* Runs the statements that the line ends: an enum outcome. */
static int feed_line(struct run* r, struct splitter* s, const char* line) {
  const char* p;
  for (p = line;; p++) {
    int c = *p ? (unsigned char)*p : '\n';
    if (split_feed(s, c)) {
      int outcome = run_statement(r, s, NULL);
      split_next(s);
      if (outcome == OUTCOME_NO_OUTPUT) return outcome;
      if (outcome == OUTCOME_INTERRUPTED) return outcome; /* the rest goes */
    }
    if (*p == '\0') return OUTCOME_DONE;
  }
}

int run_interactive(struct run* r) {
  struct splitter s;
  int outcome = OUTCOME_DONE;
  split_init(&s);
  edit_start(history_path());
  while (outcome != OUTCOME_NO_OUTPUT && outcome != OUTCOME_QUIT) {
    char* line = NULL;
    int command;
    int got;
    interrupt_mode(INTERRUPT_PROMPT, NULL);
    got = edit_read(prompt(&s), &line);
    interrupt_mode(INTERRUPT_WORK, NULL);
    if (got == EDIT_INTERRUPTED) {
      out_text("^C\n");
      split_next(&s);
      continue;
    }
    if (got == EDIT_END) {
      out_char('\n');
      break;
    }
    if (line[strspn(line, " \t")] != '\0' && history_may_keep(line)) {
      edit_remember(line);
    }
    command = line_command(line, strlen(line));
    if (command == LINE_SQL && !split_open(&s)) command = session_word(line);
    if (command == LINE_SQL || (s.state != SPLIT_NORMAL || s.pending)) {
      outcome = feed_line(r, &s, line);
      if (outcome == OUTCOME_INTERRUPTED) split_next(&s);
    } else if (command == LINE_QUIT) {
      outcome = OUTCOME_QUIT;
    } else {
      out_text(interactive_help);
    }
    free(line);
    if (!out_flush()) outcome = OUTCOME_NO_OUTPUT;
  }
  edit_end();
  split_free(&s);
  return outcome == OUTCOME_NO_OUTPUT ? outcome : OUTCOME_DONE;
}
