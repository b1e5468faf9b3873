/*
 * connect.c - connecting the token of the run, the hints after a failed
 * connect, and the catalogue listings.
 */
#define _POSIX_C_SOURCE 200809L

#include "connect.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "answer.h"
#include "interrupt.h"
#include "output.h"
#include "password.h"
#include "report.h"
#include "terminal.h"
#include "zorvel2.h"

/* 1 when text holds word, in any case. */
static int holds_word(const char* text, const char* word) {
  size_t n = strlen(word);
  for (; *text; text++) {
    size_t i = 0;
    while (i < n && text[i] && (text[i] | 0x20) == (word[i] | 0x20)) {
      i++;
    }
    if (i == n) return 1;
  }
  return 0;
}

/* After a failed connect: a hoststring of one bare word names a user, but
 * was most likely meant as a data source (unixODBC then finds no data
 * source name, iODBC none specified); a server that asked for a password
 * gets one through -W. */
static void hint(const struct options* o, int asked) {
  const char* h = o->hoststring;
  if (zr_qern() != ZR_ODBC_ERROR) return;
  if (h[strcspn(h, "@/;=")] == '\0' &&
      (strstr(zr_qerr(), "Data source name not found") != NULL ||
       strstr(zr_qerr(), "No data source or driver specified") != NULL)) {
    fprintf(stderr, "zrsql: did you mean @%s (the data source %s)?\n", h, h);
  } else if (!asked && is_terminal(stdin) &&
             holds_word(zr_qerr(), "password") && !hoststring_has_password(h)) {
    fputs("zrsql: -W (--password) asks for the password\n", stderr);
  }
}

/* Takes a token and sets its delimiter: EXIT_DONE, or the exit status. */
static int take_token(const struct options* o, int* token) {
  if (!zr_init("", "", "", token)) {
    if (zr_qern() == ZR_BAD_PARAMETER) {
      report(NULL, "the library refused to start");
      return EXIT_USAGE;
    }
    report_call(NULL, "zr_init");
    return EXIT_FAILED;
  }
  if (o->delimiter && !zr_delimiter(*token, o->delimiter)) {
    report_call(NULL, "zr_delimiter");
    return zr_qern() == ZR_BAD_PARAMETER ? EXIT_USAGE : EXIT_FAILED;
  }
  return EXIT_DONE;
}

/* The password of -W into the hoststring: EXIT_DONE, or the exit status. */
static int add_password(struct options* o, int* outcome) {
  char password[1024];
  const char* why = "";
  char* combined;
  int got;
  interrupt_mode(INTERRUPT_PROMPT, NULL);
  got = password_read(password, sizeof password);
  interrupt_mode(INTERRUPT_WORK, NULL);
  if (got <= 0) {
    wipe(password);
    if (got < 0) *outcome = OUTCOME_INTERRUPTED;
    return EXIT_FAILED;
  }
  combined = password_add(o->hoststring, password, &why);
  wipe(password);
  if (combined == NULL) {
    report(NULL, "%s", why);
    return EXIT_USAGE;
  }
  wipe(o->hoststring);
  free(o->hoststring);
  o->hoststring = combined;
  return EXIT_DONE;
}

int connect_token(struct options* o, int* token, int* outcome) {
  int rc = EXIT_DONE;
  int connected;
  if (o->ask_password) rc = add_password(o, outcome);
  if (rc == EXIT_DONE) rc = take_token(o, token);
  if (rc != EXIT_DONE) {
    wipe(o->hoststring);
    return rc;
  }
  interrupt_mode(INTERRUPT_WORK, "the connect");
  connected = zr_connect(*token, o->hoststring);
  interrupt_mode(INTERRUPT_WORK, NULL);
  if (!connected) {
    if (zr_qern() == ZR_BAD_PARAMETER) {
      report(NULL, "the library refused the HOSTSTRING");
      rc = EXIT_USAGE;
    } else {
      report_call(NULL, "zr_connect");
      hint(o, o->ask_password);
      rc = EXIT_CONNECT;
    }
  }
  wipe(o->hoststring);
  if (rc == EXIT_DONE && interrupt_take()) *outcome = OUTCOME_INTERRUPTED;
  return rc == EXIT_DONE && *outcome == OUTCOME_INTERRUPTED ? EXIT_FAILED : rc;
}

int list(const struct options* o, const char* command, int* outcome) {
  int token = 0;
  int rc = take_token(o, &token);
  if (rc == EXIT_DONE && !zr_connect(token, "AdminSpecial")) {
    report_call(NULL, "zr_connect");
    rc = EXIT_FAILED;
  }
  if (rc == EXIT_DONE) {
    *outcome = answer(token, command, o, NULL, 1);
    if (*outcome != OUTCOME_DONE) rc = EXIT_FAILED;
  }
  if (!out_flush()) {
    *outcome = OUTCOME_NO_OUTPUT;
    rc = EXIT_FAILED;
  }
  zr_close(token);
  return rc;
}
