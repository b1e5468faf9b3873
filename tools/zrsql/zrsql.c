/*
 * zrsql - runs SQL through the ZORVEL library from the command line.
 *
 *   zrsql [options] HOSTSTRING [SQL ...]
 *
 * Each SQL argument, or without any each line of standard input, is one
 * statement, sent in turn on one connection.  For a statement with a result
 * set the header row and the data rows are printed, for one without the row
 * count; values are joined by the delimiter.  Written only against the public
 * header, as any application of the library would be.
 *
 * Exit status: 0 when every statement ran, 1 when a library call failed
 * (its text and status number on standard error), 2 for a bad command line.
 */
#define _POSIX_C_SOURCE 200809L

#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zorvel2.h"

#ifndef ZRSQL_VERSION
#define ZRSQL_VERSION "unknown"
#endif

static const char usage_text[] =
    "usage: zrsql [options] HOSTSTRING [SQL ...]\n"
    "       zrsql [options] --list-dsn | --list-drivers\n"
    "\n"
    "Runs each SQL argument in turn on one connection to HOSTSTRING.  Without\n"
    "SQL arguments the statements come from standard input, one statement per\n"
    "line; empty lines and lines starting with -- are skipped.\n"
    "\n"
    "HOSTSTRING is an ODBC connection string (DSN=name;UID=user;PWD=secret)\n"
    "or user/password@dsn, each part optional (@orders).  Passwords are never\n"
    "printed.\n"
    "\n"
    "A statement with a result set prints its header row and its rows, one\n"
    "without prints the number of rows it changed.  A NULL prints as an\n"
    "empty value.\n"
    "\n"
    "Options:\n"
    "  -d, --delimiter TEXT    join the values with TEXT (up to 3 characters,\n"
    "                          default ~)\n"
    "  -n, --no-header         leave out the header row of result sets\n"
    "      --list-dsn          list the ODBC data sources\n"
    "      --list-drivers      list the installed ODBC drivers\n"
    "  -t, --trace SWITCHES    switch on the library's trace (standard "
    "error):\n"
    "                          a comma list of 0-4 or calls, comments, data,\n"
    "                          diagnostics, versions, or all\n"
    "  -V, --version           print the versions of zrsql and the library\n"
    "  -h, --help              print this help\n"
    "\n"
    "Exit status: 0 success, 1 a library call failed (its text and status\n"
    "number on standard error), 2 a bad command line.\n";

/* The first two lines of the help, for a bad command line. */
static void usage(FILE* to) {
  fprintf(to, "%.*s", (int)(strstr(usage_text, "\n\n") - usage_text + 1),
          usage_text);
  fputs("Try 'zrsql --help' for more.\n", to);
}

/* Parses a --trace argument into the switches; 0 for a word it does not
 * know. */
static int parse_trace(const char* text, int switches[5]) {
  static const char* const names[5] = {"calls", "comments", "data",
                                       "diagnostics", "versions"};
  const char* p = text;
  for (;;) {
    size_t n = strcspn(p, ",");
    int found = 0;
    int i;
    if (n == 3 && strncmp(p, "all", 3) == 0) {
      for (i = 0; i < 5; i++) switches[i] = 1;
      found = 1;
    } else if (n == 1 && p[0] >= '0' && p[0] <= '4') {
      switches[p[0] - '0'] = 1;
      found = 1;
    } else {
      for (i = 0; i < 5; i++) {
        if (n == strlen(names[i]) && strncmp(p, names[i], n) == 0) {
          switches[i] = 1;
          found = 1;
        }
      }
    }
    if (!found) return 0;
    if (p[n] == '\0') return 1;
    p += n + 1;
  }
}

/* Reports the failed call with the library's text and status number; always
 * returns 0. */
static int fail(const char* call) {
  int number = zr_qern();
  const char* text = zr_qerr();
  size_t n = strlen(text);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) n--;
  fflush(stdout);
  fprintf(stderr, "zrsql: %s failed: %.*s (status %d)\n", call, (int)n, text,
          number);
  return 0;
}

static void put_row(const char* row, int length) {
  fwrite(row, 1, (size_t)length, stdout);
  fputc('\n', stdout);
}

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

/* Sends one statement (or catalogue command) and prints its answer. */
static int run(int token, const char* sql, int header) {
  static char first[ROW_BUFFER_SIZE];
  static char row[ROW_BUFFER_SIZE];
  char delimiter[3];
  int delimiter_length = 0;
  int status = 0;
  int first_length = 0;
  int length = 0;

  if (!zr_send(token, sql)) return fail("zr_send");
  if (!zr_result(token, first, &status, &first_length, delimiter,
                 &delimiter_length)) {
    return fail("zr_result");
  }
  if (status != ZR_ROW) return 1; /* no row count from the driver */

  if (!zr_fetch(token, row, &status, &length, delimiter, &delimiter_length)) {
    return fail("zr_fetch");
  }
  if (status != ZR_ROW) {
    /* No data row: the first answer is a row count, or the header of an
     * empty result set.  The two look alike only when a result set's one
     * column is named by a number; --no-header then keeps that name. */
    if (header || is_count(first, first_length)) put_row(first, first_length);
    return 1;
  }
  if (header) put_row(first, first_length);
  while (status == ZR_ROW) {
    put_row(row, length);
    if (!zr_fetch(token, row, &status, &length, delimiter, &delimiter_length)) {
      return fail("zr_fetch");
    }
  }
  return 1;
}

/* Takes a token, sets its delimiter and connects it. */
static int open_token(const char* hoststring, const char* delimiter,
                      int* token) {
  if (!zr_init("", "", "", token)) return fail("zr_init");
  if (delimiter && !zr_delimiter(*token, delimiter)) {
    return fail("zr_delimiter");
  }
  if (!zr_connect(*token, hoststring)) return fail("zr_connect");
  return 1;
}

/* Prints one catalogue list through an AdminSpecial token. */
static int list(const char* command, const char* delimiter, int header) {
  int token = 0;
  int ok = open_token("AdminSpecial", delimiter, &token) &&
           run(token, command, header);
  zr_close(token);
  return ok;
}

#ifdef _WIN32
/* The Windows C run time has no getline: the same contract, by hand. */
static ssize_t getline(char** line, size_t* size, FILE* in) {
  size_t n = 0;
  int c;
  while ((c = getc(in)) != EOF) {
    if (n + 2 > *size) {
      size_t grown = *size ? 2 * *size : 128;
      char* bigger = (char*)realloc(*line, grown);
      if (!bigger) return -1;
      *line = bigger;
      *size = grown;
    }
    (*line)[n++] = (char)c;
    if (c == '\n') break;
  }
  if (n == 0) return -1;
  (*line)[n] = '\0';
  return (ssize_t)n;
}
#endif

/* Runs the statements of standard input, one a line. */
static int run_stdin(int token, int header) {
  char* line = NULL;
  size_t size = 0;
  ssize_t n;
  int ok = 1;
  while (ok && (n = getline(&line, &size, stdin)) >= 0) {
    char* start = line;
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) {
      line[--n] = '\0';
    }
    while (*start == ' ' || *start == '\t') start++;
    if (*start == '\0' || strncmp(start, "--", 2) == 0) continue;
    ok = run(token, line, header);
  }
  free(line);
  return ok;
}

int main(int argc, char** argv) {
  static const struct option long_options[] = {
      {"delimiter", required_argument, NULL, 'd'},
      {"no-header", no_argument, NULL, 'n'},
      {"list-dsn", no_argument, NULL, 'D'},
      {"list-drivers", no_argument, NULL, 'R'},
      {"trace", required_argument, NULL, 't'},
      {"version", no_argument, NULL, 'V'},
      {"help", no_argument, NULL, 'h'},
      {NULL, 0, NULL, 0}};
  const char* delimiter = NULL;
  int header = 1;
  int list_dsn = 0;
  int list_drivers = 0;
  int switches[5] = {0, 0, 0, 0, 0};
  int option;
  int ok = 1;
  int i;

  opterr = 0; /* usage says it all */
  while ((option = getopt_long(argc, argv, "+:d:nt:Vh", long_options, NULL)) !=
         -1) {
    switch (option) {
      case 'd':
        delimiter = optarg;
        break;
      case 'n':
        header = 0;
        break;
      case 'D':
        list_dsn = 1;
        break;
      case 'R':
        list_drivers = 1;
        break;
      case 't':
        if (!parse_trace(optarg, switches)) {
          fprintf(stderr, "zrsql: unknown trace switch in '%s'\n", optarg);
          usage(stderr);
          return 2;
        }
        break;
      case 'V':
        printf("zrsql %s, library %s\n", ZRSQL_VERSION, zr_version());
        return 0;
      case 'h':
        fputs(usage_text, stdout);
        return 0;
      case ':':
        fprintf(stderr, "zrsql: %s needs a value\n", argv[optind - 1]);
        usage(stderr);
        return 2;
      default:
        if (optopt != 0) {
          fprintf(stderr, "zrsql: bad option -%c\n", optopt);
        } else {
          fprintf(stderr, "zrsql: bad option %s\n", argv[optind - 1]);
        }
        usage(stderr);
        return 2;
    }
  }
  if (optind >= argc && !list_dsn && !list_drivers) {
    fputs("zrsql: no HOSTSTRING\n", stderr);
    usage(stderr);
    return 2;
  }

  for (i = 0; i < 5; i++) {
    if (switches[i]) zr_traceon(i);
  }

  if (list_dsn) ok = list("LIST DSN", delimiter, header);
  if (ok && list_drivers) ok = list("LIST Drivers", delimiter, header);

  if (ok && optind < argc) {
    char hoststring[4096];
    int token = 0;
    /* The hoststring is kept here and wiped from the arguments, so that a
     * password in it does not show in the process list either. */
    snprintf(hoststring, sizeof hoststring, "%s", argv[optind]);
    memset(argv[optind], 0, strlen(argv[optind]));
    ok = open_token(hoststring, delimiter, &token);
    memset(hoststring, 0, sizeof hoststring);
    if (ok && optind + 1 < argc) {
      for (i = optind + 1; ok && i < argc; i++)
        ok = run(token, argv[i], header);
    } else if (ok) {
      ok = run_stdin(token, header);
    }
  }

  zr_exit();
  fflush(stdout);
  return ok ? 0 : 1;
}
