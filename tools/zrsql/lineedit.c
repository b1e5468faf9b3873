/*
 * lineedit.c - interactive lines through libedit's readline interface, or
 * through standard input where libedit is not at hand.  libedit is loaded
 * only when a session asks for a line, so that the short runs of zrsql on
 * files and arguments do not pay for loading it.  The history lives as long
 * as the session and is written to no file.
 */
#include "lineedit.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef ZRSQL_LIBEDIT_SONAME
#include <dlfcn.h>

static char* (*edit_readline)(const char*);
static int (*edit_add_history)(const char*);

/* 1 when libedit's two calls are at hand. */
static int have_libedit(void) {
  static int tried;
  if (!tried) {
    void* library = dlopen(ZRSQL_LIBEDIT_SONAME, RTLD_NOW | RTLD_LOCAL);
    tried = 1;
    if (library) {
      /* The POSIX way from dlsym's object pointer to a function pointer. */
      *(void**)(&edit_readline) = dlsym(library, "readline");
      *(void**)(&edit_add_history) = dlsym(library, "add_history");
    }
    if (!edit_readline || !edit_add_history) {
      edit_readline = NULL;
      edit_add_history = NULL;
    }
  }
  return edit_readline != NULL;
}
#else
static int have_libedit(void) { return 0; }
static char* (*edit_readline)(const char*);
static int (*edit_add_history)(const char*);
#endif

/* A line of standard input after the prompt, by hand. */
static char* plain_line(const char* prompt) {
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

char* edit_read(const char* prompt) {
  if (have_libedit()) return edit_readline(prompt);
  return plain_line(prompt);
}

void edit_remember(const char* line) {
  if (have_libedit()) edit_add_history(line);
}
