/*
 * zrsql - runs SQL through the ZORVEL library from the command line.
 *
 *   zrsql [options] HOSTSTRING [SQL ...]
 *
 * The statements of the SQL arguments and of the -f files, in the order
 * given, or else of standard input (interactive on a terminal), run in turn
 * on one connection.  Written only against the public header, as any
 * application of the library would be.
 *
 * Exit status: 0 when every statement ran, 1 when a statement or library
 * call failed (its source, line, text and status number on standard error),
 * 2 for a bad command line.
 */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#define is_terminal(stream) _isatty(_fileno(stream))
#else
#include <unistd.h>
#define is_terminal(stream) isatty(fileno(stream))
#endif

#include "format.h"
#include "lineedit.h"
#include "split.h"
#include "zorvel2.h"

#ifndef ZRSQL_VERSION
#define ZRSQL_VERSION "unknown"
#endif

static const char usage_text[] =
    "usage: zrsql [options] HOSTSTRING [SQL ...]\n"
    "       zrsql [options] --list-dsn | --list-drivers\n"
    "\n"
    "Runs SQL on one connection to HOSTSTRING: the SQL arguments and the\n"
    "files of -f, in the order given, or else standard input, with a prompt,\n"
    "line editing and history when standard input and output are a terminal.\n"
    "A statement ends with ';' and may span lines; a ';' in 'quotes',\n"
    "\"identifiers\", `identifiers`, $$dollar quotes$$, -- comments or /* */\n"
    "comments does not end one, and the last one needs none.\n"
    "\n"
    "HOSTSTRING is an ODBC connection string (DSN=name;UID=user;PWD=secret)\n"
    "or user/password@dsn, each part optional (@orders names the data source\n"
    "orders, orders alone a user).  Passwords are never printed.\n"
    "\n"
    "A statement with a result set prints its header row and its rows, one\n"
    "without prints the number of rows it changed.  A NULL prints as an\n"
    "empty value.\n"
    "\n"
    "Options (anywhere before --, after which every argument is SQL):\n"
    "  -f, --file FILE         run the statements of FILE (- for standard\n"
    "                          input); may be given more than once\n"
    "      --format FORMAT     delimited (the default when standard output\n"
    "                          is not a terminal), aligned (a table, the\n"
    "                          default on a terminal), csv (RFC 4180) or tsv\n"
    "  -d, --delimiter TEXT    delimited format: join the values with TEXT\n"
    "                          (up to 3 characters, default ~)\n"
    "  -n, --no-header         leave out the header row of result sets\n"
    "      --continue          run on after a failed statement, and exit 1\n"
    "                          at the end; without it the first failure ends\n"
    "                          the run\n"
    "      --timing            print each statement's wall time on standard\n"
    "                          error\n"
    "      --list-dsn          list the ODBC data sources\n"
    "      --list-drivers      list the installed ODBC drivers\n"
    "  -t, --trace SWITCHES    switch on the library's trace: a comma list\n"
    "                          of 0-4 or calls, comments, data, diagnostics,\n"
    "                          versions, or all; diagnostics writes ODBC\n"
    "                          diagnostic records to standard output, the\n"
    "                          others write to standard error\n"
    "  -V, --version           print the versions of zrsql and the library\n"
    "  -h, --help              print this help\n"
    "\n"
    "A failed statement is reported on standard error with its source and\n"
    "line (file.sql:12:, <stdin>:3:, argument 2:1: for the second SQL\n"
    "argument).\n"
    "\n"
    "Exit status: 0 success, 1 a statement or library call failed, 2 a bad\n"
    "command line.\n";

/* The first two lines of the help, for a bad command line. */
static void usage(void) {
  fprintf(stderr, "%.*s", (int)(strstr(usage_text, "\n\n") - usage_text + 1),
          usage_text);
  fputs("Try 'zrsql --help' for more.\n", stderr);
}

static int bad_command_line(const char* what, const char* argument) {
  fprintf(stderr, "zrsql: %s%s\n", what, argument ? argument : "");
  usage();
  return 2;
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

/* ---- settings and the place of a statement ------------------------------ */

struct settings {
  int format;     /* enum format */
  int header;     /* print header rows */
  int keep_going; /* --continue */
  int timing;     /* --timing */
};

/* Where a statement comes from, for its failure: "file.sql:12: ", or
 * nothing in the interactive mode. */
struct place {
  const char* source; /* NULL: interactive */
  long line;
};

static void put_place(const struct place* at) {
  if (at && at->source) fprintf(stderr, "%s:%ld: ", at->source, at->line);
}

/* The library's text for the last status, or zrsql's own for the statuses
 * that the library only numbers. */
static const char* status_text(void) {
  int number = zr_qern();
  const char* text = zr_qerr();
  if (strncmp(text, "Unknown error number", 20) == 0) {
    if (number == ZR_BAD_PARAMETER) return "the library refused an argument";
    if (number == ZR_BUFFER_TOO_SMALL) {
      return "the row does not fit the 4096-byte row buffer";
    }
  }
  return text;
}

/* Reports the failed call with its text and status number; returns 0. */
static int fail(const struct place* at, const char* call) {
  int number = zr_qern();
  const char* text = status_text();
  size_t n = strlen(text);
  while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) n--;
  fflush(stdout);
  fputs("zrsql: ", stderr);
  put_place(at);
  fprintf(stderr, "%s failed: %.*s (status %d)\n", call, (int)n, text, number);
  return 0;
}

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

/* ---- one statement --------------------------------------------------------
 */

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
static int answer(int token, const char* sql, const struct settings* set,
                  const struct place* at) {
  static char first[ROW_BUFFER_SIZE];
  static char row[ROW_BUFFER_SIZE];
  char delimiter[3];
  int delimiter_length = 0;
  int status = 0;
  int first_length = 0;
  int length = 0;
  int values = 0;
  struct printer printer;

  if (!zr_send(token, sql)) return fail(at, "zr_send");
  if (!zr_result(token, first, &status, &first_length, delimiter,
                 &delimiter_length)) {
    return fail(at, "zr_result");
  }
  if (status != ZR_ROW) return 1; /* no row count from the driver */

  if (!zr_fetch(token, row, &status, &length, delimiter, &delimiter_length)) {
    /* Only a result set has rows to fail: its header still shows. */
    print_begin(&printer, set->format, set->header, first, first_length);
    print_end(&printer);
    return fail(at, "zr_fetch");
  }
  /* No data row: the first answer is a row count, or the header of an
   * empty result set.  The two look alike only when a result set's one
   * column is named by a number, which then prints as a count. */
  if (status != ZR_ROW && is_count(first, first_length)) {
    print_count(set->format, first, first_length);
    return 1;
  }
  print_begin(&printer, set->format, set->header, first, first_length);
  while (status == ZR_ROW) {
    if (!print_row(&printer, row, length, &values)) {
      print_end(&printer);
      fflush(stdout);
      fputs("zrsql: ", stderr);
      put_place(at);
      if (printer.out_of_memory) {
        fputs("out of memory for the table\n", stderr);
      } else {
        fprintf(stderr,
                "row %ld splits into %d values, but the header has %d "
                "columns (a value holds the byte 0x1F); use --format "
                "delimited\n",
                printer.rows + 1, values, printer.columns);
      }
      return 0;
    }
    if (!zr_fetch(token, row, &status, &length, delimiter, &delimiter_length)) {
      print_end(&printer);
      return fail(at, "zr_fetch");
    }
  }
  print_end(&printer);
  return 1;
}

static int statement(int token, const struct splitter* s,
                     const struct settings* set, const char* source) {
  struct place at;
  double start = 0;
  int ok;
  at.source = source;
  at.line = s->start_line;
  if (s->out_of_memory || s->nul) {
    fflush(stdout);
    fputs("zrsql: ", stderr);
    put_place(&at);
    fputs(s->nul ? "the statement holds a NUL byte; not sent\n"
                 : "out of memory for the statement; not sent\n",
          stderr);
    return 0;
  }
  if (set->timing) start = now_ms();
  ok = answer(token, s->text, set, &at);
  if (set->timing) {
    fflush(stdout);
    fprintf(stderr, "Time: %.3f ms\n", now_ms() - start);
  }
  return ok;
}

/* ---- sources of statements ------------------------------------------------
 */

/* The run so far: 0 once a statement failed. */
static int all_ok = 1;

/* Records a statement's outcome; 1 when the run goes on. */
static int go_on(int ok, const struct settings* set) {
  if (!ok) all_ok = 0;
  return ok || set->keep_going;
}

static int run_text(int token, const char* text, const char* source,
                    const struct settings* set) {
  struct splitter s;
  int more = 1;
  split_init(&s);
  for (; more && *text; text++) {
    if (split_feed(&s, (unsigned char)*text)) {
      more = go_on(statement(token, &s, set, source), set);
      split_next(&s);
    }
  }
  if (more && split_finish(&s))
    more = go_on(statement(token, &s, set, source), set);
  split_free(&s);
  return more;
}

static int run_stream(int token, FILE* in, const char* source,
                      const struct settings* set) {
  struct splitter s;
  int more = 1;
  int c;
  split_init(&s);
  while (more && (c = getc(in)) != EOF) {
    if (split_feed(&s, c)) {
      more = go_on(statement(token, &s, set, source), set);
      split_next(&s);
    }
  }
  if (more && ferror(in)) {
    fflush(stdout);
    fprintf(stderr, "zrsql: %s: read failed: %s\n", source, strerror(errno));
    more = go_on(0, set);
  } else if (more && split_finish(&s)) {
    more = go_on(statement(token, &s, set, source), set);
  }
  split_free(&s);
  return more;
}

static int run_file(int token, const char* path, const struct settings* set) {
  FILE* in;
  int more;
  if (strcmp(path, "-") == 0) return run_stream(token, stdin, "<stdin>", set);
  in = fopen(path, "r");
  if (in == NULL) {
    fflush(stdout);
    fprintf(stderr, "zrsql: %s: %s\n", path, strerror(errno));
    return go_on(0, set);
  }
  more = run_stream(token, in, path, set);
  fclose(in);
  return more;
}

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

/* Reads statements from the terminal; a failed one is reported and the
 * session goes on. */
static void run_interactive(int token, const struct settings* set) {
  struct splitter s;
  char* line;
  split_init(&s);
  while ((line = edit_read(prompt(&s))) != NULL) {
    const char* p;
    if (line[strspn(line, " \t")] != '\0') edit_remember(line);
    for (p = line;; p++) {
      int c = *p ? (unsigned char)*p : '\n';
      if (split_feed(&s, c)) {
        statement(token, &s, set, NULL);
        split_next(&s);
      }
      if (*p == '\0') break;
    }
    free(line);
    fflush(stdout);
  }
  putchar('\n');
  split_free(&s);
}

/* ---- connecting ------------------------------------------------------------
 */

/* After a failed connect: a hoststring of one bare word names a user, but
 * was most likely meant as a data source. */
static void hint(const char* hoststring) {
  if (zr_qern() == ZR_ODBC_ERROR &&
      hoststring[strcspn(hoststring, "@/;=")] == '\0' &&
      strstr(zr_qerr(), "Data source name not found") != NULL) {
    fprintf(stderr, "zrsql: did you mean @%s (the data source %s)?\n",
            hoststring, hoststring);
  }
}

/* Takes a token, sets its delimiter and connects it: 1, or the exit
 * status of the failure. */
static int open_token(const char* hoststring, const char* delimiter,
                      int* token) {
  if (!zr_init("", "", "", token)) {
    if (zr_qern() == ZR_BAD_PARAMETER) {
      return bad_command_line("the library refused to start", NULL);
    }
    return fail(NULL, "zr_init"), 1;
  }
  if (delimiter && !zr_delimiter(*token, delimiter)) {
    if (zr_qern() == ZR_BAD_PARAMETER) {
      return bad_command_line("the library refused the delimiter", NULL);
    }
    return fail(NULL, "zr_delimiter"), 1;
  }
  if (!zr_connect(*token, hoststring)) {
    if (zr_qern() == ZR_BAD_PARAMETER) {
      return bad_command_line("the library refused the HOSTSTRING", NULL);
    }
    fail(NULL, "zr_connect");
    hint(hoststring);
    return 1;
  }
  return 0;
}

/* Prints one catalogue list through an AdminSpecial token: 0, or the exit
 * status of the failure. */
static int list(const char* command, const char* delimiter,
                const struct settings* set) {
  int token = 0;
  int rc = open_token("AdminSpecial", delimiter, &token);
  if (rc == 0 && !answer(token, command, set, NULL)) rc = 1;
  zr_close(token);
  return rc;
}

/* ---- the command line --------------------------------------------------- */

/* A SQL argument or a -f file, in the order given. */
struct source {
  const char* text; /* the SQL, or the path */
  int is_file;
};

enum {
  OPT_FORMAT = 256,
  OPT_CONTINUE,
  OPT_TIMING,
  OPT_LIST_DSN,
  OPT_LIST_DRIVERS
};

/* What the command line leaves on the heap, released by main. */
static char* hoststring;
static struct source* sources;

static int zrsql(int argc, char** argv) {
  static const struct option long_options[] = {
      {"file", required_argument, NULL, 'f'},
      {"format", required_argument, NULL, OPT_FORMAT},
      {"delimiter", required_argument, NULL, 'd'},
      {"no-header", no_argument, NULL, 'n'},
      {"continue", no_argument, NULL, OPT_CONTINUE},
      {"timing", no_argument, NULL, OPT_TIMING},
      {"list-dsn", no_argument, NULL, OPT_LIST_DSN},
      {"list-drivers", no_argument, NULL, OPT_LIST_DRIVERS},
      {"trace", required_argument, NULL, 't'},
      {"version", no_argument, NULL, 'V'},
      {"help", no_argument, NULL, 'h'},
      {NULL, 0, NULL, 0}};
  struct settings set;
  int source_count = 0;
  const char* delimiter = NULL;
  int format_given = 0;
  int list_dsn = 0;
  int list_drivers = 0;
  int switches[5] = {0, 0, 0, 0, 0};
  int option;
  int rc = 0;
  int i;

  memset(&set, 0, sizeof set);
  set.header = 1;
  sources = (struct source*)calloc((size_t)argc + 1, sizeof *sources);
  if (sources == NULL) {
    fputs("zrsql: out of memory\n", stderr);
    return 1;
  }

  /* '-' first: the arguments come back in their order, options and the
   * rest alike, so that -f files and SQL arguments run as given. */
  opterr = 0;
  while ((option = getopt_long(argc, argv, "-:f:d:nt:Vh", long_options,
                               NULL)) != -1) {
    switch (option) {
      case 1:
        if (hoststring == NULL) {
          /* Kept here and wiped from the arguments, so that a password
           * in it does not show in the process list either. */
          hoststring = (char*)malloc(strlen(optarg) + 1);
          if (hoststring == NULL) {
            fputs("zrsql: out of memory\n", stderr);
            return 1;
          }
          strcpy(hoststring, optarg);
          memset(optarg, 0, strlen(optarg));
        } else {
          sources[source_count].text = optarg;
          sources[source_count++].is_file = 0;
        }
        break;
      case 'f':
        sources[source_count].text = optarg;
        sources[source_count++].is_file = 1;
        break;
      case OPT_FORMAT:
        if (!format_by_name(optarg, &set.format)) {
          return bad_command_line("bad format ", optarg);
        }
        format_given = 1;
        break;
      case 'd':
        delimiter = optarg;
        break;
      case 'n':
        set.header = 0;
        break;
      case OPT_CONTINUE:
        set.keep_going = 1;
        break;
      case OPT_TIMING:
        set.timing = 1;
        break;
      case OPT_LIST_DSN:
        list_dsn = 1;
        break;
      case OPT_LIST_DRIVERS:
        list_drivers = 1;
        break;
      case 't':
        if (!parse_trace(optarg, switches)) {
          return bad_command_line("unknown trace switch in ", optarg);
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
        usage();
        return 2;
      default:
        if (optopt > 0 && optopt < 256) {
          char name[3] = {'-', (char)optopt, '\0'};
          return bad_command_line("bad option ", name);
        }
        return bad_command_line("bad option ", argv[optind - 1]);
    }
  }
  /* After "--": the HOSTSTRING if it is still missing, then SQL. */
  for (i = optind; i < argc; i++) {
    if (hoststring == NULL) {
      hoststring = (char*)malloc(strlen(argv[i]) + 1);
      if (hoststring == NULL) return 1;
      strcpy(hoststring, argv[i]);
      memset(argv[i], 0, strlen(argv[i]));
    } else {
      sources[source_count].text = argv[i];
      sources[source_count++].is_file = 0;
    }
  }

  if (hoststring == NULL && !list_dsn && !list_drivers) {
    return bad_command_line("no HOSTSTRING", NULL);
  }
  if (hoststring != NULL && hoststring[0] == '\0') {
    return bad_command_line("the HOSTSTRING is empty", NULL);
  }
  if (hoststring == NULL && source_count > 0) {
    return bad_command_line("statements need a HOSTSTRING", NULL);
  }
  if (delimiter != NULL) {
    if (format_given && set.format != FORMAT_DELIMITED) {
      return bad_command_line("--delimiter is for --format delimited", NULL);
    }
    set.format = FORMAT_DELIMITED;
  } else if (!format_given) {
    set.format = is_terminal(stdout) ? FORMAT_ALIGNED : FORMAT_DELIMITED;
  }
  if (set.format != FORMAT_DELIMITED) delimiter = SPLIT_DELIMITER;
#ifdef _WIN32
  /* CSV writes its own CR LF, which text mode would make CR CR LF. */
  if (set.format == FORMAT_CSV) _setmode(_fileno(stdout), _O_BINARY);
#endif

  for (i = 0; i < 5; i++) {
    if (switches[i]) zr_traceon(i);
  }

  if (list_dsn) rc = list("LIST DSN", delimiter, &set);
  if (rc == 0 && list_drivers) rc = list("LIST Drivers", delimiter, &set);

  if (rc == 0 && hoststring != NULL) {
    int token = 0;
    rc = open_token(hoststring, delimiter, &token);
    memset(hoststring, 0, strlen(hoststring));
    if (rc == 0) {
      int more = 1;
      int sql_number = 0;
      for (i = 0; more && i < source_count; i++) {
        if (sources[i].is_file) {
          more = run_file(token, sources[i].text, &set);
        } else {
          char name[32];
          snprintf(name, sizeof name, "argument %d", ++sql_number);
          more = run_text(token, sources[i].text, name, &set);
        }
      }
      if (source_count == 0) {
        if (is_terminal(stdin) && is_terminal(stdout)) {
          run_interactive(token, &set);
        } else {
          run_stream(token, stdin, "<stdin>", &set);
        }
      }
      if (!all_ok) rc = 1;
    }
  }

  zr_exit();
  fflush(stdout);
  return rc;
}

int main(int argc, char** argv) {
  int rc = zrsql(argc, argv);
  if (hoststring) memset(hoststring, 0, strlen(hoststring));
  free(hoststring);
  free(sources);
  return rc;
}
