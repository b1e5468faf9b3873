/*
 * zrsql - runs SQL through the ZORVEL library from the command line.
 *
 *   zrsql [options] HOSTSTRING [SQL ...]
 *
 * The statements of the SQL arguments and of the -f files, in the order
 * given, or else of standard input (interactive on a terminal), run in turn
 * on one connection.  Written only against the public header, as any
 * application of the library would be.  The command line is read into an
 * options record first (options.c), then the run goes by it (run.c).
 *
 * Exit status: 0 when every statement ran, 1 when a statement, a library
 * call or the output failed, 2 for a bad command line, 3 when the connect
 * failed; Ctrl-C ends a run that is not interactive as killed by SIGINT.
 */
#include <locale.h>

#include "options.h"
#include "run.h"

int main(int argc, char** argv) {
  struct options o;
  int rc;
  /* The terminal's characters, for line editing and the widths of the
   * aligned table. */
  setlocale(LC_CTYPE, "");
  rc = options_parse(argc, argv, &o);
  if (rc < 0) rc = zrsql_run(&o);
  options_free(&o);
  return rc;
}
