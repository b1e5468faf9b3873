/*
 * options.c - reads the command line into the options record: the
 * HOSTSTRING copied and wiped from the arguments, the SQL arguments and
 * files in their order, the format, the switches.
 */
#define _POSIX_C_SOURCE 200809L

#include "options.h"

#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "format.h"
#include "password.h"
#include "terminal.h"
#include "zorvel2.h"

/* Turns argv into a filled options record, or into an exit status whose message is already
   printed. options_parse zeroes the record, lets read_arguments note what each argument says, and
   only then checks how the choices fit together, because options may stand in any order. The texts
   of the sources and a -d value stay pointers into argv, so argv must outlive the record; the
   hoststring and the sources array belong to the record, and options_free releases them. The walk
   uses getopt_long's global state, so it is meant for one pass over one command line. */
static const char usage_text[] =
    "usage: zrsql [options] HOSTSTRING [SQL ...]\n"
    "       zrsql [options] --list-dsn | --list-drivers\n"
    "\n"
    "Runs SQL on one connection to HOSTSTRING: the SQL arguments and the\n"
    "files of -f, in the order given, or else standard input, with a prompt,\n"
    "line editing and history when standard input and output are a terminal.\n"
    "A statement ends with ';' and may span lines; a ';' in 'quotes',\n"
    "\"identifiers\", `identifiers`, $$dollar quotes$$, -- comments or /* */\n"
    "comments does not end one, and the last one needs none.  A line \\q\n"
    "ends the run.\n"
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
    "  -W, --password          ask for the password (echo off) and add it to\n"
    "                          HOSTSTRING\n"
    "  -t, --trace SWITCHES    switch on the library's trace: a comma list\n"
    "                          of 0-4 or calls, comments, data, diagnostics,\n"
    "                          versions, or all; diagnostics writes ODBC\n"
    "                          diagnostic records to standard output, the\n"
    "                          others write to standard error\n"
    "  -V, --version           print the versions of zrsql and the library\n"
    "  -h, --help              print this help\n"
    "\n"
    "At the prompt, \\q, quit or exit ends the session (as Ctrl-D does), and\n"
    "help or \\? prints a short help.  Ctrl-C throws away the line being\n"
    "typed; during a statement it stops after the current row, and a second\n"
    "Ctrl-C while zrsql waits for the server ends zrsql at once.  Elsewhere\n"
    "Ctrl-C ends the run.\n"
    "\n"
    "A failed statement is reported on standard error with its source and\n"
    "line (file.sql:12:, <stdin>:3:, argument 2:1: for the second SQL\n"
    "argument).\n"
    "\n"
    "Environment:\n"
    "  ZRSQL_HISTORY           the history file, by default ~/.zrsql_history;\n"
    "                          empty for none\n"
    "  ODBC_TIMEOUT_VALUE      seconds (a number above 0) for the login and\n"
    "                          connection timeouts of every connect and the\n"
    "                          query timeout of every statement\n"
    "  ODBC_LIBRARY_TRACE      0 to 4 switches on that trace switch, any "
    "other\n"
    "                          value all five\n"
    "  ODBC_DRIVER_TRACE_FILE  the driver manager's trace file\n"
    "\n"
    "Exit status: 0 every statement ran, 1 a statement, a library call or\n"
    "the output failed, 2 a bad command line, 3 the connect failed; Ctrl-C\n"
    "ends a run as killed by SIGINT (130).\n";

/* Names the same keys as the session part of usage_text, so a change to one has to be made in the
   other. */
const char interactive_help[] =
    "  \\q, quit, exit   end the session (as Ctrl-D does)\n"
    "  help, \\?         this help\n"
    "  Ctrl-C           throw away the line being typed; during a statement,\n"
    "                   stop after the current row\n"
    "A statement ends with ';' and may span lines; zrsql --help tells more.\n";

/* Overwrites up to the terminating zero and leaves an empty string of the same storage; bytes
   behind the first zero are not touched. NULL is accepted, which options_free relies on when no
   HOSTSTRING was given. */
void wipe(char* text) {
  /* The volatile pointer makes each store count as a visible effect, so the compiler has to keep
     it even when the memory is freed right afterwards. */
  volatile char* p = text;
  if (text == NULL) return;
  while (*p) *p++ = '\0';
}

/* The first two lines of the help, for a bad command line. */
static void usage(void) {
  /* The first blank line marks the end of the synopsis, and the + 1 keeps the line feed of its
     last line. usage_text must therefore keep a blank line directly after the synopsis. */
  fprintf(stderr, "%.*s", (int)(strstr(usage_text, "\n\n") - usage_text + 1),
          usage_text);
  fputs("Try 'zrsql --help' for more.\n", stderr);
}

/* The argument is printed directly behind the text, so a text that takes one ends in a space; NULL
   prints the text alone. Returning the status lets a caller report and leave in one statement. */
static int bad_command_line(const char* what, const char* argument) {
  fprintf(stderr, "zrsql: %s%s\n", what, argument ? argument : "");
  usage();
  return EXIT_USAGE;
}

/* Parses a --trace argument into the switches; 0 for a word it does not
 * know. */
static int parse_trace(const char* text, int switches[5]) {
  /* The position of a name is its switch number, so the order here has to agree with the digits:
     "3" and "diagnostics" both set switches[3]. */
  static const char* const names[5] = {"calls", "comments", "data",
                                       "diagnostics", "versions"};
  const char* p = text;
  /* Takes one word a turn. For "0,data" the first turn has n = 1 and sets switches[0], p moves on
     by 2, and the second turn has n = 4 and sets switches[2]. Switches are only ever set, so
     repeated words and repeated -t options add up. */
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
        /* The word ends at a comma or at the end of the text, so the lengths are compared first:
           without that "dat" would pass for "data". */
        if (n == strlen(names[i]) && strncmp(p, names[i], n) == 0) {
          switches[i] = 1;
          found = 1;
        }
      }
    }
    /* An empty word matches nothing, so "", "data," and "0,,1" are refused. Switches set by
       earlier words stay set, which does not matter as the caller then ends the run. */
    if (!found) return 0;
    if (p[n] == '\0') return 1;
    p += n + 1;
  }
}

/* The first plain argument is the HOSTSTRING: copied, and wiped from the
 * arguments so that a password in it leaves the process list.  Every later
 * one is SQL.  0 when memory runs out. */
static int plain_argument(struct options* o, char* argument) {
  if (o->hoststring == NULL) {
    size_t length = strlen(argument);
    /* The copy has to be complete before wipe empties the argument, since both start as the same
       text. */
    o->hoststring = (char*)malloc(length + 1);
    if (o->hoststring == NULL) return 0;
    memcpy(o->hoststring, argument, length + 1);
    wipe(argument);
  } else {
    /* No bounds check is needed: each source uses up at least one element of argv, and the array
       has argc + 1 places. */
    o->sources[o->source_count].text = argument;
    o->sources[o->source_count++].is_file = 0;
  }
  return 1;
}

/* Starts above any character value, so a long option without a short form cannot be mistaken for
   an option letter, nor for the 1 that marks a plain argument. */
enum {
  OPT_FORMAT = 256,
  OPT_CONTINUE,
  OPT_TIMING,
  OPT_LIST_DSN,
  OPT_LIST_DRIVERS
};

/* Reads the options and arguments: -1, or the exit status. */
static int read_arguments(int argc, char** argv, struct options* o,
                          int* format_given) {
  /* A long option with a short form returns that letter, so one case below serves both spellings. */
  static const struct option long_options[] = {
      {"file", required_argument, NULL, 'f'},
      {"format", required_argument, NULL, OPT_FORMAT},
      {"delimiter", required_argument, NULL, 'd'},
      {"no-header", no_argument, NULL, 'n'},
      {"continue", no_argument, NULL, OPT_CONTINUE},
      {"timing", no_argument, NULL, OPT_TIMING},
      {"list-dsn", no_argument, NULL, OPT_LIST_DSN},
      {"list-drivers", no_argument, NULL, OPT_LIST_DRIVERS},
      {"password", no_argument, NULL, 'W'},
      {"trace", required_argument, NULL, 't'},
      {"version", no_argument, NULL, 'V'},
      {"help", no_argument, NULL, 'h'},
      {NULL, 0, NULL, 0}};
  int option;
  int i;
  /* '-' first: the arguments come back in their order, options and the
   * rest alike, so that -f files and SQL arguments run as given. */
  opterr = 0;
  /* The ':' after the '-' makes a missing value come back as ':' instead of '?', which gives it
     its own message. With opterr at 0 getopt prints nothing itself. */
  while ((option = getopt_long(argc, argv, "-:f:d:nWt:Vh", long_options,
                               NULL)) != -1) {
    switch (option) {
      case 1:
        if (!plain_argument(o, optarg))
          return bad_command_line("out of memory", NULL);
        break;
      case 'f':
        o->sources[o->source_count].text = optarg;
        o->sources[o->source_count++].is_file = 1;
        break;
      case OPT_FORMAT:
        if (!format_by_name(optarg, &o->format)) {
          return bad_command_line("bad format ", optarg);
        }
        *format_given = 1;
        break;
      case 'd':
        o->delimiter = optarg;
        break;
      case 'n':
        o->header = 0;
        break;
      case OPT_CONTINUE:
        o->keep_going = 1;
        break;
      case OPT_TIMING:
        o->timing = 1;
        break;
      case OPT_LIST_DSN:
        o->list_dsn = 1;
        break;
      case OPT_LIST_DRIVERS:
        o->list_drivers = 1;
        break;
      case 'W':
        o->ask_password = 1;
        break;
      case 't':
        if (!parse_trace(optarg, o->trace)) {
          return bad_command_line("unknown trace switch in ", optarg);
        }
        break;
      /* -V and -h return at once, so later arguments are not read and the checks in options_parse
         are skipped; "zrsql --help" thus needs no HOSTSTRING. */
      case 'V':
        printf("zrsql %s, library %s\n", ZORVEL_VERSION_TEXT, zr_version());
        return EXIT_DONE;
      case 'h':
        fputs(usage_text, stdout);
        return EXIT_DONE;
      case ':':
        /* A value is missing only when the option ends the command line, so argv[optind - 1] is
           that option: for "zrsql db -f" it is argv[2]. */
        fprintf(stderr, "zrsql: %s needs a value\n", argv[optind - 1]);
        usage();
        return EXIT_USAGE;
      default:
        /* A bad letter may sit inside a group such as -nx, so it is named by itself from optopt.
           The upper limit keeps out the OPT_ values, which would not fit in a char; those cases
           quote the whole argument. */
        if (optopt > 0 && optopt < 256) {
          char name[3] = {'-', (char)optopt, '\0'};
          return bad_command_line("bad option ", name);
        }
        return bad_command_line("bad option ", argv[optind - 1]);
    }
  }
  /* After "--": the HOSTSTRING if it is still missing, then SQL. */
  for (i = optind; i < argc; i++) {
    if (!plain_argument(o, argv[i]))
      return bad_command_line("out of memory", NULL);
  }
  return -1;
}

int options_parse(int argc, char** argv, struct options* o) {
  /* Kept apart from o->format, because the zeroed field cannot tell whether --format was given. */
  int format_given = 0;
  int rc;
  memset(o, 0, sizeof *o);
  o->header = 1;
  o->sources = (struct source*)calloc((size_t)argc + 1, sizeof *o->sources);
  if (o->sources == NULL) {
    fputs("zrsql: out of memory\n", stderr);
    return EXIT_FAILED;
  }
  rc = read_arguments(argc, argv, o, &format_given);
  /* EXIT_DONE is 0, so the test has to include 0 for --help and --version to stop here; only -1
     goes on. */
  if (rc >= 0) return rc;

  if (o->hoststring == NULL && !o->list_dsn && !o->list_drivers) {
    return bad_command_line("no HOSTSTRING", NULL);
  }
  if (o->hoststring != NULL && o->hoststring[0] == '\0') {
    return bad_command_line("the HOSTSTRING is empty", NULL);
  }
  /* Past the first check, a missing HOSTSTRING means that a list option was given. Listing needs
     no connection, but statements and -W do, so those are refused here and below. */
  if (o->hoststring == NULL && o->source_count > 0) {
    return bad_command_line("statements need a HOSTSTRING", NULL);
  }
  if (o->ask_password && o->hoststring == NULL) {
    return bad_command_line("-W needs a HOSTSTRING", NULL);
  }
  if (o->ask_password && hoststring_has_password(o->hoststring)) {
    return bad_command_line("-W, but the HOSTSTRING holds a password", NULL);
  }
  /* -d alone selects the delimited format even on a terminal, while "--format csv -d ," is refused
     rather than one of the two being ignored. */
  if (o->delimiter != NULL) {
    if (format_given && o->format != FORMAT_DELIMITED) {
      return bad_command_line("--delimiter is for --format delimited", NULL);
    }
    o->format = FORMAT_DELIMITED;
  } else if (!format_given) {
    o->format = is_terminal(stdout) ? FORMAT_ALIGNED : FORMAT_DELIMITED;
  }
  /* o->delimiter is still NULL here, as a given one has forced FORMAT_DELIMITED above. Delimited
     output without -d keeps the NULL, which stands for the library's own delimiter. */
  if (o->format != FORMAT_DELIMITED) o->delimiter = SPLIT_DELIMITER;
  return -1;
}

/* Works after any return of options_parse, as the record is zeroed before the first allocation.
   The hoststring is wiped before free, while the memory is still owned, and the pointers are
   cleared so that a second call does nothing. */
void options_free(struct options* o) {
  wipe(o->hoststring);
  free(o->hoststring);
  free(o->sources);
  o->hoststring = NULL;
  o->sources = NULL;
}
