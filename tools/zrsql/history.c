/*
 * history.c - the history file and the lines kept from it.  The library
 * exports no mask; zrsql keeps out of the history more than the trace hides,
 * never less.
 */
#include "history.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

const char* history_path(void) {
  static char path[4096];
  const char* named = getenv("ZRSQL_HISTORY");
  const char* home = getenv("HOME");
  if (named != NULL) return named[0] ? named : NULL;
  if (home == NULL || home[0] == '\0') return NULL;
  if (snprintf(path, sizeof path, "%s/.zrsql_history", home) >=
      (int)sizeof path) {
    return NULL;
  }
  return path;
}

int history_may_keep(const char* line) {
  static const char* const words[] = {"pwd", "pass", "identified"};
  char folded[1024];
  size_t n = 0;
  const char* p;
  const char* dsn;
  size_t i;
  if (strchr(line, '/') != NULL) return 0;
  for (p = line; *p; p++) {
    char c = *p;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' ||
        c == '\v') {
      continue;
    }
    if (n + 1 == sizeof folded) return 0; /* too long to judge: not kept */
    folded[n++] = (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
  }
  folded[n] = '\0';
  for (i = 0; i < sizeof words / sizeof words[0]; i++) {
    if (strstr(folded, words[i]) != NULL) return 0;
  }
  dsn = strstr(folded, "dsn=");
  return dsn == NULL || strchr(dsn, '@') == NULL;
}
