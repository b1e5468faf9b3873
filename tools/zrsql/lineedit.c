/*
 * lineedit.c - interactive lines through libedit, or through standard input
 * where libedit is not at hand.  libedit is loaded only when a session asks
 * for a line, so that the short runs of zrsql on files and arguments do not
 * pay for loading it.  libedit reads its characters through edit_read_byte,
 * which also wakes for Ctrl-C; its history is loaded from the history file
 * and written back after each line.
 */
#define _POSIX_C_SOURCE 200809L

#include "lineedit.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "interrupt.h"

#ifdef _WIN32
int edit_read_byte(int fd, char* byte) {
  int c = getchar();
  (void)fd;
  if (c == EOF) {
    clearerr(stdin);
    return interrupt_take() ? EDIT_BYTE_INTERRUPTED : 0;
  }
  *byte = (char)c;
  return 1;
}
#else
#include <poll.h>
#include <unistd.h>

int edit_read_byte(int fd, char* byte) {
  for (;;) {
    struct pollfd fds[2];
    int wake = interrupt_fd();
    fds[0].fd = fd;
    fds[0].events = POLLIN;
    fds[1].fd = wake;
    fds[1].events = POLLIN;
    fds[0].revents = fds[1].revents = 0;
    if (poll(fds, wake >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (fds[1].revents & POLLIN) {
      if (interrupt_woken()) return EDIT_BYTE_INTERRUPTED;
      continue;
    }
    if (fds[0].revents) {
      ssize_t got = read(fd, byte, 1);
      if (got < 0 && errno == EINTR) continue;
      return got > 0 ? 1 : got == 0 ? 0 : -1;
    }
  }
}
#endif

/* A line of standard input after the prompt, by hand. */
static int plain_line(const char* prompt, char** line) {
  size_t size = 256;
  size_t length = 0;
  char* text = (char*)malloc(size);
  char c = 0;
  int got;
  fputs(prompt, stdout);
  fflush(stdout);
  if (text == NULL) return EDIT_END;
  while ((got = edit_read_byte(0, &c)) == 1 && c != '\n') {
    if (length + 2 > size) {
      char* longer = (char*)realloc(text, size * 2);
      if (longer == NULL) break;
      text = longer;
      size *= 2;
    }
    text[length++] = c;
  }
  if (got == EDIT_BYTE_INTERRUPTED || (got != 1 && length == 0)) {
    free(text);
    return got == EDIT_BYTE_INTERRUPTED ? EDIT_INTERRUPTED : EDIT_END;
  }
  text[length] = '\0';
  *line = text;
  return EDIT_LINE;
}

#if defined(ZRSQL_LIBEDIT_SONAME) && !defined(_WIN32)
#include <dlfcn.h>
#include <histedit.h>

static struct {
  EditLine* (*el_init)(const char*, FILE*, FILE*, FILE*);
  void (*el_end)(EditLine*);
  int (*el_set)(EditLine*, int, ...);
  const char* (*el_gets)(EditLine*, int*);
  int (*el_source)(EditLine*, const char*);
  History* (*history_init)(void);
  void (*history_end)(History*);
  int (*history)(History*, HistEvent*, int, ...);
} lib;

static EditLine* editor;
static History* session_history;
static const char* history_file;
static const char* current_prompt = "";
static int interrupted;

/* 1 when libedit's calls are at hand. */
static int load_libedit(void) {
  void* library = dlopen(ZRSQL_LIBEDIT_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) return 0;
    /* The POSIX way from dlsym's object pointer to a function pointer. */
#define CALL(name) ((*(void**)(&lib.name) = dlsym(library, #name)) != NULL)
  return CALL(el_init) && CALL(el_end) && CALL(el_set) && CALL(el_gets) &&
         CALL(el_source) && CALL(history_init) && CALL(history_end) &&
         CALL(history);
#undef CALL
}

static char* show_prompt(EditLine* e) {
  (void)e;
  return (char*)current_prompt;
}

/* libedit's characters: the bytes of the terminal, decoded in the locale;
 * a byte that is no character stands for itself. */
static int read_character(EditLine* e, wchar_t* c) {
  mbstate_t state;
  (void)e;
  memset(&state, 0, sizeof state);
  for (;;) {
    char byte;
    size_t n;
    int got = edit_read_byte(0, &byte);
    if (got == EDIT_BYTE_INTERRUPTED) interrupted = 1;
    if (got != 1) return got == 0 ? 0 : -1;
    n = mbrtowc(c, &byte, 1, &state);
    if (n == (size_t)-2) continue;
    if (n == (size_t)-1) *c = (unsigned char)byte;
    return 1;
  }
}

void edit_start(const char* history_path) {
  HistEvent event;
  if (!load_libedit()) return;
  session_history = lib.history_init();
  editor = lib.el_init("zrsql", stdin, stdout, stderr);
  if (session_history == NULL || editor == NULL) {
    if (editor) lib.el_end(editor);
    if (session_history) lib.history_end(session_history);
    editor = NULL;
    session_history = NULL;
    return;
  }
  lib.history(session_history, &event, H_SETSIZE, 500);
  lib.history(session_history, &event, H_SETUNIQUE, 1);
  if (history_path) lib.history(session_history, &event, H_LOAD, history_path);
  history_file = history_path;
  lib.el_set(editor, EL_EDITOR, "emacs");
  lib.el_set(editor, EL_SIGNAL, 1);
  lib.el_set(editor, EL_PROMPT, show_prompt);
  lib.el_set(editor, EL_HIST, lib.history, session_history);
  lib.el_set(editor, EL_GETCFN, read_character);
  lib.el_source(editor, NULL); /* the user's ~/.editrc */
}

int edit_read(const char* prompt, char** line) {
  const char* text;
  int count = 0;
  size_t length;
  if (editor == NULL) return plain_line(prompt, line);
  current_prompt = prompt;
  interrupted = 0;
  text = lib.el_gets(editor, &count);
  if (interrupted) return EDIT_INTERRUPTED;
  if (text == NULL || count <= 0) return EDIT_END;
  length = strlen(text);
  if (length > 0 && text[length - 1] == '\n') length--;
  *line = (char*)malloc(length + 1);
  if (*line == NULL) return EDIT_END;
  memcpy(*line, text, length);
  (*line)[length] = '\0';
  return EDIT_LINE;
}

void edit_remember(const char* line) {
  static int warned;
  HistEvent event;
  if (session_history == NULL) return;
  lib.history(session_history, &event, H_ENTER, line);
  if (history_file == NULL) return;
  errno = 0;
  if (lib.history(session_history, &event, H_SAVE, history_file) < 0 &&
      !warned) {
    fprintf(stderr, "zrsql: cannot write the history to %s: %s\n", history_file,
            errno ? strerror(errno) : "failed");
    warned = 1;
  }
}

void edit_end(void) {
  if (editor) lib.el_end(editor);
  if (session_history) lib.history_end(session_history);
  editor = NULL;
  session_history = NULL;
}
#else
void edit_start(const char* history_path) { (void)history_path; }
int edit_read(const char* prompt, char** line) {
  return plain_line(prompt, line);
}
void edit_remember(const char* line) { (void)line; }
void edit_end(void) {}
#endif
