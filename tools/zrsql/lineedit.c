/*
 * lineedit.c - interactive lines through libedit's readline interface, or
 * through standard input where zrsql was built without it.  The history
 * lives as long as the session and is written to no file.
 */
#include "lineedit.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef ZRSQL_LIBEDIT
#include <editline/readline.h>

char* edit_read(const char* prompt) { return readline(prompt); }

void edit_remember(const char* line) { add_history(line); }

#else

char* edit_read(const char* prompt) {
  size_t size = 256;
  size_t length = 0;
  char* line = (char*)malloc(size);
  int c;
  fputs(prompt, stdout);
  fflush(stdout);
  if (line == NULL) return NULL;
  while ((c = getchar()) != EOF && c != '\n') {
    if (length + 2 > size) {
      char* longer = (char*)realloc(line, size * 2);
      if (longer == NULL) break;
      line = longer;
      size *= 2;
    }
    line[length++] = (char)c;
  }
  if (c == EOF && length == 0) {
    free(line);
    return NULL;
  }
  line[length] = '\0';
  return line;
}

void edit_remember(const char* line) { (void)line; }

#endif
