/*
 * options.h - the command line of zrsql, read into one record before
 * anything runs, and the exit statuses.
 */
#ifndef ZRSQL_OPTIONS_H
#define ZRSQL_OPTIONS_H

/* Exit statuses; Ctrl-C ends zrsql as killed by SIGINT (130 in the
 * shell). */
enum {
  EXIT_DONE = 0,   /* every statement ran */
  EXIT_FAILED = 1, /* a statement, a library call or the output failed */
  EXIT_USAGE = 2,  /* a bad command line */
  EXIT_CONNECT = 3 /* the connect failed */
};

/* A SQL argument or a -f file, in the order given. */
struct source {
  const char* text; /* the SQL, or the path */
  int is_file;
};

struct options {
  char* hoststring; /* zrsql's own copy, wiped from the arguments; NULL:
                       none given */
  struct source* sources;
  int source_count;
  const char* delimiter; /* -d, or for the split formats SPLIT_DELIMITER;
                            NULL: the library's */
  int format;            /* enum format */
  int header;            /* print header rows */
  int keep_going;        /* --continue */
  int timing;            /* --timing */
  int list_dsn;
  int list_drivers;
  int ask_password; /* -W */
  int trace[5];     /* the trace switches to switch on */
};

/* Reads the command line into *o: -1 to run, else the exit status, with
 * --help or --version printed or the bad command line reported. */
int options_parse(int argc, char** argv, struct options* o);

/* Wipes and frees the hoststring, frees the rest. */
void options_free(struct options* o);

/* Wipes a text that may hold a password, in a way no compiler drops. */
void wipe(char* text);

/* The short help of the interactive mode (help, \?). */
extern const char interactive_help[];

#endif /* ZRSQL_OPTIONS_H */
